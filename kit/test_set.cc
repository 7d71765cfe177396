/*
 * Names a test folder's files by number and gathers the figures of one test. ReadTestStats checks
 * the input first, because the case count found there is what the answer file is then read
 * against. Results reach the caller's stats only once both files have passed.
 */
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
  // Dropping the leading 1 pads to two digits: 7 gives 107, then "07". This holds for k from 0 to
  // 99; 100 would give "00".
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
  int k = 0;
  // The count stops at the first gap: with 01, 02 and 04 present it is 2.
  std::error_code ec;
  while (k < 99 && fs::exists(dir / ExtraInputName(k + 1), ec)) ++k;
  return k;
}

int ReadTestStats(const fs::path& dir, int k, TestStats* stats, std::string* message) {
  TestStats s;
  s.test = k;
  bool readable = true;
  if (!ValidateInputFile(dir / InputName(k), false, &s.input, message, &readable))
    return readable ? ExitFailed : ExitUsage;
  fs::path answerFile = dir / AnswerName(k);
  std::error_code ec;
  s.answerBytes = fs::file_size(answerFile, ec);
  if (ec) {
    *message = PathError(answerFile, ec);
    return ExitUsage;
  }
  std::vector<bool> answers;
  if (!ReadAnswerFile(answerFile, s.input.cases, &answers, message)) return ExitFailed;
  s.yes = static_cast<std::uint32_t>(std::count(answers.begin(), answers.end(), true));
  s.no = static_cast<std::uint32_t>(answers.size()) - s.yes;
  *stats = std::move(s);
  return ExitOk;
}

}  // namespace nolpkit
