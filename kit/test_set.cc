#include "test_set.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "answer_file.h"
#include "exit_status.h"
#include "messages.h"

namespace nolpkit {

namespace fs = std::filesystem;

std::string InputName(int k) {
  return "nolp.i" + std::to_string(100 + k).substr(1);
}

std::string AnswerName(int k) {
  return "nolp.o" + std::to_string(100 + k).substr(1);
}

fs::path ShownPath(const fs::path& dir, const std::string& name) {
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

int ReadTestStats(const fs::path& dir, int k, TestStats* stats, std::string* message, bool lf) {
  TestStats s;
  s.test = k;
  bool readable = true;
  if (!ValidateInputFile(ShownPath(dir, InputName(k)), lf, &s.input, message, &readable))
    return readable ? ExitFailed : ExitUsage;
  fs::path answerFile = ShownPath(dir, AnswerName(k));
  std::error_code ec;
  s.answerBytes = fs::file_size(answerFile, ec);
  if (ec) {
    *message = PathError(answerFile, ec);
    return ExitUsage;
  }
  std::vector<bool> answers;
  if (!ReadAnswerFile(answerFile, s.input.cases, &answers, message, lf)) return ExitFailed;
  s.yes = static_cast<std::uint32_t>(std::count(answers.begin(), answers.end(), true));
  s.no = static_cast<std::uint32_t>(answers.size()) - s.yes;
  *stats = std::move(s);
  return ExitOk;
}

}  // namespace nolpkit
