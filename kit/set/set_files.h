// The test set as the kit reads it: the names of a test's two files, and what one
// test holds, read through the strict readers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "set/validator.h"

namespace nolpkit {

// The file names of test k (1 to 48) of the set.
inline constexpr int TestCount = 48;
std::string InputName(int k);   // "nolp.iNN"
std::string AnswerName(int k);  // "nolp.oNN"

// The file names of supplementary test k (from 1), as `nolpkit extra` writes them.
std::string ExtraInputName(int k);        // "extra.iNN"
std::string ExtraAnswerName(int k);       // "extra.oNN"
std::string ExtraDescriptionName(int k);  // "extra.dNN": one line, what the test targets

// How many supplementary tests dir holds: extra.i01, extra.i02, ... up to the first
// number whose input is not there (0: none). Their answer files are not looked at.
int CountExtraTests(const std::filesystem::path& dir);

// A file of the set in dir as every subcommand names it: name alone when dir is the
// current folder (".", "./"), else dir / name with dir as given.
std::filesystem::path ShownPath(const std::filesystem::path& dir, const std::string& name);

// The 96 files of the set in dir as ShownPath names them, inputs and answers in turn.
std::vector<std::filesystem::path> SetFiles(const std::filesystem::path& dir);

// True when not one of the 96 files is in dir (an empty folder, or one that holds
// something else), with message set to "DIR holds no nolp test set (...)": the one line
// the subcommands that read a set say of it.
bool HoldsNoSet(const std::filesystem::path& dir, std::string* message);

// The names in dir that are not of the set, sorted (a folder's with a slash after it).
std::vector<std::string> StrayNames(const std::filesystem::path& dir);

// What stats shows of one test, and export writes into its description.
struct TestStats {
  int test = 0;           // k, 1 to 48
  InputStats input;       // from the validator
  std::uint32_t yes = 0;  // answers YES
  std::uint32_t no = 0;   // answers NO
  std::uint64_t answerBytes = 0;
};

// Reads test k of the set in dir through ValidateInputFile and ReadAnswerFile, lines
// ended by CR LF (LF alone when lf). ExitOk with stats filled in; ExitFailed with
// message set (the validator's or the answer reader's) when a file is not valid;
// ExitUsage when one cannot be read.
int ReadTestStats(const std::filesystem::path& dir, int k, TestStats* stats, std::string* message,
                  bool lf = false);

// ReadTestStats over the bytes of test k's two files, read already (so that a caller that
// needs them reads each file once), named in messages as ReadTestStats names the files.
// ExitOk, or ExitFailed with message set.
int TestStatsOfBytes(const std::filesystem::path& dir, int k, std::string_view input,
                     std::string_view answer, TestStats* stats, std::string* message,
                     bool lf = false);

// The sums over the tests, and the extremes: the totals row of stats.
TestStats TotalStats(const std::vector<TestStats>& tests);

// The warnings of a set: a file whose answers are all the same tests nothing of a
// solution's other half ("nolp.o07: every answer is YES").
std::vector<std::string> StatsWarnings(const std::vector<TestStats>& tests);

}  // namespace nolpkit
