#include "generator/draws.h"

#include "generator/draws_loop.h"

void DrawSymmetricPointsBase(DrawRun& run, GenPoint* pts, int32_t count) {
  DrawPointsLoop<10001, -5000>(run, pts, count);
}

void DrawRandomPointsBase(DrawRun& run, GenPoint* pts, int32_t count) {
  DrawPointsLoop<20001, -10000>(run, pts, count);
}

#if defined(__x86_64__) || defined(__i386__)
bool HasBmi2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("bmi2") != 0;
}
#endif

namespace {

// Chosen once, at load, as the AVX2 forms are.
#if defined(__x86_64__) || defined(__i386__)
const PointDraws symmetricCaseDraws = HasBmi2() ? DrawSymmetricPointsBmi2 : DrawSymmetricPointsBase;
const PointDraws randomCaseDraws = HasBmi2() ? DrawRandomPointsBmi2 : DrawRandomPointsBase;
#else
const PointDraws symmetricCaseDraws = DrawSymmetricPointsBase;
const PointDraws randomCaseDraws = DrawRandomPointsBase;
#endif

}  // namespace

void DrawSymmetricPoints(DrawRun& run, GenPoint* pts, int32_t count) {
  symmetricCaseDraws(run, pts, count);
}

void DrawRandomPoints(DrawRun& run, GenPoint* pts, int32_t count) {
  randomCaseDraws(run, pts, count);
}
