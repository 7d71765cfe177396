// The distinctness scan, included by the translation units that build it for one
// target each (distinct_base.cc, distinct_avx2.cc). Everything here has internal
// linkage, so each of them gets its own copy of every helper, built for its own
// target: no helper built for AVX2 can stand in for the base one at link time.
#pragma once

#include <string.h>

#include "generator/distinct.h"

#if defined(__AVX2__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Sixteen 16-bit lanes: one operation on them is one AVX2 instruction, or two SSE2
// ones. The helpers taking and giving them are always inlined, so no call passes
// them and the warning about their calling convention does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
using Lanes = uint16_t __attribute__((vector_size(32)));
constexpr int32_t LaneCount = 16;

// The points compared with the rest at a time, and the points they are taken from
// at once: a probe is one point's coordinates in every lane.
constexpr int32_t ProbeCount = 8;

// The coordinates of a case column by column, from entry 0 for the first point, so
// that one load brings sixteen x (or y, or z) values. The entries past the last
// point are zero, as the scans read whole aligned groups of sixteen.
struct Columns {
  alignas(32) uint16_t x[GenMaxPoints + 2 * LaneCount];
  alignas(32) uint16_t y[GenMaxPoints + 2 * LaneCount];
  alignas(32) uint16_t z[GenMaxPoints + 2 * LaneCount];
};

[[gnu::always_inline]] inline Lanes LoadLanes(const uint16_t* from) {
  Lanes lanes;
  memcpy(&lanes, from, sizeof lanes);
  return lanes;
}

