// The draws of the case writers' points: x, y and z of each point in turn, from a run
// of draws (random.h). Two forms give the same draws and leave the run alike: the
// base form for every processor, and one built on its own with BMI2 (its
// multiplication leaves the flags and takes any registers; on x86-64 the loop is
// written out in asm, so the three states, the sum and the constants of the steps
// stay in registers or memory operands), taken where the processor has it.
#pragma once

#include <stdint.h>

#include "generator/distinct.h"
#include "runtime/random.h"

// pts[0] to pts[count - 1], each coordinate DrawBelow(run, 10001) - 5000: the centre
// and the drawn points of a symmetric case.
void DrawSymmetricPoints(DrawRun& run, GenPoint* pts, int32_t count);

// The same with DrawBelow(run, 20001) - 10000: the points of a random case.
void DrawRandomPoints(DrawRun& run, GenPoint* pts, int32_t count);

// The forms, exposed for the tests.
using PointDraws = void (*)(DrawRun& run, GenPoint* pts, int32_t count);
void DrawSymmetricPointsBase(DrawRun& run, GenPoint* pts, int32_t count);
void DrawRandomPointsBase(DrawRun& run, GenPoint* pts, int32_t count);
#if defined(__x86_64__) || defined(__i386__)
// Call these only where the processor has BMI2.
void DrawSymmetricPointsBmi2(DrawRun& run, GenPoint* pts, int32_t count);
void DrawRandomPointsBmi2(DrawRun& run, GenPoint* pts, int32_t count);
#endif
