// The point draws built with BMI2 enabled (the build gives this file -mbmi2): this
// translation unit holds nothing else.
#if defined(__x86_64__) || defined(__i386__)
#include "generator/draws_loop.h"

void DrawSymmetricPointsBmi2(DrawRun& run, GenPoint* pts, int32_t count) {
  DrawPointsLoop<10001, -5000>(run, pts, count);
}

void DrawRandomPointsBmi2(DrawRun& run, GenPoint* pts, int32_t count) {
  DrawPointsLoop<20001, -10000>(run, pts, count);
}
#endif
