// Placeholders for subcommands not yet written; each goes when its own source comes.
#include <cstdio>

#include "kit/commands.h"

namespace nolpkit {

// --- validator, answers, judge, check ---------------------------------------

// (all written: validator.cc, answers.cc, validate.cc, judge.cc, check.cc)



// --- verify, stats, export --------------------------------------------------

int RunExport(const ExportOptions&) { return ExitUsage; }

}  // namespace nolpkit
