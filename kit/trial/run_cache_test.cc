#include "trial/run_cache.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "kit_support.h"
#include "trial/solution_run.h"
#include "version.h"

namespace nolpkit {
namespace {

namespace fs = std::filesystem;

// Each ingredient of a key, changed alone, makes a key of its own: no two of the
// variants (the unchanged one among them) share a key.
TEST(RunCacheTest, EveryIngredientChangesTheKey) {
  CompileIngredients compile{"kit 1.0.0 abc",
                             "bubblewrap\n/usr/bin/bwrap",
                             "a.cpp",
                             "5eed",
                             {"g++", "-std=c++17", "-O2", "-o", "solution", "./a.cpp"},
                             "g++ 12.2",
                             SandboxLimits{}};
  const std::vector<std::pair<const char*, std::function<void(CompileIngredients*)>>> compiles = {
      {"unchanged", [](CompileIngredients*) {}},
      {"the kit", [](CompileIngredients* c) { c->kit = "kit 1.0.1 abc"; }},
      {"the kit's build", [](CompileIngredients* c) { c->kit = "kit 1.0.0 abd"; }},
      {"the sandbox", [](CompileIngredients* c) { c->sandbox = "none"; }},
      {"the source's name", [](CompileIngredients* c) { c->sourceName = "b.cpp"; }},
      {"the source's bytes", [](CompileIngredients* c) { c->source = "5eee"; }},
      {"a flag", [](CompileIngredients* c) { c->command[2] = "-O3"; }},
      {"a flag more", [](CompileIngredients* c) { c->command.push_back("-lm"); }},
      {"words joined",
       [](CompileIngredients* c) {
         c->command = {"g++ -std=c++17", "-O2", "-o", "solution", "./a.cpp"};
       }},
      {"the compiler's command", [](CompileIngredients* c) { c->command[0] = "clang++"; }},
      {"the compiler", [](CompileIngredients* c) { c->compiler = "g++ 12.3"; }},
      {"the compile's time", [](CompileIngredients* c) { c->limits.cpuSeconds = 31; }},
      {"the compile's memory", [](CompileIngredients* c) { c->limits.memoryBytes += 1; }},
      {"the compile's file size", [](CompileIngredients* c) { c->limits.outputBytes += 1; }},
      {"the compile's /tmp", [](CompileIngredients* c) { c->limits.tmpBytes += 1; }},
      {"the compile's wall clock", [](CompileIngredients* c) { c->limits.wallSeconds = 61; }},
  };
  std::set<std::string> keys;
  for (const auto& [what, change] : compiles) {
    CompileIngredients c = compile;
    change(&c);
    EXPECT_TRUE(keys.insert(CompileKey(c)).second) << what;
  }
  RunIngredients run{"kit 1.0.0 abc", "bubblewrap", {"/solution/solution"}, "compiled 1 2",
                     "1npu7",         "a45",        SandboxLimits{}};
  const std::vector<std::pair<const char*, std::function<void(RunIngredients*)>>> runs = {
      {"unchanged", [](RunIngredients*) {}},
      {"the kit", [](RunIngredients* r) { r->kit = "kit 1.0.1 abc"; }},
      {"the sandbox", [](RunIngredients* r) { r->sandbox = "none"; }},
      {"the program as started",
       [](RunIngredients* r) {
         r->argv = {"python3", "/solution/a.py"};
       }},
      {"the program", [](RunIngredients* r) { r->program = "compiled 1 3"; }},
      {"the test's input", [](RunIngredients* r) { r->input = "1npu8"; }},
      {"the test's answer", [](RunIngredients* r) { r->answer = "a46"; }},
      {"input and answer swapped", [](RunIngredients* r) { std::swap(r->input, r->answer); }},
      {"the memory limit", [](RunIngredients* r) { r->limits.memoryBytes = 512ull << 20; }},
      {"the output limit", [](RunIngredients* r) { r->limits.outputBytes = 1ull << 20; }},
      {"the processes", [](RunIngredients* r) { r->limits.processes = 1; }},
      {"the standard error kept", [](RunIngredients* r) { r->limits.stderrKept = 10; }},
  };
  for (const auto& [what, change] : runs) {
    RunIngredients r = run;
    change(&r);
    EXPECT_TRUE(keys.insert(RunKey(r, false)).second) << what;
    EXPECT_TRUE(keys.insert(RunKey(r, true)).second) << what << ", stopped";
  }
  // The time limits are the entry's to tell (RunStands), not the key's.
  RunIngredients slower = run;
  slower.limits.cpuSeconds = 2.5;
  slower.limits.wallSeconds = 30;
  EXPECT_EQ(RunKey(slower, false), RunKey(run, false));
  EXPECT_EQ(RunKey(slower, true), RunKey(run, true));
  // The identities the trial puts in: the kit's version, how runs are made, the tool.
  EXPECT_NE(KitIdentity().find(NOLPKIT_VERSION), std::string::npos);
  SandboxOptions unsafe;
  unsafe.unsafe = true;
  SandboxOptions other;
  other.bwrap = "/bin/true";
  EXPECT_NE(SandboxKind(unsafe), SandboxKind(SandboxOptions{}));
  EXPECT_NE(SandboxKind(other), SandboxKind(SandboxOptions{}));
  EXPECT_NE(ToolIdentity("sh"), ToolIdentity("cat"));
  EXPECT_NE(ToolIdentity("sh").find("version"), std::string::npos);
}

TEST(RunCacheTest, BodiesReadBackAsWritten) {
  CachedRun r;
  r.cell.done = true;
  r.cell.verdict = Verdict::RTE;
  r.cell.seconds = 0.1 + 0.2;  // no decimal form of few digits
  r.cell.peakKib = 123456789012ull;
  r.cell.detail = "exit 3\nsecond line";
  r.cell.errorLines = std::string("a\0b", 3);
  r.wallSeconds = 0.7 + 0.1;
  r.cpuLimit = 2.5;
  r.wallLimit = 6;
  CachedRun back;
  ASSERT_TRUE(ParseRun(RunBody(r), &back));
  EXPECT_EQ(back.cell.verdict, r.cell.verdict);
  EXPECT_EQ(back.cell.seconds, r.cell.seconds);
  EXPECT_EQ(back.cell.peakKib, r.cell.peakKib);
  EXPECT_EQ(back.cell.detail, r.cell.detail);
  EXPECT_EQ(back.cell.errorLines, r.cell.errorLines);
  EXPECT_TRUE(back.cell.done);
  EXPECT_EQ(back.wallSeconds, r.wallSeconds);
  EXPECT_EQ(back.cpuLimit, r.cpuLimit);
  EXPECT_EQ(back.wallLimit, r.wallLimit);
  EXPECT_FALSE(back.stopped);
  const std::string body = RunBody(r);
  EXPECT_FALSE(ParseRun(body.substr(0, body.size() - 1), &back));
  EXPECT_FALSE(ParseRun(body + "x", &back));
  EXPECT_FALSE(ParseRun(CompiledBody(true, "", "program"), &back));
  // Out of time exactly when a time limit stopped it.
  CachedRun stopped = r;
  stopped.cell.verdict = Verdict::TLE;
  stopped.stopped = true;
  ASSERT_TRUE(ParseRun(RunBody(stopped), &back));
  EXPECT_TRUE(back.stopped);
  stopped.stopped = false;
  EXPECT_FALSE(ParseRun(RunBody(stopped), &back));
  r.stopped = true;
  EXPECT_FALSE(ParseRun(RunBody(r), &back));
  bool ok = false;
  std::string messages, program;
  ASSERT_TRUE(ParseCompiled(CompiledBody(true, "warning\n",
                                         "\x7f"
                                         "ELF"),
                            &ok, &messages, &program));
  EXPECT_TRUE(ok);
  EXPECT_EQ(messages, "warning\n");
  EXPECT_EQ(program,
            "\x7f"
            "ELF");
  ASSERT_TRUE(ParseCompiled(CompiledBody(false, "error", ""), &ok, &messages, &program));
  EXPECT_FALSE(ok);
  EXPECT_FALSE(ParseCompiled(CompiledBody(false, "error", "x"), &ok, &messages, &program));
  EXPECT_FALSE(ParseCompiled(CompiledBody(true, "", ""), &ok, &messages, &program));
}

// Whether a run judged under one time limit stands for a run under another: one that
// ended by itself, under any limit its times are within; one that a time limit
// stopped, under that limit alone.
TEST(RunCacheTest, ARunStandsUnderLimitsItsTimesAreWithin) {
  SandboxLimits two;  // 2 s of processor time, a wall clock of 5 s
  two.cpuSeconds = 2;
  const auto ran = [&](double cpu, double wall, bool stopped) {
    Cell cell;
    cell.verdict = stopped ? Verdict::TLE : Verdict::WA;
    cell.seconds = cpu;
    SandboxResult result;
    result.cpuSeconds = cpu;
    result.wallSeconds = wall;
    result.timeLimitHit = stopped;
    return RanUnder(cell, result, two);
  };
  const auto under = [](double cpu, double wall = 0) {
    SandboxLimits l;
    l.cpuSeconds = cpu;
    l.wallSeconds = wall;
    return l;
  };
  const struct {
    const char* what;
    CachedRun run;
    SandboxLimits limits;
    bool stands;
  } cases[] = {
      {"ended, the same limit", ran(0.4, 0.5, false), under(2), true},
      {"ended, a larger limit", ran(0.4, 0.5, false), under(10), true},
      {"ended, a smaller limit it is within", ran(0.4, 0.5, false), under(1), true},
      {"ended, exactly at a smaller limit", ran(1, 1.2, false), under(1), true},
      {"ended, a smaller limit its time passes", ran(1.5, 1.6, false), under(1), false},
      {"ended, a wall clock its time passes", ran(0.4, 3.5, false), under(1), false},
      {"ended, a wall clock given, within", ran(0.4, 3.5, false), under(1, 4), true},
      {"stopped, its own limit", ran(2.01, 2.1, true), under(2), true},
      {"stopped, its limit given as a wall clock", ran(2.01, 2.1, true), under(2, 5), true},
      {"stopped, another wall clock", ran(2.01, 2.1, true), under(2, 9), false},
      {"stopped, a larger limit", ran(2.01, 2.1, true), under(10), false},
      {"stopped, a smaller limit", ran(2.01, 2.1, true), under(1), false},
  };
  for (const auto& c : cases) EXPECT_EQ(RunStands(c.run, c.limits), c.stands) << c.what;
  EXPECT_EQ(ran(0.4, 0.5, false).wallLimit, 5);
}

// Trials through a cache of their own, on two small tests: a right C++ solution, a
// wrong Python one and one that does not compile.
class CachedTrialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!SandboxAvailable(SandboxOptions(), &why)) GTEST_SKIP() << "bubblewrap cannot start here";
    setenv("XDG_CACHE_HOME", cache_.path().c_str(), 1);
    kittest::WriteWhole(temp_ / "t1.in", "3\n1\n2\n3\n");
    kittest::WriteWhole(temp_ / "t1.ans", "YES\nNO\nYES\n");
    kittest::WriteWhole(temp_ / "t2.in", "2\n4\n5\n");
    kittest::WriteWhole(temp_ / "t2.ans", "NO\r\nYES\r\n");
    tests_ = {{"t1", temp_ / "t1.in", temp_ / "t1.ans"}, {"t2", temp_ / "t2.in", temp_ / "t2.ans"}};
    kittest::WriteWhole(temp_ / "odd.cpp",
                        "#include <cstdio>\nint main() { int t, x; std::scanf(\"%d\", &t);\n"
                        "  while (t-- > 0 && std::scanf(\"%d\", &x) == 1) "
                        "std::puts(x % 2 ? \"YES\" : \"NO\"); }\n");
    kittest::WriteWhole(temp_ / "yes.py",
                        "import sys\nfor _ in range(int(sys.stdin.readline())): print('YES')\n");
    kittest::WriteWhole(temp_ / "broken.cpp", "int main() { return x; }\n");
    options_.solutions = {temp_ / "odd.cpp", temp_ / "yes.py", temp_ / "broken.cpp"};
  }
  void TearDown() override { setenv("XDG_CACHE_HOME", kittest::privateCache.path().c_str(), 1); }

  Trial Try(const RunOptions& options) {
    Trial trial;
    std::string message;
    EXPECT_TRUE(RunTrial(options, tests_, &trial, &message)) << message;
    return trial;
  }
  // The verdicts, details and compiler's lines of a trial, and with times its figures.
  static std::string Shown(const Trial& trial, bool times) {
    std::string text;
    for (const TrialSolution& s : trial.solutions) {
      text += s.name + (s.compileError ? " CE " + s.compilerLines : " ") + "\n";
      for (const TrialCell& c : s.cells)
        text += std::string(VerdictName(c.verdict)) + " " + c.detail +
                (times ? " " + std::to_string(c.seconds) + " " + std::to_string(c.peakKib) : "") +
                "\n";
    }
    return text;
  }
  kittest::TempFolder temp_, cache_;
  std::vector<TestPair> tests_;
  RunOptions options_;
};

