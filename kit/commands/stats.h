// nolpkit stats: what the set holds, test by test, as a table, as tab-separated values
// or as a picture.
#pragma once

#include <string>

#include "subcommand.h"

namespace nolpkit {

struct StatsOptions {
  std::string dir = ".";
  bool tsv = false;
  bool lf = false;  // lines end in LF alone
  std::string svg;  // empty: no picture
};

int RunStats(const StatsOptions& options);

// Declares stats's options on command; the runner runs RunStats on them.
Runner DeclareStats(CLI::App& command, const Context& context);

}  // namespace nolpkit
