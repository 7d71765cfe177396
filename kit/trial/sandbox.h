// One run of an untrusted program, as `nolpkit run` makes it: standard input from a
// file, standard output to a private file or one in memory, standard error kept (its last part),
// limits on processor time, wall-clock time, memory, output and processes, and everything the
// program started killed when the run ends.
//
// The sandbox is bubblewrap's: a private mount namespace holding read-only binds of the
// system (/usr and its links, the dynamic linker's files of /etc), a read-only copy of
// the files of the solution's folder at /solution (copied from descriptors the kit
// opened, so that a TMPDIR closed to others does not stand in the way), a private /proc
// and /dev, small private tmpfs on /tmp (the working folder and the only writable place)
// and /dev/shm, / and /dev read-only; every namespace unshared (no network but a
// loopback of its own), no user namespaces below it, a session of its own, and the
// sandbox killed with its parent. Inside it the kit's own executable is the keeper
// (SandboxInitWord) that sets the limits and reaps every process. Run as root, the kit
// starts bubblewrap under a user id of the run's own, so that the limit on processes
// binds (it never binds root) and the program owns no file of the host.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace nolpkit {

// What a run may use.
struct SandboxLimits {
  double cpuSeconds = 2.0;                    // processor time of the program
  double wallSeconds = 0;                     // killed after this long; 0: 2 * cpu + 1
  std::uint64_t memoryBytes = 1024ull << 20;  // the whole run's memory under a control
                                              // group, else address space per process
  std::uint64_t outputBytes = 16ull << 20;    // standard output, and any file written
  std::uint64_t processes = 64;               // processes and threads at once
  std::uint64_t tmpBytes = 64ull << 20;       // the private /tmp
  std::size_t stderrKept = 64 << 10;          // the last bytes of standard error kept
  bool stderrFromStart = false;               // the first bytes kept in place of the last
};

// The time rule of every run: the wall clock's limit (the one given, else twice the
// processor time and a second), and whether processor time is past the limit. A run
// past either is stopped and judged out of time; the cache asks the same of a run's
// figures to tell whether a run under other limits would have come to the same.
inline double WallClockLimit(const SandboxLimits& limits) {
  return limits.wallSeconds > 0 ? limits.wallSeconds : 2 * limits.cpuSeconds + 1;
}
inline bool PastProcessorTime(double cpuSeconds, const SandboxLimits& limits) {
  return cpuSeconds > limits.cpuSeconds;
}

// How runs are made.
struct SandboxOptions {
  bool unsafe = false;  // no sandbox: the same limits, the program's own process group
  std::string bwrap;    // bubblewrap; empty: $NOLPKIT_BWRAP, else bwrap on PATH
};

// One run.
struct SandboxJob {
  std::filesystem::path folder;             // the solution's files, readable (may be empty)
  std::vector<std::string> argv;            // the program and its arguments; argv[0] is a path
                                            // (see SolutionFolderSeenAs) or a name on PATH
  std::filesystem::path input;              // standard input: a copy of it is given
  const std::string* inputBytes = nullptr;  // in place of input: these bytes are given
  std::filesystem::path output;  // standard output, made here (must not exist); empty: an
                                 // unnamed file in memory (SandboxResult::output), so that
                                 // the program learns no name from it
  SandboxLimits limits;
  bool filesInWork = false;  // the folder's files copied into the working folder, which the
                             // program may write (a compile), in place of a read-only one
};

// What a run came to.
struct SandboxResult {
  bool exited = false;            // the program ended by exit
  int exitCode = -1;              // its status, when it exited
  int signal = 0;                 // the signal that ended it, 0 when it exited
  bool wallKilled = false;        // killed at the wall-clock limit
  double cpuSeconds = 0;          // user + system time of every process of the run and
                                  // their threads, bubblewrap's own setup (about 0.01 s)
                                  // and the keeper's included (in a kept sandbox, the
                                  // run's processes alone: the sandbox is set up once)
  double wallSeconds = 0;         // from start to end
  std::uint64_t peakKib = 0;      // the run's peak memory under a control group, else
                                  // the largest resident size of any of its processes
  std::uint64_t outputBytes = 0;  // the length of standard output
  bool timeLimitHit = false;      // over the processor time or killed at the wall clock
  bool outputLimitHit = false;    // more output than allowed, or a file too long
  bool memoryLimitHit = false;    // the memory limit reached, as measured
  std::string stderrTail;         // the last limits.stderrKept bytes of standard error
                                  // (the first, with limits.stderrFromStart)
  std::uint64_t stderrBytes = 0;  // all of standard error's length
  std::shared_ptr<int> output;    // with job.output empty: the descriptor of the file in
                                  // memory that holds standard output (closed when the last
                                  // copy goes), at its start
};

