#include "judge/judge.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>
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

void WriteFile(const std::string& name, const std::string& text) {
  ASSERT_TRUE(testsupport::WriteWhole(name, text)) << name;
}

// Judges `input` as nolp.i01 in a fresh folder through the real launch.
RunResult Judge(const std::string& input, std::string* answers, const std::string& suffix = ".i01") {
  TempFolder folder;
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
      {"near the 32-bit limits, not symmetric",
       "1\r\n2147483647 0 0 -2147483648 0 0 0 0 0\r\n", "NO\r\n"},
      // In 32 bits the centred values wrap to -2147483645, 0 and 2147483645: a false YES.
      {"wrapping would pair these", "1\r\n2147483647 0 0 -2 0 0 2147483645 0 0\r\n", "NO\r\n"},
  };
  for (const Case& c : cases) {
    std::string answers;
    RunResult run = Judge(c.input, &answers);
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
  EXPECT_EQ(ReadWhole(folder / "nolp.i07"), "1\r\n1 1 1\r\n");
}

std::string Points(int n) {
  std::string line;
  for (int i = 0; i < n; ++i) {
    line += (i > 0 ? " " : "") + std::to_string(i) + " " + std::to_string(-i) + " 0";
  }
  return line;
}

// Refusals end the run with a report of five lines: the judge, the main program.
TEST(JudgeTestFile, RefusesWhatItCannotAnswer) {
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
    EXPECT_EQ(CheckReport(run.out, c.code, 2), "") << c.name;
    if (c.answersBefore != nullptr) EXPECT_EQ(answers, c.answersBefore) << c.name;
  }
  // Exactly 1000 points are read and answered: evenly spaced on a line, symmetric.
  std::string answers;
  RunResult run = Judge("1\r\n" + Points(1000) + "\r\n", &answers);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(answers, "YES\r\n");
}

TEST(JudgeTestFile, AnAnswerFileThatCannotBeMadeStopsTheWholeRun) {
  TempFolder clean;
  ASSERT_EQ(RunProgram({NOLPGEN_PATH}, clean.path).exitCode, 0);
  TempFolder folder;
  ASSERT_EQ(mkdir((folder / "nolp.o03").c_str(), 0777), 0);
  RunResult run = RunProgram({NOLPGEN_PATH}, folder.path);
  EXPECT_EQ(run.exitCode, 5);
  std::string marks = "-\b+-\b+-";
  ASSERT_EQ(run.out.substr(0, marks.size()), marks);
  EXPECT_EQ(CheckReport(run.out.substr(marks.size()), 5, 2), "");  // the judge, the main program
  EXPECT_EQ(ReadWhole(folder / "nolp.i03"), ReadWhole(clean / "nolp.i03"));
  EXPECT_FALSE(Exists(folder / "nolp.i04"));
  std::string yes;
  size_t total = 0;
  for (int k = 1; k <= 48; ++k) {
    std::string name = std::string("nolp.o") + (k < 10 ? "0" : "") + std::to_string(k);
    std::string answers = ReadWhole(clean / name);
    for (size_t at = 0; (at = answers.find("YES\r\n", at)) != std::string::npos; at += 5) ++total;
  }
  EXPECT_EQ(total, 1494u) << "YES answers of the whole clean run";
}

TEST(SortPoints, SortsAnyMixOfEqualAndDistinctPoints) {
  std::mt19937 random(7);
  for (int size : {1, 2, 3, 10, 1000}) {
    for (int spread : {1, 3, 1000}) {
      JudgePoint points[JudgeMaxPoints + 1];
      std::vector<std::vector<int64_t>> expected;
      for (int i = 1; i <= size; ++i) {
        points[i] = {int64_t(random() % spread), int64_t(random() % spread) - spread / 2,
                     int64_t(random() % 2)};
        expected.push_back({points[i].x, points[i].y, points[i].z});
      }
      SortPoints(points, 1, size);
      std::sort(expected.begin(), expected.end());
      for (int i = 1; i <= size; ++i) {
        std::vector<int64_t> got = {points[i].x, points[i].y, points[i].z};
        ASSERT_EQ(got, expected[static_cast<size_t>(i - 1)]) << size << " " << spread;
      }
    }
  }
}

TEST(PointLess, IsStrictAndLexicographic) {
  JudgePoint a{1, 2, 3}, b{1, 2, 4}, c{1, 3, 0}, d{2, -5, -5};
  EXPECT_TRUE(PointLess(a, b) && PointLess(b, c) && PointLess(c, d));
  EXPECT_FALSE(PointLess(b, a) || PointLess(a, a));
}

}  // namespace
