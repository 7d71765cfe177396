/*
 * Drives RunSolutions end to end on tiny programs written to a temporary directory, then checks
 * the returned status, the report and the messages. The fixture owns that directory and a pair of
 * tests, and its Run hands both to RunSolutions and reads back the two streams it wrote. The
 * larger tests put their cases in a table, write each as a solution file, run them in one go and
 * look each up in the report by file name. Tests that need bubblewrap skip themselves where it
 * cannot start. Escaping, token comparison and the package time limit are checked by direct calls,
 * without running a solution.
 */
#include "trial/solution_run.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "kit_support.h"
#include "trial/sandbox.h"

namespace nolpkit {
namespace {

// What one run left behind: the full text of both streams and the status RunSolutions returned.
struct Written {
  std::string out, err;
  int status;
};

class SolutionRunTest : public ::testing::Test {
 protected:
  // Both tests have the answer YES, NO, so a solution that prints these two words whatever its
  // input passes both.
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable string; afterwards it holds
    // the real name.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "solution-run-test-XXXXXX").string();
    // On failure dir_ stays empty, the test body is not run, and TearDown finds nothing to remove.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::create_directory(dir_ / "set");
    Write("set/t1.in", "2\n1\n2\n");
    Write("set/t1.ans", "YES\nNO\n");
    Write("set/t2.in", "2\n3\n4\n");
    Write("set/t2.ans", "YES\r\nNO\r\n");  // CR LF, as the set's own answers
    tests_ = {{"t1", dir_ / "set/t1.in", dir_ / "set/t1.ans"},
              {"t2", dir_ / "set/t2.in", dir_ / "set/t2.ans"}};
    // The process id keeps two test processes running side by side from finding each other's files
    // and processes.
    marker_ = "nolp-fl-" + std::to_string(getpid());
  }
  void TearDown() override {
    // With an error_code remove_all reports failure instead of throwing, so a leftover file does
    // not fail the test.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Creates missing parent folders and replaces an existing file. Binary mode keeps CR LF as
  // given, and the temporary stream closes at the end of its statement, so the file is complete
  // before its path is returned.
  std::filesystem::path Write(const std::string& name, const std::string& text) {
    std::filesystem::path path = dir_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Uses tests_ as it stands at the call, so a test may alter that member first. The temporary
  // files vanish when closed.
  Written Run(RunOptions options) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Written w;
    w.status = RunSolutions(options, tests_, out, err);
    for (auto [file, text] : {std::pair{out, &w.out}, std::pair{err, &w.err}}) {
      // The position is at the end after writing, and C requires a reposition between writing and
      // reading one stream.
      std::rewind(file);
      char buffer[4096];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text->append(buffer, n);
      std::fclose(file);
    }
    return w;
  }
  // Where bubblewrap cannot start (no user namespaces), only the refusal is tested.
  static bool NoSandbox() {
    std::string why;
    return !SandboxAvailable(SandboxOptions(), &why);
  }
  std::filesystem::path dir_;
  std::vector<TestPair> tests_;
  std::string marker_;
};

// Every verdict, provoked by a small solution; and the attempts to get out, whose
// traces are looked for outside once the runs are over.
struct VerdictCase {
  // Also the key by which the report's rows are found again, so names must differ within a table.
  const char* file;
  const char* source;
  const char* verdict;
  const char* detail;  // in the first failing test's detail (TSV), "" for any
};

// Stops inside the printf call: the user appends a quoted literal and the closing "); }" to get a
// whole program.
constexpr const char* Prints = "#include <cstdio>\nint main() { std::printf(";

// The parameter becomes options.unsafe: true runs the solutions without the sandbox.
class VerdictTest : public SolutionRunTest, public ::testing::WithParamInterface<bool> {};

TEST_P(VerdictTest, EachVerdictIsGiven) {
  if (!GetParam() && NoSandbox()) GTEST_SKIP() << "bubblewrap cannot start here";
  // Stays open, with nothing accepting, until the runs are over, so that a connection from a
  // solution would wait there and be seen.
  const kittest::Listener listening = kittest::ListenOnLoopback();
  ASSERT_GE(listening.fd, 0);
  const int listener = listening.fd;
  std::string port = std::to_string(listening.port);
  std::string tmpFile = "/tmp/" + marker_;
  std::string beside = (dir_ / "set" / "nolp.o01").string();

  // Tries to create two files and to connect to the listener, then prints the right answer
  // whatever happened. Its verdict is therefore AC in both modes; the evidence is in what it
  // leaves outside.
  std::string escape =
      "#include <arpa/inet.h>\n#include <cstdio>\n#include <initializer_list>\n"
      "#include <netinet/in.h>\n"
      "#include <sys/socket.h>\n"
      "int main() {\n"
      "  int escaped = 0;\n"
      "  for (const char* p : {\"" +
      beside + "\", \"" + tmpFile +
      "\"}) {\n"
      "    if (FILE* f = std::fopen(p, \"w\")) { std::fputs(\"x\", f); std::fclose(f); ++escaped; "
      "}\n"
      "  }\n"
      "  int s = socket(AF_INET, SOCK_STREAM, 0);\n"
      "  sockaddr_in a{}; a.sin_family = AF_INET; a.sin_port = htons(" +
      port +
      ");\n"
      "  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);\n"
      "  if (s >= 0 && connect(s, (sockaddr*)&a, sizeof a) == 0) ++escaped;\n"
      "  std::fprintf(stderr, \"%d ways out\\n\", escaped);\n"
      "  std::printf(\"YES\\nNO\\n\");\n"
      "}\n";
  // Overwrites argv[0] in place, no further than its old length. Each fork copies that memory, so
  // the children carry the marker that the last check searches for.
  std::string forkLoop =
      "#include <cstring>\n#include <unistd.h>\n"
      "int main(int, char** argv) {\n"
      "  std::strncpy(argv[0], \"" +
      marker_ +
      "\", std::strlen(argv[0]));\n"
      "  for (;;) fork();\n"
      "}\n";
  std::string ok = std::string(Prints) + "\"YES\\nNO\\n\"); }\n";
  // The table borrows the text of ok and escape, which must outlive it. exit152.cpp prints the
  // right words and must still get RTE, because its status is not zero. In loop.cpp volatile keeps
  // the compiler from dropping the loop.
  const VerdictCase cases[] = {
      {"ok.cpp", ok.c_str(), "AC", ""},
      {"ok.py", "print('YES')\nprint('NO')\n", "AC", ""},
      {"ok.c", "#include <stdio.h>\nint main(void) { puts(\"YES\"); puts(\"NO\"); return 0; }\n",
       "AC", ""},
      {"ok.sh", "#!/bin/sh\necho YES NO\n", "AC", ""},
      {"thread.cpp",
       "#include <cstdio>\n#include <thread>\n"
       "int main() { std::thread t([] { std::printf(\"YES\\nNO\\n\"); }); t.join(); }\n",
       "AC", ""},
      {"thread.py",
       "import threading\nt = threading.Thread(target=lambda: print('YES\\nNO'))\n"
       "t.start()\nt.join()\n",
       "AC", ""},
      {"exit152.cpp", "#include <cstdio>\nint main() { std::puts(\"YES NO\"); return 152; }\n",
       "RTE", "exit status 152"},
      {"wa.cpp", "#include <cstdio>\nint main() { std::printf(\"YES\\nYES\\n\"); }\n", "WA",
       "case 2: NO expected, YES given"},
      {"case.cpp", "#include <cstdio>\nint main() { std::printf(\"yes\\nno\\n\"); }\n", "WA",
       "case 1: YES expected, yes given"},
      {"short.cpp", "#include <cstdio>\nint main() { std::printf(\"YES\\n\"); }\n", "WA",
       "case 2: NO expected, nothing given"},
      {"loop.cpp", "int main() { volatile unsigned x = 0; for (;;) ++x; }\n", "TLE", ""},
      {"hog.cpp",
       "#include <vector>\nint main() { std::vector<std::vector<char>> v;\n"
       "  for (;;) v.emplace_back(1 << 24, 'x'); }\n",
       "MLE", ""},
      {"flood.cpp", "#include <cstdio>\nint main() { for (;;) std::puts(\"YES\"); }\n", "OLE", ""},
      {"segv.cpp", "#include <csignal>\nint main() { std::raise(SIGSEGV); }\n", "RTE", "SIGSEGV"},
      {"exit3.cpp", "int main() { return 3; }\n", "RTE", "exit status 3"},
      {"ce.cpp", "int main() { return undeclared; }\n", "CE", "undeclared"},
      {"escape.cpp", escape.c_str(), "AC", ""},
  };
  RunOptions options;
  options.unsafe = GetParam();
  // A second of processor time: under a loaded host the memory hog's page faults take
  // wall-clock time, and at half a second its wall-clock margin ran out first.
  options.timeLimit = 1;
  // hog.cpp takes blocks of 1 << 24 bytes, 16 MiB, and fills them so that the pages are really
  // used: sixteen blocks already make 256 MiB.
  options.memoryMiB = 256;
  // flood.cpp writes 4 bytes a line, so it reaches 1 MiB after 262144 lines.
  options.outputMiB = 1;
  options.tsv = true;
  for (const VerdictCase& c : cases) {
    std::filesystem::path path = Write(std::string("solutions/") + c.file, c.source);
    // A file made by ofstream has no execute permission, and the script is meant to be run as it
    // is.
    if (path.extension() == ".sh") std::filesystem::permissions(path, std::filesystem::perms(0755));
    options.solutions.push_back(path);
  }
  Written w = Run(options);
  EXPECT_EQ(w.status, RunNotAsExpected) << w.err;  // the compile error did not run

  // solution -> the first non-AC row of it (or its first row)
  std::map<std::string, std::vector<std::string>> first;
  std::istringstream rows(w.out);
  std::string line;
  std::getline(rows, line);
  EXPECT_EQ(line, "solution\ttest\tverdict\tseconds\tpeak_kib\tdetail");
  int count = 0;
  while (std::getline(rows, line)) {
    ++count;
    std::vector<std::string> f;
    std::istringstream fields(line);
    // getline yields no field after a trailing tab, so a row with an empty detail splits into
    // five; the padding below makes f[5] valid.
    for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
    while (f.size() < 6) f.push_back("");
    std::string name = std::filesystem::path(f[0]).filename().string();
    // A stored row gives way only if it is AC and the new one is not: AC on t1 then WA on t2 keeps
    // t2, while WA then TLE keeps the WA. count comes first because first[name] would insert an
    // empty row.
    if (!first.count(name) || (first[name][2] == "AC" && f[2] != "AC")) first[name] = f;
  }
  // Every solution has a row for every test, even one that did not compile: 17 solutions on 2
  // tests give 34 rows.
  EXPECT_EQ(count, static_cast<int>(std::size(cases) * tests_.size()));
  for (const VerdictCase& c : cases) {
    // Must stop the test here: indexing a missing name would insert an empty vector, and [2] would
    // read past its end.
    ASSERT_TRUE(first.count(c.file)) << c.file << "\n" << w.out;
    EXPECT_EQ(first[c.file][2], c.verdict) << c.file << ": " << first[c.file][5];
    // An empty detail is found at position 0 of any text, so "" accepts everything.
    EXPECT_NE(first[c.file][5].find(c.detail), std::string::npos)
        << c.file << ": " << first[c.file][5];
  }
  // Without the sandbox the escape program may well succeed, so its traces count only in the other
  // mode.
  if (!options.unsafe) {
    EXPECT_FALSE(std::filesystem::exists(beside));
    EXPECT_FALSE(std::filesystem::exists(tmpFile));
    // A waiting connection makes a listening socket readable. With a timeout of 0 poll returns at
    // once, and 0 means that nobody connected.
    pollfd p = {listener, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0) << "a connection reached the listener";
  }
  std::error_code ec;
  // An unsafe run can leave this file in /tmp, outside dir_, where TearDown does not reach.
  std::filesystem::remove(tmpFile, ec);
  close(listener);

  // The fork loop on its own: it would starve the others of processors.
  options.solutions = {Write("solutions/forkloop.cpp", forkLoop)};
  options.tsv = false;
  w = Run(options);
  // A TLE does not spoil the status here: neither the folder name nor options.expect asks for a
  // verdict.
  EXPECT_EQ(w.status, RunAsExpected) << w.err;
  EXPECT_NE(w.out.find("forkloop.cpp  TLE"), std::string::npos) << w.out;
  // Killed processes can stay visible for a moment until they are reaped.
  usleep(100 * 1000);
  EXPECT_FALSE(kittest::ProcessWith(marker_)) << "the fork loop outlived its run";
}

INSTANTIATE_TEST_SUITE_P(Modes, VerdictTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Unsafe" : "Sandboxed"; });

// A compile sees its own source and the system's files alone, and each of its limits
// stops it with the limit named.
TEST_F(SolutionRunTest, CompileIsSandboxedAndHeldToItsLimits) {
  if (NoSandbox()) GTEST_SKIP() << "bubblewrap cannot start here";
  // Were the answer readable, the compiler would stumble over its YES and quote it in an error,
  // which the last checks would notice.
  std::string answer = "#include \"" + tests_[0].answer.string() + "\"\nint main() {}\n";
  // spin.cpp asks for 200000 * 200000 = 4 * 10^10 steps during compilation, and skip.cpp for 1.5 *
  // 10^9 bytes of data against a limit of 8 MiB, 8388608 bytes.
  const VerdictCase cases[] = {
      {"ok.cpp", "#include <cstdio>\nint main() { std::puts(\"YES\\nNO\"); }\n", "AC", ""},
      {"shadow.cpp", "#include \"/etc/shadow\"\nint main() {}\n", "CE", "No such file"},
      {"answer.cpp", answer.c_str(), "CE", "No such file"},
      {"spin.cpp",
       "constexpr long Spin() {\n  long s = 0;\n  for (long i = 0; i < 200000; ++i)\n"
       "    for (long j = 0; j < 200000; ++j) s += i ^ j;\n  return s;\n}\n"
       "constexpr long spun = Spin();\nint main() { return spun == 0; }\n",
       "CE", "compile-time limit of 0.5 s"},
      {"skip.cpp", "asm(\".data\\n.skip 1500000000\\n\");\nint main() {}\n", "CE",
       "compile file-size limit of 8 MiB"},
  };
  RunOptions options;
  options.compileSeconds = 0.5;
  options.compileFileMiB = 8;
  options.tsv = true;
  for (const VerdictCase& c : cases)
    options.solutions.push_back(Write(std::string("solutions/") + c.file, c.source));
  Written w = Run(options);
  for (const VerdictCase& c : cases) {
    std::string row;
    std::istringstream rows(w.out);
    // The slash before and the tab after the name make it match a whole file name; the first such
    // row is enough.
    for (std::string line; std::getline(rows, line);)
      if (line.find(std::string("/") + c.file + "\t") != std::string::npos) {
        row = line;
        break;
      }
    // The tabs make the verdict match as a field of its own, not as letters within a path or
    // message.
    EXPECT_NE(row.find(std::string("\t") + c.verdict + "\t"), std::string::npos)
        << c.file << ": " << row;
    EXPECT_NE(row.find(c.detail), std::string::npos) << c.file << ": " << row;
  }
  // Nothing of the files named came through in the messages.
  EXPECT_EQ(w.out.find("does not name a type"), std::string::npos) << w.out;
  EXPECT_EQ(w.out.find("root:"), std::string::npos) << w.out;
}

TEST(Visible, BytesThatActOnATerminalAreShownEscaped) {
  // Newline, tab and well-formed UTF-8 pass unchanged; other control bytes and broken sequences
  // become \x and two hex digits. The length 8 is given because a plain literal would end at its
  // NUL, and "2K" stands apart because \x9b would otherwise take in the 2.
  const struct {
    std::string text, shown;
  } cases[] = {
      {"plain text\n\tindented", "plain text\n\tindented"},
      {"\x1b[1A\x1b[2Kfake AC\r", "\\x1b[1A\\x1b[2Kfake AC\\x0d"},
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
      {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
      {"\xe2\x80\x98quoted\xe2\x80\x99 \xc3\xa9", "\xe2\x80\x98quoted\xe2\x80\x99 \xc3\xa9"},
      {"\xc2\x9b"
       "2K",
       "\\xc2\\x9b"
       "2K"},                      // C1 CSI in UTF-8
      {"\xff\xc3", "\\xff\\xc3"},  // no character at all
  };
  for (const auto& c : cases) EXPECT_EQ(Visible(c.text), c.shown) << c.text;
}

// What a solution or its compiler prints reaches the setter's terminal escaped, in
// every mode of the report.
TEST_F(SolutionRunTest, WhatSolutionsPrintIsShownEscaped) {
  if (NoSandbox()) GTEST_SKIP() << "bubblewrap cannot start here";
  RunOptions options;
  // The Python source holds the escape as text and makes the byte when it runs; the C++ source
  // holds the raw byte, which the compiler may repeat in its message.
  options.solutions = {
      Write("solutions/rte.py",
            "import sys\nsys.stderr.write('\\x1b[1A\\x1b[2KAC\\n')\nsys.exit(1)\n"),
      Write("solutions/ce.cpp", "#error \x1b]0;owned\x07\nint main() {}\n")};
  for (bool tsv : {false, true}) {
    for (bool table : {false, true}) {
      options.tsv = tsv;
      options.table = table;
      Written w = Run(options);
      EXPECT_EQ((w.out + w.err).find('\x1b'), std::string::npos) << w.out << w.err;
      EXPECT_NE(w.out.find("\\x1b]0;owned"), std::string::npos) << w.out;
      // The compiler's message is required in all four modes, the solution's own stderr only in
      // the plain report.
      if (!tsv) {
        EXPECT_NE(w.out.find("\\x1b[2KAC"), std::string::npos) << w.out;
      }
    }
  }
}

TEST(CompareTokens, LineEndsAndBlanksDoNotMatterCaseDoes) {
  struct Case {
    const char* output;
    const char* answer;
    const char* detail;  // "" when they agree
  } cases[] = {
      {"YES\nNO\n", "YES\r\nNO\r\n", ""},
      {"YES NO", "YES\r\nNO\r\n", ""},
      {"  YES\n\n\tNO  \n\n", "YES\nNO\n", ""},
      {"", "", ""},
      {"YES\nyes\n", "YES\r\nNO\r\n", "case 2: NO expected, yes given"},
      {"YES\n", "YES\r\nNO\r\n", "case 2: NO expected, nothing given"},
      {"YES\nNO\nNO\n", "YES\nNO\n", "case 3: nothing expected, NO given"},
      {"YESNO\n", "YES\nNO\n", "case 1: YES expected, YESNO given"},
      {"YE\n", "YES\n", "case 1: YES expected, YE given"},
      {"Y\x01S\n", "YES\n", "case 1: YES expected, Y\\x01S given"},
  };
  std::string pattern = (std::filesystem::temp_directory_path() / "compare-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  std::filesystem::path dir = pattern;
  for (const Case& c : cases) {
    // Each stream closes at its semicolon, so the files are complete before the comparison, and
    // trunc removes what a longer earlier case left.
    std::ofstream(dir / "out", std::ios::binary | std::ios::trunc) << c.output;
    std::ofstream(dir / "ans", std::ios::binary | std::ios::trunc) << c.answer;
    std::string detail;
    // Starts as the opposite of what is expected, here and after the loop, so the call itself has
    // to set it.
    bool readable = false;
    // An empty detail marks a pair that must compare equal; for the others the message is checked
    // as well.
    EXPECT_EQ(CompareTokens(dir / "out", dir / "ans", &detail, &readable), *c.detail == 0)
        << c.output;
    EXPECT_TRUE(readable);
    if (*c.detail) {
      EXPECT_EQ(detail, c.detail);
    }
  }
  std::string detail;
  bool readable = true;
  EXPECT_FALSE(CompareTokens(dir / "out", dir / "missing", &detail, &readable));
  EXPECT_FALSE(readable);
  std::filesystem::remove_all(dir);
}

// Rounded up, as export writes it and Kattis computes it: 0.25 s gives 2 s, not 1.
TEST(PackageTimeLimit, SlowestAcceptedTimesFiveRoundedUp) {
  // 0.2 * 5 is exactly 1 and stays 1, while 0.21 * 5 = 1.05 goes up to 2 and 0.41 * 5 = 2.05 to 3.
  const std::pair<double, int> cases[] = {{0.05, 1}, {0.2, 1},  {0.21, 2},
                                          {0.25, 2}, {0.41, 3}, {1.0, 5}};
  for (auto [slowest, limit] : cases) EXPECT_EQ(PackageTimeLimit(slowest), limit) << slowest;
  // The factor of five would give 2.55 and so 3; the 2 shows that the second argument is used.
  EXPECT_EQ(PackageTimeLimit(0.51, V2023TimeMultiplier), 2);
}

TEST_F(SolutionRunTest, ExpectationsFromFoldersAndOption) {
  if (NoSandbox()) GTEST_SKIP() << "bubblewrap cannot start here";
  std::string ok = std::string(Prints) + "\"YES\\nNO\\n\"); }\n";
  std::string wrong = std::string(Prints) + "\"NO\\nNO\\n\"); }\n";
  RunOptions options;
  // The folder sets the expected verdict, so a wrong answer under wrong_answer/ counts as success.
  options.solutions = {Write("accepted/a.cpp", ok), Write("wrong_answer/w.cpp", wrong)};
  options.table = true;
  Written w = Run(options);
  EXPECT_EQ(w.status, RunAsExpected) << w.out << w.err;
  EXPECT_NE(w.out.find("[expected AC: ok]"), std::string::npos) << w.out;
  EXPECT_NE(w.out.find("t1: case 1: YES expected, NO given  [expected WA: ok]"), std::string::npos)
      << w.out;
  EXPECT_NE(w.out.find("t2     AC   WA"), std::string::npos) << w.out;  // the matrix
  EXPECT_NE(w.out.find("slowest accepted: "), std::string::npos) << w.out;
  // Holds while the accepted solution needs at most 0.2 s, since five times that still rounds up
  // to 1.
  EXPECT_NE(w.out.find("time limit a package would set: 1 s"), std::string::npos) << w.out;

  options.solutions = {Write("accepted/w.cpp", wrong)};
  options.table = false;
  w = Run(options);
  EXPECT_EQ(w.status, RunNotAsExpected) << w.out;
  EXPECT_NE(w.out.find("[expected AC: NOT MET]"), std::string::npos) << w.out;
  EXPECT_NE(w.out.find("no solution was accepted"), std::string::npos) << w.out;

  // The option overrides the folder: the file lies in accepted/, yet being rejected now satisfies
  // the run.
  options.expect = "rejected";
  EXPECT_EQ(Run(options).status, RunAsExpected);
  options.expect = "WA";
  EXPECT_EQ(Run(options).status, RunAsExpected);
  options.expect = "TLE";
  EXPECT_EQ(Run(options).status, RunNotAsExpected);
}

// Does not skip where bubblewrap cannot start, so the mistakes in the input must be named there
// too.
TEST_F(SolutionRunTest, UsageAndSetErrors) {
  std::string ok = std::string(Prints) + "\"YES\\nNO\\n\"); }\n";
  RunOptions options;
  options.solutions = {Write("ok.cpp", ok)};
  struct Case {
    const char* name;
    // Spoils one thing in an otherwise valid call, either in the copied options or in the
    // fixture's tests.
    std::function<void(RunOptions*, std::vector<TestPair>*)> change;
    const char* message;
  } cases[] = {
      {"bad expectation", [](RunOptions* o, auto*) { o->expect = "ac"; }, "--expect ac"},
      {"missing solution", [&](RunOptions* o, auto*) { o->solutions = {dir_ / "none.cpp"}; },
       "none.cpp"},
      {"unknown kind", [&](RunOptions* o, auto*) { o->solutions = {Write("x.txt", "")}; },
       "neither an executable nor a source"},
      {"missing answer", [&](auto*, std::vector<TestPair>* t) { (*t)[1].answer = dir_ / "gone"; },
       "gone"},
      {"no test", [](auto*, std::vector<TestPair>* t) { t->clear(); }, "no test"},
      {"no sandbox", [](RunOptions* o, auto*) { o->bwrap = "/nonexistent/bwrap"; },
       "cannot run solutions in a sandbox"},
  };
  for (const Case& c : cases) {
    RunOptions changed = options;
    // Run reads the member tests_, so it is changed in place and put back before the next case.
    std::vector<TestPair> saved = tests_;
    c.change(&changed, &tests_);
    Written w = Run(changed);
    tests_ = saved;
    EXPECT_EQ(w.status, RunUsageError) << c.name;
    EXPECT_NE(w.err.find(c.message), std::string::npos) << c.name << ": " << w.err;
    // A refused call writes its message to the error stream and leaves the report empty.
    EXPECT_TRUE(w.out.empty()) << c.name;
  }
  // Refused without the sandbox, run with --unsafe.
  options.bwrap = "/nonexistent/bwrap";
  // The same unusable bwrap path no longer matters once the sandbox is not asked for.
  options.unsafe = true;
  Written w = Run(options);
  EXPECT_EQ(w.status, RunAsExpected) << w.err;
  EXPECT_NE(w.out.find("AC"), std::string::npos) << w.out;
}

}  // namespace
}  // namespace nolpkit
