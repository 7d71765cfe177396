/*
 * Runs the generator program in temporary folders and checks its exit code, console text and files
 * against fixed digests, sizes and totals. The tests share one finished run through Clean(), made
 * by whichever asks first, and only read its files. ParseInput joins an input file with its answer
 * file, so the judge's YES or NO is what tells a symmetric case from a random one. The repeated
 * and the failing run use folders of their own, and the draws are counted in a forked child, since
 * GenerateTestSet ends its process.
 */
#include "generator/generator.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "generator/cases.h"
#include "runtime/error.h"
#include "runtime/random.h"
#include "testing/test_support.h"

namespace {

using testsupport::AnswerName;
using testsupport::CheckReport;
using testsupport::Exists;
using testsupport::InputName;
using testsupport::ReadWhole;
using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::TempFolder;

// Takes the first 32 characters that md5sum prints, which are the digest in hex. If the command
// cannot be started or prints less, the text is shorter and equals no full digest.
std::string Md5(const std::string& file) {
  std::string command = "md5sum '" + file + "'";
  FILE* pipe = popen(command.c_str(), "r");
  char digest[33] = {};
  size_t got = pipe != nullptr ? fread(digest, 1, 32, pipe) : 0;
  if (pipe != nullptr) pclose(pipe);
  return std::string(digest, got);
}

// Each test leaves a "-", a backspace and a "+", with no line end before the closing text.
std::string CleanConsole() {
  std::string console;
  for (int k = 1; k <= 48; ++k) console += "-\b+";
  return console + "\r\nComplete\r\n";
}

// One clean run, made once and shared by the tests that read its files.
struct CleanRun {
  TempFolder folder;
  RunResult run;
  CleanRun() { run = RunProgram({NOLPGEN_PATH}, folder.path); }
};

// Made at the first use, removed with its folder when the test program ends.
const CleanRun& Clean() {
  // Built by the first caller, whichever test that is, so a test picked out by a filter still gets
  // its run.
  static CleanRun clean;
  return clean;
}

// The coordinates stand flat, x, y and z in turn: point i starts at 3 * i.
struct Case {
  std::vector<int> coordinates;
  bool symmetric;  // answered YES
};

// Parses an input file strictly in the format the generator promises; any
// departure is a test failure.
std::vector<Case> ParseInput(const std::string& text, const std::string& answers) {
  std::vector<Case> cases;
  size_t at = text.find("\r\n");
  EXPECT_NE(at, std::string::npos);
  int count = std::stoi(text.substr(0, at));
  // Turning the count back into text catches leading zeros, a plus sign or blanks before the line
  // end.
  EXPECT_EQ(std::to_string(count) + "\r\n", text.substr(0, at + 2));
  at += 2;
  std::istringstream answerLines(answers);
  for (int c = 0; c < count; ++c) {
    size_t end = text.find("\r\n", at);
    EXPECT_NE(end, std::string::npos);
    std::string line = text.substr(at, end - at);
    Case one;
    size_t p = 0;
    // The bound includes line.size() so that a blank at the end of the line shows up as an empty
    // number. After a proper last number p is line.size() + 1 and the loop ends.
    while (p <= line.size()) {
      size_t blank = line.find(' ', p);
      if (blank == std::string::npos) blank = line.size();
      std::string number = line.substr(p, blank - p);
      EXPECT_FALSE(number.empty()) << "a blank too many in case " << c + 1;
      EXPECT_EQ(std::to_string(std::stoi(number)), number) << "not in shortest form";
      one.coordinates.push_back(std::stoi(number));
      p = blank + 1;
    }
    std::string answer;
    std::getline(answerLines, answer);
    // getline takes off the "\n" only, so the "\r" of the line end is still there to be checked.
    EXPECT_TRUE(answer == "YES\r" || answer == "NO\r") << answer;
    one.symmetric = answer == "YES\r";
    cases.push_back(one);
    at = end + 2;
  }
  EXPECT_EQ(at, text.size()) << "the file ends right after the last case";
  return cases;
}

TEST(WholeRun, WritesThePublishedTestSet) {
  const CleanRun& clean = Clean();
  EXPECT_EQ(clean.run.exitCode, 0);
  EXPECT_EQ(clean.run.out, CleanConsole());
  // 48 tests of 3 characters are 144, and the closing text with its two line ends adds 12.
  EXPECT_EQ(clean.run.out.size(), 156u);
  EXPECT_EQ(Md5(clean.folder / "nolp.i01"), "13c4b20b8337f9fcacc79a4c9e50c443");
  EXPECT_EQ(ReadWhole(clean.folder / "nolp.i01").size(), 96088u);
  EXPECT_EQ(ReadWhole(clean.folder / "nolp.i48").size(), 1583967u);
  std::string o01 = ReadWhole(clean.folder / "nolp.o01");
  std::string yes14;
  for (int i = 0; i < 14; ++i) yes14 += "YES\r\n";
  EXPECT_EQ(o01, yes14);

  size_t bytes = 0, cases = 0, points = 0, symmetric = 0;
  for (int k = 1; k <= 48; ++k) {
    std::string input = ReadWhole(clean.folder / InputName(k));
    bytes += input.size();
    std::vector<Case> parsed = ParseInput(input, ReadWhole(clean.folder / AnswerName(k)));
    // Tests 1 and 2 have 7 * 2 = 14 cases and test 26 has 7 * 14 = 98; from test 27 on, 7 * 15 =
    // 105 is cut to 100.
    size_t expectedCount = std::min(100, 7 * ((k + 3) / 2));
    EXPECT_EQ(parsed.size(), expectedCount) << k;
    cases += parsed.size();
    for (const Case& c : parsed) {
      ASSERT_EQ(c.coordinates.size() % 3, 0u);
      size_t n = c.coordinates.size() / 3;
      EXPECT_GE(n, static_cast<size_t>(20 * k));
      EXPECT_LE(n, 1000u);
      points += n;
      symmetric += c.symmetric;
    }
  }
  EXPECT_EQ(bytes, 46995520u);
  EXPECT_EQ(cases, 3656u);
  EXPECT_EQ(points, 2904684u);
  EXPECT_EQ(symmetric, 1494u);
}

// The shape of every case: distinct points, and for a symmetric one h drawn points
// of the centre's range, their mirrors, and with odd n the centre last.
TEST(WholeRun, EveryCaseHasTheShapeOfItsWriter) {
  const CleanRun& clean = Clean();
  for (int k = 1; k <= 48; ++k) {
    std::vector<Case> parsed =
        ParseInput(ReadWhole(clean.folder / InputName(k)), ReadWhole(clean.folder / AnswerName(k)));
    for (size_t c = 0; c < parsed.size(); ++c) {
      const std::vector<int>& v = parsed[c].coordinates;
      size_t n = v.size() / 3;
      std::map<std::vector<int>, int> seen;
      // Points are counted by value, so two equal ones share an entry and the map ends up smaller
      // than n.
      for (size_t i = 0; i < n; ++i) seen[{v[3 * i], v[3 * i + 1], v[3 * i + 2]}]++;
      EXPECT_EQ(seen.size(), n) << "equal points in test " << k << " case " << c + 1;
      if (!parsed[c].symmetric) {
        for (int x : v) EXPECT_LE(std::abs(x), 10000);
        continue;
      }
      // Point i and point i + h are a pair. With n = 649, h is 324, the pairs fill points 0 to 647
      // and the centre is point 648.
      size_t h = n / 2;
      for (size_t i = 0; i < h; ++i) {
        for (int d = 0; d < 3; ++d) {
          int sum = v[3 * i + d] + v[3 * (i + h) + d];
          EXPECT_EQ(sum % 2, 0);
          EXPECT_LE(std::abs(v[3 * i + d]), 5000);
          // A mirror is 2C - p: with C and p both within 5000 of zero it reaches 2 * 5000 + 5000 =
          // 15000 at most.
          EXPECT_LE(std::abs(v[3 * (i + h) + d]), 15000);
          EXPECT_EQ(sum, v[d] + v[3 * h + d]) << "every pair adds up to 2C";
          if (n % 2 == 1) {
            EXPECT_EQ(sum, 2 * v[3 * (n - 1) + d]) << "the last point is C";
          }
        }
      }
    }
  }
}

TEST(WholeRun, TheFirstCaseStartsAsPublished) {
  std::string i01 = ReadWhole(Clean().folder / "nolp.i01");
  // The count line "14\r\n" takes the first 4 characters, so the first case starts at 4.
  std::string first = i01.substr(4, i01.find("\r\n", 4) - 4);
  EXPECT_EQ(first.rfind("-688 -2564 -3289 -27 -2100 -3464 ", 0), 0u);
  EXPECT_EQ(first.substr(first.size() - 15), " 337 4371 -3214");
  // Single blanks part the numbers, so there is one number more than blanks: 649 points of three.
  EXPECT_EQ(std::count(first.begin(), first.end(), ' ') + 1, 3 * 649);
  struct FirstLine {
    int k;
    const char* line;
  } firstLines[] = {{2, "14"}, {25, "98"}, {26, "98"}, {27, "100"}, {48, "100"}};
  for (const FirstLine& f : firstLines) {
    std::string text = ReadWhole(Clean().folder / InputName(f.k));
    EXPECT_EQ(text.substr(0, text.find("\r\n")), f.line) << f.k;
  }
}

// The seed is fixed and each input file is written anew, so neither the folder nor files left from
// before may change a byte.
TEST(WholeRun, ASecondRunLeavesTheSameFiles) {
  const CleanRun& clean = Clean();
  TempFolder again;
  RunResult run = RunProgram({NOLPGEN_PATH}, again.path);
  ASSERT_EQ(run.exitCode, 0);
  // A third run over the second one's files replaces them with the same bytes.
  run = RunProgram({NOLPGEN_PATH}, again.path);
  ASSERT_EQ(run.exitCode, 0);
  for (int k = 1; k <= 48; ++k) {
    EXPECT_EQ(Md5(again / InputName(k)), Md5(clean.folder / InputName(k))) << k;
    EXPECT_EQ(Md5(again / AnswerName(k)), Md5(clean.folder / AnswerName(k))) << k;
  }
}

TEST(WholeRun, AnInputFileThatCannotBeMadeStopsTheRunAtItsMark) {
  const CleanRun& clean = Clean();
  TempFolder folder;
  ASSERT_EQ(mkdir((folder / "nolp.i05").c_str(), 0777), 0);  // a folder is refused with 5
  RunResult run = RunProgram({NOLPGEN_PATH}, folder.path);
  EXPECT_EQ(run.exitCode, 5);
  // The "-" of test 5 is written before its file is opened; its backspace and "+" would come only
  // after the judge.
  std::string marks = "-\b+-\b+-\b+-\b+-";
  ASSERT_EQ(run.out.substr(0, marks.size()), marks);
  EXPECT_EQ(CheckReport(run.out.substr(marks.size()), 5, 1), "");  // four lines: the main program
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(ReadWhole(folder / InputName(k)), ReadWhole(clean.folder / InputName(k))) << k;
    EXPECT_EQ(ReadWhole(folder / AnswerName(k)), ReadWhole(clean.folder / AnswerName(k))) << k;
  }
  // The judge makes the answer file and is called only once the input is closed, so test 5 has
  // none, and no later test is begun.
  EXPECT_FALSE(Exists(folder / AnswerName(5)));
  for (int k = 6; k <= 48; ++k) EXPECT_FALSE(Exists(folder / InputName(k))) << k;
}

