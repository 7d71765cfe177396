#include "base/program_run.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "base/messages.h"

namespace nolpkit {

namespace fs = std::filesystem;

namespace {

volatile sig_atomic_t pendingSignal = 0;
volatile pid_t runningChild = 0;
constexpr std::array<int, 3> guardedSignals = {SIGINT, SIGHUP, SIGTERM};
struct sigaction previousActions[guardedSignals.size()];
int guardDepth = 0;

extern "C" void PassSignalOn(int signal) {
  pendingSignal = signal;
  pid_t child = runningChild;
  if (child > 0) kill(child, signal);
}

}  // namespace

SignalGuard::SignalGuard() {
  if (guardDepth++ > 0) return;
  struct sigaction action {};
  action.sa_handler = PassSignalOn;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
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
  if (child == 0) {
    // Only async-signal-safe calls between fork and exec.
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
  runningChild = child;
  close(output[1]);
  close(failure[1]);
  std::array<char, 4096> chunk;
  ssize_t got;
  while ((got = read(output[0], chunk.data(), chunk.size())) != 0) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    std::size_t room = outputLimit - std::min(outputLimit, run->output.size());
    run->output.append(chunk.data(), std::min(room, static_cast<std::size_t>(got)));
  }
  close(output[0]);
  int error = 0;
  ssize_t failed;
  do failed = read(failure[0], &error, sizeof error);
  while (failed < 0 && errno == EINTR);
  close(failure[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  runningChild = 0;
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
