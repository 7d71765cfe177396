/*
 * Tallies ForEachIndex's calls per index, in atomics because several threads may run the work.
 */
#include "parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace nolpkit {
namespace {

TEST(ForEachIndex, RunsEveryIndexExactlyOnce) {
  // Counts 0 and 1 start no helper thread.
  for (std::size_t count : {0u, 1u, 2u, 48u, 1000u}) {
    std::vector<std::atomic<int>> runs(count);
    ForEachIndex(count, [&](std::size_t i) { runs[i] += 1; });
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << count << " " << i;
  }
}

}  // namespace
}  // namespace nolpkit