// The bubblewrap program the options name.
std::string BwrapProgram(const SandboxOptions& options);

// Where a run's program sees job.folder: /solution in the sandbox, /proc/self/cwd without it (the
// folder's files are copied into the run's working folder, which it starts in). Either
// way the run's user never needs to reach the folder by its path.
std::string SolutionFolderSeenAs(const SandboxOptions& options,
                                 const std::filesystem::path& folder);

// Makes folder and what lies in it readable by the run's own user (a run as root starts
// the program under another user id). False with message when it cannot.
bool ShareWithRuns(const std::filesystem::path& folder, std::string* message);

// True when a sandbox can be started here: it starts one with a trivial program (and
// folder bound in, when given) and checks that it ran. Otherwise false with why saying
// what stood in the way (bubblewrap missing, user namespaces refused, a folder the
// run's user cannot reach, ...). With options.unsafe always true.
bool SandboxAvailable(const SandboxOptions& options, std::string* why,
                      const std::filesystem::path& folder = {});

// How runs are accounted here, in a line: control groups (v1 or v2) where the kit may
// make them, else the keeper's own figures.
std::string SandboxAccounting();

// Runs job. True when the program was run (whatever it came to), with result filled in;
// false with message when the run could not be made (a file that cannot be read or
// made, no process to be had). Nothing the run started is left running on return.
bool RunSandboxed(const SandboxOptions& options, const SandboxJob& job, SandboxResult* result,
                  std::string* message);

// A sandbox kept for runs one after another (nolpkit hack's workers): one bubblewrap
// with the keeper inside, which starts the program again for every run, so that a run
// costs a fork and an exec in place of a whole sandbox. Each run is as RunSandboxed's:
// the same binds and namespaces, its own rlimits and control group (or the keeper's
// figures), every process of it gone before it ends, its standard streams its own.
// /tmp, /dev/shm and /dev/mqueue are the run's alone: the keeper looks after each run,
// and a run that left anything there, an IPC object or a key, or that met the wall
// clock, ends the sandbox; the next run gets a fresh one. Nothing of it outlives the
// object, nor the kit (a pipe from the kit holds it). Not for two threads at once; any
// one thread at a time may use it. Without the sandbox (options.unsafe), or where a
// kept one cannot start, each run is RunSandboxed's.
class KeptSandbox {
 public:
  // For runs of the files of folder (as SandboxJob::folder, read-only at /solution).
  KeptSandbox(const SandboxOptions& options, const std::filesystem::path& folder);
  ~KeptSandbox();
  KeptSandbox(const KeptSandbox&) = delete;
  KeptSandbox& operator=(const KeptSandbox&) = delete;

  // As RunSandboxed(options, job, ...): job.folder is the folder above, job.filesInWork
  // false; the sandbox's /tmp and /dev/shm take the first run's limits.tmpBytes.
  bool Run(const SandboxJob& job, SandboxResult* result, std::string* message);

  // The sandboxes started so far (each run reuses the last one unless it had to go).
  std::uint64_t starts() const { return starts_; }

 private:
  struct Live;
  bool Start(const SandboxLimits& limits, std::string* message);
  void End();
  SandboxOptions options_;
  std::filesystem::path folder_;
  std::unique_ptr<Live> live_;
  std::uint64_t starts_ = 0;
  bool fallback_ = false;   // runs made by RunSandboxed
  bool ownGroups_ = false;  // a control group for each run (none kept for the sandbox)
};

// The word after the program's name that makes the kit's executable a run's keeper: the
// first process of the run (inside the sandbox, when there is one), which sets the
// limits, starts the program, reaps every process of the run until none is left, and
// tells the kit on a pipe of its own how the program ended and what the run's
// processes used. Any program linking this file becomes the keeper, before main, when
// so started.
inline constexpr const char* SandboxInitWord = "--nolpkit-sandbox-init";
// The same for a kept sandbox's keeper, which starts a program for each request.
inline constexpr const char* SandboxServeWord = "--nolpkit-sandbox-serve";

// Kills every run under way (their whole sandboxes, compiles included) and makes every
// later RunSandboxed fail at once: for a handler of SIGINT or SIGTERM, it is
// async-signal-safe. The outer keepers then end, each RunSandboxed returns, and the
// caller removes its folders. For good: a process stops its runs once.
void StopRuns();

// Whether StopRuns was called.
bool RunsStopped();

// "SIGSEGV" for 11; "signal N" for one without a name here.
std::string SignalName(int signal);

}  // namespace nolpkit
