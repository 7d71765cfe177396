// The scan of the coordinate extremes, included by the translation units that build it
// for one target each (extremes.cc, extremes_avx2.cc). It has internal linkage, so
// no routine built for AVX2 can stand in for the base one at link time.
#pragma once

#include <string.h>

#include "judge/extremes.h"

namespace {

// Eight lanes of 32 bits: one AVX2 instruction, or two SSE2 ones. The helpers are
// inlined, so no call passes them.
#pragma GCC diagnostic ignored "-Wpsabi"
using Lanes = int32_t __attribute__((vector_size(32)));
using Sums = uint32_t __attribute__((vector_size(32)));  // unsigned, so that they wrap

[[gnu::always_inline]] inline Lanes LoadLanes(const int32_t* from) {
  Lanes lanes;
  memcpy(&lanes, from, sizeof lanes);
  return lanes;
}

// Eight points a step as three loads, x y z x y z x y, z x y z x y z x, y z x y z x y
// z: each lane holds one coordinate throughout.
[[gnu::always_inline]] inline void ScanExtremes(const int32_t* coordinates, int32_t m,
                                                int32_t* least, int32_t* greatest, int32_t* sums) {
  // Kept in locals, which no store through the pointers can touch, and written once.
  int32_t low3[3], high3[3];
  uint32_t sum3[3];
  for (int32_t c = 0; c < 3; ++c) {
    low3[c] = high3[c] = coordinates[c];
    sum3[c] = 0;
  }
  int32_t i = 0;
  if (m >= 8) {
    Lanes low[3], high[3];
    Sums sum[3];
    for (int32_t r = 0; r < 3; ++r) {
      low[r] = high[r] = LoadLanes(coordinates + 8 * r);
      sum[r] = Sums{};
    }
    for (; i + 8 <= m; i += 8) {
      for (int32_t r = 0; r < 3; ++r) {
        const Lanes q = LoadLanes(coordinates + 3 * i + 8 * r);
        low[r] = q < low[r] ? q : low[r];
        high[r] = q > high[r] ? q : high[r];
        sum[r] += reinterpret_cast<const Sums&>(q);
      }
    }
    // Lane j of vector r holds coordinate (8 r + j) % 3, known once the loops unroll.
#pragma GCC unroll 3
    for (int32_t r = 0; r < 3; ++r) {
#pragma GCC unroll 8
      for (int32_t j = 0; j < 8; ++j) {
        const int32_t c = (8 * r + j) % 3;
        low3[c] = low[r][j] < low3[c] ? low[r][j] : low3[c];
        high3[c] = high[r][j] > high3[c] ? high[r][j] : high3[c];
        sum3[c] += static_cast<uint32_t>(sum[r][j]);
      }
    }
  }
  for (; i < m; ++i) {
#pragma GCC unroll 3
    for (int32_t c = 0; c < 3; ++c) {
      const int32_t v = coordinates[3 * i + c];
      low3[c] = v < low3[c] ? v : low3[c];
      high3[c] = v > high3[c] ? v : high3[c];
      sum3[c] += static_cast<uint32_t>(v);
    }
  }
  for (int32_t c = 0; c < 3; ++c) {
    least[c] = low3[c];
    greatest[c] = high3[c];
    sums[c] = static_cast<int32_t>(sum3[c]);
  }
}

}  // namespace
