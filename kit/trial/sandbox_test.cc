#include "trial/sandbox.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "kit_support.h"

namespace nolpkit {
namespace {

// How a test's runs are made: each in a sandbox of its own, without one, or one after
// another in a kept sandbox (every guarantee holds for each of them alike).
enum class Mode { Sandboxed, Unsafe, Kept };

// A folder for one test: a "set" folder with an input file beside the run's files.
class SandboxTest : public ::testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    options_.unsafe = GetParam() == Mode::Unsafe;
    std::string why;
    if (!SandboxAvailable(options_, &why)) GTEST_SKIP() << "no sandbox here: " << why;
    std::string pattern = (std::filesystem::temp_directory_path() / "sandbox-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::permissions(dir_, std::filesystem::perms(0755));
    std::filesystem::create_directory(dir_ / "set");
    std::filesystem::create_directory(dir_ / "solution");
    std::ofstream(dir_ / "set" / "input") << "3\n";
    marker_ = "nolp-marker-" + std::to_string(getpid()) + "-" + std::to_string(counter_++);
    if (GetParam() == Mode::Kept)
      kept_ = std::make_unique<KeptSandbox>(options_, dir_ / "solution");
  }
  void TearDown() override {
    kept_.reset();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  // Runs sh -c script; the script may use $MARK, a word unique to this test.
  SandboxResult Run(const std::string& script, SandboxLimits limits = {}) {
    SandboxJob job;
    job.folder = dir_ / "solution";
    job.argv = {"sh", "-c", "MARK=" + marker_ + "; " + script};
    job.input = dir_ / "set" / "input";
    job.output = dir_ / ("output" + std::to_string(runs_++));
    job.limits = limits;
    SandboxResult result;
    std::string message;
    EXPECT_TRUE(kept_ ? kept_->Run(job, &result, &message)
                      : RunSandboxed(options_, job, &result, &message))
        << message;
    output_ = kittest::ReadWhole(job.output);
    return result;
  }
  SandboxOptions options_;
  std::unique_ptr<KeptSandbox> kept_;
  std::filesystem::path dir_;
  std::string marker_;
  std::string output_;
  int runs_ = 0;
  static inline int counter_ = 0;
};

TEST_P(SandboxTest, RunsWithInputOutputAndErrorKept) {
  SandboxResult r = Run("read n; echo got $n; echo oops >&2; exit 3");
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(output_, "got 3\n");
  EXPECT_EQ(r.stderrTail, "oops\n");
  EXPECT_FALSE(r.timeLimitHit || r.memoryLimitHit || r.outputLimitHit);
}

TEST_P(SandboxTest, SignalIsReported) {
  SandboxResult r = Run("kill -SEGV $$");
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.signal, SIGSEGV);
  EXPECT_EQ(SignalName(r.signal), "SIGSEGV");
}

// Each limit, provoked; limits kept small so the table runs fast.
struct LimitCase {
  const char* name;
  const char* script;
  bool time, memory, output, wall;
};

TEST_P(SandboxTest, LimitsAreHitAndReported) {
  const LimitCase cases[] = {
      {"processor loop", "while :; do :; done", true, false, false, false},
      {"sleeper", "exec sleep 100", true, false, false, true},
      {"memory hog", "exec python3 -c 'b = []\nwhile True: b.append(bytearray(1 << 24))'", false,
       true, false, false},
      {"output flood", "exec yes nolp", false, false, true, false},
      {"file flood", "exec head -c 3000000 /dev/zero > big", false, false, true, false},
  };
  SandboxLimits limits;
  limits.cpuSeconds = 0.5;
  limits.memoryBytes = 256ull << 20;
  limits.outputBytes = 1 << 20;
  for (const LimitCase& c : cases) {
    // Only the sleeper meets the wall clock, even on a busy machine.
    limits.wallSeconds = c.wall ? 1 : 20;
    SandboxResult r = Run(c.script, limits);
    EXPECT_EQ(r.timeLimitHit, c.time) << c.name;
    EXPECT_EQ(r.memoryLimitHit, c.memory) << c.name << ": " << r.stderrTail;
    EXPECT_EQ(r.outputLimitHit, c.output) << c.name;
    EXPECT_EQ(r.wallKilled, c.wall) << c.name;
    if (c.time && !c.wall) {
      EXPECT_GT(r.cpuSeconds, limits.cpuSeconds) << c.name;
      EXPECT_LT(r.cpuSeconds, 2.5) << c.name;  // killed by the limit's rlimit
    }
    EXPECT_LE(r.wallSeconds, limits.wallSeconds + 2) << c.name;
    if (c.output && std::string(c.name) == "output flood") {
      EXPECT_EQ(output_.size(), limits.outputBytes + 1) << c.name;
    }
  }
}

TEST_P(SandboxTest, ProcessorTimeIsTheProgramsOwn) {
  SandboxResult r = Run("i=0; while [ $i -lt 200000 ]; do i=$((i+1)); done");
  EXPECT_GT(r.cpuSeconds, 0.05);
  EXPECT_LT(r.cpuSeconds, r.wallSeconds + 0.05);
  EXPECT_GT(r.peakKib, 0u);
}

// The program's own status comes on the keeper's channel: exit statuses that read like
// a signal's (128 + N) stay exit statuses, a signal is a signal.
TEST_P(SandboxTest, StatusesAreThePrograms) {
  const struct {
    const char* script;
    bool exited;
    int code;  // the exit status, or the signal
  } cases[] = {
      {"exit 137", true, 137},           {"exit 152", true, 152},           {"exit 153", true, 153},
      {"kill -KILL $$", false, SIGKILL}, {"kill -XFSZ $$", false, SIGXFSZ},
  };
  for (const auto& c : cases) {
    SandboxResult r = Run(c.script);
    EXPECT_EQ(r.exited, c.exited) << c.script;
    EXPECT_EQ(c.exited ? r.exitCode : r.signal, c.code) << c.script;
    EXPECT_FALSE(r.timeLimitHit || r.memoryLimitHit || r.wallKilled) << c.script;
  }
}

// Processes that outlive the program are the run's: it lasts until they end, their
// processor time and their memory count with the program's.
TEST_P(SandboxTest, ChildrenThatOutliveTheProgramCount) {
  SandboxLimits limits;
  limits.wallSeconds = 20;
  SandboxResult r =
      Run("for k in 1 2 3; do (i=0; while [ $i -lt 200000 ]; do i=$((i+1)); done; echo $k) & done; "
          "exit 0",
          limits);
  EXPECT_GT(r.cpuSeconds, 0.15);  // three loops, each over 0.05 s alone
  EXPECT_EQ(output_.size(), 6u) << output_;
  limits.memoryBytes = 256ull << 20;
  r =
      Run("for k in 1 2 3; do python3 -c 'import time; b = bytearray(100 << 20); "
          "time.sleep(0.5)' & done; exit 0",
          limits);
  EXPECT_TRUE(r.memoryLimitHit) << r.peakKib << " KiB\n" << r.stderrTail;
}

// A fork loop is held to the limit on processes, even run as root, and nothing of it
// outlives the run.
TEST_P(SandboxTest, ForkLoopIsContainedAndKilled) {
  SandboxLimits limits;
  limits.cpuSeconds = 1;
  limits.wallSeconds = 1;  // the sleepers hold the run until the wall clock
  limits.processes = 16;
  SandboxResult r =
      Run("n=0; while [ $n -lt 100 ]; do sh -c 'sleep 1000; :' $MARK & "
          "if [ $? -eq 0 ]; then n=$((n+1)); fi; done; echo $n",
          limits);
  (void)r;
  usleep(100 * 1000);
  EXPECT_FALSE(kittest::ProcessWith(marker_)) << "a process of the run outlived it";
  // The forks past the limit failed, so the loop never counted to 100.
  EXPECT_TRUE(output_.empty() || std::atoi(output_.c_str()) < 100) << output_;
  // A process that leaves the process group outlives nothing either (without the
  // sandbox only a run as root, under a user of its own, can see to that).
  if (options_.unsafe && geteuid() != 0) return;
  Run("setsid sh -c 'sleep 1000; :' $MARK & sleep 0.2; exit 0", limits);
  usleep(100 * 1000);
  EXPECT_FALSE(kittest::ProcessWith(marker_)) << "a process that left the group outlived the run";
}

std::string ModeName(const ::testing::TestParamInfo<Mode>& info) {
  return info.param == Mode::Unsafe ? "Unsafe" : info.param == Mode::Kept ? "Kept" : "Sandboxed";
}

INSTANTIATE_TEST_SUITE_P(Modes, SandboxTest,
                         ::testing::Values(Mode::Sandboxed, Mode::Unsafe, Mode::Kept), ModeName);

// What only the sandbox keeps out: writes beside the set and in /tmp, the network.
using EscapeTest = SandboxTest;

TEST_P(EscapeTest, WritesOutsideAndConnectionsFail) {
  std::string set = (dir_ / "set").string();
  std::string tmpFile = "/tmp/" + marker_;
  struct Case {
    const char* name;
    std::string script;
    std::filesystem::path mustNotExist;
  } cases[] = {
      {"beside the set", "echo x > " + set + "/nolp.o01", dir_ / "set" / "nolp.o01"},
      {"over the input", "echo x > " + set + "/input; echo x >> /proc/self/fd/0", {}},
      {"in the solution's folder",
       "echo x > /solution/x; echo x > " + (dir_ / "solution").string() + "/x",
       dir_ / "solution" / "x"},
      {"in /tmp", "echo x > " + tmpFile, tmpFile},
  };
  for (const Case& c : cases) {
    Run(c.script);
    if (!c.mustNotExist.empty()) {
      EXPECT_FALSE(std::filesystem::exists(c.mustNotExist)) << c.name;
    }
  }
  EXPECT_EQ(kittest::ReadWhole(dir_ / "set" / "input"), "3\n");

  // Files in memory are bounded: /dev/shm has a size of its own, / and /dev take none.
  Run("head -c 100000000 /dev/zero > /dev/shm/big; wc -c < /dev/shm/big; "
      "for f in /big /dev/big; do echo x > $f && echo $f written; done");
  EXPECT_LE(std::atoll(output_.c_str()), 64ll << 20) << output_;
  EXPECT_EQ(output_.find("written"), std::string::npos) << output_;

  const kittest::Listener listening = kittest::ListenOnLoopback();
  ASSERT_GE(listening.fd, 0);
  const int listener = listening.fd;
  int port = listening.port;
  SandboxResult r =
      Run("exec python3 -c 'import socket\ns = socket.create_connection((\"127.0.0.1\", " +
          std::to_string(port) + "), 1)\nprint(\"connected\")'");
  EXPECT_NE(output_, "connected\n");
  EXPECT_FALSE(r.exited && r.exitCode == 0);
  pollfd p = {listener, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0) << "a connection reached the listener";
  close(listener);
}

INSTANTIATE_TEST_SUITE_P(Sandboxed, EscapeTest, ::testing::Values(Mode::Sandboxed, Mode::Kept),
                         ModeName);

// A kept sandbox serves run after run while they leave nothing; whatever a run leaves
// (a file in /tmp, /dev/shm or /dev/mqueue, an IPC object, a key, a process that
// holds it to the wall clock) the next run never sees: it gets a fresh sandbox.
using KeptTest = SandboxTest;

TEST_P(KeptTest, ARunFindsNothingOfTheRunBefore) {
  for (int i = 0; i < 3; ++i) {
    Run("read n; echo $n");
    EXPECT_EQ(output_, "3\n");
  }
  EXPECT_EQ(kept_->starts(), 1u);
  // Each run's figures are its own: none of the run before's time or memory.
  SandboxResult busy =
      Run("python3 -c 'b = bytearray(200 << 20)\nfor i in range(0, len(b), 4096): b[i] = 1'; "
          "i=0; while [ $i -lt 100000 ]; do i=$((i+1)); done");
  SandboxResult idle = Run("exit 0");
  EXPECT_GT(busy.cpuSeconds, 0.05);
  EXPECT_GT(busy.peakKib, 200u << 10);
  EXPECT_LT(idle.cpuSeconds, 0.04);
  EXPECT_LT(idle.peakKib, 100u << 10);
  // A run killed past its processor time leaves the sandbox to the next.
  SandboxLimits quick;
  quick.cpuSeconds = 0.3;
  EXPECT_TRUE(Run("while :; do :; done", quick).timeLimitHit);
  Run("read n; echo $n");
  EXPECT_EQ(output_, "3\n");
  EXPECT_EQ(kept_->starts(), 1u);
  const std::string look =
      "ls -A /tmp /dev/shm /dev/mqueue; ipcs -m -q -s | grep -c '^0x'; "
      "python3 -c 'import ctypes; print(ctypes.CDLL(None).syscall(250, 11, -4, 0, 0), "
      "ctypes.CDLL(None).syscall(250, 11, -3, 0, 0))'";
  Run(look);
  const std::string clean = output_;
  const struct {
    const char* name;
    std::string script;
  } leaves[] = {
      {"a file in /tmp", "echo x > /tmp/left"},
      {"a folder in /dev/shm", "mkdir /dev/shm/left"},
      {"a queue in /dev/mqueue",
       "python3 -c 'import ctypes; ctypes.CDLL(\"librt.so.1\").mq_open(b\"/left\", 0o100 | 1, "
       "0o600, None)'"},
      {"an IPC object", "ipcmk -M 4096"},
      {"a key in the user keyring",
       "python3 -c 'import ctypes; print(ctypes.CDLL(None).syscall(248, b\"user\", b\"left\", "
       "b\"x\", 1, -4))'"},
      {"a key in the session keyring",
       "python3 -c 'import ctypes; print(ctypes.CDLL(None).syscall(248, b\"user\", b\"left\", "
       "b\"x\", 1, -3))'"},
      {"a process that leaves the group", "setsid sh -c 'sleep 1000; :' $MARK & exit 0"},
  };
  SandboxLimits limits;
  limits.wallSeconds = 1;
  for (const auto& leave : leaves) {
    std::uint64_t before = kept_->starts();
    Run(leave.script, limits);
    Run(look);
    EXPECT_EQ(output_, clean) << leave.name;
    EXPECT_EQ(kept_->starts(), before + 1) << leave.name;
  }
  EXPECT_FALSE(kittest::ProcessWith(marker_)) << "a process of a run outlived it";
}

INSTANTIATE_TEST_SUITE_P(Sandboxed, KeptTest, ::testing::Values(Mode::Kept), ModeName);

TEST(SandboxAvailable, SaysWhyWhenBubblewrapCannotStart) {
  SandboxOptions options;
  options.bwrap = "/nonexistent/bwrap";
  std::string why;
  EXPECT_FALSE(SandboxAvailable(options, &why));
  EXPECT_NE(why.find("/nonexistent/bwrap"), std::string::npos) << why;

  options.bwrap = "false";  // starts, but makes no sandbox
  why.clear();
  EXPECT_FALSE(SandboxAvailable(options, &why));
  EXPECT_NE(why.find("did not start a sandbox"), std::string::npos) << why;

  options.unsafe = true;
  EXPECT_TRUE(SandboxAvailable(options, &why));
}

TEST(SandboxAvailable, BubblewrapIsTakenFromTheEnvironment) {
  SandboxOptions options;
  setenv("NOLPKIT_BWRAP", "/nonexistent/from-env", 1);
  std::string why;
  bool available = SandboxAvailable(options, &why);
  unsetenv("NOLPKIT_BWRAP");
  EXPECT_FALSE(available);
  EXPECT_NE(why.find("/nonexistent/from-env"), std::string::npos) << why;
}

}  // namespace
}  // namespace nolpkit
