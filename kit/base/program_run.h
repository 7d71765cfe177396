// Another program run without a shell, its output captured, and the guard that passes
// an interrupt on to it, so that the kit lives to clean up after both.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace nolpkit {

// What a program run by RunProgram did.
struct ProgramRun {
  bool started = false;  // it was found and executed
  int exitCode = -1;     // its exit status, -1 when a signal ended it
  int signal = 0;        // the signal that ended it, 0 when it exited
  std::string output;    // its standard output, at most outputLimit bytes of it
};

// While one lives, an interrupt, hang-up or termination sent to us does not end the
// process, and breaks the wait it comes in (no SA_RESTART): it is passed on to the
// process group of the program RunProgram runs, if any, and kept for
// PendingSignal, so that the holder lives to remove its temporary folders and half-
// written output, and then ends by RaisePendingSignal.
class SignalGuard {
 public:
  SignalGuard();
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;
  ~SignalGuard();
};

// The signal that arrived while a SignalGuard lived, 0 when none.
int PendingSignal();

// Ends the process by the pending signal, as it would have ended without the guard.
[[noreturn]] void RaisePendingSignal();

// Runs program with no arguments in folder, standard input on /dev/null, standard
// output captured (the part past outputLimit read and dropped), standard error shared
// with ours. No shell takes part. The program runs in a process group of its own,
// signalled as a whole on every way out: with a pending signal (then SIGKILL 2 s
// later), and with SIGKILL once the program has ended, so that nothing it started
// outlives it; its output is read until the group lets go of the pipe, or 2 s after
// either. False with message set when it cannot be started.
bool RunProgram(const std::filesystem::path& program, const std::filesystem::path& folder,
                ProgramRun* run, std::string* message, std::size_t outputLimit = 1 << 16);

}  // namespace nolpkit
