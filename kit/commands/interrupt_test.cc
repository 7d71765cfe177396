// verify and export interrupted at several moments of their work: whatever the moment,
// the private folder of the fresh run is gone and no half package is left. Either the
// command ends by the interrupt with nothing left behind, or it had finished first.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "kit_support.h"

namespace {

namespace fs = std::filesystem;

struct Interrupted {
  bool bySignal = false;  // ended by the interrupt, as without a handler
  int exitCode = -1;      // otherwise its exit status
};

// Starts argv with TMPDIR set to tmp, sends it SIGINT after delay, and waits for it.
Interrupted InterruptAfter(std::vector<std::string> argv, const fs::path& tmp,
                           std::chrono::milliseconds delay) {
  pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    setenv("TMPDIR", tmp.c_str(), 1);
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  std::this_thread::sleep_for(delay);
  kill(child, SIGINT);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  Interrupted result;
  result.bySignal = WIFSIGNALED(status) && WTERMSIG(status) == SIGINT;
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

}  // namespace