// The whole run in this process: its draws are counted, and without a retry each
// case takes its writer's draws exactly once.
TEST(WholeRun, Takes7108936DrawsAndNoRetry) {
  const CleanRun& clean = Clean();
  uint64_t expected = 0;
  for (int k = 1; k <= 48; ++k) {
    for (const Case& c : ParseInput(ReadWhole(clean.folder / InputName(k)),
                                    ReadWhole(clean.folder / AnswerName(k)))) {
      uint64_t n = c.coordinates.size() / 3;
      // Two draws choose the writer and the size. A symmetric case then draws its centre and n / 2
      // points, a random one all n, three draws a point: 649 symmetric points take 2 + 3 * 325 =
      // 977.
      expected += 2 + (c.symmetric ? 3 * (n / 2 + 1) : 3 * n);
    }
  }
  EXPECT_EQ(expected, 7108936u);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  TempFolder folder;
  // The child keeps the replaced write call, the changed folder and the generator's state away
  // from the other tests.
  pid_t child = fork();
  if (child == 0) {
    // The run ends the process itself; the draws are sent on before it does.
    static int report = fds[1];
    if (chdir(folder.path.c_str()) != 0) _exit(1);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    sysCalls.write = [](int fd, const void* bytes, size_t count) -> ssize_t {
      // Only the closing text is a write of 12 bytes to the console, the marks being shorter, so
      // the count goes out once, after the last draw.
      if (fd == 1 && count == 12) {
        char text[32];
        int length =
            snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(randomDraws));
        if (::write(report, text, static_cast<size_t>(length)) != length) _exit(2);
      }
      return ::write(fd, bytes, count);
    };
    SysLoadFloatSetting();
    GenerateTestSet();
  }
  // With the parent's own writing end closed, the read below returns 0 if the child ends without a
  // report, where it would otherwise wait for ever.
  close(fds[1]);
  char text[32] = {};
  ssize_t got = read(fds[0], text, sizeof text - 1);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // Status 1 means the folder could not be entered, 2 that the count was not sent whole.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(std::string(text, got > 0 ? static_cast<size_t>(got) : 0), "7108936");
}

}  // namespace
