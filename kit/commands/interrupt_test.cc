// verify and export interrupted at several moments of their work: whatever the moment,
// the private folder of the fresh run is gone and no half package is left. Either the
// command ends by the interrupt with nothing left behind, or it had finished first.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "kit_support.h"

namespace {

namespace fs = std::filesystem;

struct Interrupted {
  bool bySignal = false;  // ended by the interrupt, as without a handler
  int exitCode = -1;      // otherwise its exit status
};

// Starts argv with TMPDIR set to tmp, sends it signal (SIGINT) after delay, and waits
// for it.
Interrupted InterruptAfter(std::vector<std::string> argv, const fs::path& tmp,
                           std::chrono::milliseconds delay, int signal = SIGINT) {
  pid_t child = kittest::StartQuietly(std::move(argv), {{"TMPDIR", tmp.string()}});
  std::this_thread::sleep_for(delay);
  kill(child, signal);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  Interrupted result;
  result.bySignal = WIFSIGNALED(status) && WTERMSIG(status) == signal;
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

const std::chrono::milliseconds moments[] = {
    std::chrono::milliseconds(20), std::chrono::milliseconds(250), std::chrono::milliseconds(600),
    std::chrono::milliseconds(1000)};

TEST(Interrupt, VerifyRemovesItsPrivateFolder) {
  for (auto delay : moments) {
    SCOPED_TRACE(std::to_string(delay.count()) + " ms");
    kittest::TempFolder tmp;
    Interrupted run =
        InterruptAfter({NOLPKIT_PATH, "verify", kittest::TestSet().string()}, tmp.path(), delay);
    EXPECT_TRUE(run.bySignal || run.exitCode == 0) << run.exitCode;
    EXPECT_TRUE(fs::is_empty(tmp.path()));
  }
}

TEST(Interrupt, ExportLeavesNothingOrTheWholePackage) {
  for (auto delay : moments) {
    SCOPED_TRACE(std::to_string(delay.count()) + " ms");
    kittest::TempFolder tmp;
    kittest::TempFolder parent;
    Interrupted run = InterruptAfter(
        {NOLPKIT_PATH, "export", parent / "nolp", "--zip", "-C", kittest::TestSet().string()},
        tmp.path(), delay);
    EXPECT_TRUE(fs::is_empty(tmp.path()));
    if (run.bySignal) {
      EXPECT_TRUE(fs::is_empty(parent.path()));
    } else {
      EXPECT_EQ(run.exitCode, 0);
      auto checked = kittest::RunShell("sha256sum --quiet -c SHA256SUMS", parent / "nolp");
      EXPECT_EQ(checked.exitCode, 0) << checked.out;
      EXPECT_TRUE(fs::exists(parent / "nolp.zip"));
    }
  }
}

// run interrupted while a source compiles and while a solution runs: it ends by the
// signal, every process of its runs (the compiler's among them) gone with it, and its
// folders removed, whatever TMPDIR's mode (a private one here).
TEST(Interrupt, RunEndsItsRunsAndRemovesItsFolders) {
  kittest::TempFolder sources;
  const std::string marker = "nolp-interrupted-" + std::to_string(getpid());
  const std::string compile = sources / (marker + ".cpp"), run = sources / (marker + ".py");
  kittest::WriteWhole(compile,
                      "constexpr long Spin() {\n  long s = 0;\n"
                      "  for (long i = 0; i < 200000; ++i)\n"
                      "    for (long j = 0; j < 200000; ++j) s += i ^ j;\n  return s;\n}\n"
                      "constexpr long spun = Spin();\nint main() { return spun == 0; }\n");
  kittest::WriteWhole(run, "import time\ntime.sleep(60)\n");
  for (int signal : {SIGINT, SIGTERM}) {
    for (const std::string& solution : {compile, run}) {
      SCOPED_TRACE(std::string(strsignal(signal)) + ", " + solution);
      kittest::TempFolder tmp;
      fs::permissions(tmp.path(), fs::perms(0700));
      Interrupted ran = InterruptAfter(
          {NOLPKIT_PATH, "run", "--time-limit", "20", "-C", kittest::TestSet().string(), solution},
          tmp.path(), std::chrono::milliseconds(400), signal);
      EXPECT_TRUE(ran.bySignal) << ran.exitCode;
      EXPECT_TRUE(fs::is_empty(tmp.path()));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      EXPECT_FALSE(kittest::ProcessWith(marker)) << "a process of the run outlived the kit";
    }
  }
}

// hack interrupted, or killed, while its workers' kept sandboxes run the solution:
// every process of them goes with the kit, even when it had no time to stop them (the
// sandboxes end once the kit is gone), and an interrupt leaves its folders removed.
TEST(Interrupt, HackEndsItsKeptSandboxesEvenKilled) {
  kittest::TempFolder sources;
  const std::string marker = "nolp-hacked-" + std::to_string(getpid());
  const std::string solution = sources / (marker + ".py");
  kittest::WriteWhole(solution, "import time\ntime.sleep(60)\n");
  for (int signal : {SIGINT, SIGTERM, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    kittest::TempFolder tmp;
    Interrupted hacked = InterruptAfter(
        {NOLPKIT_PATH, "hack", "-j", "2", "--time-limit", "20", "-o", tmp / "hack.in", solution},
        tmp.path(), std::chrono::milliseconds(1500), signal);
    EXPECT_TRUE(hacked.bySignal) << hacked.exitCode;
    if (signal != SIGKILL) {
      EXPECT_TRUE(fs::is_empty(tmp.path()));
    }
    bool outlived = true;
    for (int tries = 0; tries < 50 && outlived; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      outlived = kittest::ProcessWith(marker);
    }
    EXPECT_FALSE(outlived) << "a process of the runs outlived the kit";
  }
}

}  // namespace
