// nolpkit hack: is a solution wrong, and on what input? Searches candidate inputs made
// by named strategies, runs the solution sandboxed on them, compares its answers with
// the kit's judge, shrinks the first failure to a 1-minimal input and writes it with
// its answer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "subcommand.h"
#include "trial/solution_run.h"

namespace nolpkit {

struct HackOptions {
  RunOptions run;               // the solutions, the limits, -j, --unsafe
  double seconds = 60;          // of search, for each solution
  std::uint64_t seed = 1;       // the candidates' seed
  std::string out = "hack.in";  // the counterexample; its answer beside it (HackAnswerPath)
  bool progress = true;         // a status line where standard error is a terminal
};

// FILE's answer: FILE with its extension .in replaced by .ans, else FILE.ans.
std::filesystem::path HackAnswerPath(const std::filesystem::path& input);

// Exit statuses: 1 a counterexample found (and written), 0 none in the time, 2 an error
// (a usage error, a compile error, no sandbox, a file that cannot be written).
int RunHack(const HackOptions& options);

// Declares hack's options on command; the runner runs RunHack on them.
Runner DeclareHack(CLI::App& command, const Context& context);

}  // namespace nolpkit