// Lanes k to 15 all ones, lanes 0 to k - 1 zero, for k from 0 to 16.
[[gnu::always_inline]] inline Lanes OnesFrom(int32_t k) {
  alignas(32) static const uint16_t table[2 * LaneCount] = {
      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,
      0,      0,      0,      0,      0,      0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
      0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  return LoadLanes(table + LaneCount - k);
}

[[gnu::always_inline]] inline Lanes Same(const Lanes& a, const Lanes& b) {
  return reinterpret_cast<Lanes>(a == b);
}

// One test of all sixteen lanes: a single instruction and branch with AVX2.
[[gnu::always_inline]] inline bool AnyLaneSet(const Lanes& lanes) {
#if defined(__AVX2__)
  __m256i v;
  memcpy(&v, &lanes, sizeof v);
  return _mm256_testz_si256(v, v) == 0;
#elif defined(__SSE2__)
  __m128i halves[2];
  memcpy(halves, &lanes, sizeof halves);
  const __m128i both = _mm_or_si128(halves[0], halves[1]);
  return _mm_movemask_epi8(_mm_cmpeq_epi8(both, _mm_setzero_si128())) != 0xFFFF;
#else
  uint64_t words[4];
  memcpy(words, &lanes, sizeof words);
  return (words[0] | words[1] | words[2] | words[3]) != 0;
#endif
}

// The x probes of the points t to t + 7: each one's x in every lane.
struct Probes {
  Lanes x[ProbeCount];
};

// The lanes of x that agree with some probe's x: two points can only be equal where
// they agree in x, and x values repeat rarely enough that nearly every group ends
// here.
[[gnu::always_inline]] inline Lanes SameX(const Probes& p, const Lanes& x) {
  Lanes same = Same(x, p.x[0]);
  for (int32_t k = 1; k < ProbeCount; ++k) same |= Same(x, p.x[k]);
  return same;
}

// The same where `only[k]` lets probe k see a lane.
[[gnu::always_inline]] inline Lanes SameXIn(const Probes& p, const Lanes& x, const Lanes* only) {
  Lanes same = Same(x, p.x[0]) & only[0];
  for (int32_t k = 1; k < ProbeCount; ++k) same |= Same(x, p.x[k]) & only[k];
  return same;
}

// True when a lane of the group from entry j equals the point t + k in all three
// coordinates, for a k whose `only[k]` lets it see that lane. Out of line: it runs
// only where some x agrees, and inline it would hold the scan's registers.
[[gnu::noinline]] bool SamePointIn(const Columns& c, int32_t j, int32_t t, const Lanes* only) {
  const Lanes x = LoadLanes(c.x + j), y = LoadLanes(c.y + j), z = LoadLanes(c.z + j);
  Lanes same = Lanes{};
  for (int32_t k = 0; k < ProbeCount; ++k) {
    same |= Same(x, Lanes{} + c.x[t + k]) & Same(y, Lanes{} + c.y[t + k]) &
            Same(z, Lanes{} + c.z[t + k]) & only[k];
  }
  return AnyLaneSet(same);
}

// Every lane seen by every probe.
constexpr Lanes allLanes[ProbeCount] = {~Lanes{}, ~Lanes{}, ~Lanes{}, ~Lanes{},
                                        ~Lanes{}, ~Lanes{}, ~Lanes{}, ~Lanes{}};

// The lanes of the head that each probe sees, where the probes stand in its first
// half (0) or its second (1): those after the probe's own.
struct HeadLanes {
  alignas(32) uint16_t lanes[2][ProbeCount][LaneCount];
};

constexpr HeadLanes MakeHeadLanes() {
  HeadLanes head{};
  for (int32_t half = 0; half < 2; ++half) {
    for (int32_t k = 0; k < ProbeCount; ++k) {
      for (int32_t lane = 0; lane < LaneCount; ++lane) {
        head.lanes[half][k][lane] = lane > ProbeCount * half + k ? 0xFFFF : 0;
      }
    }
  }
  return head;
}

constexpr HeadLanes headLanes = MakeHeadLanes();

[[gnu::always_inline]] inline bool ScanAllDistinct(const GenPoint* pts, uint16_t n) {
  if (n < 2) return true;
  Columns c;
  for (int32_t t = 0; t < n; ++t) {
    c.x[t] = static_cast<uint16_t>(pts[t + 1].x);
    c.y[t] = static_cast<uint16_t>(pts[t + 1].y);
    c.z[t] = static_cast<uint16_t>(pts[t + 1].z);
  }
  for (int32_t t = n; t < n + 2 * LaneCount; ++t) c.x[t] = c.y[t] = c.z[t] = 0;

  // Every pair is compared: the eight points from t (a multiple of eight) with every
  // point after each of them, sixteen at a step, by their x first: one compare and
  // one OR a probe and group, one test for two groups; only a group whose x agrees
  // somewhere has its whole points compared, there alone. The group that holds the
  // probes (the head) and the group that holds the last point (the tail) show each
  // probe only its own lanes: those after it, and those of points. An equal pair ends
  // the check, as nothing can change the outcome after it.
  const int32_t last = (n - 1) & ~(LaneCount - 1);  // the tail's first entry
  const Lanes points = ~OnesFrom(n - last);         // the tail's lanes of points
  Lanes tailLanes[ProbeCount];                      // every probe sees them all
  for (int32_t k = 0; k < ProbeCount; ++k) tailLanes[k] = points;
  for (int32_t t = 0; t < n; t += ProbeCount) {
    Probes p;
    for (int32_t k = 0; k < ProbeCount; ++k) p.x[k] = Lanes{} + c.x[t + k];
    const int32_t head = t & ~(LaneCount - 1);
    Lanes only[ProbeCount];
    for (int32_t k = 0; k < ProbeCount; ++k) {
      only[k] = LoadLanes(headLanes.lanes[(t - head) / ProbeCount][k]);
    }
    if (head == last) {
      // Only the lanes of points, and a probe past the last point (in the last
      // eight) sees nothing.
      for (int32_t k = 0; k < ProbeCount; ++k) only[k] = t + k < n ? only[k] & points : Lanes{};
    }
    if (AnyLaneSet(SameXIn(p, LoadLanes(c.x + head), only)) && SamePointIn(c, head, t, only)) {
      return false;
    }
    if (head == last) continue;
    int32_t j = head + LaneCount;
    for (; j + LaneCount < last; j += 2 * LaneCount) {
      const Lanes first = SameX(p, LoadLanes(c.x + j));
      const Lanes second = SameX(p, LoadLanes(c.x + j + LaneCount));
      if (AnyLaneSet(first | second)) [[unlikely]] {
        if (SamePointIn(c, j, t, allLanes) || SamePointIn(c, j + LaneCount, t, allLanes)) {
          return false;
        }
      }
    }
    if (j < last && AnyLaneSet(SameX(p, LoadLanes(c.x + j))) && SamePointIn(c, j, t, allLanes)) {
      return false;
    }
    if (AnyLaneSet(SameX(p, LoadLanes(c.x + last)) & points) &&
        SamePointIn(c, last, t, tailLanes)) {
      return false;
    }
  }
  return true;
}

}  // namespace
