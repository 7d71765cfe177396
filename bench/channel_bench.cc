// Formatting: one 1000-point case line written into a channel, statement by
// statement as the case writers do, with transfers that go nowhere. A run of the
// program formats 8.7 million integers in 2,904,684 points.
#include <benchmark/benchmark.h>

#include "bench/bench_cases.h"

namespace {

void CaseLineIntoChannel(benchmark::State& run) {
  static GenPoint pts[GenMaxPoints + 1];
  benchcases::DrawRandomCase(pts);
  static TextChannel channel;
  benchcases::BindDiscardingChannel(channel);
  for (auto _ : run) {
    benchcases::WriteCaseLine(channel, pts, 1000);
    benchmark::ClobberMemory();
  }
  run.SetItemsProcessed(run.iterations() * 3000);  // integers
}

BENCHMARK(CaseLineIntoChannel);

// The integer conversion alone, over the coordinates of the case.
void DecimalDigitsOfCoordinates(benchmark::State& run) {
  static GenPoint pts[GenMaxPoints + 1];
  benchcases::DrawRandomCase(pts);
  char digits[11];
  for (auto _ : run) {
    for (int32_t i = 1; i <= 1000; ++i) {
      benchmark::DoNotOptimize(DecimalDigits(pts[i].x, digits));
      benchmark::DoNotOptimize(DecimalDigits(pts[i].y, digits));
      benchmark::DoNotOptimize(DecimalDigits(pts[i].z, digits));
    }
  }
  run.SetItemsProcessed(run.iterations() * 3000);
}

BENCHMARK(DecimalDigitsOfCoordinates);

}  // namespace
