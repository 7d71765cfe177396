/*
 * Checks the judge both as a launched program, by exit code, console text and answer file, and as
 * functions called directly. The program tests each run in a temporary folder of their own, so
 * files of one run cannot answer for another. The direct tests mostly pass through
 * ExpectTheOrderOfSortPoints, which takes SortPoints as the measure for the faster routines;
 * SortPoints is therefore itself checked against std::sort. Random points come from fixed seeds,
 * so a failing case comes back on the next run. Two tests run the whole generator and pin totals
 * of its output.
 */
#include "judge/judge.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "testing/test_support.h"

namespace {

using testsupport::CheckReport;
using testsupport::Exists;
using testsupport::ReadWhole;
using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::TempFolder;

// Returns nothing because ASSERT_TRUE needs a void function. A failed write is reported and ends
// only this helper, so the calling test goes on.
void WriteFile(const std::string& name, const std::string& text) {
  ASSERT_TRUE(testsupport::WriteWhole(name, text)) << name;
}

// Judges `input` as nolp.i01 in a fresh folder through the real launch.
RunResult Judge(const std::string& input, std::string* answers,
                const std::string& suffix = ".i01") {
  TempFolder folder;
  // The input is written as nolp.i01 whatever the suffix is, and the answers are read from
  // nolp.o01. A suffix of .i02 therefore makes the judge look for a file that is not there, which
  // is how the missing input is tested.
  WriteFile(folder / "nolp.i01", input);
  RunResult run = RunProgram({NOLP_JUDGE_PROBE_PATH, suffix}, folder.path);
  *answers = ReadWhole(folder / "nolp.o01");
  return run;
}

TEST(JudgeTestFile, AnswersSmallCases) {
  struct Case {
    const char* name;
    const char* input;
    const char* answers;
  } cases[] = {
      {"one point", "1\r\n5 -5 7\r\n", "YES\r\n"},
      {"two points", "1\r\n1 2 3 -7 8 100\r\n", "YES\r\n"},
      {"collinear, even steps", "1\r\n0 0 0 1 1 1 2 2 2\r\n", "YES\r\n"},
      {"collinear, uneven", "1\r\n0 0 0 1 1 1 3 3 3\r\n", "NO\r\n"},
      {"square", "1\r\n0 0 0 2 0 0 0 2 0 2 2 0\r\n", "YES\r\n"},
      {"square in another order", "1\r\n2 2 0 0 0 0 0 2 0 2 0 0\r\n", "YES\r\n"},
      {"square with a moved corner", "1\r\n0 0 0 2 0 0 0 2 0 2 2 1\r\n", "NO\r\n"},
      {"a repeated point", "1\r\n1 1 1 1 1 1\r\n", "YES\r\n"},
      {"a repeated point off centre", "1\r\n0 0 0 0 0 0 2 2 2\r\n", "NO\r\n"},
      {"an empty line", "2\r\n\r\n1 2 3 4 5 6 7 8 10\r\n", "YES\r\nNO\r\n"},
      {"no case", "0\r\n", ""},
      {"cases missing at the end", "3\r\n0 0 0 1 1 1 3 3 3\r\n", "NO\r\nYES\r\nYES\r\n"},
      {"blanks before a line end", "1\r\n0 0 0 1 1 1 2 2 2 \t \r\n", "YES\r\n"},
      {"a case running over a line end", "2\r\n0 0 0 1 1\r\n1 2 2 2\r\n0 0 0 1 1 1 3 3 3\r\n",
       "YES\r\nNO\r\n"},
      {"line feeds alone", "2\n1 1 1 3 3 3\n0 0 0 1 1 1 3 3 3\n", "YES\r\nNO\r\n"},
      // Sums and centred values leave 32 bits here; the judge still answers rightly.
      {"near the 32-bit limits, symmetric",
       "1\r\n2147483647 2147483647 0 -2147483647 -2147483647 0 0 0 0\r\n", "YES\r\n"},
      {"near the 32-bit limits, not symmetric", "1\r\n2147483647 0 0 -2147483648 0 0 0 0 0\r\n",
       "NO\r\n"},
      // In 32 bits the centred values wrap to -2147483645, 0 and 2147483645: a false YES.
      {"wrapping would pair these", "1\r\n2147483647 0 0 -2 0 0 2147483645 0 0\r\n", "NO\r\n"},
  };
  for (const Case& c : cases) {
    std::string answers;
    RunResult run = Judge(c.input, &answers);
    // The name goes into each message because all cases share one loop; EXPECT rather than ASSERT
    // lets the later cases run after a failure.
    EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.out;
    EXPECT_EQ(run.out, "") << c.name << ": the judge writes nothing to the console";
    EXPECT_EQ(answers, c.answers) << c.name;
  }
}

TEST(JudgeTestFile, AnswersInTheFileOfTheSameNumber) {
  TempFolder folder;
  WriteFile(folder / "nolp.i07", "1\r\n1 1 1\r\n");
  RunResult run = RunProgram({NOLP_JUDGE_PROBE_PATH, ".i07"}, folder.path);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadWhole(folder / "nolp.o07"), "YES\r\n");
  // The input must come through unchanged: input and output names differ in one character only, so
  // a slip in the naming could overwrite it.
  EXPECT_EQ(ReadWhole(folder / "nolp.i07"), "1\r\n1 1 1\r\n");
}

