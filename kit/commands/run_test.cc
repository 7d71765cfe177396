// nolpkit run as a command: the tests of a set in order and then the supplementary
// ones under their own names, the expectations and the exit statuses, the reports, and
// the usage errors. The engine's verdicts (each provoked by a small solution, the
// sandbox's walls) are tested in solution_run_test.cc and sandbox_test.cc.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "kit_support.h"
#include "trial/sandbox.h"

namespace {

namespace fs = std::filesystem;

// A set of 48 tests of one case each, a single point (k, 0, 0) whose answer is YES, and
// one supplementary test, the point (100, 0, 0).
void WriteTinySet(const fs::path& set, const fs::path& extra) {
  for (int k = 1; k <= 48; ++k) {
    kittest::WriteWhole(set / ("nolp.i" + kittest::TwoDigits(k)),
                        "1\r\n" + std::to_string(k) + " 0 0\r\n");
    kittest::WriteWhole(set / ("nolp.o" + kittest::TwoDigits(k)), "YES\r\n");
  }
  kittest::WriteWhole(extra / "extra.i01", "1\r\n100 0 0\r\n");
  kittest::WriteWhole(extra / "extra.o01", "YES\n");  // LF: compared alike
}

// A solution that answers NO where the point's x is one of xs, YES elsewhere.
std::string NoAt(const std::string& xs) {
  return "import sys\nlines = sys.stdin.read().split()\nx = int(lines[1])\n"
         "print('NO' if x in (" +
         xs + ",) else 'YES')\n";
}

class RunTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(set_ = folder_.path() / "set");
    fs::create_directories(extra_ = folder_.path() / "extra");
    WriteTinySet(set_, extra_);
    fs::create_directories(folder_.path() / "wrong_answer");
    kittest::WriteWhole(folder_ / "yes.py", "import sys\nsys.stdin.read()\nprint('YES')\n");
    kittest::WriteWhole(folder_ / "no7.py", NoAt("7"));
    kittest::WriteWhole(folder_ / "no100.py", NoAt("100"));
    kittest::WriteWhole(folder_ / "wrong_answer/no100.py", NoAt("100"));
    std::string why;
    unsafe_ = !nolpkit::SandboxAvailable(nolpkit::SandboxOptions(), &why);
  }
  kittest::RunResult Run(std::vector<std::string> args) {
    std::vector<std::string> argv = {NOLPKIT_PATH, "run", "-C", set_.string()};
    if (unsafe_) argv.push_back("--unsafe");
    for (std::string& a : args) argv.push_back(a.rfind("@", 0) == 0 ? folder_ / a.substr(1) : a);
    return kittest::Run(argv, folder_.path());
  }

  kittest::TempFolder folder_;
  fs::path set_;
  fs::path extra_;
  bool unsafe_ = false;
};

TEST_F(RunTest, ExpectationsGiveTheExitStatus) {
  const struct {
    std::vector<std::string> args;
    int status;
    const char* shown;  // in standard output
  } cases[] = {
      {{"@yes.py"}, 0, "AC"},
      {{"@no7.py"}, 0, "nolp.i07: case 1: YES expected, NO given"},  // no expectation: it ran
      {{"--expect", "AC", "@no7.py"}, 1, "[expected AC: NOT MET]"},
      {{"--expect", "WA", "@no7.py"}, 0, "[expected WA: ok]"},
      {{"--expect", "rejected", "@yes.py", "@no7.py"}, 1, "[expected rejected: NOT MET]"},
      {{"--expect", "WA", "@no100.py"}, 1, "[expected WA: NOT MET]"},  // the 48 alone
      {{"--extra", "@extra", "--expect", "WA", "@no100.py"},
       0,
       "extra.i01: case 1: YES expected, NO given"},
      {{"@wrong_answer/no100.py"}, 1, "[expected WA: NOT MET]"},  // by its folder
      {{"--extra", "@extra", "@wrong_answer/no100.py"}, 0, "[expected WA: ok]"},
  };
  for (const auto& c : cases) {
    auto run = Run(c.args);
    std::string line;
    for (const auto& a : c.args) line += " " + a;
    EXPECT_EQ(run.exitCode, c.status) << line << "\n" << run.out << run.err;
    EXPECT_NE(run.out.find(c.shown), std::string::npos) << line << "\n" << run.out;
  }
}

