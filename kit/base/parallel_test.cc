#include "base/parallel.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace nolpkit {
namespace {

TEST(ForEachIndex, RunsEveryIndexExactlyOnce) {
  for (std::size_t count : {0u, 1u, 2u, 48u, 1000u}) {
    std::vector<std::atomic<int>> runs(count);
    ForEachIndex(count, [&](std::size_t i) { runs[i] += 1; });
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << count << " " << i;
  }
}

// An exception reaches the caller once every thread has ended: nothing runs after
// ForEachIndex has returned, and no index runs twice.
TEST(ForEachIndex, CarriesAnExceptionToTheCallerAfterJoiningEveryThread) {
  std::atomic<int> running{0};
  std::vector<std::atomic<int>> runs(1000);
  EXPECT_THROW(ForEachIndex(runs.size(),
                            [&](std::size_t i) {
                              ++running;
                              runs[i] += 1;
                              std::this_thread::yield();
                              --running;
                              if (i == 7) throw std::runtime_error("index 7");
                            }),
               std::runtime_error);
  EXPECT_EQ(running.load(), 0);
  for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_LE(runs[i].load(), 1) << i;
  EXPECT_EQ(runs[7].load(), 1);
}

// Restricted to one processor (as by taskset -c 0), all the work runs on the calling
// thread; the affinity is restored afterwards.
TEST(ForEachIndex, UsesTheProcessorsTheProcessMayRunOn) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(ProcessorCount(), static_cast<std::size_t>(CPU_COUNT(&before)));
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(ProcessorCount(), 1u);
  std::mutex lock;
  std::set<std::thread::id> threads;
  ForEachIndex(48, [&](std::size_t) {
    std::lock_guard<std::mutex> guard(lock);
    threads.insert(std::this_thread::get_id());
  });
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_EQ(*threads.begin(), std::this_thread::get_id());
}

}  // namespace
}  // namespace nolpkit