TEST_F(CachedTrialTest, ResultsComeBackAsMeasuredAndAChangeRunsItsOwnAgain) {
  const Trial cold = Try(options_);
  ASSERT_TRUE(cold.cacheUsed);
  EXPECT_EQ(cold.results, 4u);  // the solution that does not compile has no runs
  EXPECT_EQ(cold.resultsCached, 0u);
  EXPECT_EQ(CacheSummary(cold),
            "0 of 4 results from the cache (their times as measured then; --no-cache measures "
            "again)");
  ASSERT_EQ(cold.solutions[0].verdict, Verdict::AC);
  ASSERT_EQ(cold.solutions[1].verdict, Verdict::WA);
  ASSERT_TRUE(cold.solutions[2].compileError);

  const Trial warm = Try(options_);
  EXPECT_EQ(warm.resultsCached, 4u);
  EXPECT_EQ(Shown(warm, true), Shown(cold, true)) << "the times too are those measured";
  RunOptions again = options_;
  again.noCache = true;
  const Trial measured = Try(again);
  EXPECT_FALSE(measured.cacheUsed);
  EXPECT_EQ(CacheSummary(measured), "");
  EXPECT_EQ(Shown(measured, false), Shown(cold, false));

  // One byte of one solution: that one alone runs again.
  kittest::WriteWhole(temp_ / "yes.py", kittest::ReadWhole(temp_ / "yes.py") + " ");
  Trial changed = Try(options_);
  EXPECT_EQ(changed.resultsCached, 2u);
  EXPECT_EQ(Shown(changed, false), Shown(cold, false));
  // One byte of one answer: that test alone, and its verdicts follow the new answer.
  kittest::WriteWhole(temp_ / "t2.ans", "NO\r\nNO\r\n");
  changed = Try(options_);
  EXPECT_EQ(changed.resultsCached, 2u);
  EXPECT_EQ(changed.solutions[0].cells[1].verdict, Verdict::WA);
  EXPECT_EQ(changed.solutions[1].cells[0].verdict, Verdict::WA);
  // Other time limits, larger and smaller, that every run is within: nothing again,
  // and the figures are those measured.
  for (double limit : {10.0, 1.0}) {
    RunOptions other = options_;
    other.timeLimit = limit;
    const Trial trial = Try(other);
    EXPECT_EQ(trial.resultsCached, 4u) << limit;
    EXPECT_EQ(Shown(trial, true), Shown(changed, true)) << limit;
  }
  // Another memory limit: everything again.
  RunOptions smaller = options_;
  smaller.memoryMiB = 512;
  EXPECT_EQ(Try(smaller).resultsCached, 0u);
  EXPECT_EQ(Try(smaller).resultsCached, 4u);
}