// Gives n points (i, -i, 0) as one line without a blank at either end. They are evenly spaced on a
// line, so the case is symmetric for any n and only its size can decide what the judge does with
// it.
std::string Points(int n) {
  std::string line;
  for (int i = 0; i < n; ++i) {
    line += (i > 0 ? " " : "") + std::to_string(i) + " " + std::to_string(-i) + " 0";
  }
  return line;
}

// Refusals end the run with a report of five lines: the judge, the main program.
TEST(JudgeTestFile, RefusesWhatItCannotAnswer) {
  // In the malformed coordinate case the first case, 1 1 1, reads well, yet the answer file is
  // expected to be empty at the stop. A null answersBefore skips that check, for the refusals that
  // come before any answering.
  struct Case {
    const char* name;
    std::string input;
    const char* suffix;
    int code;
    const char* answersBefore;  // what the answer file holds at the stop
  } cases[] = {
      {"a malformed coordinate", "2\r\n1 1 1\r\n1 2 x\r\n", ".i01", 106, ""},
      {"a malformed count", "x\r\n", ".i01", 106, ""},
      {"nothing where a coordinate must be", "1\r\n1 2", ".i01", 106, ""},
      {"a case of 1001 points", "1\r\n" + Points(1001) + "\r\n", ".i01", 201, ""},
      {"a suffix of one character", "1\r\n1 1 1\r\n", ".", 107, nullptr},
      {"a missing input file", "", ".i02", 2, nullptr},
  };
  for (const Case& c : cases) {
    std::string answers;
    RunResult run = Judge(c.input, &answers, c.suffix);
    EXPECT_EQ(run.exitCode, c.code) << c.name;
    // CheckReport gives back an empty text when the report is as expected, so a failure prints
    // what it found wrong. The 2 stands for the two places reported, the judge and the main
    // program.
    EXPECT_EQ(CheckReport(run.out, c.code, 2), "") << c.name;
    if (c.answersBefore != nullptr) {
      EXPECT_EQ(answers, c.answersBefore) << c.name;
    }
  }
  // Exactly 1000 points are read and answered: evenly spaced on a line, symmetric.
  std::string answers;
  RunResult run = Judge("1\r\n" + Points(1000) + "\r\n", &answers);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(answers, "YES\r\n");
}

