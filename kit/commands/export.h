// nolpkit export: the set as a problem package in the Kattis problem package format.
#pragma once

#include <string>

#include "subcommand.h"

namespace nolpkit {

struct ExportOptions {
  std::string out;
  std::string dir = ".";
  std::string format = "legacy";
  std::string extra;     // the folder of the supplementary tests; empty: the kit's own
  bool noExtra = false;  // no supplementary tests at all
  bool crlf = false;
  bool lf = false;  // the default; the flag is kept for the callers that give it
  bool zip = false;
  std::string name = "Central symmetry";
  std::string author;
  std::string source;
  std::string license = "unknown";
  std::string rightsOwner;
  int timeLimit = 0;  // whole seconds; 0: from the accepted solutions' runs
  int memory = 1024;  // MiB
  std::string uuid;   // empty: made from the 48 tests' digests
  unsigned jobs = 0;  // runs side by side; 0: the processors usable
  bool unsafe = false;
  bool noCache = false;  // every solution compiled and run again
};

int RunExport(const ExportOptions& options, const Context& context);

// Declares export's options on command; the runner runs RunExport on them.
Runner DeclareExport(CLI::App& command, const Context& context);

}  // namespace nolpkit
