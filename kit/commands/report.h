// nolpkit report: the setter's report page, one self-contained HTML file to look at
// the whole set.
#pragma once

#include <string>

#include "subcommand.h"

namespace nolpkit {

struct ReportOptions {
  std::string out;          // the page to write
  std::string dir = ".";    // the set
  std::string extra;        // the supplementary tests; empty: none
  bool noStrength = false;  // leave the catalogue's trial out
  bool unsafe = false;      // run the catalogue without the sandbox
  bool noCache = false;     // every solution compiled and run again
  unsigned jobs = 0;        // runs side by side; 0: the processors we may use
};

int RunReport(const ReportOptions& options, const Context& context);

// Declares report's options on command; the runner runs RunReport on them.
Runner DeclareReport(CLI::App& command, const Context& context);

}  // namespace nolpkit