// The time limit comes from the solutions that should pass, as from a package's
// submissions/accepted, not from a slower wrong one that the tests let through.
TEST_F(RunTest, TheSlowestAcceptedIsOneThatShouldPass) {
  fs::create_directories(folder_.path() / "accepted");
  kittest::WriteWhole(folder_ / "accepted/yes.py", "import sys\nsys.stdin.read()\nprint('YES')\n");
  kittest::WriteWhole(folder_ / "wrong_answer/slow.py", "sum(range(4000000))\n" + NoAt("100"));
  auto run = Run({"@wrong_answer/slow.py", "@accepted/yes.py"});
  EXPECT_EQ(run.exitCode, 1) << run.err;  // slow.py should get WA
  const auto at = run.out.find("slowest accepted: ");
  ASSERT_NE(at, std::string::npos) << run.out;
  const std::string line = run.out.substr(at, run.out.find('\n', at) - at);
  EXPECT_NE(line.find("accepted/yes.py"), std::string::npos) << line;
}

// One row per solution and test, the 48 in order and then the supplementary test.
TEST_F(RunTest, TsvRowsFollowTheTestsInOrder) {
  auto run = Run({"--tsv", "--extra", "@extra", "@yes.py", "@no7.py"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(run.out.substr(at, end - at));
  ASSERT_EQ(lines.size(), 1u + 2 * 49) << run.out;
  EXPECT_EQ(lines[0], "solution\ttest\tverdict\tseconds\tpeak_kib\tdetail");
  for (int s = 0; s < 2; ++s) {
    for (int t = 0; t < 49; ++t) {
      const std::string test = t < 48 ? "nolp.i" + kittest::TwoDigits(t + 1) : "extra.i01";
      const std::string& row = lines[1 + s * 49 + t];
      EXPECT_NE(row.find("\t" + test + "\t" + (s == 1 && t == 6 ? "WA" : "AC") + "\t"),
                std::string::npos)
          << row;
    }
  }
}

TEST_F(RunTest, TableShowsEveryTest) {
  auto run = Run({"--table", "--extra", "@extra", "@yes.py", "@no7.py"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* test : {"nolp.i01", "nolp.i48", "extra.i01"})
    EXPECT_NE(run.out.find(test), std::string::npos) << test << "\n" << run.out;
}

TEST_F(RunTest, UsageAndSetErrorsEndInTwo) {
  fs::create_directories(folder_.path() / "empty");
  const std::string set = set_.string();
  const std::string yes = folder_ / "yes.py";
  const struct {
    std::vector<std::string> args;  // after nolpkit run
    const char* said;               // on standard error
  } cases[] = {
      {{"-C", set}, "SOLUTION"},
      {{"-C", folder_ / "none", yes}, "none"},
      {{"-C", set, "--extra", folder_ / "empty", yes}, "no supplementary test"},
      {{"-C", set, "--extra", folder_ / "none", yes}, "none"},
      {{"-C", set, "--time-limit", "0", yes}, "time-limit"},
      {{"-C", set, "--expect", "OK", yes}, "--expect OK"},
      {{"-C", set, folder_ / "missing.py"}, "missing.py"},
  };
  auto check = [](std::vector<std::string> args, const char* said) {
    args.insert(args.begin(), {NOLPKIT_PATH, "run"});
    auto run = kittest::Run(args);
    EXPECT_EQ(run.exitCode, 2) << said << "\n" << run.err;
    EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
  };
  for (const auto& c : cases) check(c.args, c.said);
  // A file of the set missing.
  fs::remove(set_ / "nolp.o13");
  check({"-C", set, yes}, "nolp.o13");
}

// Sources a hostile contestant would send, run as root and, where user namespaces
// allow one to start bubblewrap, as an ordinary user: each must get its verdict, with
// the detail given, in both.
class HostileTest : public RunTest, public testing::WithParamInterface<bool> {};

TEST_P(HostileTest, EachGetsItsVerdict) {
  if (unsafe_) GTEST_SKIP() << "bubblewrap cannot start here";
  const bool ordinary = GetParam();
  if (ordinary && geteuid() != 0) GTEST_SKIP() << "only root can take an ordinary user's id";
  const std::string answer = (set_ / "nolp.o01").string();
  // A program that knows whether it runs on the first test, whose point is (1, 0, 0).
  const std::string First =
      "#include <cstdio>\n#include <cstdlib>\n#include <ctime>\n#include <unistd.h>\n"
      "int main() { int n, x; bool first = std::scanf(\"%d %d\", &n, &x) == 2 && x == 1;\n";
  const struct {
    const char* file;
    std::string source;
    const char* verdict;
    const char* detail;  // in the detail column
  } cases[] = {
      {"answer.cpp", "#include \"" + answer + "\"\nint main() {}\n", "CE", "No such file"},
      // The compiler reads its own standard error: as root the pipe is closed to the run's
      // user, as another user it waits for ever, until the compile's wall clock.
      {"blocks.cpp", "#include \"/proc/self/fd/2\"\nint main() {}\n", "CE",
       ordinary ? "compile wall-clock limit of 3 s" : "Permission denied"},
      // On the first test: three children that outlive the program, each burning 0.4 s
      // of processor time (1 s in all is the limit), or holding 100 MiB (256 MiB).
      {"burn.cpp",
       First + "if (first) for (int i = 0; i < 3; ++i) if (fork() == 0) {\n"
               "  while (clock() < 0.4 * CLOCKS_PER_SEC) {}\n  _exit(0);\n}\n"
               "std::puts(\"YES\"); }\n",
       "TLE", "of processor time"},
      {"hold.cpp",
       First + "if (first) for (int i = 0; i < 3; ++i) if (fork() == 0) {\n"
               "  volatile char* p = (volatile char*)malloc(100 << 20);\n"
               "  for (int k = 0; k < (100 << 20); k += 4096) p[k] = 1;\n"
               "  sleep(1);\n  _exit(0);\n}\n"
               "std::puts(\"YES\"); }\n",
       "MLE", "out of memory (256 MiB)"},
      {"thread.cpp",
       "#include <cstdio>\n#include <thread>\n"
       "int main() { std::thread t([] { std::puts(\"YES\"); }); t.join(); }\n",
       "AC", ""},
      // Standard output and the working folder tell nothing of the test or the host.
      {"where.cpp",
       "#include <cstdio>\n#include <cstring>\n#include <unistd.h>\n"
       "int main() { char out[256] = {0}, cwd[256] = {0};\n"
       "  if (readlink(\"/proc/self/fd/1\", out, 255) < 0 || !getcwd(cwd, 255)) return 1;\n"
       "  bool told = std::strncmp(out, \"/memfd:\", 7) != 0 || std::strcmp(cwd, \"/tmp\") != 0;\n"
       "  std::puts(told ? \"NO\" : \"YES\"); }\n",
       "AC", ""},
      {"exit152.cpp", "#include <cstdio>\nint main() { std::puts(\"YES\"); return 152; }\n", "RTE",
       "exit status 152"},
  };
  std::vector<std::string> argv = {"--tsv", "--time-limit",   "1", "--memory",
                                   "256",   "--compile-time", "1"};
  for (const auto& c : cases) {
    kittest::WriteWhole(folder_ / c.file, c.source);
    argv.push_back(folder_ / c.file);
  }
  std::string command;
  if (ordinary) {
    // The run's folders and the solutions must be open to that user.
    fs::permissions(folder_.path(), fs::perms(0755));
    fs::create_directories(folder_.path() / "tmp");
    fs::permissions(folder_.path() / "tmp", fs::perms(0777));
    if (kittest::RunShell("setpriv --reuid=65534 --regid=65534 --clear-groups bwrap "
                          "--unshare-all --ro-bind / / true")
            .exitCode != 0)
      GTEST_SKIP() << "an ordinary user may not start bubblewrap here (user namespaces refused)";
    if (kittest::RunShell("setpriv --reuid=65534 --regid=65534 --clear-groups test -r '" +
                          (set_ / "nolp.i01").string() + "'")
            .exitCode != 0)
      GTEST_SKIP() << "the test's folder is closed to an ordinary user (a private TMPDIR)";
    command =
        "TMPDIR=" + (folder_ / "tmp") + " setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  command += std::string(NOLPKIT_PATH) + " run -C '" + set_.string() + "'";
  for (const std::string& a : argv) command += " '" + a + "'";
  auto run = kittest::RunShell(command, folder_.path());
  ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.err;
  // Root makes a control group per run here where it may; an ordinary user cannot.
  if (ordinary) {
    EXPECT_NE(run.err.find("accounting: the keeper's figures"), std::string::npos) << run.err;
  }
  for (const auto& c : cases) {
    std::string row;
    std::istringstream rows(run.out);
    for (std::string line; std::getline(rows, line);)
      if (line.find(std::string("/") + c.file + "\tnolp.i01\t") != std::string::npos) row = line;
    EXPECT_NE(row.find(std::string("\t") + c.verdict + "\t"), std::string::npos)
        << c.file << ": " << row << "\n"
        << run.err;
    EXPECT_NE(row.find(c.detail), std::string::npos) << c.file << ": " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(Users, HostileTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Ordinary" : "Root"; });

}  // namespace
