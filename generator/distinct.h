// The distinctness check of a case's points, and the point the generator holds.
#pragma once

#include <stdint.h>

// One point as the generator holds it.
struct GenPoint {
  int16_t x;
  int16_t y;
  int16_t z;
};

// Most points of a case; the writers' arrays hold entries 0 to GenMaxPoints.
constexpr int32_t GenMaxPoints = 1000;

// True when no two of pts[1] to pts[n] agree in x, y and z. Runs the AVX2 form where
// the processor has AVX2 (chosen once, as the program starts), the base form
// otherwise; both give the same answer for every case.
bool AllDistinct(const GenPoint* pts, uint16_t n);

// The base form, for every processor: SSE2 on x86.
bool AllDistinctBase(const GenPoint* pts, uint16_t n);

#if defined(__x86_64__) || defined(__i386__)
// The AVX2 form, built on its own with AVX2 enabled; call it only where the
// processor has AVX2.
bool AllDistinctAvx2(const GenPoint* pts, uint16_t n);
#endif
