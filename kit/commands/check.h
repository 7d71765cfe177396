// nolpkit check: every input file of a set validated and judged again, and the
// answers compared with the answer files'.
#pragma once

#include <string>

#include "subcommand.h"

namespace nolpkit {

struct CheckOptions {
  std::string dir = ".";
  bool lf = false;    // lines end in LF alone
  std::string extra;  // the supplementary tests, checked after the 48; empty: none
};

int RunCheck(const CheckOptions& options);

// Declares check's options on command; the runner runs RunCheck on them.
Runner DeclareCheck(CLI::App& command, const Context& context);

}  // namespace nolpkit
