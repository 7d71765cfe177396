// The second judge against the reference judge, run as a program of its own: small
// cases built to tell symmetric from nearly symmetric, random sets with and without
// one coordinate moved, and the whole real set.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "kit_support.h"
#include "set/second_judge.h"
#include "set/set_files.h"
#include "set/validator.h"

namespace {

using Point = std::array<std::int32_t, 3>;
using Case = std::vector<Point>;

std::string CaseLine(const Case& points) {
  std::string line;
  for (const Point& p : points) {
    for (std::int32_t c : p) line += (line.empty() ? "" : " ") + std::to_string(c);
  }
  return line + "\r\n";
}

bool KitJudge(const Case& points) {
  return nolpkit::IsSymmetric(points.front().data(), static_cast<std::uint32_t>(points.size()));
}

// The reference judge's answers to cases, from one input file judged in a folder
// of its own: true for YES.
std::vector<bool> ReferenceJudge(const std::vector<Case>& cases) {
  kittest::TempFolder folder;
  std::string input = std::to_string(cases.size()) + "\r\n";
  for (const Case& c : cases) input += CaseLine(c);
  EXPECT_TRUE(kittest::WriteWhole(folder / "nolp.i01", input));
  kittest::RunResult run = kittest::Run({NOLP_JUDGE_PROBE_PATH, ".i01"}, folder.path());
  EXPECT_EQ(run.exitCode, 0) << run.out;
  std::vector<bool> answers;
  const std::string answer = kittest::ReadWhole(folder / "nolp.o01");
  for (std::size_t at = 0; at < answer.size();) {
    answers.push_back(answer.compare(at, 5, "YES\r\n") == 0);
    std::size_t end = answer.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return answers;
}

// Case a translated by t.
Case Moved(Case a, Point t) {
  for (Point& p : a) {
    for (int i = 0; i < 3; ++i) p[i] += t[i];
  }
  return a;
}

TEST(SecondJudge, TellsSymmetricFromNearlySymmetric) {
  struct Built {
    const char* what;
    Case points;
    bool symmetric;
  };
  Case big;  // 1000 points in mirrored pairs at the edges of the range
  for (int i = 0; i < 500; ++i) {
    Point p = {15000 - i, -15000 + 2 * i, 14000 - 7 * i};
    big.push_back(p);
    big.push_back({-p[0], -p[1], -p[2]});
  }
  Case bigMoved = big;
  bigMoved[731][2] += 1;
  const Built cases[] = {
      {"one point", {{5, -5, 7}}, true},
      {"two points", {{1, 2, 3}, {-7, 8, 100}}, true},
      {"three in a row, even steps", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, true},
      {"three in a row, one step longer", {{0, 0, 0}, {1, 1, 1}, {3, 3, 3}}, false},
      {"a square", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}}, true},
      {"a square with a corner moved by one", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 1}}, false},
      {"a unit square: the centre between grid points",
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
       true},
      {"a parallelogram", {{0, 0, 0}, {4, 1, 0}, {1, 3, 2}, {5, 4, 2}}, true},
      {"an isosceles trapezoid", {{0, 0, 0}, {4, 0, 0}, {1, 2, 0}, {3, 2, 0}}, false},
      // Each coordinate on its own is symmetric about 1/2; the points are not.
      {"symmetric coordinate by coordinate only",
       {{0, 0, 0}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}},
       false},
      {"the mean at the origin, no mirrors", {{-2, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, -1, 0}}, false},
      {"two symmetric parts about different centres",
       {{1, 2, 3}, {-1, -2, -3}, {4, 5, 6}, {-4, -5, -6}, {10, 0, 0}, {12, 0, 0}},
       false},
      {"odd count, the centre one of the points",
       Moved({{0, 0, 0}, {1, 2, 3}, {-1, -2, -3}, {5, -1, 2}, {-5, 1, -2}}, {7, 7, 7}), true},
      {"odd count, the middle point one off the centre",
       {{0, 0, 1}, {1, 2, 3}, {-1, -2, -3}, {5, -1, 2}, {-5, 1, -2}},
       false},
      {"1000 points at the edges of the range", big, true},
      {"the same with one coordinate moved by one", bigMoved, false},
  };
  std::vector<Case> all;
  for (const Built& c : cases) {
    EXPECT_EQ(KitJudge(c.points), c.symmetric) << c.what;
    all.push_back(c.points);
  }
  std::vector<bool> reference = ReferenceJudge(all);
  ASSERT_EQ(reference.size(), all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(reference[i], cases[i].symmetric) << "reference judge: " << cases[i].what;
  }
}

// Far over the format's 1000 points, which the validator stops before the judge sees
// them: the judge's table grows with n, ends, and still tells the two apart; a small
// case after the large ones is judged as before.
TEST(SecondJudge, EndsOnCasesFarOverTheLimit) {
  for (int pairs : {2049, 100000}) {
    Case points;
    for (int i = 0; i < pairs; ++i) {
      Point p = {i % 20011, (i * 7) % 30011 - 15000, i / 7};
      points.push_back(p);
      points.push_back({6 - p[0], -p[1], 2 - p[2]});
    }
    EXPECT_TRUE(KitJudge(points)) << 2 * pairs << " points";
    points[pairs + 3][0] += 1;
    EXPECT_FALSE(KitJudge(points)) << 2 * pairs << " points, one moved";
  }
  EXPECT_TRUE(KitJudge({{0, 0, 0}, {2, 4, 6}}));
  EXPECT_FALSE(KitJudge({{0, 0, 0}, {2, 4, 6}, {1, 2, 4}}));
}

