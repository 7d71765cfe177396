// nolpkit export: the set as a problem package in the ICPC/Kattis layout.
#pragma once

#include <string>

#include "subcommand.h"

namespace nolpkit {

struct ExportOptions {
  std::string out;
  std::string dir = ".";
  bool zip = false;
  bool lf = false;
};

int RunExport(const ExportOptions& options, const Context& context);

// Declares export's options on command; the runner runs RunExport on them.
Runner DeclareExport(CLI::App& command, const Context& context);

}  // namespace nolpkit
