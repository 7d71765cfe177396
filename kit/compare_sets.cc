#include "compare_sets.h"

#include <cstdint>
#include <string>
#include <system_error>

#include "compare_files.h"
#include "exit_status.h"
#include "line_ends.h"
#include "messages.h"
#include "program_run.h"
#include "test_set.h"

namespace nolpkit {

namespace fs = std::filesystem;

namespace {

// One line for a file that differs from the generator's: where, and what stands there.
std::string DescribeDifference(const fs::path& file, const fs::path& fresh, const Difference& d) {
  std::string where =
      file.string() + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) + ": ";
  std::error_code ec;
  if (d.first >= 0 && d.second >= 0)
    return where + "differs: the file has " + ShowByte(d.first) + ", nolpgen wrote " +
           ShowByte(d.second);
  if (d.first < 0) {
    std::uintmax_t size = fs::file_size(fresh, ec);
    std::string more = ec ? "" : " (" + std::to_string(size - d.offset) + " bytes more)";
    return where + "the file ends here; nolpgen's goes on" + more;
  }
  std::uintmax_t size = fs::file_size(file, ec);
  std::string more = ec ? "" : " (" + std::to_string(size - d.offset) + " bytes more)";
  return where + "nolpgen's file ends here; this one goes on" + more;
}

}  // namespace

int CompareSets(const fs::path& fresh, const fs::path& dir, std::FILE* out, std::string* message) {
  int missing = 0;
  int differing = 0;
  // Every file converted to LF line ends: one line for the set, not one for each.
  const bool converted = SetLooksConvertedToLf(dir);
  if (converted)
    std::fprintf(out, "%s\n", ConvertedNote(SetFilesNamed(dir), true, "nolpkit check").c_str());
  for (int k = 1; k <= TestCount; ++k) {
    for (const std::string& name : {InputName(k), AnswerName(k)}) {
      if (PendingSignal() != 0) return ExitUsage;
      // In the current folder a file is named as the user would name it.
      fs::path file = ShownPath(dir, name);
      // A symbolic link to nothing is missing as a file that is not there; other
      // faults of a name are told by the comparison.
      std::error_code ec;
      if (fs::status(file, ec).type() == fs::file_type::not_found) {
        std::error_code linkError;
        const bool link = fs::is_symlink(fs::symlink_status(file, linkError));
        std::fprintf(out, "%s: missing%s\n", file.c_str(),
                     link ? " (a symbolic link to nothing)" : "");
        ++missing;
        continue;
      }
      Difference d;
      if (!CompareFiles(file, fresh / name, &d, message)) return ExitUsage;
      if (d.same) continue;
      if (!converted) std::fprintf(out, "%s\n", DescribeDifference(file, fresh / name, d).c_str());
      ++differing;
    }
  }
  int files = 2 * TestCount;
  if (missing + differing == 0) return ExitOk;
  std::fprintf(out, "verify: %d of %d files identical, %d differ, %d missing\n",
               files - missing - differing, files, differing, missing);
  return ExitFailed;
}

}  // namespace nolpkit
