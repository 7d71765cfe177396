// The distinctness check at the largest case, 1000 points, all distinct: every one of
// the 499,500 pairs is compared. A run of the program compares 1.2 billion pairs.
#include <benchmark/benchmark.h>

#include "bench/bench_cases.h"

namespace {

void AllDistinctAt1000(benchmark::State& run) {
  static GenPoint pts[GenMaxPoints + 1];
  benchcases::DrawRandomCase(pts);
  for (auto _ : run) {
    benchmark::DoNotOptimize(pts);
    benchmark::DoNotOptimize(AllDistinct(pts, 1000));
  }
  run.SetItemsProcessed(run.iterations() * (1000 * 999 / 2));  // pairs
}

BENCHMARK(AllDistinctAt1000);

}  // namespace