TEST(JudgeTestFile, AnAnswerFileThatCannotBeMadeStopsTheWholeRun) {
  TempFolder clean;
  // The undisturbed run is the standard for nolp.i03 and for the count of answers below, so the
  // test stops here if it fails.
  ASSERT_EQ(RunProgram({NOLPGEN_PATH}, clean.path).exitCode, 0);
  TempFolder folder;
  // A folder standing where the answer file should go cannot be opened for writing as a file. This
  // makes the third answer file fail while the two before it succeed.
  ASSERT_EQ(mkdir((folder / "nolp.o03").c_str(), 0777), 0);
  RunResult run = RunProgram({NOLPGEN_PATH}, folder.path);
  EXPECT_EQ(run.exitCode, 5);
  // Two files done, each with its dash overwritten by a plus through the backspace, then the dash
  // of the third, which is never completed. The error report must follow directly after it.
  std::string marks = "-\b+-\b+-";
  ASSERT_EQ(run.out.substr(0, marks.size()), marks);
  EXPECT_EQ(CheckReport(run.out.substr(marks.size()), 5, 2), "");  // the judge, the main program
  EXPECT_EQ(ReadWhole(folder / "nolp.i03"), ReadWhole(clean / "nolp.i03"));
  // The third input is complete, as it is written before it is judged, but the run must end before
  // a fourth is made.
  EXPECT_FALSE(Exists(folder / "nolp.i04"));
  std::string yes;
  size_t total = 0;
  for (int k = 1; k <= 48; ++k) {
    std::string name = std::string("nolp.o") + (k < 10 ? "0" : "") + std::to_string(k);
    std::string answers = ReadWhole(clean / name);
    // Counts matches by stepping over the 5 characters of each one found. The search yields npos
    // after the last match, which ends the loop before the step is added.
    for (size_t at = 0; (at = answers.find("YES\r\n", at)) != std::string::npos; at += 5) ++total;
  }
  EXPECT_EQ(total, 1494u) << "YES answers of the whole clean run";
}

TEST(SortPoints, SortsAnyMixOfEqualAndDistinctPoints) {
  std::mt19937 random(7);
  for (int size : {1, 2, 3, 10, 1000}) {
    // A spread of 1 makes x and y zero throughout, so at most two different points exist,
    // differing in z, and a large case is nearly all ties. A spread of 3 gives y from -1 to 1, and
    // 1000 gives y from -500 to 499.
    for (int spread : {1, 3, 1000}) {
      // Points are counted from 1, so entry 0 stays unused and the array needs one more place than
      // the limit.
      JudgePoint points[JudgeMaxPoints + 1];
      std::vector<std::vector<int64_t>> expected;
      for (int i = 1; i <= size; ++i) {
        points[i] = {int64_t(random() % spread), int64_t(random() % spread) - spread / 2,
                     int64_t(random() % 2)};
        expected.push_back({points[i].x, points[i].y, points[i].z});
      }
      SortPoints(points, 1, size);
      // Vectors compare element by element, which is the x, then y, then z order of PointLess,
      // without using PointLess itself.
      std::sort(expected.begin(), expected.end());
      for (int i = 1; i <= size; ++i) {
        std::vector<int64_t> got = {points[i].x, points[i].y, points[i].z};
        ASSERT_EQ(got, expected[static_cast<size_t>(i - 1)]) << size << " " << spread;
      }
    }
  }
}

