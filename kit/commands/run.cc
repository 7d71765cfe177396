// nolpkit run: the command line of RunSolutions, on the tests of a set.
#include "commands/run.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/messages.h"
#include "exit_status.h"
#include "trial/set_pairs.h"

namespace nolpkit {

// Turns a parsed command line into one call of RunSolutions. DeclareRun binds the options to the
// fields of a shared RunCommandOptions and hands back a runner. Once parsing is done, the runner
// calls RunRun, which checks the folder, gathers the tests into one vector and passes them on with
// the run options and both output streams. A bad folder or bad tests end in ExitUsage before
// RunSolutions is reached; after that the exit status is whatever it returns.
int RunRun(const RunCommandOptions& options) {
  if (!RequireFolder("run", options.dir)) return ExitUsage;
  std::vector<TestPair> tests;
  std::string message;
  if (!SetTestPairs(options.dir, options.extra, &tests, &message)) {
    std::fprintf(stderr, "nolpkit run: %s\n", message.c_str());
    return ExitUsage;
  }
  return RunSolutions(options.run, tests, stdout, stderr);
}

Runner DeclareRun(CLI::App& command, const Context&) {
  // CLI11 keeps references to these fields and writes them while parsing, after this function has
  // returned, so the object can't be a local. The runner's copy of the pointer keeps it alive, and
  // the runner must therefore exist until parsing is over.
  auto options = std::make_shared<RunCommandOptions>();
  // A reference into the shared object: a copy would take the parsed values and RunRun would never
  // see them.
  RunOptions& run = options->run;
  command.add_option("-C,--dir", options->dir, "the folder of the set")
      ->type_name("DIR")
      ->capture_default_str();
  command
      .add_option("--extra", options->extra,
                  "run the supplementary tests of this folder after the 48 "
                  "(nolpkit extra writes them)")
      ->type_name("DIR");
  // capture_default_str takes the field's present value for the help text, so defaults belong in
  // the struct. PositiveNumber refuses 0 or less during parsing, before RunRun starts.
  command.add_option("--time-limit", run.timeLimit, "processor seconds per test")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  command
      .add_option("--memory", run.memoryMiB,
                  "memory in MiB: the whole run's under a control group, else address space "
                  "per process")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  // With 1 given here, the wall clock limit is 2 * 1 + 1 = 3 s.
  command
      .add_option("--compile-time", run.compileSeconds,
                  "processor seconds of one compile (its wall clock: twice that and 1 s)")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  command
      .add_option("--compile-memory", run.compileMemoryMiB,
                  "memory of a compile in MiB (as --memory)")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  command
      .add_option("--compile-size", run.compileFileMiB,
                  "the largest file a compile may write, the program included, in MiB")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  command.add_option("-j", run.jobs, "runs side by side (default: the processors usable)");
  command.add_flag("--table", run.table, "print the test x solution matrix as well");
  command.add_flag("--tsv", run.tsv,
                   "print one row per solution and test: solution test verdict seconds "
                   "peak_kib detail");
  // No check is attached: a word outside the list, such as OK, gets past the parser and is refused
  // after the tests are gathered.
  command.add_option("--expect", run.expect,
                     "what every solution should get: AC, WA, TLE, RTE or rejected "
                     "(default: the folder it lies in, accepted/, wrong_answer/, ...)");
  command.add_flag("--unsafe", run.unsafe,
                   "run without the sandbox where bubblewrap cannot start (trusted code only)");
  command.add_flag("--no-cache", run.noCache,
                   "compile and run every solution again: the cache neither read nor written");
  command
      .add_option("SOLUTION", run.solutions,
                  "an executable, or a source: .cpp .cc (C++17, $CXX or g++), .c ($CC or "
                  "cc), .py (python3)")
      ->required();
  command.footer(
      "Each solution runs in a bubblewrap sandbox (no network, no file outside its own\n"
      "folder, killed with its whole process group when the run ends); the kit's own\n"
      "keeper inside it sets the limits, reaps every process and tells how the solution\n"
      "ended. A run lasts until its last process ends, and all of them count. A source is compiled "
      "in a sandbox too, seeing a copy of\n"
      "itself and the system's files alone, under the compile's limits, each named in\n"
      "the CE's message when it stops the compile. A solution's verdict is its first verdict that "
      "is not\n"
      "AC in test order; its time is its slowest test's processor time. Compiles and results\n"
      "are kept in $XDG_CACHE_HOME/nolpkit (~/.cache/nolpkit), each found again by all that\n"
      "decides it, with the time measured then; --no-cache measures again.");
  // Captured by value, since the local pointer is gone when the runner is called.
  return [options] { return RunRun(*options); };
}

}  // namespace nolpkit
