// What report's page shows, gathered in this process through the kit's own services:
// the verdicts of validate, check and verify, the statistics and their picture, the
// strength of the tests against the catalogue, the supplementary tests, the digests of
// every file, and the cases the viewer draws.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "report/report_page.h"
#include "subcommand.h"

namespace nolpkit {

struct ReportGathering {
  std::filesystem::path dir = ".";  // the set
  std::filesystem::path extra;      // the supplementary tests; empty: none
  bool strength = true;             // run the catalogue on the tests
  bool unsafe = false;              // run it without the sandbox
  bool noCache = false;             // every solution compiled and run again
  unsigned jobs = 0;                // runs side by side; 0: the processors we may use
  // The points the viewer's cases may hold in all: the first YES and the first NO
  // case of each test come first, then the supplementary tests' cases while they fit.
  std::uint64_t casePoints = 400000;
  // The points of the cases the strength matrix names as failed, embedded beside them
  // so that a cell leads to its case.
  std::uint64_t failedPoints = 150000;
};

// The generator's published figures, as the README gives them.
inline constexpr std::uint32_t PublishedCases = 3656;
inline constexpr std::uint32_t PublishedYes = 1494;
inline constexpr std::uint64_t PublishedInputBytes = 46995520;
inline constexpr const char* PublishedFirstMd5 = "13c4b20b8337f9fcacc79a4c9e50c443";

// The files gather reads: the 96 of the set, the supplementary tests' and, with
// strength, the catalogue's solutions. report never writes over one of them.
std::vector<std::filesystem::path> ReportInputs(const Context& context,
                                                const ReportGathering& what);

// message ("FILE:LINE:COLUMN: what", the terminal's form of a fault) as a fault of the
// first of files that begins it; with the place found, the excerpt of that line is read
// from the file (a bounded read). A message that fits none is a fault without a place.
ReportFault FaultOf(const std::string& message, const std::vector<std::string>& files);

// Fills data. A fault of the set or of the supplementary tests is a verdict of the
// page, not a failure here; false with message set only when the page cannot be made:
// the folders cannot be read, the supplementary folder holds no test, or the catalogue
// cannot be found or run (no sandbox without unsafe). Notes on progress go to
// progress when it is not null.
bool GatherReport(const Context& context, const ReportGathering& what, ReportData* data,
                  std::string* message, std::FILE* progress);

}  // namespace nolpkit