// OrderPoints on points[1..size] must leave exactly what SortPoints leaves, and
// CentrallySymmetric, which orders the points before it centres them, exactly what
// centring and then SortPoints leave, with the answer of the pairing on that.
void ExpectTheOrderOfSortPoints(const std::vector<JudgePoint>& input, const std::string& name) {
  // Both arrays outlive the call and keep entries of earlier cases, so only entries 1 to size may
  // be compared.
  static JudgePoint expected[JudgeMaxPoints + 1];
  static JudgePoint got[JudgeMaxPoints + 1];
  const int32_t size = static_cast<int32_t>(input.size());
  ASSERT_LE(size, JudgeMaxPoints) << name;
  // A failed ASSERT leaves only this lambda, so one wrong entry is reported and the later checks
  // of the case still run.
  auto same = [&](const char* what) {
    for (int32_t i = 1; i <= size; ++i) {
      ASSERT_TRUE(got[i].x == expected[i].x && got[i].y == expected[i].y &&
                  got[i].z == expected[i].z)
          << name << ", " << what << ": entry " << i << " of " << size;
    }
  };
  std::copy(input.begin(), input.end(), expected + 1);
  std::copy(input.begin(), input.end(), got + 1);
  // The empty case skips SortPoints but still goes to OrderPoints, which has to accept a size of
  // 0.
  if (size >= 1) SortPoints(expected, 1, size);
  OrderPoints(got, size);
  same("ordered");

  int64_t sx = 0, sy = 0, sz = 0;
  for (const JudgePoint& p : input) sx += p.x, sy += p.y, sz += p.z;
  for (int32_t i = 1; i <= size; ++i) {
    const JudgePoint& p = input[static_cast<size_t>(i - 1)];
    // Multiplying by size instead of dividing the sum by it keeps the centring exact. The product
    // is formed in 64 bits: 1000 times a 32-bit coordinate is about 2.1 x 10^12.
    expected[i] = {size * p.x - sx, size * p.y - sy, size * p.z - sz};
  }
  // Scaling by a positive size and subtracting the same sums from every point does not change
  // their order. That is why ordering before centring, as CentrallySymmetric does, must give the
  // same list.
  if (size >= 1) SortPoints(expected, 1, size);
  bool symmetric = true;
  for (int32_t i = 1; i <= size; ++i) {
    // Negation reverses the order, so in a symmetric list the i-th least point is the negative of
    // the i-th greatest. With an odd size the middle entry meets itself and must be zero; with
    // size 0 the answer stays true.
    const JudgePoint& mirror = expected[size + 1 - i];
    symmetric = symmetric && expected[i].x == -mirror.x && expected[i].y == -mirror.y &&
                expected[i].z == -mirror.z;
  }
  // OrderPoints has already sorted this array, so the input is copied in again; otherwise
  // CentrallySymmetric would only ever be tried on ordered points.
  std::copy(input.begin(), input.end(), got + 1);
  EXPECT_EQ(CentrallySymmetric(got, size), symmetric) << name;
  same("centred");

  // The same answer from the coordinates as the judge reads them, where they fit in
  // 32 bits.
  std::vector<int32_t> coordinates;
  for (const JudgePoint& p : input) {
    for (int64_t c : {p.x, p.y, p.z}) {
      if (c < INT32_MIN || c > INT32_MAX) return;
      coordinates.push_back(static_cast<int32_t>(c));
    }
  }
  // The coordinates keep the order of the input, which matters because a line whose halves mirror
  // each other is decided as it stands. Here got is only working space, and its contents are not
  // compared afterwards.
  EXPECT_EQ(CoordinatesSymmetric(coordinates.data(), size, got), symmetric) << name;
}

TEST(OrderPoints, GivesTheOrderOfSortPointsOnEveryCaseOfTheTestSet) {
  TempFolder folder;
  ASSERT_EQ(RunProgram({NOLPGEN_PATH}, folder.path).exitCode, 0);
  int cases = 0;
  for (int k = 1; k <= 48; ++k) {
    std::istringstream file(ReadWhole(folder / testsupport::InputName(k)));
    std::string line;
    // The first line holds the number of cases and is dropped; each line after it is taken as one
    // whole case, and each must hold at least two points for the exchange below.
    std::getline(file, line);
    while (std::getline(file, line)) {
      std::istringstream numbers(line);
      std::vector<JudgePoint> points;
      JudgePoint p;
      while (numbers >> p.x >> p.y >> p.z) points.push_back(p);
      ExpectTheOrderOfSortPoints(points,
                                 testsupport::InputName(k) + " case " + std::to_string(cases));
      // The symmetric cases pair up in the order of the line; with two points
      // exchanged they go through the keys' order instead.
      std::swap(points[0], points[1]);
      ExpectTheOrderOfSortPoints(
          points, testsupport::InputName(k) + " case " + std::to_string(cases) + ", exchanged");
      cases += 1;
    }
  }
  // Without this total the test would pass on empty or missing files, since the loop would then
  // compare nothing.
  EXPECT_EQ(cases, 3656);
}

