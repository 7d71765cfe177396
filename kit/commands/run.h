// nolpkit run: solutions on trial, each run sandboxed on every test of a set (and of
// the supplementary tests), with a verdict per solution as a judging system gives it.
#pragma once

#include <string>

#include "subcommand.h"
#include "trial/solution_run.h"

namespace nolpkit {

struct RunCommandOptions {
  std::string dir = ".";  // the set
  std::string extra;      // the supplementary tests; empty: none
  RunOptions run;         // the solutions, the limits and the reports
};

// The 48 tests of dir, then those of extra, run by RunSolutions.
int RunRun(const RunCommandOptions& options);

// Declares run's options on command; the runner runs RunRun on them.
Runner DeclareRun(CLI::App& command, const Context& context);

}  // namespace nolpkit
