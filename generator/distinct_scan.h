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

// The points compared with the rest at a time (the probes: one point's x in every
// lane each). With AVX2 thirteen of them, the two results being accumulated and the
// compare being made fill the sixteen registers; SSE2 needs two registers a probe.
#if defined(__AVX2__)
constexpr int32_t ProbeCount = 13;
#else
constexpr int32_t ProbeCount = 6;
#endif

// The entries read past the last point: the scans read whole groups of sixteen from
// any entry up to the last, a probe's groups up to ProbeCount - 1 entries after those
// of the first probe.
constexpr int32_t Padding = 2 * LaneCount;

// The x of a case's points, from entry 0 for the first point, so that one load
// brings sixteen of them: nearly every pair of points already differs there. The
// entries past the last point hold 0x8000, 0x8001, ...: all different, so no two
// of them agree, and a point whose x agrees with one is found unequal to it by the
// whole comparison that follows.
struct Column {
  alignas(32) uint16_t x[GenMaxPoints + Padding];
};

[[gnu::always_inline]] inline Lanes LoadLanes(const uint16_t* from) {
  Lanes lanes;
  memcpy(&lanes, from, sizeof lanes);
  return lanes;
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

// Bits 2l and 2l + 1 set for each lane l that is set (its lanes are all ones or
// all zeros): a byte's bit each.
[[gnu::always_inline]] inline uint32_t LaneBits(const Lanes& lanes) {
#if defined(__AVX2__)
  __m256i v;
  memcpy(&v, &lanes, sizeof v);
  return static_cast<uint32_t>(_mm256_movemask_epi8(v));
#elif defined(__SSE2__)
  __m128i halves[2];
  memcpy(halves, &lanes, sizeof halves);
  return static_cast<uint32_t>(_mm_movemask_epi8(halves[0])) |
         static_cast<uint32_t>(_mm_movemask_epi8(halves[1])) << 16;
#else
  uint32_t bits = 0;
  for (int32_t lane = 0; lane < LaneCount; ++lane) bits |= (lanes[lane] & 3u) << (2 * lane);
  return bits;
#endif
}

// The probes of the points t to t + ProbeCount - 1: each one's x in every lane.
struct Probes {
  Lanes x[ProbeCount];
};

// One bit a lane of what LaneBits gives: the first of its two.
constexpr uint32_t LaneFirstBits = 0x55555555;

// The lanes of the probes, a bit each.
constexpr uint32_t ProbeBits = ((1u << 2 * ProbeCount) - 1) & LaneFirstBits;

// Each probe k of the probes from t is compared with the points from t + k + 1 on,
// sixteen at a time: with the group from entry j for the first probe, the group from
// j + k for the probe k. So every pair of a probe with a point after it is compared,
// those of two probes too, and nothing else but entries past the last point.

// True when some probe k of the probes from t equals the point at + k (the lane l of
// a group from j for the first probe is the lane l of the group from j + k for the
// probe k): their x are compared in one compare, and y and z where x agrees. An
// entry past the last point equals no probe.
[[gnu::always_inline]] inline bool SameAlong(const Column& c, const GenPoint* pts, int32_t n,
                                             int32_t t, int32_t at) {
  uint32_t bits = LaneBits(Same(LoadLanes(c.x + at), LoadLanes(c.x + t))) & ProbeBits;
  if (bits == 0) [[likely]]
    return false;
  for (; bits != 0; bits &= bits - 1) {
    const int32_t k = __builtin_ctz(bits) / 2;
    const int32_t i = t + k + 1, j = at + k + 1;  // in pts
    if (j <= n && pts[j].y == pts[i].y && pts[j].z == pts[i].z) return true;
  }
  return false;
}

// The whole comparison after a pass of the probes from t over `groups` groups from
// entry j (for the first probe) found x agreeing in the lanes `lanes` (as LaneBits
// gives them) of some group first, first + 2, ...: each lane so found of these
// groups, with every probe. Inline, as a call would keep no probe in its register.
[[gnu::always_inline]] inline bool SameInGroups(const Column& c, const GenPoint* pts, int32_t n,
                                                int32_t t, int32_t j, int32_t groups, int32_t first,
                                                uint32_t lanes) {
  for (lanes &= LaneFirstBits; lanes != 0; lanes &= lanes - 1) {
    const int32_t at = j + first * LaneCount + __builtin_ctz(lanes) / 2;
#pragma GCC unroll 4
    for (int32_t g = 0; g < groups - first; g += 2) {
      if (SameAlong(c, pts, n, t, at + g * LaneCount)) return true;
    }
  }
  return false;
}

// The same where the groups 0, 2, 4, ... agree in the lanes `even`, and the groups
// 1, 3, ... in the lanes `odd`.
[[gnu::always_inline]] inline bool SameInGroups(const Column& c, const GenPoint* pts, int32_t n,
                                                int32_t t, int32_t j, int32_t groups,
                                                const Lanes& even, const Lanes& odd) {
  return SameInGroups(c, pts, n, t, j, groups, 0, LaneBits(even)) ||
         SameInGroups(c, pts, n, t, j, groups, 1, LaneBits(odd));
}

#if defined(__AVX2__)
// The lanes of the group `Group` (of sixteen x, from `at` + 16 Group for the first
// probe, k further for the probe k) that agree with their probe's x, into `same`
// (Into) or ORed into it (Or): one compare with the group in memory and one OR a
// probe. Written out, as the compiler would regroup the ORs, which needs more
// registers than there are: the probes would spill. They read nothing but the
// column `c`.
static_assert(ProbeCount == 13, "the compares below are written for thirteen probes");
#define NOLP_SAME_X(k) \
  "vpcmpeqw %c[o]+2*" #k "(%[b]), %[p" #k "], %[t]\n\tvpor %[t], %[a], %[a]\n\t"
#define NOLP_SAME_X_1_12 \
  NOLP_SAME_X(1)         \
  NOLP_SAME_X(2)         \
  NOLP_SAME_X(3)         \
  NOLP_SAME_X(4)         \
  NOLP_SAME_X(5)         \
  NOLP_SAME_X(6)         \
  NOLP_SAME_X(7) NOLP_SAME_X(8) NOLP_SAME_X(9) NOLP_SAME_X(10) NOLP_SAME_X(11) NOLP_SAME_X(12)
#define NOLP_OPERANDS(c, at, group, p)                                                          \
  [c] "m"(c), [b] "r"(at), [o] "i"(group * LaneCount * 2), [p0] "x"(p.x[0]), [p1] "x"(p.x[1]),  \
      [p2] "x"(p.x[2]), [p3] "x"(p.x[3]), [p4] "x"(p.x[4]), [p5] "x"(p.x[5]), [p6] "x"(p.x[6]), \
      [p7] "x"(p.x[7]), [p8] "x"(p.x[8]), [p9] "x"(p.x[9]), [p10] "x"(p.x[10]),                 \
      [p11] "x"(p.x[11]), [p12] "x"(p.x[12])

template <int32_t Group>
[[gnu::always_inline]] inline void SameXInto(Lanes& same, const Probes& p, const Column& c,
                                             const uint16_t* at) {
  Lanes t;
  asm("vpcmpeqw %c[o](%[b]), %[p0], %[a]\n\t" NOLP_SAME_X_1_12
      : [a] "=&x"(same), [t] "=&x"(t)
      : NOLP_OPERANDS(c, at, Group, p));
}

template <int32_t Group>
[[gnu::always_inline]] inline void SameXOr(Lanes& same, const Probes& p, const Column& c,
                                           const uint16_t* at) {
  Lanes t;
  asm(NOLP_SAME_X(0) NOLP_SAME_X_1_12
      : [a] "+x"(same), [t] "=&x"(t)
      : NOLP_OPERANDS(c, at, Group, p));
}
#undef NOLP_OPERANDS
#undef NOLP_SAME_X_1_12
#undef NOLP_SAME_X

template <int32_t Groups, int32_t Group = 2>
[[gnu::always_inline]] inline void SameXFrom(const Probes& p, const Column& c, const uint16_t* at,
                                             Lanes& even, Lanes& odd) {
  if constexpr (Group < Groups) {
    SameXOr<Group>(Group % 2 == 0 ? even : odd, p, c, at);
    SameXFrom<Groups, Group + 1>(p, c, at, even, odd);
  }
}
#endif

// The lanes of the `Groups` groups of sixteen from `at` (for the first probe) that
// agree with their probe's x: those of the groups 0, 2, 4, ... in `even`, those of
// the groups 1, 3, ... in `odd`. One compare and one OR a probe and group; nearly
// every pass ends with no lane set, and the rare other one is looked at again.
template <int32_t Groups>
[[gnu::always_inline]] inline void SameX(const Probes& p, const Column& c, const uint16_t* at,
                                         Lanes& even, Lanes& odd) {
#if defined(__AVX2__)
  // Two ORs in turn, so that neither waits for the other.
  SameXInto<0>(even, p, c, at);
  odd = Lanes{};
  if constexpr (Groups > 1) {
    SameXInto<1>(odd, p, c, at);
    SameXFrom<Groups>(p, c, at, even, odd);
  }
#else
  (void)c;
  even = odd = Lanes{};
  for (int32_t g = 0; g < Groups; ++g) {
    Lanes& same = g % 2 == 0 ? even : odd;
    for (int32_t k = 0; k < ProbeCount; ++k) {
      same |= Same(LoadLanes(at + g * LaneCount + k), p.x[k]);
    }
  }
#endif
}

// One pass of the probes from t over the `Groups` groups from x (for the first
// probe), with the whole comparison where x agrees: false when some pair is equal.
template <int32_t Groups>
[[gnu::always_inline]] inline bool PassDistinct(const Probes& p, const Column& c,
                                                const GenPoint* pts, int32_t n, int32_t t,
                                                const uint16_t* x) {
  Lanes even, odd;
  SameX<Groups>(p, c, x, even, odd);
  return !AnyLaneSet(even | odd) ||
         !SameInGroups(c, pts, n, t, static_cast<int32_t>(x - c.x), Groups, even, odd);
}

[[gnu::always_inline]] inline bool ScanAllDistinct(const GenPoint* pts, uint16_t n) {
  if (n < 2) return true;
  Column c;
  int32_t from = 0;
#if defined(__AVX2__)
  // Sixteen x at a time, in two gathers of 32-bit words: one of the words that begin
  // with the x of the points 0, 2, 4, ... (x in the low half), one of the words that
  // end with the x of the points 1, 3, 5, ... (x in the high half); the halves that
  // hold x, taken in turn, are the sixteen x in order.
  const __m256i evenPoints = _mm256_setr_epi32(0, 6, 12, 18, 24, 30, 36, 42);  // 16-bit words
  const __m256i oddPoints = _mm256_setr_epi32(2, 8, 14, 20, 26, 32, 38, 44);
  const auto sixteen = [&](int32_t at) {
    const int* words = reinterpret_cast<const int*>(&pts[at + 1].x);
    const __m256i low = _mm256_i32gather_epi32(words, evenPoints, 2);
    const __m256i high = _mm256_i32gather_epi32(words, oddPoints, 2);
    const __m256i x = _mm256_blend_epi16(low, high, 0xAA);
    memcpy(c.x + at, &x, sizeof x);
  };
  for (; from + 2 * LaneCount <= n; from += 2 * LaneCount) {
    sixteen(from);
    sixteen(from + LaneCount);
  }
  if (from + LaneCount <= n) {
    sixteen(from);
    from += LaneCount;
  }
#endif
  for (int32_t t = from; t < n; ++t) c.x[t] = static_cast<uint16_t>(pts[t + 1].x);
  for (int32_t t = 0; t < Padding; ++t) c.x[n + t] = static_cast<uint16_t>(0x8000 + t);

  // Every pair is compared, by x first: only where x agrees are the whole points
  // compared, there alone. The ProbeCount points from t (a multiple of ProbeCount)
  // with every point after each of them: eight groups of sixteen a test, and the
  // groups left over in one pass of their own. Past the last point the probes and
  // groups read entries that agree with no point. An equal pair ends the check, as
  // nothing can change the outcome after it.
  for (int32_t t = 0; t < n - 1; t += ProbeCount) {
    Probes p;
    for (int32_t k = 0; k < ProbeCount; ++k) p.x[k] = Lanes{} + c.x[t + k];
    // The groups from t + 1 to the last point (at n - 1), for the first probe, are
    // span / 16 in number; a pass of eight groups takes 128 entries of span.
    const uint32_t span = static_cast<uint32_t>(n - t + 14);
    const uint16_t* x = c.x + t + 1;
    const uint16_t* const whole = x + (span & ~127u);
    for (; x != whole; x += 8 * LaneCount) {
      if (!PassDistinct<8>(p, c, pts, n, t, x)) [[unlikely]]
        return false;
    }
    switch (span / LaneCount % 8) {
      case 1:
        if (!PassDistinct<1>(p, c, pts, n, t, x)) return false;
        break;
      case 2:
        if (!PassDistinct<2>(p, c, pts, n, t, x)) return false;
        break;
      case 3:
        if (!PassDistinct<3>(p, c, pts, n, t, x)) return false;
        break;
      case 4:
        if (!PassDistinct<4>(p, c, pts, n, t, x)) return false;
        break;
      case 5:
        if (!PassDistinct<5>(p, c, pts, n, t, x)) return false;
        break;
      case 6:
        if (!PassDistinct<6>(p, c, pts, n, t, x)) return false;
        break;
      case 7:
        if (!PassDistinct<7>(p, c, pts, n, t, x)) return false;
        break;
    }
  }
  return true;
}

}  // namespace
