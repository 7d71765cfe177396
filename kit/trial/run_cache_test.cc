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
      {"the time limit", [](RunIngredients* r) { r->limits.cpuSeconds = 2.5; }},
      {"the memory limit", [](RunIngredients* r) { r->limits.memoryBytes = 512ull << 20; }},
      {"the output limit", [](RunIngredients* r) { r->limits.outputBytes = 1ull << 20; }},
      {"the processes", [](RunIngredients* r) { r->limits.processes = 1; }},
      {"the standard error kept", [](RunIngredients* r) { r->limits.stderrKept = 10; }},
  };
  for (const auto& [what, change] : runs) {
    RunIngredients r = run;
    change(&r);
    EXPECT_TRUE(keys.insert(RunKey(r)).second) << what;
  }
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
  Cell c;
  c.done = true;
  c.verdict = Verdict::RTE;
  c.seconds = 0.1 + 0.2;  // no decimal form of few digits
  c.peakKib = 123456789012ull;
  c.detail = "exit 3\nsecond line";
  c.errorLines = std::string("a\0b", 3);
  Cell back;
  ASSERT_TRUE(ParseCell(CellBody(c), &back));
  EXPECT_EQ(back.verdict, c.verdict);
  EXPECT_EQ(back.seconds, c.seconds);
  EXPECT_EQ(back.peakKib, c.peakKib);
  EXPECT_EQ(back.detail, c.detail);
  EXPECT_EQ(back.errorLines, c.errorLines);
  EXPECT_TRUE(back.done);
  const std::string body = CellBody(c);
  EXPECT_FALSE(ParseCell(body.substr(0, body.size() - 1), &back));
  EXPECT_FALSE(ParseCell(body + "x", &back));
  EXPECT_FALSE(ParseCell(CompiledBody(true, "", "program"), &back));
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
  // Another limit: everything again.
  RunOptions slower = options_;
  slower.timeLimit = 3;
  EXPECT_EQ(Try(slower).resultsCached, 0u);
  EXPECT_EQ(Try(slower).resultsCached, 4u);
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
