// The test of kept counterexamples, built from the folder's files through the strict
// reader and judged by the kit's own judge.
#include "set/extra_hacks.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <vector>

#include "set/second_judge.h"
#include "set/set_files.h"
#include "set/validator.h"

namespace nolpkit {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t MaxCases = 100;
// A line of 1000 points with six-character coordinates takes 21001 bytes with its CR LF, so 100 of
// them come to about 2.1 million, under this limit of 4194304.
constexpr std::uintmax_t MaxFileBytes = 4u << 20;  // more than 100 longest lines

// The cases of path, each as its line, and their answers.
bool ReadCases(const fs::path& path, std::vector<std::string>* lines, std::vector<bool>* answers,
               std::string* message) {
  // The validator hands each case to visit as it reads, so cases may already have been collected
  // when a later line turns out invalid. Hence lines is put back and found cleared between the two
  // attempts.
  InputStats stats;
  bool valid = false;
  std::vector<bool> found;
  auto visit = [&](const std::int32_t* coords, std::uint32_t n) {
    std::string line;
    for (std::uint32_t i = 0; i < 3 * n; ++i) {
      if (i > 0) line += ' ';
      line += std::to_string(coords[i]);
    }
    lines->push_back(line);
    found.push_back(IsSymmetric(coords, n));
  };
  // CR LF is tried first, then LF alone; a file mixing the two fits neither.
  for (bool lf : {false, true}) {
    std::vector<std::string> before = *lines;
    found.clear();
    std::string why;
    bool readable = true;
    valid = ValidateInputFile(path, lf, &stats, &why, &readable, visit);
    if (valid) break;
    *lines = before;
    // A file that cannot be read gets no second attempt.
    if (!readable || lf) {
      *message = why;
      return false;
    }
  }
  // Appended only once the whole file is valid, so that answers[i] stays the answer to lines[i]
  // across files.
  answers->insert(answers->end(), found.begin(), found.end());
  return true;
}

// Gives an empty string when the file cannot be opened; callers check the size first, which also
// bounds the memory used.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

bool HacksTest(const fs::path& dir, int number, bool lf, ExtraTest* test, std::string* message) {
  std::error_code ec;
  std::vector<std::string> names;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".in") == 0 && it->is_regular_file(ec))
      names.push_back(name);
  }
  if (ec) {
    *message = dir.string() + ": " + ec.message();
    return false;
  }
  // Directory order is unspecified; sorting makes the same folder give the same bytes each time.
  std::sort(names.begin(), names.end());
  if (names.empty()) {
    *message = dir.string() + ": no counterexample (NAME.in) there";
    return false;
  }
  std::vector<std::string> lines;
  std::vector<bool> answers;
  for (const std::string& name : names) {
    const fs::path path = dir / name;
    if (fs::file_size(path, ec) > MaxFileBytes) {
      *message = path.string() + ": larger than any input of 100 cases";
      return false;
    }
    if (!ReadCases(path, &lines, &answers, message)) return false;
    // Checked after each file, on the running total: files of 60 and 40 cases pass, 60 and 41 do
    // not.
    if (lines.size() > MaxCases) {
      *message = dir.string() + ": more than 100 cases in its counterexamples; keep fewer";
      return false;
    }
  }
  const std::string end = lf ? "\n" : "\r\n";
  // Nothing in *test is touched before this point, so a failure leaves it as it was.
  test->inputName = ExtraInputName(number);
  test->answerName = ExtraAnswerName(number);
  test->input = std::to_string(lines.size()) + end;
  for (const std::string& line : lines) test->input += line + end;
  // The answers are appended, so a reused test must first lose its old ones.
  test->answer.clear();
  for (bool a : answers) test->answer += (a ? "YES" : "NO") + end;
  test->description = HacksDescriptionStart;
  for (std::size_t i = 0; i < names.size(); ++i) test->description += (i ? ", " : "") + names[i];
  return true;
}

bool HoldsHacksTest(const fs::path& folder, int number, std::string* why) {
  why->clear();
  const fs::path description = folder / ExtraDescriptionName(number);
  std::error_code ec;
  // A missing description ends here with why empty, which tells the caller there is no such test
  // rather than a broken one.
  if (fs::file_size(description, ec) > (1u << 20) || ec) return false;
  const std::string said = Read(description);
  if (said.rfind(HacksDescriptionStart, 0) != 0) return false;
  const fs::path input = folder / ExtraInputName(number);
  // The description's own line end decides which one the input and the answers must have.
  const bool lf = said.size() < 2 || said.compare(said.size() - 2, 2, "\r\n") != 0;
  std::vector<std::string> lines;
  std::vector<bool> answers;
  InputStats stats;
  std::string message;
  bool readable = true;
  if (!ValidateInputFile(input, lf, &stats, &message, &readable,
                         [&](const std::int32_t* coords, std::uint32_t n) {
                           answers.push_back(IsSymmetric(coords, n));
                         })) {
    *why = message;
    return false;
  }
  const std::string end = lf ? "\n" : "\r\n";
  std::string expected;
  for (bool a : answers) expected += (a ? "YES" : "NO") + end;
  // The answers must match byte for byte, line ends included; a missing answer file fails the same
  // way.
  if (fs::file_size(folder / ExtraAnswerName(number), ec) > (1u << 20) || ec ||
      Read(folder / ExtraAnswerName(number)) != expected) {
    *why = ShownPath(folder, ExtraAnswerName(number)).string() +
           ": not the kit's judge's answers to " +
           ShownPath(folder, ExtraInputName(number)).string();
    return false;
  }
  return true;
}

}  // namespace nolpkit
