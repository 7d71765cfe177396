#include "base/program_run.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "base/messages.h"
#include "base/retry.h"

namespace nolpkit {

namespace fs = std::filesystem;

namespace {

volatile sig_atomic_t pendingSignal = 0;
// The process group of the program RunProgram runs (its pid), 0 when none runs.
volatile pid_t runningGroup = 0;
constexpr std::array<int, 3> guardedSignals = {SIGINT, SIGHUP, SIGTERM};
struct sigaction previousActions[guardedSignals.size()];
int guardDepth = 0;

extern "C" void PassSignalOn(int signal) {
  pendingSignal = signal;
  pid_t group = runningGroup;
  if (group > 0) kill(-group, signal);
}

}  // namespace

SignalGuard::SignalGuard() {
  if (guardDepth++ > 0) return;
  struct sigaction action {};
  action.sa_handler = PassSignalOn;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait the signal breaks must return, so that the holder sees the
  // signal now rather than when whatever it waits on comes (which may be never).
  action.sa_flags = 0;
  for (std::size_t i = 0; i < guardedSignals.size(); ++i)
    sigaction(guardedSignals[i], &action, &previousActions[i]);
}

SignalGuard::~SignalGuard() {
  if (--guardDepth > 0) return;
  for (std::size_t i = 0; i < guardedSignals.size(); ++i)
    sigaction(guardedSignals[i], &previousActions[i], nullptr);
}

int PendingSignal() {
  return pendingSignal;
}

void RaisePendingSignal() {
  int signal = pendingSignal != 0 ? pendingSignal : SIGTERM;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);
}

bool RunProgram(const fs::path& program, const fs::path& folder, ProgramRun* run,
                std::string* message, std::size_t outputLimit) {
  *run = ProgramRun{};
  int output[2];
  int failure[2];  // the child's errno when it cannot start the program
  if (pipe2(output, O_CLOEXEC) != 0 || pipe2(failure, O_CLOEXEC) != 0) {
    *message = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  std::string programName = program.string();
  std::string folderName = folder.string();
  pid_t child = fork();
  if (child < 0) {
    *message = std::string("fork: ") + std::strerror(errno);
    for (int fd : {output[0], output[1], failure[0], failure[1]}) close(fd);
    return false;
  }
  if (child > 0) setpgid(child, child);  // also here: the signal may come before the child's
  if (child == 0) {
    // Only async-signal-safe calls between fork and exec. A group of its own, so that
    // the program and everything it starts are signalled together.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // nor does it outlive a kit killed outright
    int error = 0;
    int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0 || dup2(input, 0) < 0 || dup2(output[1], 1) < 0) error = errno;
    if (error == 0 && chdir(folderName.c_str()) != 0) error = errno;
    if (error == 0) {
      char* const argv[] = {programName.data(), nullptr};
      execv(programName.c_str(), argv);
      error = errno;
    }
    ssize_t ignored = write(failure[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  runningGroup = child;
  close(output[1]);
  close(failure[1]);
  // The program's output is read until every process of its group has let go of the
  // pipe, or a deadline passes: a process it started (a script's sleep) may hold the
  // pipe long after the program itself has ended, or leave the group and hold it for
  // ever. Once the program ends, or a signal comes, the group is signalled as a whole.
  using Clock = std::chrono::steady_clock;
  constexpr auto Grace = std::chrono::seconds(2);
  bool reaped = false;
  bool killed = false;  // the group was sent SIGKILL
  int passedOn = 0;     // the pending signal as it was last passed on
  Clock::time_point deadline = Clock::time_point::max();
  int status = 0;
  // One look at the program and the signals; false once the deadline has passed for
  // good (the group was killed and a grace more has gone by).
  auto look = [&] {
    if (!reaped && waitpid(child, &status, WNOHANG) == child) {
      reaped = true;
      kill(-child, SIGKILL);  // what it left running has no more to do
      killed = true;
      deadline = std::min(deadline, Clock::now() + Grace);
    }
    const int signal = PendingSignal();
    if (signal != 0 && signal != passedOn) {
      passedOn = signal;
      kill(-child, signal);
      deadline = std::min(deadline, Clock::now() + Grace);
    }
    const auto now = Clock::now();
    if (now < deadline) return true;
    if (killed) return false;
    kill(-child, SIGKILL);
    killed = true;
    deadline = now + Grace;
    return true;
  };
  std::array<char, 4096> chunk;
  while (look()) {
    pollfd ready{output[0], POLLIN, 0};
    const int waited = poll(&ready, 1, 100);
    if (waited < 0 && errno != EINTR) break;
    if (waited <= 0) continue;
    ssize_t got = read(output[0], chunk.data(), chunk.size());
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    std::size_t room = outputLimit - std::min(outputLimit, run->output.size());
    run->output.append(chunk.data(), std::min(room, static_cast<std::size_t>(got)));
  }
  close(output[0]);
  // The output is at its end; the program may still be at work (its files).
  while (!reaped && look()) poll(nullptr, 0, 20);
  if (!reaped) {
    kill(-child, SIGKILL);
    Retried([&] { return waitpid(child, &status, 0); });
  }
  kill(-child, SIGKILL);
  int error = 0;
  const ssize_t failed = Retried([&] { return read(failure[0], &error, sizeof error); });
  close(failure[0]);
  runningGroup = 0;
  if (failed == static_cast<ssize_t>(sizeof error)) {
    *message = ErrnoText(program, error);
    return false;
  }
  run->started = true;
  if (WIFEXITED(status)) run->exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run->signal = WTERMSIG(status);
  return true;
}

}  // namespace nolpkit
