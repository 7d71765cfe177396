// nolpkit strength: the kit's catalogue of solutions run on the set, and what it shows
// of the set's strength: which wrong solutions each test rejects, which survive every
// test, and which tests reject nothing that another test does not reject too.
#pragma once

#include <string>

#include "subcommand.h"
#include "trial/strength_matrix.h"

namespace nolpkit {

struct StrengthOptions {
  std::string dir = ".";  // the set
  std::string extra;      // the supplementary tests; empty: none
  bool table = false;     // the test x solution matrix as well
  bool tsv = false;       // one row per solution and test alone
  bool unsafe = false;    // run without the sandbox
  bool noCache = false;   // every solution compiled and run again
  unsigned jobs = 0;      // runs side by side; 0: the processors we may use
};

int RunStrength(const Context& context, const StrengthOptions& options);

// Declares strength's options on command; the runner runs RunStrength on them.
Runner DeclareStrength(CLI::App& command, const Context& context);

}  // namespace nolpkit