// A run that its time limit stopped is taken again under that limit alone; the runs
// that ended by themselves are taken under both.
TEST_F(CachedTrialTest, AStoppedRunIsTakenUnderItsOwnLimitAlone) {
  kittest::WriteWhole(temp_ / "loop.py", "while True:\n    pass\n");
  RunOptions options = options_;
  options.solutions = {temp_ / "odd.cpp", temp_ / "loop.py"};
  options.timeLimit = 0.3;
  tests_.resize(1);
  // Under a load that stops it at the wall clock first, it is never kept.
  const auto wallStopped = [](const Trial& t) {
    return t.solutions[1].cells[0].detail.rfind("killed after", 0) == 0;
  };
  const Trial first = Try(options);
  ASSERT_EQ(first.solutions[1].verdict, Verdict::TLE);
  if (wallStopped(first)) GTEST_SKIP() << "the load stopped it at the wall clock";
  EXPECT_EQ(first.resultsCached, 0u);
  const Trial again = Try(options);
  EXPECT_EQ(again.resultsCached, 2u);
  EXPECT_EQ(Shown(again, true), Shown(first, true));
  options.timeLimit = 0.6;
  const Trial larger = Try(options);
  EXPECT_EQ(larger.resultsCached, 1u);  // odd.cpp's
  EXPECT_EQ(larger.solutions[1].verdict, Verdict::TLE);
  if (wallStopped(larger)) GTEST_SKIP() << "the load stopped it at the wall clock";
  EXPECT_GT(larger.solutions[1].cells[0].seconds, 0.6);
  EXPECT_EQ(Try(options).resultsCached, 2u);
}

