// The distinctness scan, included by the translation units that build it for one
// target each (distinct_base.cc, distinct_avx2.cc). Everything here has internal
// linkage, so each of them gets its own copy of every helper, built for its own
// target: no helper built for AVX2 can stand in for the base one at link time.
#pragma once

#include <string.h>

#include "generator/distinct.h"

namespace {

// Sixteen 16-bit lanes: one operation on them is one AVX2 instruction, or two SSE2
// ones. The helpers taking and giving them are always inlined, so no call passes
// them and the warning about their calling convention does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
using Lanes = uint16_t __attribute__((vector_size(32)));
constexpr int32_t LaneCount = 16;

// The coordinates of a case column by column, so that one load brings sixteen x (or
// y, or z) values. Entry 0 and the entries past n are zero, as the scans read whole
// aligned groups of sixteen around the entries they compare.
struct Columns {
  alignas(32) uint16_t x[GenMaxPoints + 1 + LaneCount];
  alignas(32) uint16_t y[GenMaxPoints + 1 + LaneCount];
  alignas(32) uint16_t z[GenMaxPoints + 1 + LaneCount];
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

[[gnu::always_inline]] inline Lanes LanesMin(const Lanes& a, const Lanes& b) {
  return a < b ? a : b;
}

// A lane of (x ^ px) | (y ^ py) | (z ^ pz) is zero exactly where that lane's point
// equals p; the running minimum of those lanes is zero once any lane has been.
struct Probe {
  Lanes x, y, z;
  Lanes least;
};

[[gnu::always_inline]] inline Probe ProbeOf(const Columns& c, int32_t i) {
  return {Lanes{} + c.x[i], Lanes{} + c.y[i], Lanes{} + c.z[i], ~Lanes{}};
}

[[gnu::always_inline]] inline void Compare(Probe& p, const Lanes& x, const Lanes& y, const Lanes& z,
                                           const Lanes& ignored) {
  p.least = LanesMin(p.least, (x ^ p.x) | (y ^ p.y) | (z ^ p.z) | ignored);
}

// Both probes against the group of sixteen points from entry j, an aligned index.
[[gnu::always_inline]] inline void CompareGroup(const Columns& c, int32_t j, const Lanes& ignored,
                                                Probe& a, Probe& b) {
  const Lanes x = LoadLanes(c.x + j), y = LoadLanes(c.y + j), z = LoadLanes(c.z + j);
  Compare(a, x, y, z, ignored);
  Compare(b, x, y, z, ignored);
}

[[gnu::always_inline]] inline bool AnyLaneSet(const Lanes& lanes) {
  uint64_t words[4];
  memcpy(words, &lanes, sizeof words);
  return (words[0] | words[1] | words[2] | words[3]) != 0;
}

// Runs visit(j, ignored) for the aligned groups from the one holding entry `first` to
// the one holding entry n; `ignored` has all ones in the lanes outside first to n.
template <typename Visit>
[[gnu::always_inline]] inline void ForEachGroup(int32_t first, int32_t n, Visit visit) {
  int32_t j = first & ~(LaneCount - 1);
  const int32_t last = n & ~(LaneCount - 1);
  const Lanes head = ~OnesFrom(first - j);
  if (j == last) {
    visit(j, head | OnesFrom(n + 1 - j));
    return;
  }
  visit(j, head);
  for (j += LaneCount; j < last; j += LaneCount) visit(j, Lanes{});
  visit(last, OnesFrom(n + 1 - last));
}

inline bool SamePoint(const GenPoint& a, const GenPoint& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

[[gnu::always_inline]] inline bool ScanAllDistinct(const GenPoint* pts, uint16_t n) {
  Columns c;
  c.x[0] = c.y[0] = c.z[0] = 0;
  for (int32_t i = 1; i <= n; ++i) {
    c.x[i] = static_cast<uint16_t>(pts[i].x);
    c.y[i] = static_cast<uint16_t>(pts[i].y);
    c.z[i] = static_cast<uint16_t>(pts[i].z);
  }
  for (int32_t i = n + 1; i <= n + LaneCount; ++i) c.x[i] = c.y[i] = c.z[i] = 0;

  // Every pair is compared: four points i to i + 3 at a time with each other, then
  // with every point after them, sixteen a step. The x coordinates go first, one
  // compare per point and group: two points can only be equal where they agree in
  // x, and x values repeat rarely enough that most passes end there. Where some x
  // agrees, the pass compares x and y, and where those agree too, whole points, two
  // of its four at a time. An equal
  // pair ends the check at the end of its pass, as nothing can change the outcome
  // after it.
  int32_t i = 1;
  for (; i + 4 <= n; i += 4) {
    for (int32_t k = i; k < i + 3; ++k) {
      for (int32_t m = k + 1; m < i + 4; ++m) {
        if (SamePoint(pts[k], pts[m])) return false;
      }
    }
    const Lanes x0 = Lanes{} + c.x[i], x1 = Lanes{} + c.x[i + 1], x2 = Lanes{} + c.x[i + 2],
                x3 = Lanes{} + c.x[i + 3];
    Lanes sameX = Lanes{};
    ForEachGroup(
        i + 4, n, [&](int32_t j, const Lanes& ignored) __attribute__((always_inline)) {
          const Lanes x = LoadLanes(c.x + j);
          sameX |= (reinterpret_cast<Lanes>(x == x0) | reinterpret_cast<Lanes>(x == x1) |
                    reinterpret_cast<Lanes>(x == x2) | reinterpret_cast<Lanes>(x == x3)) &
                   ~ignored;
        });
    if (!AnyLaneSet(sameX)) continue;
    // Then x and y together, which agree more rarely still.
    const Lanes y0 = Lanes{} + c.y[i], y1 = Lanes{} + c.y[i + 1], y2 = Lanes{} + c.y[i + 2],
                y3 = Lanes{} + c.y[i + 3];
    Lanes sameXY = Lanes{};
    ForEachGroup(
        i + 4, n, [&](int32_t j, const Lanes& ignored) __attribute__((always_inline)) {
          const Lanes x = LoadLanes(c.x + j), y = LoadLanes(c.y + j);
          sameXY |= ((reinterpret_cast<Lanes>(x == x0) & reinterpret_cast<Lanes>(y == y0)) |
                     (reinterpret_cast<Lanes>(x == x1) & reinterpret_cast<Lanes>(y == y1)) |
                     (reinterpret_cast<Lanes>(x == x2) & reinterpret_cast<Lanes>(y == y2)) |
                     (reinterpret_cast<Lanes>(x == x3) & reinterpret_cast<Lanes>(y == y3))) &
                    ~ignored;
        });
    if (!AnyLaneSet(sameXY)) continue;
    for (int32_t k = i; k < i + 4; k += 2) {
      Probe a = ProbeOf(c, k), b = ProbeOf(c, k + 1);
      ForEachGroup(
          i + 4, n, [&](int32_t j, const Lanes& ignored) __attribute__((always_inline)) {
            CompareGroup(c, j, ignored, a, b);
          });
      if (AnyLaneSet(reinterpret_cast<Lanes>(LanesMin(a.least, b.least) == 0))) return false;
    }
  }
  // The last points, four at most, with each other.
  for (; i < n; ++i) {
    for (int32_t m = i + 1; m <= n; ++m) {
      if (SamePoint(pts[i], pts[m])) return false;
    }
  }
  return true;
}

}  // namespace
