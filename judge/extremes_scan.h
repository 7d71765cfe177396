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

// The three vectors of eight points, x y z x y z x y, z x y ..., folded into one value
// of each coordinate by `fold`, into out[0..2]: blends gather the eight lanes of each
// coordinate, folded halves on halves, x and y side by side.
template <typename Vector, typename Fold, typename Value>
[[gnu::always_inline]] inline void FoldPoints(Vector a, Vector b, Vector c, Fold fold, Value* out) {
  const Vector x = __builtin_shufflevector(__builtin_shufflevector(a, b, 0, 9, 2, 3, 12, 5, 6, 15),
                                           c, 0, 1, 10, 3, 4, 13, 6, 7);
  const Vector y = __builtin_shufflevector(__builtin_shufflevector(a, b, 0, 1, 10, 3, 4, 13, 6, 7),
                                           c, 8, 1, 2, 11, 4, 5, 14, 7);
  const Vector z = __builtin_shufflevector(__builtin_shufflevector(a, b, 8, 1, 2, 11, 4, 5, 14, 7),
                                           c, 0, 9, 2, 3, 12, 5, 6, 15);
  auto halves = [&](Vector v) {
    return fold(__builtin_shufflevector(v, v, 0, 1, 2, 3),
                __builtin_shufflevector(v, v, 4, 5, 6, 7));
  };
  const auto x4 = halves(x), y4 = halves(y), z4 = halves(z);
  auto xy = fold(__builtin_shufflevector(x4, y4, 0, 4, 1, 5),
                 __builtin_shufflevector(x4, y4, 2, 6, 3, 7));
  xy = fold(xy, __builtin_shufflevector(xy, xy, 2, 3, 0, 1));
  auto zz = fold(z4, __builtin_shufflevector(z4, z4, 2, 3, 0, 1));
  zz = fold(zz, __builtin_shufflevector(zz, zz, 1, 0, 3, 2));
  out[0] = xy[0];
  out[1] = xy[1];
  out[2] = zz[0];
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
#pragma GCC unroll 4
    for (; i + 8 <= m; i += 8) {
      for (int32_t r = 0; r < 3; ++r) {
        const Lanes q = LoadLanes(coordinates + 3 * i + 8 * r);
        low[r] = q < low[r] ? q : low[r];
        high[r] = q > high[r] ? q : high[r];
        sum[r] += reinterpret_cast<const Sums&>(q);
      }
    }
    FoldPoints(
        low[0], low[1], low[2], [](auto p, auto q) { return p < q ? p : q; }, low3);
    FoldPoints(
        high[0], high[1], high[2], [](auto p, auto q) { return p > q ? p : q; }, high3);
    FoldPoints(
        sum[0], sum[1], sum[2], [](auto p, auto q) { return p + q; }, sum3);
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
