#include "generator/cases.h"

#include <string.h>

#include "runtime/error.h"
#include "runtime/random.h"

TextChannel testFile;

namespace {

// Sixteen 16-bit lanes. Built for the processor at hand, one operation on it is one
// AVX2 instruction, or two SSE2 ones. The helpers taking and giving them are always
// inlined, so no call passes them and the warning about their calling convention
// does not apply.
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

inline bool SamePoint(const GenPoint& a, const GenPoint& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace

// On x86 the check is also built for AVX2, taken at load time where the processor
// has it: sixteen lanes an instruction instead of eight.
#if defined(__x86_64__) || defined(__i386__)
#define NOLP_WIDE_SCAN __attribute__((target_clones("avx2", "default")))
#else
#define NOLP_WIDE_SCAN
#endif

NOLP_WIDE_SCAN bool AllDistinct(const GenPoint* pts, uint16_t n) {
  Columns c;
  c.x[0] = c.y[0] = c.z[0] = 0;
  for (int32_t i = 1; i <= n; ++i) {
    c.x[i] = static_cast<uint16_t>(pts[i].x);
    c.y[i] = static_cast<uint16_t>(pts[i].y);
    c.z[i] = static_cast<uint16_t>(pts[i].z);
  }
  for (int32_t i = n + 1; i <= n + LaneCount; ++i) c.x[i] = c.y[i] = c.z[i] = 0;

  // Every pair is compared: two points i and i + 1 at a time, with each other and
  // with every point after them, sixteen a step. An equal pair ends the check at the
  // end of its pass, as nothing can change the outcome after it.
  int32_t i = 1;
  for (; i + 1 < n; i += 2) {
    if (SamePoint(pts[i], pts[i + 1])) return false;
    Probe a = ProbeOf(c, i), b = ProbeOf(c, i + 1);
    // The groups from the one holding i + 2 to the one holding n; the first ignores
    // its lanes before i + 2, the last its lanes past n.
    const int32_t first = i + 2;
    int32_t j = first & ~(LaneCount - 1);
    const int32_t last = n & ~(LaneCount - 1);
    const Lanes head = ~OnesFrom(first - j);
    if (j == last) {
      CompareGroup(c, j, head | OnesFrom(n + 1 - j), a, b);
    } else {
      CompareGroup(c, j, head, a, b);
      for (j += LaneCount; j < last; j += LaneCount) CompareGroup(c, j, Lanes{}, a, b);
      CompareGroup(c, last, OnesFrom(n + 1 - last), a, b);
    }
    const Lanes zero = LanesMin(a.least, b.least) == 0;
    uint64_t words[4];
    memcpy(words, &zero, sizeof words);
    if ((words[0] | words[1] | words[2] | words[3]) != 0) return false;
  }
  if (i < n && SamePoint(pts[i], pts[i + 1])) return false;
  return true;
}

__attribute__((noinline)) void WriteSymmetricCase(uint16_t n) {
  GenPoint pts[GenMaxPoints + 1];  // pts[0] is the centre
  const uint16_t half = n / 2;
  do {
    for (uint16_t i = 0; i <= half; ++i) {
      pts[i].x = static_cast<int16_t>(RandomBelow(10001) - 5000);
      pts[i].y = static_cast<int16_t>(RandomBelow(10001) - 5000);
      pts[i].z = static_cast<int16_t>(RandomBelow(10001) - 5000);
    }
    // The mirror 2C - p lies within -15000..15000, which the 16-bit fields hold.
    for (uint16_t i = half + 1; i <= 2 * half; ++i) {
      pts[i].x = static_cast<int16_t>(2 * int32_t{pts[0].x} - pts[i - half].x);
      pts[i].y = static_cast<int16_t>(2 * int32_t{pts[0].y} - pts[i - half].y);
      pts[i].z = static_cast<int16_t>(2 * int32_t{pts[0].z} - pts[i - half].z);
    }
    if (n % 2 == 1) pts[n] = pts[0];
  } while (!AllDistinct(pts, n));
  WriteCaseLine(testFile, pts, n);
}

__attribute__((noinline)) void WriteRandomCase(uint16_t n) {
  GenPoint pts[GenMaxPoints + 1];  // pts[0] is not used
  do {
    for (uint16_t i = 1; i <= n; ++i) {
      pts[i].x = static_cast<int16_t>(RandomBelow(20001) - 10000);
      pts[i].y = static_cast<int16_t>(RandomBelow(20001) - 10000);
      pts[i].z = static_cast<int16_t>(RandomBelow(20001) - 10000);
    }
  } while (!AllDistinct(pts, n));
  WriteCaseLine(testFile, pts, n);
}
