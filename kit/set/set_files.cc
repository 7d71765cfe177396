/*
 * Names the files of the set and of the extra tests, looks at what a folder holds, and turns a
 * test's two files into figures. ShownPath puts the folder before a name, SetFiles lists the whole
 * set with it, and HoldsNoSet walks that list. ReadTestStats and TestStatsOfBytes do the same work
 * from disk and from memory, the input before its answers; TotalStats and StatsWarnings work on
 * the results.
 */
#include "set/set_files.h"

#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "base/descriptor.h"
#include "base/messages.h"
#include "base/read_open.h"
#include "exit_status.h"
#include "set/answer_file.h"

namespace nolpkit {

namespace fs = std::filesystem;

std::string InputName(int k) {
  // Adding 100 keeps the leading zero: 7 becomes "107", cut to "07". This holds for k from 0 to
  // 99.
  return "nolp.i" + std::to_string(100 + k).substr(1);
}

std::string AnswerName(int k) {
  return "nolp.o" + std::to_string(100 + k).substr(1);
}

std::string ExtraInputName(int k) {
  return "extra.i" + std::to_string(100 + k).substr(1);
}

std::string ExtraAnswerName(int k) {
  return "extra.o" + std::to_string(100 + k).substr(1);
}

std::string ExtraDescriptionName(int k) {
  return "extra.d" + std::to_string(100 + k).substr(1);
}

int CountExtraTests(const fs::path& dir) {
  // Counting stops at the first gap: with extra.i01 and extra.i03 there, the result is 1. The
  // bound of 99 is the last number two digits can hold.
  int k = 0;
  std::error_code ec;
  while (k < 99 && fs::exists(dir / ExtraInputName(k + 1), ec)) ++k;
  return k;
}

fs::path ShownPath(const fs::path& dir, const std::string& name) {
  // Decided from the spelling alone, without a look at the disk: "./" and "set/.." both normalize
  // to "." and give the bare name.
  return dir.empty() || dir.lexically_normal() == "." ? fs::path(name) : dir / name;
}

std::vector<fs::path> SetFiles(const fs::path& dir) {
  std::vector<fs::path> files;
  for (int k = 1; k <= TestCount; ++k) {
    files.push_back(ShownPath(dir, InputName(k)));
    files.push_back(ShownPath(dir, AnswerName(k)));
  }
  return files;
}

bool HoldsNoSet(const fs::path& dir, std::string* message) {
  for (const fs::path& file : SetFiles(dir)) {
    std::error_code ec;
    // Only a plain "not found" counts as absent. A file whose status cannot be told gives another
    // type, so the folder is not called empty of the set.
    if (fs::status(file, ec).type() != fs::file_type::not_found) return false;
  }
  const std::string where = ShownPath(dir, "x") == "x" ? "the current folder" : dir.string();
  *message = where + " holds no nolp test set (not one of nolp.i01 to nolp.i" +
             std::to_string(TestCount) + " and nolp.o01 to nolp.o" + std::to_string(TestCount) +
             ")";
  return true;
}

std::vector<std::string> StrayNames(const fs::path& dir) {
  std::vector<std::string> ours;
  for (int k = 1; k <= TestCount; ++k) {
    ours.push_back(InputName(k));
    ours.push_back(AnswerName(k));
  }
  std::vector<std::string> stray;
  std::error_code ec;
  // Errors go to ec instead of being thrown; a folder that cannot be opened gives an empty list.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (std::find(ours.begin(), ours.end(), name) != ours.end()) continue;
    std::error_code typeError;
    // is_directory follows links, so the second test keeps the slash from a link to a folder.
    stray.push_back(name + (it->is_directory(typeError) && !it->is_symlink(typeError) ? "/" : ""));
  }
  std::sort(stray.begin(), stray.end());
  return stray;
}

