// verify's comparison, which export repeats before it writes anything.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace nolpkit {

// The 96 files of dir against those of a fresh run of the generator in fresh. Prints a
// line on out for each file missing from dir or differing (where, and what stands there
// on each side). ExitOk when all 96 are identical, ExitFailed when not, ExitUsage when
// a file cannot be read (message set) or a signal is pending (program_run.h).
int CompareSets(const std::filesystem::path& fresh, const std::filesystem::path& dir,
                std::FILE* out, std::string* message);

// The supplementary tests in dir (extra.iNN, extra.oNN and extra.dNN of tests 1 to
// count) against those written afresh in fresh, byte for byte, told as CompareSets
// tells them; a supplementary test in dir beyond count is told too and fails. ExitOk,
// ExitFailed or ExitUsage as for CompareSets.
int CompareExtraSets(const std::filesystem::path& fresh, const std::filesystem::path& dir,
                     int count, std::FILE* out, std::string* message);

// The supplementary tests in extra against a fresh writing of them into the folder
// written (which must not exist yet; the caller removes it), in the line ends of
// extra's first input (extra --lf writes LF alone), compared byte for byte: all three
// files of each test. The comparison's lines go to out. ExitOk, ExitFailed, or
// ExitUsage with message set; *lf says which line ends were written.
int CompareExtraWithKit(const std::filesystem::path& extra, const std::filesystem::path& written,
                        std::FILE* out, bool* lf, std::string* message);

}  // namespace nolpkit