TEST(OrderPoints, GivesTheOrderOfSortPointsOnOrderedTiedAndWideCases) {
  std::mt19937 random(13);
  // Both bounds are included. For the full 32-bit range the divisor is 2^32, which fits only
  // because the arithmetic is in 64 bits; equal bounds give a divisor of 1 and so always low.
  auto draw = [&](int64_t low, int64_t high) {
    return low + static_cast<int64_t>(random() % static_cast<uint64_t>(high - low + 1));
  };
  constexpr int64_t Top = 2147483647, Bottom = -2147483648LL;
  // The two spread cases stand on either side of the key's limit. The full range of x takes 32
  // bits and y takes 20; with 11 bits for z the sum is 63 and the keys are used, with 12 it is 64
  // and SortPoints takes over.
  struct Case {
    const char* name;
    int size;
    int64_t low[3], high[3];  // each coordinate drawn from low to high
    int order;                // 0 as drawn, 1 ascending, -1 descending
    bool clustered = false;   // drawn from low to low + 3 instead, but for one point at high
  } cases[] = {
      {"no point", 0, {0, 0, 0}, {0, 0, 0}, 0},
      {"one point", 1, {5, -5, 7}, {5, -5, 7}, 0},
      {"two points", 2, {-9, -9, -9}, {9, 9, 9}, 0},
      {"all points alike", 1000, {-3, 4, 0}, {-3, 4, 0}, 0},
      {"drawn as the random cases", 1000, {-10000, -10000, -10000}, {10000, 10000, 10000}, 0},
      {"ascending", 1000, {-10000, -10000, -10000}, {10000, 10000, 10000}, 1},
      {"descending", 1000, {-10000, -10000, -10000}, {10000, 10000, 10000}, -1},
      {"descending, few values", 1000, {0, 0, 0}, {3, 3, 3}, -1},
      {"many equal points", 1000, {0, 0, 0}, {2, 1, 2}, 0},
      {"x alike, y and z decide", 1000, {7, -100, -100}, {7, 100, 100}, 0},
      {"a few points, far apart", 20, {Bottom, 0, 0}, {Top, 0, 0}, 0},
      {"63 bits of spread in all", 1000, {Bottom, 0, 0}, {Top, (1 << 20) - 1, (1 << 11) - 1}, 0},
      {"64 bits of spread: the quicksort's",
       1000,
       {Bottom, 0, 0},
       {Top, (1 << 20) - 1, (1 << 12) - 1},
       0},
      {"clustered under one far point", 1000, {0, 0, 0}, {1 << 20, 1 << 20, 1 << 20}, 0, true},
      {"the whole 32-bit range", 1000, {Bottom, Bottom, Bottom}, {Top, Top, Top}, 0},
      {"the extremes alone", 1000, {Bottom, Bottom, Bottom}, {Bottom + 1, Top, Bottom + 1}, 0},
  };
  for (const Case& c : cases) {
    std::vector<JudgePoint> points;
    for (int i = 0; i < c.size; ++i) {
      auto coordinate = [&](int k) {
        return draw(c.low[k], c.clustered ? c.low[k] + 3 : c.high[k]);
      };
      points.push_back({coordinate(0), coordinate(1), coordinate(2)});
    }
    // The extremes themselves, where there is room for them.
    if (c.size >= 2) {
      // Random draws might miss the ends of the range and leave a smaller spread than the case is
      // named for. Both are placed before the sorting below, so ordered cases stay ordered.
      points[0] = {c.low[0], c.low[1], c.low[2]};
      points[1] = {c.high[0], c.high[1], c.high[2]};
    }
    auto less = [](const JudgePoint& a, const JudgePoint& b) { return PointLess(a, b); };
    if (c.order > 0) std::sort(points.begin(), points.end(), less);
    // Sorting the reversed view into ascending order leaves the vector itself descending.
    if (c.order < 0) std::sort(points.rbegin(), points.rend(), less);
    ExpectTheOrderOfSortPoints(points, c.name);
  }
}

