// nolpkit extra: the supplementary tests written into a folder of their own, each
// test's input (extra.iNN), answer (extra.oNN) and one-line description (extra.dNN).
#pragma once

#include <string>

#include "subcommand.h"

namespace nolpkit {

struct ExtraOptions {
  std::string out;    // a new or empty folder
  bool lf = false;    // line feed line ends instead of CR LF
  std::string hacks;  // a folder of kept counterexamples (NAME.in): one more test; empty: none
};

int RunExtra(const ExtraOptions& options);

// Declares extra's options on command; the runner runs RunExtra on them.
Runner DeclareExtra(CLI::App& command, const Context& context);

}  // namespace nolpkit
