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

// In the child between fork and exec, so only async-signal-safe calls: a group of its
// own, so that the program and everything it starts are signalled together; standard
// input on /dev/null and output into the pipe; the errno written to failure when the
// program cannot be started.
[[noreturn]] void StartInChild(std::string* programName, const std::string& folderName, int output,
                               int failure) {
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // nor does it outlive a kit killed outright
  int error = 0;
  int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (input < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0) error = errno;
  if (error == 0 && chdir(folderName.c_str()) != 0) error = errno;
  if (error == 0) {
    char* const argv[] = {programName->data(), nullptr};
    execv(programName->c_str(), argv);
    error = errno;
  }
  ssize_t ignored = write(failure, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

// The program's output is read until every process of its group has let go of the
// pipe, or a deadline passes: a process it started (a script's sleep) may hold the
// pipe long after the program itself has ended, or leave the group and hold it for
// ever. Once the program ends, or a signal comes, the group is signalled as a whole.
class GroupWatch {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto Grace = std::chrono::seconds(2);

  explicit GroupWatch(pid_t child) : child_(child) {}

  // One look at the program and the signals; false once the deadline has passed for
  // good (the group was killed and a grace more has gone by).
  bool Look() {
    if (!reaped_ && waitpid(child_, &status_, WNOHANG) == child_) {
      reaped_ = true;
      kill(-child_, SIGKILL);  // what it left running has no more to do
      killed_ = true;
      deadline_ = std::min(deadline_, Clock::now() + Grace);
    }
    const int signal = PendingSignal();
    if (signal != 0 && signal != passedOn_) {
      passedOn_ = signal;
      kill(-child_, signal);
      deadline_ = std::min(deadline_, Clock::now() + Grace);
    }
    const auto now = Clock::now();
    if (now < deadline_) return true;
    if (killed_) return false;
    kill(-child_, SIGKILL);
    killed_ = true;
    deadline_ = now + Grace;
    return true;
  }

  // Once the output is at its end: the program may still be at work (its files). Its
  // wait status when it has been reaped, the group killed.
  int Finish() {
    while (!reaped_ && Look()) poll(nullptr, 0, 20);
    if (!reaped_) {
      kill(-child_, SIGKILL);
      Retried([&] { return waitpid(child_, &status_, 0); });
    }
    kill(-child_, SIGKILL);
    return status_;
  }

 private:
  pid_t child_;
  bool reaped_ = false;
  bool killed_ = false;  // the group was sent SIGKILL
  int passedOn_ = 0;     // the pending signal as it was last passed on
  Clock::time_point deadline_ = Clock::time_point::max();
  int status_ = 0;
};

// Reads fd into output (the part past limit read and dropped) while watch looks on.
void ReadOutput(int fd, std::size_t limit, GroupWatch* watch, std::string* output) {
  std::array<char, 4096> chunk;
  while (watch->Look()) {
    pollfd ready{fd, POLLIN, 0};
    const int waited = poll(&ready, 1, 100);
    if (waited < 0 && errno != EINTR) break;
    if (waited <= 0) continue;
    ssize_t got = read(fd, chunk.data(), chunk.size());
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    std::size_t room = limit - std::min(limit, output->size());
    output->append(chunk.data(), std::min(room, static_cast<std::size_t>(got)));
  }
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
  if (child == 0) StartInChild(&programName, folderName, output[1], failure[1]);
  runningGroup = child;
  close(output[1]);
  close(failure[1]);
  GroupWatch watch(child);
  ReadOutput(output[0], outputLimit, &watch, &run->output);
  close(output[0]);
  const int status = watch.Finish();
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
