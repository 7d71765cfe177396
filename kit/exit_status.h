// The exit statuses of nolpkit, and what each means to each subcommand: the one
// table that --help prints, whole under nolpkit --help and by subcommand under
// nolpkit SUBCOMMAND --help.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nolpkit {

inline constexpr int ExitOk = 0;        // check, verify, stats, export, judge: all well
inline constexpr int ExitFailed = 1;    // a disagreement, a difference, a file not valid, a refusal
inline constexpr int ExitUsage = 2;     // a usage error, or a file that cannot be read or written
inline constexpr int ExitValid = 42;    // validate: every file is valid
inline constexpr int ExitInvalid = 43;  // validate: a file is not

// One exit status of one subcommand and what it means.
struct ExitMeaning {
  const char* subcommand;
  int status;
  const char* meaning;  // a line feed where a long one goes on, on a line of its own
};

// Every row, subcommand by subcommand in the order of nolpkit --help.
extern const ExitMeaning exitMeanings[];
extern const std::size_t exitMeaningCount;

// "Exit status:" and a line for each of subcommand's rows; for an empty subcommand,
// every row, each subcommand's name before its first.
std::string ExitStatusHelp(std::string_view subcommand);

}  // namespace nolpkit
