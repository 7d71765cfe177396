#include "generator/draws.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/platform.h"
#include "runtime/processor.h"

namespace {

struct Form {
  const char* name;
  PointDraws symmetric, random;
  bool runs;  // false where the processor cannot run this form
};

const Form forms[] = {
    {"AsTheWritersDraw", DrawSymmetricPoints, DrawRandomPoints, true},
    {"Base", DrawSymmetricPointsBase, DrawRandomPointsBase, true},
#if defined(__x86_64__) || defined(__i386__)
    {"Bmi2", DrawSymmetricPointsBmi2, DrawRandomPointsBmi2, ProcessorHas(Feature::bmi2)},
#endif
};

class PointDrawsForm : public testing::TestWithParam<Form> {};

INSTANTIATE_TEST_SUITE_P(Forms, PointDrawsForm, testing::ValuesIn(forms),
                         [](const testing::TestParamInfo<Form>& form) { return form.param.name; });

// From three seeds, runs of points of either kind and of every length up to 40, in
// turn, thirty times over (some 220,000 draws, among them a few that the steps'
// fractions decline and the full arithmetic makes): the coordinates are the draws DrawBelow makes
// one by one, and the run after them is the same, with the same count of draws.
TEST_P(PointDrawsForm, DrawAsDrawBelowDraws) {
  if (!GetParam().runs) GTEST_SKIP() << "the processor lacks " << GetParam().name;
  SysLoadFloatSetting();
  for (uint32_t seed : {24102003u, 1000003u, 7u}) {
    randomState = {seed, 0, true, 0, 0};
    DrawRun mine = TakeDraws();
    DrawRun expected = mine;
    for (int32_t round = 0; round < 30 * 40; ++round) {
      const int32_t count = 1 + round % 40;
      const bool symmetric = count % 2 == 0;
      const int32_t bound = symmetric ? 10001 : 20001, offset = symmetric ? -5000 : -10000;
      GenPoint pts[40];
      (symmetric ? GetParam().symmetric : GetParam().random)(mine, pts, count);
      for (int32_t i = 0; i < count; ++i) {
        const int32_t x = DrawBelow(expected, bound) + offset;
        const int32_t y = DrawBelow(expected, bound) + offset;
        const int32_t z = DrawBelow(expected, bound) + offset;
        ASSERT_EQ(pts[i].x, x) << seed << " " << count << " " << i;
        ASSERT_EQ(pts[i].y, y) << seed << " " << count << " " << i;
        ASSERT_EQ(pts[i].z, z) << seed << " " << count << " " << i;
      }
      ASSERT_EQ(mine.draws, expected.draws);
      ASSERT_EQ(mine.state.seed, expected.state.seed);
      ASSERT_EQ(mine.state.seedB, expected.state.seedB);
      ASSERT_EQ(mine.state.seedC, expected.state.seedC);
    }
  }
}

// Where the steps' fractions decline a draw, the form leaves its loop and comes back:
// from the run as it stood up to eight draws before each of the first four declined
// draws of either bound, runs of one to four points, so that a declined draw falls
// on each coordinate of the first, a middle and the last point of a run. Each run
// gives the points and leaves the run as DrawBelow does.
TEST_P(PointDrawsForm, DeclinedDrawsOnEveryCoordinate) {
  if (!GetParam().runs) GTEST_SKIP() << "the processor lacks " << GetParam().name;
  SysLoadFloatSetting();
  for (const bool symmetric : {true, false}) {
    const int32_t bound = symmetric ? 10001 : 20001, offset = symmetric ? -5000 : -10000;
    randomState = {24102003, 0, true, 0, 0};
    DrawRun before[9];  // before[t]: the run t draws before the current one
    before[0] = TakeDraws();
    int32_t declines = 0;
    for (int64_t draw = 0; declines < 4; ++draw) {
      RandomState stepped = before[0].state;
      int32_t ignored;
      if (!BelowByFractions(StepStates(stepped), bound, ignored) && draw >= 8) {
        ++declines;
        for (int32_t t = 0; t <= 8; ++t) {
          for (int32_t count = 1; count <= 4; ++count) {
            DrawRun mine = before[t], expected = before[t];
            GenPoint pts[4];
            (symmetric ? GetParam().symmetric : GetParam().random)(mine, pts, count);
            for (int32_t i = 0; i < count; ++i) {
              const int32_t x = DrawBelow(expected, bound) + offset;
              const int32_t y = DrawBelow(expected, bound) + offset;
              const int32_t z = DrawBelow(expected, bound) + offset;
              ASSERT_EQ(pts[i].x, x) << bound << " " << draw << " " << t << " " << i;
              ASSERT_EQ(pts[i].y, y) << bound << " " << draw << " " << t << " " << i;
              ASSERT_EQ(pts[i].z, z) << bound << " " << draw << " " << t << " " << i;
            }
            ASSERT_EQ(mine.draws, expected.draws);
            ASSERT_EQ(mine.state.seed, expected.state.seed);
            ASSERT_EQ(mine.state.seedB, expected.state.seedB);
            ASSERT_EQ(mine.state.seedC, expected.state.seedC);
          }
        }
      }
      for (int32_t t = 8; t > 0; --t) before[t] = before[t - 1];
      DrawBelow(before[0], bound);
    }
  }
}

// Long runs, as the largest cases draw them: 2400 runs of GenMaxPoints points, of
// either kind in turn, from the program's seed (7.2 million draws, as many as a whole
// run makes, 89 of them declined), each as DrawBelow draws it.
TEST_P(PointDrawsForm, LongRunsAsDrawBelowDraws) {
  if (!GetParam().runs) GTEST_SKIP() << "the processor lacks " << GetParam().name;
  SysLoadFloatSetting();
  randomState = {24102003, 0, true, 0, 0};
  DrawRun mine = TakeDraws();
  DrawRun expected = mine;
  static GenPoint pts[GenMaxPoints];
  for (int32_t round = 0; round < 2400; ++round) {
    const bool symmetric = round % 2 == 0;
    const int32_t bound = symmetric ? 10001 : 20001, offset = symmetric ? -5000 : -10000;
    (symmetric ? GetParam().symmetric : GetParam().random)(mine, pts, GenMaxPoints);
    for (int32_t i = 0; i < GenMaxPoints; ++i) {
      const int32_t x = DrawBelow(expected, bound) + offset;
      const int32_t y = DrawBelow(expected, bound) + offset;
      const int32_t z = DrawBelow(expected, bound) + offset;
      ASSERT_EQ(pts[i].x, x) << round << " " << i;
      ASSERT_EQ(pts[i].y, y) << round << " " << i;
      ASSERT_EQ(pts[i].z, z) << round << " " << i;
    }
  }
  ASSERT_EQ(mine.draws, expected.draws);
  ASSERT_EQ(mine.state.seed, expected.state.seed);
  ASSERT_EQ(mine.state.seedB, expected.state.seedB);
  ASSERT_EQ(mine.state.seedC, expected.state.seedC);
}

}  // namespace
