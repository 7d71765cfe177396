// nolpkit validate: every file named (none: standard input) through the validator.
#pragma once

#include <string>
#include <vector>

#include "subcommand.h"

namespace nolpkit {

struct ValidateOptions {
  std::vector<std::string> files;  // none: standard input
  bool lf = false;
};

int RunValidate(const ValidateOptions& options);

// Declares validate's options on command; the runner runs RunValidate on them.
Runner DeclareValidate(CLI::App& command, const Context& context);

}  // namespace nolpkit