// Every entry damaged by one byte: nothing is taken from the cache, the verdicts are
// those of the first trial, and the entries are written again.
TEST_F(CachedTrialTest, DamagedEntriesAreRunAgainAndReplaced) {
  const Trial cold = Try(options_);
  std::size_t damaged = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(cache_.path() / "nolpkit")) {
    std::string bytes = kittest::ReadWhole(e.path());
    bytes[bytes.size() / 2] ^= 0x20;
    kittest::WriteWhole(e.path(), bytes);
    ++damaged;
  }
  EXPECT_EQ(damaged, 4u + 2u);  // the runs, the two compiles (a compile error too)
  const Trial again = Try(options_);
  EXPECT_EQ(again.resultsCached, 0u);
  EXPECT_EQ(Shown(again, false), Shown(cold, false));
  EXPECT_EQ(Try(options_).resultsCached, 4u);
}

// Two kits at once on a cache that holds nothing yet, then a third that finds every
// result: each run ends as it should and no temporary file is left. Before them, a run
// with --no-cache leaves no trace.
TEST(RunCacheKitsTest, TwoKitsAtOnceShareTheCache) {
  std::string why;
  if (!SandboxAvailable(SandboxOptions(), &why)) GTEST_SKIP() << "bubblewrap cannot start here";
  kittest::TempFolder cache;
  const std::string catalogue = std::string(NOLP_SOURCE_DIR) + "/kit/trial/solutions/";
  const std::vector<std::string> run = {NOLPKIT_PATH,
                                        "run",
                                        "-C",
                                        kittest::TestSet().string(),
                                        catalogue + "accepted/sort_pairs.cpp",
                                        catalogue + "wrong_answer/odd_means_no.cpp"};
  const std::vector<std::pair<std::string, std::string>> env = {
      {"XDG_CACHE_HOME", cache.path().string()}};
  std::vector<std::string> shell = {"/usr/bin/env", "XDG_CACHE_HOME=" + cache.path().string()};
  shell.insert(shell.end(), run.begin(), run.end());
  // --no-cache neither reads nor writes it: not even its folder is made.
  std::vector<std::string> measured = shell;
  measured.push_back("--no-cache");
  const kittest::RunResult uncached = kittest::Run(measured);
  EXPECT_EQ(uncached.exitCode, 0) << uncached.err;
  EXPECT_EQ(uncached.err.find("cache"), std::string::npos) << uncached.err;
  EXPECT_FALSE(fs::exists(cache.path() / "nolpkit"));

  std::vector<pid_t> kits = {kittest::StartQuietly(run, env), kittest::StartQuietly(run, env)};
  for (pid_t kit : kits) {
    int status = 0;
    ASSERT_EQ(waitpid(kit, &status, 0), kit);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const kittest::RunResult third = kittest::Run(shell);
  EXPECT_EQ(third.exitCode, 0) << third.out << third.err;
  EXPECT_NE(third.err.find("nolpkit run: 96 of 96 results from the cache"), std::string::npos)
      << third.err;
  const kittest::RunResult fourth = kittest::Run(shell);
  EXPECT_EQ(fourth.out, third.out);
  std::size_t entries = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(cache.path() / "nolpkit")) {
    EXPECT_EQ(e.path().filename().string().rfind("e-", 0), 0u) << e.path();
    ++entries;
  }
  EXPECT_EQ(entries, 96u + 2u);
}

}  // namespace
}  // namespace nolpkit