int ReadTestStats(const fs::path& dir, int k, TestStats* stats, std::string* message, bool lf) {
  // Filled in locally and handed over at the end, so the caller's stats stay unchanged on any
  // failure.
  TestStats s;
  s.test = k;
  bool readable = true;
  // The input goes first because its case count is handed to the answer reader. readable separates
  // a file that breaks the format from one that could not be read.
  if (!ValidateInputFile(ShownPath(dir, InputName(k)), lf, &s.input, message, &readable))
    return readable ? ExitFailed : ExitUsage;
  fs::path answerFile = ShownPath(dir, AnswerName(k));
  {
    // Its size from the file the answer reader then reads: a regular one, or none.
    Fd answer(OpenRegularForReading(answerFile, message));
    struct stat info;
    if (answer.fd < 0) return ExitUsage;
    if (fstat(answer.fd, &info) != 0) {
      *message = ErrnoText(answerFile, errno);
      return ExitUsage;
    }
    s.answerBytes = static_cast<std::uintmax_t>(info.st_size);
  }
  std::vector<bool> answers;
  if (!ReadAnswerFile(answerFile, s.input.cases, &answers, message, lf)) return ExitFailed;
  s.yes = static_cast<std::uint32_t>(std::count(answers.begin(), answers.end(), true));
  s.no = static_cast<std::uint32_t>(answers.size()) - s.yes;
  *stats = std::move(s);
  return ExitOk;
}

int TestStatsOfBytes(const fs::path& dir, int k, std::string_view input, std::string_view answer,
                     TestStats* stats, std::string* message, bool lf) {
  TestStats s;
  s.test = k;
  // Piece 0 hands the reader all bytes at once. In the current folder a fault "-:3:1: ..." of test
  // 7 leaves here as "nolp.i07:3:1: ...".
  if (!ValidateInputBytes(input, lf, 0, &s.input, message)) {
    // The reader names bytes "-"; the file they came from is named in its place.
    if (message->rfind("-", 0) == 0) message->replace(0, 1, ShownPath(dir, InputName(k)).string());
    return ExitFailed;
  }
  s.answerBytes = answer.size();
  std::vector<bool> answers;
  if (!ReadAnswerBytes(answer, ShownPath(dir, AnswerName(k)), s.input.cases, &answers, message, lf))
    return ExitFailed;
  s.yes = static_cast<std::uint32_t>(std::count(answers.begin(), answers.end(), true));
  s.no = static_cast<std::uint32_t>(answers.size()) - s.yes;
  *stats = std::move(s);
  return ExitOk;
}

TestStats TotalStats(const std::vector<TestStats>& tests) {
  TestStats all;
  // The first test sets the extremes outright, so no starting value takes part: smallest counts of
  // 5 and then 3 give 5, then 3. With no tests the result keeps its defaults.
  bool first = true;
  for (const TestStats& t : tests) {
    const InputStats& in = t.input;
    all.input.cases += in.cases;
    all.input.points += in.points;
    all.input.bytes += in.bytes;
    all.yes += t.yes;
    all.no += t.no;
    all.answerBytes += t.answerBytes;
    all.input.minPoints = first ? in.minPoints : std::min(all.input.minPoints, in.minPoints);
    all.input.maxPoints = first ? in.maxPoints : std::max(all.input.maxPoints, in.maxPoints);
    all.input.minCoord = first ? in.minCoord : std::min(all.input.minCoord, in.minCoord);
    all.input.maxCoord = first ? in.maxCoord : std::max(all.input.maxCoord, in.maxCoord);
    first = false;
  }
  return all;
}

std::vector<std::string> StatsWarnings(const std::vector<TestStats>& tests) {
  std::vector<std::string> warnings;
  for (const TestStats& t : tests) {
    // Without cases both counts are zero, and the file would get both warnings.
    if (t.input.cases == 0) continue;
    if (t.no == 0) warnings.push_back(AnswerName(t.test) + ": every answer is YES");
    if (t.yes == 0) warnings.push_back(AnswerName(t.test) + ": every answer is NO");
  }
  return warnings;
}

}  // namespace nolpkit
