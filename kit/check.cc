// nolpkit check: the one command to run before a contest. Every input file of the set
// is validated and judged again in one pass, and the answers are compared with the
// answer file's, line by line.
#include "check.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "answer_file.h"
#include "exit_status.h"
#include "line_ends.h"
#include "messages.h"
#include "parallel.h"
#include "second_judge.h"
#include "test_set.h"
#include "validator.h"

namespace nolpkit {
namespace {

// The cases of a test as a column: "  14 cases".
std::string Cases(std::uint32_t cases) {
  std::string count = std::to_string(cases);
  return std::string(count.size() < 3 ? 3 - count.size() : 0, ' ') + count + " cases";
}

// What one test came to: true when it agrees; report gets its line, and the reason
// when it does not.
bool CheckTest(const std::filesystem::path& dir, bool lf, int k, std::string* report) {
  const std::string input = ShownPath(dir, InputName(k)).string();
  const std::string answer = ShownPath(dir, AnswerName(k)).string();

  std::vector<bool> judged;
  CaseVisitor judge = [&judged](const std::int32_t* coords, std::uint32_t n) {
    judged.push_back(IsSymmetric(coords, n));
  };
  InputStats stats;
  std::string message;
  bool readable = true;
  if (!ValidateInputFile(input, lf, &stats, &message, &readable, judge)) {
    *report = input + "  " + (readable ? "invalid" : "unreadable") + "\n" + message + "\n";
    return false;
  }
  std::vector<bool> given;
  if (!ReadAnswerFile(answer, stats.cases, &given, &message, lf)) {
    *report = input + "  " + Cases(stats.cases) + "  answer file rejected\n" + message + "\n";
    return false;
  }
  for (std::size_t i = 0; i < judged.size(); ++i) {
    if (judged[i] == given[i]) continue;
    *report = input + "  " + Cases(stats.cases) + "  disagrees\n" + answer + ":" +
              std::to_string(i + 1) + ":1: the second judge says " + (judged[i] ? "YES" : "NO") +
              ", the file says " + (given[i] ? "YES" : "NO") + "\n";
    return false;
  }
  *report = input + "  " + Cases(stats.cases) + "  ok\n";
  return true;
}

}  // namespace

int RunCheck(const CheckOptions& options) {
  const std::filesystem::path dir = options.dir;
  if (!RequireFolder("check", dir)) return ExitUsage;
  std::string none;
  if (HoldsNoSet(dir, &none)) {
    std::fprintf(stderr, "nolpkit check: %s\n", none.c_str());
    return ExitFailed;
  }
  // The tests are checked side by side and told in their order.
  // A set whose line ends were all converted gets one line, not a fault in each file.
  if (!options.lf && SetLooksConvertedToLf(dir)) {
    std::printf("%s\n", ConvertedNote(SetFilesNamed(dir), true, "nolpkit check").c_str());
    std::printf("%d of %d tests do not agree\n", TestCount, TestCount);
    return ExitFailed;
  }
  std::vector<std::string> reports(TestCount);
  std::vector<char> agrees(TestCount, 0);
  ForEachIndex(TestCount, [&](std::size_t i) {
    agrees[i] = CheckTest(dir, options.lf, static_cast<int>(i) + 1, &reports[i]);
  });
  int agreeing = 0;
  for (int i = 0; i < TestCount; ++i) {
    std::fputs(reports[i].c_str(), stdout);
    agreeing += agrees[i];
  }
  if (agreeing == TestCount) {
    std::printf("all %d tests agree\n", TestCount);
    return ExitOk;
  }
  std::printf("%d of %d tests do not agree\n", TestCount - agreeing, TestCount);
  return ExitFailed;
}

Runner DeclareCheck(CLI::App& command, const Context&) {
  auto options = std::make_shared<CheckOptions>();
  command.add_option("DIR", options->dir, "the folder of the set")->capture_default_str();
  command.add_flag("--lf", options->lf, "lines end in line feed alone, not CR LF");
  return [options] { return RunCheck(*options); };
}

}  // namespace nolpkit
