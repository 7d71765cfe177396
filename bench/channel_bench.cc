// Formatting: one 1000-point case line written into a channel, statement by
// statement as the case writers do, with transfers that go nowhere. A run of the
// program formats 8.7 million integers in 2,904,684 points.
#include <benchmark/benchmark.h>

#include "bench/bench_cases.h"

namespace {

void CaseLineIntoChannel(benchmark::State& run) {
  static GenPoint pts[benchcases::CaseVariants][GenMaxPoints + 1];
  for (int32_t v = 0; v < benchcases::CaseVariants; ++v) benchcases::DrawRandomCase(pts[v], v);
  static TextChannel channel;
  benchcases::BindDiscardingChannel(channel);
  int32_t variant = 0;
  for (auto _ : run) {
    WriteCaseLine(channel, pts[variant], 1000);
    variant = (variant + 1) % benchcases::CaseVariants;
    benchmark::ClobberMemory();
  }
  run.SetItemsProcessed(run.iterations() * 3000);  // integers
}

BENCHMARK(CaseLineIntoChannel);

// The integer conversion alone, over the coordinates of the case.
void DecimalDigitsOfCoordinates(benchmark::State& run) {
  static GenPoint pts[benchcases::CaseVariants][GenMaxPoints + 1];
  for (int32_t v = 0; v < benchcases::CaseVariants; ++v) benchcases::DrawRandomCase(pts[v], v);
  char digits[11];
  int32_t variant = 0;
  for (auto _ : run) {
    const GenPoint* points = pts[variant];
    variant = (variant + 1) % benchcases::CaseVariants;
    for (int32_t i = 1; i <= 1000; ++i) {
      benchmark::DoNotOptimize(DecimalDigits(points[i].x, digits));
      benchmark::DoNotOptimize(DecimalDigits(points[i].y, digits));
      benchmark::DoNotOptimize(DecimalDigits(points[i].z, digits));
    }
  }
  run.SetItemsProcessed(run.iterations() * 3000);
}

BENCHMARK(DecimalDigitsOfCoordinates);

}  // namespace
