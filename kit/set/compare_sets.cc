#include "set/compare_sets.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "base/messages.h"
#include "base/program_run.h"
#include "base/read_open.h"
#include "exit_status.h"
#include "set/compare_files.h"
#include "set/extra_hacks.h"
#include "set/extra_tests.h"
#include "set/line_ends.h"
#include "set/set_files.h"

namespace nolpkit {

namespace fs = std::filesystem;

namespace {

// One line for a file that differs from the generator's: where, and what stands there.
std::string DescribeDifference(const fs::path& file, const fs::path& fresh, const Difference& d,
                               const std::string& writer) {
  std::string where =
      file.string() + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) + ": ";
  std::error_code ec;
  if (d.first >= 0 && d.second >= 0)
    return where + "differs: the file has " + ShowByte(d.first) + ", " + writer + " wrote " +
           ShowByte(d.second);
  if (d.first < 0) {
    std::uintmax_t size = fs::file_size(fresh, ec);
    std::string more = ec ? "" : " (" + std::to_string(size - d.offset) + " bytes more)";
    return where + "the file ends here; " + writer + "'s goes on" + more;
  }
  std::uintmax_t size = fs::file_size(file, ec);
  std::string more = ec ? "" : " (" + std::to_string(size - d.offset) + " bytes more)";
  return where + writer + "'s file ends here; this one goes on" + more;
}

// Compares every file of names in dir with its namesake in fresh, counting the missing
// and the differing ones; false with message set when a file cannot be read or a signal
// is pending.
bool CompareNamed(const fs::path& fresh, const fs::path& dir, const std::vector<std::string>& names,
                  const std::string& writer, bool quiet, std::FILE* out, int* missing,
                  int* differing, std::string* message) {
  for (const std::string& name : names) {
    if (PendingSignal() != 0) return false;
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
      ++*missing;
      continue;
    }
    Difference d;
    if (!CompareFiles(file, fresh / name, &d, message)) return false;
    if (d.same) continue;
    if (!quiet)
      std::fprintf(out, "%s\n", DescribeDifference(file, fresh / name, d, writer).c_str());
    ++*differing;
  }
  return true;
}

}  // namespace

int CompareSets(const fs::path& fresh, const fs::path& dir, std::FILE* out, std::string* message) {
  int missing = 0;
  int differing = 0;
  // Every file converted to LF line ends: one line for the set, not one for each.
  const bool converted = SetLooksConvertedToLf(dir);
  if (converted)
    std::fprintf(out, "%s\n", ConvertedNote(SetFilesNamed(dir), true, "nolpkit check").c_str());
  std::vector<std::string> names;
  for (int k = 1; k <= TestCount; ++k) {
    names.push_back(InputName(k));
    names.push_back(AnswerName(k));
  }
  if (!CompareNamed(fresh, dir, names, "nolpgen", converted, out, &missing, &differing, message))
    return ExitUsage;
  int files = 2 * TestCount;
  if (missing + differing == 0) return ExitOk;
  std::fprintf(out, "verify: %d of %d files identical, %d differ, %d missing\n",
               files - missing - differing, files, differing, missing);
  return ExitFailed;
}

int CompareExtraSets(const fs::path& fresh, const fs::path& dir, int count, std::FILE* out,
                     std::string* message) {
  std::vector<std::string> names;
  for (int k = 1; k <= count; ++k) {
    names.push_back(ExtraInputName(k));
    names.push_back(ExtraAnswerName(k));
    names.push_back(ExtraDescriptionName(k));
  }
  // A supplementary test beyond those the kit writes is no test of it.
  const int present = CountExtraTests(dir);
  for (int k = count + 1; k <= present; ++k)
    std::fprintf(out, "%s: not a supplementary test the kit writes\n",
                 ShownPath(dir, ExtraInputName(k)).c_str());
  int missing = 0;
  int differing = 0;
  if (!CompareNamed(fresh, dir, names, "the kit", false, out, &missing, &differing, message))
    return ExitUsage;
  const int extraTests = present - std::min(present, count);
  const int files = static_cast<int>(names.size());
  if (missing + differing + extraTests == 0) return ExitOk;
  std::fprintf(out, "verify: %d of %d supplementary files identical, %d differ, %d missing\n",
               files - missing - differing, files, differing, missing);
  return ExitFailed;
}

namespace {

// True when the file's first line ends in a line feed alone; false when it ends in CR
// LF, or the file cannot be read or holds no line end in its first kilobytes.
bool FirstLineEndsInLf(const fs::path& file) {
  std::string bytes, ignored;
  if (!ReadRegularFile(file, 65536, &bytes, &ignored)) return false;
  const std::size_t end = bytes.find('\n');
  return end != std::string::npos && (end == 0 || bytes[end - 1] != '\r');
}

}  // namespace

int CompareExtraWithKit(const fs::path& extra, const fs::path& written, std::FILE* out, bool* lf,
                        std::string* message) {
  *lf = FirstLineEndsInLf(extra / ExtraInputName(1));
  std::error_code ec;
  if (!fs::create_directory(written, ec)) {
    *message = PathError(written, ec);
    return ExitUsage;
  }
  if (!WriteExtraTests(written, *lf, message) || PendingSignal() != 0) return ExitUsage;
  int count = static_cast<int>(ExtraTests(false).size());
  // A test of kept counterexamples after the kit's own (extra --hacks) holds to its own
  // rule, and then stands beside the fresh ones as it is.
  std::string why;
  if (HoldsHacksTest(extra, count + 1, &why)) {
    ++count;
    for (const std::string& name :
         {ExtraInputName(count), ExtraAnswerName(count), ExtraDescriptionName(count)})
      if (!fs::copy_file(extra / name, written / name, ec)) {
        *message = PathError(extra / name, ec);
        return ExitUsage;
      }
  } else if (!why.empty()) {
    std::fprintf(out, "%s\n", why.c_str());
  }
  return CompareExtraSets(written, extra, count, out, message);
}

}  // namespace nolpkit
