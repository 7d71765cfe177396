// Placeholders for subcommands not yet written; each goes when its own source comes.
#include <cstdio>

#include "kit/commands.h"

namespace nolpkit {

// --- validator, answers, judge, check ---------------------------------------

bool ValidateInputFile(const std::filesystem::path&, bool, InputStats*, std::string* message,
                       bool*) {
  *message = "not written yet";
  return false;
}

bool ReadAnswerFile(const std::filesystem::path&, std::uint32_t, std::vector<bool>*,
                    std::string* message) {
  *message = "not written yet";
  return false;
}

std::string InputName(int k) { return "nolp.i" + std::to_string(100 + k).substr(1); }

std::string AnswerName(int k) { return "nolp.o" + std::to_string(100 + k).substr(1); }

int RunValidate(const ValidateOptions&) { return ExitUsage; }

int RunJudge(const JudgeOptions&) { return ExitUsage; }

int RunCheck(const CheckOptions&) { return ExitUsage; }



// --- verify, stats, export --------------------------------------------------

int RunStats(const StatsOptions&) { return ExitUsage; }

int RunExport(const ExportOptions&) { return ExitUsage; }

}  // namespace nolpkit
