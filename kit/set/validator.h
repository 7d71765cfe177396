// The strict reader of input files, validator.cc built into nolpkit: what validate,
// check, judge, stats and export know of an input file comes through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nolpkit {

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

}  // namespace nolpkit
