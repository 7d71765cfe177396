/*
 * Hands each request for points to the form picked for this processor, through a pointer, so
 * callers need no processor test of their own.
 */
#include "generator/draws.h"

#include "generator/draws_loop.h"
#include "runtime/processor.h"

void DrawSymmetricPointsBase(DrawRun& run, GenPoint* pts, int32_t count) {
  // Bound and offset: draws of 0 to 10000 become coordinates -5000 to 5000.
  DrawPointsLoop<10001, -5000>(run, pts, count);
}

void DrawRandomPointsBase(DrawRun& run, GenPoint* pts, int32_t count) {
  DrawPointsLoop<20001, -10000>(run, pts, count);
}

namespace {

// Chosen once, at load, as the AVX2 forms are.
#if defined(__x86_64__) || defined(__i386__)
const bool drawsBmi2 = FormsTake(Feature::bmi2);
// Needs drawsBmi2 initialized above it; another file's static initializer that draws points may
// run earlier and find this pointer still null.
const PointDraws symmetricCaseDraws = drawsBmi2 ? DrawSymmetricPointsBmi2 : DrawSymmetricPointsBase;
const PointDraws randomCaseDraws = drawsBmi2 ? DrawRandomPointsBmi2 : DrawRandomPointsBase;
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
