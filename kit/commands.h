// The subcommands of nolpkit and what they share. main.cc declares the command line;
// each subcommand lives in a source of its own and returns its exit status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The kit's version, as --version and the packages it writes give it.
#ifndef NOLPKIT_VERSION
#define NOLPKIT_VERSION "1.0.0"
#endif

namespace nolpkit {

// Exit statuses, as the manual page and --help give them.
inline constexpr int ExitOk = 0;        // check, verify, stats, export, judge: all well
inline constexpr int ExitFailed = 1;    // check, verify, export: a disagreement or a difference
inline constexpr int ExitUsage = 2;     // a usage error, or a file that cannot be read or written
inline constexpr int ExitValid = 42;    // validate: every file is valid
inline constexpr int ExitInvalid = 43;  // validate: a file is not

// What the validator learns of a valid input file on its way through it.
struct InputStats {
  std::uint32_t cases = 0;       // T
  std::uint32_t minPoints = 0;   // least n of a case
  std::uint32_t maxPoints = 0;   // most n of a case
  std::uint64_t points = 0;      // sum of n over the cases
  std::int32_t minCoord = 0;     // least coordinate of the file
  std::int32_t maxCoord = 0;     // greatest coordinate of the file
  std::uint64_t bytes = 0;       // the file's length
  std::vector<std::uint32_t> n;  // n of each case, in file order
};

// Reads one input file strictly (line ends CR LF, or LF alone when lf). True when it is
// valid, with stats filled in; otherwise false with message set to
// "NAME:LINE:COLUMN: what is wrong" (NAME as given, "-" for standard input), or, when
// the file cannot be read, to "NAME: why" with readable set to false.
bool ValidateInputFile(const std::filesystem::path& path, bool lf, InputStats* stats,
                       std::string* message, bool* readable = nullptr);

// Called by the validator with every case it has accepted: the n points as x, y, z in
// turn, valid until the call returns. Lets check judge a file in the same pass.
using CaseVisitor = std::function<void(const std::int32_t* coords, std::uint32_t n)>;

// ValidateInputFile, handing every accepted case to visit on the way ("-": standard
// input). A file that turns out invalid may have had its first cases visited.
bool ValidateInputFile(const std::filesystem::path& path, bool lf, InputStats* stats,
                       std::string* message, bool* readable, const CaseVisitor& visit);

// The same reader over bytes in memory, named "-" in messages; it is handed the bytes
// piece bytes at a time (0: all at once), so tests and the fuzz target reach every
// seam between two reads.
bool ValidateInputBytes(std::string_view bytes, bool lf, std::size_t piece, InputStats* stats,
                        std::string* message, const CaseVisitor& visit = {});

// The kit's second judge: true when the n points (x, y, z in turn, pairwise
// distinct) form a centrally symmetric set.
bool IsSymmetric(const std::int32_t* coords, std::uint32_t n);

// Reads an answer file of exactly expectedLines lines, each "YES" or "NO" ended by
// CR LF. True with answers filled in (true for YES); otherwise false with message set to
// "NAME:LINE: what is wrong" or "NAME: why".
bool ReadAnswerFile(const std::filesystem::path& path, std::uint32_t expectedLines,
                    std::vector<bool>* answers, std::string* message);

// The file names of test k (1 to 48) of the set.
inline constexpr int TestCount = 48;
std::string InputName(int k);   // "nolp.iNN"
std::string AnswerName(int k);  // "nolp.oNN"

struct ValidateOptions {
  std::vector<std::string> files;  // none: standard input
  bool lf = false;
};
struct JudgeOptions {
  std::string file;
  bool lf = false;
};
struct CheckOptions {
  std::string dir = ".";
};
struct VerifyOptions {
  std::string dir = ".";
};
struct StatsOptions {
  std::string dir = ".";
  bool tsv = false;
  std::string svg;  // empty: no picture
};
struct ExportOptions {
  std::string out;
  std::string dir = ".";
  bool zip = false;
  bool lf = false;
};

int RunValidate(const ValidateOptions& options);
int RunJudge(const JudgeOptions& options);
int RunCheck(const CheckOptions& options);
int RunVerify(const VerifyOptions& options);
int RunStats(const StatsOptions& options);
int RunExport(const ExportOptions& options);

// verify's comparison, which export repeats before it writes anything: the 96 files of
// dir against those of a fresh run of the generator in fresh. Prints a line on out for
// each file missing from dir or differing (where, and what stands there on each side).
// ExitOk when all 96 are identical, ExitFailed when not, ExitUsage with message set
// when a file cannot be read.
int CompareSets(const std::filesystem::path& fresh, const std::filesystem::path& dir,
                std::FILE* out, std::string* message);

// What stats shows of one test, and export writes into its description.
struct TestStats {
  int test = 0;           // k, 1 to 48
  InputStats input;       // from the validator
  std::uint32_t yes = 0;  // answers YES
  std::uint32_t no = 0;   // answers NO
  std::uint64_t answerBytes = 0;
};

// Reads test k of the set in dir through ValidateInputFile and ReadAnswerFile. ExitOk
// with stats filled in; ExitFailed with message set (the validator's or the answer
// reader's) when a file is not valid; ExitUsage when one cannot be read.
int ReadTestStats(const std::filesystem::path& dir, int k, TestStats* stats, std::string* message);

// The validator's own source (kit/validator.cc), built into the program so that export
// can put it into a package.
extern const unsigned char validatorSource[];
extern const std::size_t validatorSourceSize;

// The program's own path (for finding the nolpgen beside it); set by main.
extern std::filesystem::path selfPath;

}  // namespace nolpkit
