#include "generator/distinct.h"

#include <gtest/gtest.h>

#include "runtime/processor.h"

namespace {

using DistinctCheck = bool (*)(const GenPoint* pts, uint16_t n);

struct Form {
  const char* name;
  DistinctCheck check;  // null where the processor cannot run this form
};

// The check as the program calls it, and each form on its own: whichever form the
// processor picks, and whichever one it would pick elsewhere, finds the same pairs.
const Form forms[] = {
    {"AllDistinct", AllDistinct},
    {"AllDistinctBase", AllDistinctBase},
#if defined(__x86_64__) || defined(__i386__)
    {"AllDistinctAvx2", ProcessorHas(Feature::avx2) ? AllDistinctAvx2 : nullptr},
#endif
};

class AllDistinctForm : public testing::TestWithParam<Form> {};

INSTANTIATE_TEST_SUITE_P(Forms, AllDistinctForm, testing::ValuesIn(forms),
                         [](const testing::TestParamInfo<Form>& form) { return form.param.name; });

TEST_P(AllDistinctForm, FindsTheOneEqualPairAnywhere) {
  const DistinctCheck AllDistinct = GetParam().check;
  if (AllDistinct == nullptr) GTEST_SKIP() << "the processor lacks " << GetParam().name;
  GenPoint pts[GenMaxPoints + 1];
  for (int i = 1; i <= 1000; ++i) {
    pts[i] = {static_cast<int16_t>(i), static_cast<int16_t>(-i), static_cast<int16_t>(i % 7)};
  }
  EXPECT_TRUE(AllDistinct(pts, 1000));
  EXPECT_TRUE(AllDistinct(pts, 1));
  struct Pair {
    int i, j;
  } pairs[] = {{1, 2}, {1, 1000}, {999, 1000}, {500, 501}, {3, 997}};
  for (const Pair& p : pairs) {
    GenPoint saved = pts[p.j];
    pts[p.j] = pts[p.i];
    EXPECT_FALSE(AllDistinct(pts, 1000)) << p.i << " " << p.j;
    pts[p.j] = saved;
  }
  // Every pair of the cases up to 40 points (the scan compares a block of points at
  // a time against groups of sixteen, so these cross every kind of group edge), and pairs
  // at group edges and at the ends in the longest cases: the one equal pair is found
  // wherever it stands.
  for (int n = 1; n <= 40; ++n) {
    EXPECT_TRUE(AllDistinct(pts, static_cast<uint16_t>(n))) << n;
    for (int i = 1; i <= n; ++i) {
      for (int j = i + 1; j <= n; ++j) {
        GenPoint saved = pts[j];
        pts[j] = pts[i];
        EXPECT_FALSE(AllDistinct(pts, static_cast<uint16_t>(n))) << n << ": " << i << " " << j;
        pts[j] = saved;
      }
    }
  }
  const int places[] = {1,   2,   3,   4,   5,   6,   7,   15,  16,  17,  31,  32,  33,  498,
                        499, 500, 501, 502, 991, 992, 993, 994, 995, 996, 997, 998, 999, 1000};
  for (int n = 997; n <= 1000; ++n) {
    for (int i : places) {
      for (int j : places) {
        if (i >= j || j > n) continue;
        GenPoint saved = pts[j];
        pts[j] = pts[i];
        EXPECT_FALSE(AllDistinct(pts, static_cast<uint16_t>(n))) << n << ": " << i << " " << j;
        pts[j] = saved;
      }
    }
  }
  // Every x the same, then every x and y: the first coordinates no longer tell any
  // pair apart, and the rest are compared, wherever the one equal pair stands.
  for (bool sameY : {false, true}) {
    for (int i = 1; i <= 1000; ++i) {
      pts[i] = {7, static_cast<int16_t>(sameY ? 3 : i), static_cast<int16_t>(-i)};
    }
    EXPECT_TRUE(AllDistinct(pts, 1000)) << sameY;
    for (const Pair& p : pairs) {
      GenPoint saved = pts[p.j];
      pts[p.j] = pts[p.i];
      EXPECT_FALSE(AllDistinct(pts, 1000)) << sameY << ": " << p.i << " " << p.j;
      pts[p.j] = saved;
    }
  }
  // Points that agree in two coordinates, or whose coordinates are only swapped,
  // are distinct.
  pts[1] = {5, 6, 7};
  pts[2] = {5, 6, 8};
  pts[3] = {6, 5, 7};
  pts[4] = {-1, 6, 7};
  // The ends of the 16-bit range, and points one bit apart.
  pts[5] = {-32768, 32767, -1};
  pts[6] = {-32768, 32767, 0};
  pts[7] = {32767, -32768, -1};
  pts[8] = {-32767, 32767, -1};
  EXPECT_TRUE(AllDistinct(pts, 8));
  pts[8] = pts[5];
  EXPECT_FALSE(AllDistinct(pts, 8));
}

// Points 1 to 1000, all distinct: x repeats every 257 points, so that the x of a
// pair agrees now and then without the points being equal.
void FillDistinct(GenPoint* pts) {
  for (int i = 1; i <= GenMaxPoints; ++i) {
    pts[i] = {static_cast<int16_t>(i % 257 - 128), static_cast<int16_t>(i),
              static_cast<int16_t>(-i)};
  }
}

// Every case size from 2 to 1000: the scan takes the points in blocks of probes and
// compares each probe with the points after it in groups of sixteen, eight groups a
// test and the groups left over in one pass of their own; every size ends the blocks
// and the passes somewhere else. The one equal pair is found at the ends, at the first and last
// points of a block and of a group, and at places spread over the case.
TEST_P(AllDistinctForm, FindsTheOneEqualPairInEveryCaseSize) {
  const DistinctCheck AllDistinct = GetParam().check;
  if (AllDistinct == nullptr) GTEST_SKIP() << "the processor lacks " << GetParam().name;
  static GenPoint pts[GenMaxPoints + 1];
  FillDistinct(pts);
  uint32_t draw = 12345;
  for (int n = 2; n <= GenMaxPoints; ++n) {
    ASSERT_TRUE(AllDistinct(pts, static_cast<uint16_t>(n))) << n;
    struct Pair {
      int i, j;
    } pairs[16] = {{1, n}, {n - 1, n}, {1, 2}, {(n + 1) / 2, n}, {1, (n + 1) / 2}};
    for (int k = 5; k < 16; ++k) {
      draw = draw * 1103515245 + 12345;
      const int i = 1 + static_cast<int>((draw >> 8) % static_cast<uint32_t>(n - 1));
      draw = draw * 1103515245 + 12345;
      pairs[k] = {i, i + 1 + static_cast<int>((draw >> 8) % static_cast<uint32_t>(n - i))};
    }
    for (const Pair& p : pairs) {
      if (p.i >= p.j) continue;
      const GenPoint saved = pts[p.j];
      pts[p.j] = pts[p.i];
      EXPECT_FALSE(AllDistinct(pts, static_cast<uint16_t>(n))) << n << ": " << p.i << " " << p.j;
      pts[p.j] = saved;
    }
  }
  // In cases at and around the ends of passes, the points at block edges (the
  // blocks hold 6 or 13 points) each equal to every point after it in turn.
  for (int n : {127, 128, 129, 142, 143, 256, 257, 999, 1000}) {
    for (int i : {1, 6, 7, 12, 13, 14, 26, 27, n - 13, n - 12, n - 1}) {
      for (int j = i + 1; j <= n; ++j) {
        const GenPoint saved = pts[j];
        pts[j] = pts[i];
        EXPECT_FALSE(AllDistinct(pts, static_cast<uint16_t>(n))) << n << ": " << i << " " << j;
        pts[j] = saved;
      }
    }
  }
}

// The entries the scan reads past the last point must agree with no point: not even
// with points whose x is -32768, -32767, ..., nor with each other.
TEST_P(AllDistinctForm, ReadsNothingPastTheLastPoint) {
  const DistinctCheck AllDistinct = GetParam().check;
  if (AllDistinct == nullptr) GTEST_SKIP() << "the processor lacks " << GetParam().name;
  static GenPoint pts[GenMaxPoints + 2];
  for (int i = 1; i <= GenMaxPoints + 1; ++i) {
    pts[i] = {static_cast<int16_t>(-32768 + i % 40), -32768, -32768};
    pts[i].y = static_cast<int16_t>(pts[i].y + i / 40);
  }
  for (int n = 2; n <= GenMaxPoints; ++n) {
    // Past the last point stands a copy of a point whose x is -32768, which a scan
    // reading past the last point would find.
    const GenPoint after = pts[n + 1];
    pts[n + 1] = pts[n >= 40 ? 40 : 1];
    ASSERT_TRUE(AllDistinct(pts, static_cast<uint16_t>(n))) << n;
    pts[n + 1] = after;
    const GenPoint saved = pts[n];
    pts[n] = pts[n - 1];
    EXPECT_FALSE(AllDistinct(pts, static_cast<uint16_t>(n))) << n;
    pts[n] = saved;
  }
}

}  // namespace
