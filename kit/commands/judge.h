// nolpkit judge: the answers of one input file by the kit's second judge.
#pragma once

#include <string>

#include "subcommand.h"

namespace nolpkit {

struct JudgeOptions {
  std::string file;
  bool lf = false;
};

int RunJudge(const JudgeOptions& options);

// Declares judge's options on command; the runner runs RunJudge on them.
Runner DeclareJudge(CLI::App& command, const Context& context);

}  // namespace nolpkit