// Cases whose least and greatest coordinates and outer pairs agree as a symmetric
// case's do, so that only the whole order decides; some with coordinates that the
// keys cannot hold.
TEST(CoordinatesSymmetric, DecidesWhereTheExtremesAgree) {
  // The keys take coordinates from -524288 to 524287, so Edge - 1 is the last that fits and Edge
  // the first that does not.
  constexpr int64_t Edge = 1 << 19;
  // Every pair of a symmetric case has the sum of the outermost pair. In "the third pair off" that
  // sum is (9, 2, 2), but (2, 5, 3) and (7, 0, 0) give (9, 5, 3); with (7, -3, -1) instead the
  // pair fits.
  struct Case {
    const char* name;
    std::vector<JudgePoint> points;
  } cases[] = {
      {"on a line, symmetric", {{0, 0, 0}, {1, 0, 0}, {5, 0, 0}, {9, 0, 0}, {10, 0, 0}}},
      {"the extremes agree, the inner pairs not",
       {{0, 0, 0}, {3, 0, 0}, {3, 0, 0}, {6, 0, 0}, {8, 0, 0}, {10, 0, 0}}},
      {"the extremes and the inner pairs agree",
       {{0, 0, 0}, {3, 0, 0}, {2, 0, 0}, {7, 0, 0}, {8, 0, 0}, {10, 0, 0}}},
      {"the extremes agree, the y of the inner pairs not",
       {{0, 0, 0}, {3, 2, 0}, {3, -2, 0}, {7, 1, 0}, {7, -1, 0}, {10, 0, 0}}},
      {"on a line, the middle off", {{0, 0, 0}, {1, 0, 0}, {4, 0, 0}, {9, 0, 0}, {10, 0, 0}}},
      {"the third pair off", {{0, 0, 0}, {1, 1, 1}, {2, 5, 3}, {7, 0, 0}, {8, 1, 1}, {9, 2, 2}}},
      {"the third pair symmetric",
       {{0, 0, 0}, {1, 1, 1}, {2, 5, 3}, {7, -3, -1}, {8, 1, 1}, {9, 2, 2}}},
      {"repeated points", {{3, 3, 3}, {3, 3, 3}, {5, 5, 5}, {5, 5, 5}}},
      {"repeated, one short", {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}, {5, 5, 5}}},
      {"the keys' edges",
       {{-Edge, -Edge, -Edge}, {Edge - 1, Edge - 1, Edge - 1}, {0, 0, 0}, {-1, -1, -1}}},
      {"just past an edge", {{-Edge - 1, 0, 0}, {Edge, 0, 0}, {0, 0, 0}, {-1, 0, 0}}},
      {"past an edge, not symmetric", {{-Edge - 1, 0, 0}, {Edge, 0, 0}, {0, 0, 0}, {-1, 0, 1}}},
      {"three points", {{1, 2, 3}, {2, 3, 4}, {3, 4, 5}}},
      {"three points, bent", {{1, 2, 3}, {2, 3, 4}, {3, 4, 6}}},
  };
  for (const Case& c : cases) ExpectTheOrderOfSortPoints(c.points, c.name);
}

// A symmetric case of two tight clusters: the keys crowd a few buckets, in no order,
// so the insertion sort runs out of moves and the radix sort takes over; and the
// same with two inner points moved apart, which keeps the extremes and the sums.
TEST(CoordinatesSymmetric, DecidesCasesThatCrowdTheBuckets) {
  std::mt19937 random(17);
  std::vector<JudgePoint> points;
  for (int i = 0; i < 500; ++i) {
    const JudgePoint p = {1000 + int64_t(random() % 4), -200 + int64_t(random() % 4),
                          int64_t(random() % 4)};
    points.push_back(p);
    // Each point is followed by its own negative, so the list is symmetric about the origin
    // whatever is drawn.
    points.push_back({-p.x, -p.y, -p.z});
  }
  // Two known pairs replace the first random ones, still mirrored, so that the change below starts
  // from fixed values with room on both sides.
  points[0] = {1001, -199, 1}, points[1] = {-1001, 199, -1};
  points[2] = {1002, -199, 1}, points[3] = {-1002, 199, -1};
  ExpectTheOrderOfSortPoints(points, "two clusters");
  // One z goes from 1 to 2 and the other from 1 to 0, so the sum stays and both remain within the
  // drawn 0 to 3. Their mirror points do not move, which breaks the symmetry.
  points[0].z += 1;
  points[2].z -= 1;
  ExpectTheOrderOfSortPoints(points, "two clusters, two points moved");
}

TEST(PointLess, IsStrictAndLexicographic) {
  // Each step is decided by a different coordinate: z, then y, then x. Where an earlier coordinate
  // decides, the later ones point the other way, as in c before d in spite of 3 and -5.
  JudgePoint a{1, 2, 3}, b{1, 2, 4}, c{1, 3, 0}, d{2, -5, -5};
  EXPECT_TRUE(PointLess(a, b) && PointLess(b, c) && PointLess(c, d));
  EXPECT_FALSE(PointLess(b, a) || PointLess(a, a));
}

}  // namespace
