// The cost of one draw in each form of the extended arithmetic, for the bounds the
// program uses. A run of the program makes about 7.1 million draws.
#include <benchmark/benchmark.h>

#include "generator/draws.h"
#include "runtime/platform.h"
#include "runtime/processor.h"
#include "runtime/random.h"

namespace {

template <int32_t (*Below)(RandomState&, int32_t)>
void BelowDraws(benchmark::State& run) {
  SysLoadFloatSetting();
  RandomState state = {24102003, 0, true, 0, 0};
  int32_t l = int32_t(run.range(0));
  for (auto _ : run) benchmark::DoNotOptimize(Below(state, l));
  run.SetItemsProcessed(run.iterations());
}

BENCHMARK_TEMPLATE(BelowDraws, RandomBelowExact)->Arg(51)->Arg(981)->Arg(20001);

// The draw as the program makes it, from the steps' fractions, on a state of its own.
BENCHMARK_TEMPLATE(BelowDraws, RandomBelowOn)->Arg(51)->Arg(981)->Arg(20001);

#if NOLP_X87
void BelowDrawsX87(benchmark::State& run) {
  BelowDraws<RandomBelowX87>(run);
}

// The control-word truncation, as on a processor without fisttp.
void BelowDrawsX87ControlWord(benchmark::State& run) {
  bool usedFisttp = randomUsesFisttp;
  randomUsesFisttp = false;
  BelowDraws<RandomBelowX87>(run);
  randomUsesFisttp = usedFisttp;
}

BENCHMARK(BelowDrawsX87)->Arg(51)->Arg(981)->Arg(20001);
BENCHMARK(BelowDrawsX87ControlWord)->Arg(51)->Arg(981)->Arg(20001);
#endif

}  // namespace

namespace {

// The program-wide draw, as the case writers make it, in the form this build uses.
void ProgramWideBelow(benchmark::State& run) {
  SysLoadFloatSetting();
  randomState = {24102003, 0, true, 0, 0};
  int32_t l = int32_t(run.range(0));
  for (auto _ : run) benchmark::DoNotOptimize(RandomBelow(l));
  run.SetItemsProcessed(run.iterations());
}

BENCHMARK(ProgramWideBelow)->Arg(10001)->Arg(20001);

// The same draws as a run of them, as the point loops make them: 300 a run, the
// draws of 100 points.
void RunOfDraws(benchmark::State& run) {
  SysLoadFloatSetting();
  randomState = {24102003, 0, true, 0, 0};
  const int32_t l = int32_t(run.range(0));
  static int16_t out[300];
  for (auto _ : run) {
    DrawRun draws = TakeDraws();
    for (int32_t k = 0; k < 300; ++k) out[k] = static_cast<int16_t>(DrawBelow(draws, l));
    GiveBackDraws(draws);
    benchmark::DoNotOptimize(out);
  }
  run.SetItemsProcessed(run.iterations() * 300);
}

BENCHMARK(RunOfDraws)->Arg(10001)->Arg(20001);

// The three stream steps of a draw and nothing else, 300 a run: what any form of the
// draw costs at least, as each draw's steps wait for the steps before it.
void StepsAlone(benchmark::State& run) {
  RandomState state = {24102003, 24102003, false, 17, 23};
  uint64_t sum = 0;
  for (auto _ : run) {
    for (int32_t k = 0; k < 300; ++k) sum += StepStreams(state);
    benchmark::DoNotOptimize(sum);
  }
  run.SetItemsProcessed(run.iterations() * 300);
}

BENCHMARK(StepsAlone);

}  // namespace

namespace {

// The case writers' point draws in each form, 1000 points (3000 draws) a run, as the
// largest random cases draw them.
template <void (*Points)(DrawRun&, GenPoint*, int32_t)>
void PointDraws(benchmark::State& run) {
  SysLoadFloatSetting();
  randomState = {24102003, 0, true, 0, 0};
  static GenPoint pts[GenMaxPoints];
  for (auto _ : run) {
    DrawRun draws = TakeDraws();
    Points(draws, pts, GenMaxPoints);
    GiveBackDraws(draws);
    benchmark::DoNotOptimize(pts);
  }
  run.SetItemsProcessed(run.iterations() * 3 * GenMaxPoints);
}

BENCHMARK_TEMPLATE(PointDraws, DrawRandomPointsBase);
#if defined(__x86_64__) || defined(__i386__)
void PointDrawsBmi2(benchmark::State& run) {
  if (!ProcessorHas(Feature::bmi2)) {
    run.SkipWithError("the processor lacks BMI2");
    return;
  }
  PointDraws<DrawRandomPointsBmi2>(run);
}

BENCHMARK(PointDrawsBmi2);
#endif

}  // namespace