// Random symmetric sets about centres on and between grid points, each also with one
// coordinate of one point moved by one: both judges must give the same answers.
TEST(SecondJudge, AgreesWithTheReferenceOnRandomSets) {
  std::mt19937 random(20261230);
  auto uniform = [&random](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  for (int file = 0; file < 4; ++file) {
    std::vector<Case> cases;
    while (cases.size() < 100) {
      Point twiceCentre = {uniform(-7990, 7990), uniform(-7990, 7990), uniform(-7990, 7990)};
      const int spread = uniform(0, 3) == 0 ? 2 : 7000;  // small spreads crowd the points
      std::set<Point> points;
      const int pairs = uniform(1, 60);
      if (uniform(0, 1) && twiceCentre[0] % 2 == 0 && twiceCentre[1] % 2 == 0 &&
          twiceCentre[2] % 2 == 0) {
        points.insert({twiceCentre[0] / 2, twiceCentre[1] / 2, twiceCentre[2] / 2});
      }
      for (int i = 0; i < pairs; ++i) {
        Point p = {uniform(-spread, spread), uniform(-spread, spread), uniform(-spread, spread)};
        points.insert(p);
        points.insert({twiceCentre[0] - p[0], twiceCentre[1] - p[1], twiceCentre[2] - p[2]});
      }
      Case symmetric(points.begin(), points.end());
      std::shuffle(symmetric.begin(), symmetric.end(), random);
      Case moved = symmetric;
      moved[uniform(0, static_cast<int>(moved.size()) - 1)][uniform(0, 2)] +=
          uniform(0, 1) ? 1 : -1;
      cases.push_back(symmetric);
      if (std::set<Point>(moved.begin(), moved.end()).size() == moved.size())
        cases.push_back(moved);
    }
    cases.resize(100);
    std::vector<bool> reference = ReferenceJudge(cases);
    ASSERT_EQ(reference.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
      EXPECT_EQ(KitJudge(cases[i]), reference[i])
          << "file " << file << ", case " << i + 1 << ": " << CaseLine(cases[i]);
    }
  }
}

TEST(SecondJudge, AgreesWithTheReferenceOnTheWholeSet) {
  kittest::TempFolder folder;
  for (int k = 1; k <= nolpkit::TestCount; ++k) {
    const std::string input = nolpkit::InputName(k);
    std::filesystem::create_symlink(kittest::TestSet() / input, folder / input);
    kittest::RunResult run = kittest::Run({NOLP_JUDGE_PROBE_PATH, input.substr(4)}, folder.path());
    ASSERT_EQ(run.exitCode, 0) << input << ": " << run.out;
    std::string kit;
    nolpkit::CaseVisitor judge = [&kit](const std::int32_t* coords, std::uint32_t n) {
      kit += nolpkit::IsSymmetric(coords, n) ? "YES\r\n" : "NO\r\n";
    };
    std::string message;
    bool readable = false;
    ASSERT_TRUE(
        nolpkit::ValidateInputFile(folder / input, false, nullptr, &message, &readable, judge))
        << message;
    EXPECT_EQ(kit, kittest::ReadWhole(folder / nolpkit::AnswerName(k))) << input;
  }
}

TEST(JudgeCommand, PrintsTheAnswersOfAValidFileOnly) {
  kittest::TempFolder folder;
  ASSERT_TRUE(
      kittest::WriteWhole(folder / "good", "3\r\n1 1 1\r\n0 0 0 1 1 1 3 3 3\r\n4 0 0 0 0 0\r\n"));
  // Its first case is valid; nothing is printed for it all the same.
  ASSERT_TRUE(kittest::WriteWhole(folder / "bad", "2\r\n1 1 1\r\n1 1 1 1 1 1\r\n"));
  ASSERT_TRUE(kittest::WriteWhole(folder / "lf", "1\n1 2 3 3 2 1\n"));
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string out;
    std::string err;
  } cases[] = {
      {{"good"}, 0, "YES\nNO\nYES\n", ""},
      {{"bad"}, 1, "", "bad:3:7: point 2 equals point 1 (1 1 1)\n"},
      {{"--lf", "lf"}, 0, "YES\n", ""},
      {{"lf"},
       1,
       "",
       "lf:1:2: a line feed without a carriage return\nnolpkit judge: lf looks converted to line "
       "feed line ends (each CR LF turned into LF, as dos2unix or a Git setting does): nolpkit "
       "judge --lf reads it as it is; running nolpgen again writes the originals\n"},
      {{"missing"}, 2, "", "missing: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {NOLPKIT_PATH, "judge"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    kittest::RunResult run = kittest::Run(argv, folder.path());
    EXPECT_EQ(run.exitCode, c.exit) << c.args.back();
    EXPECT_EQ(run.out, c.out) << c.args.back();
    EXPECT_EQ(run.err, c.err) << c.args.back();
  }
}

}  // namespace
