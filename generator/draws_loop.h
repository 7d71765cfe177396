// The loop of the point draws, included by the translation units that build it for
// one target each (draws.cc; draws_bmi2.cc where it has no asm loop). It has internal linkage, and
// everything it calls from random.h is always inlined, so no routine built for BMI2 can stand in
// for a base one at link time.
#pragma once

#include "generator/draws.h"

namespace {

template <int32_t Bound, int32_t Offset>
[[gnu::always_inline]] inline void DrawPointsLoop(DrawRun& run, GenPoint* pts, int32_t count) {
  DrawRun local = run;  // in registers for the loop
  for (int32_t i = 0; i < count; ++i) {
    pts[i].x = static_cast<int16_t>(DrawBelowFixed<Bound>(local) + Offset);
    pts[i].y = static_cast<int16_t>(DrawBelowFixed<Bound>(local) + Offset);
    pts[i].z = static_cast<int16_t>(DrawBelowFixed<Bound>(local) + Offset);
  }
  run = local;
}

}  // namespace
