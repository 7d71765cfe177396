// nolpkit check: the one command to run before a contest. Every input file of the set
// is validated and judged again in one pass, and the answers are compared with the
// answer file's, line by line.
#include "commands/check.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/descriptor.h"
#include "base/messages.h"
#include "base/parallel.h"
#include "base/read_open.h"
#include "exit_status.h"
#include "set/answer_file.h"
#include "set/line_ends.h"
#include "set/second_judge.h"
#include "set/set_files.h"
#include "set/validator.h"

namespace nolpkit {
namespace {

// The cases of a test as a column: "  14 cases".
std::string Cases(std::uint32_t cases) {
  std::string count = std::to_string(cases);
  return std::string(count.size() < 3 ? 3 - count.size() : 0, ' ') + count + " cases";
}

// What one test came to: true when it agrees; report gets its line, and the reason
// when it does not.
bool CheckTest(const std::filesystem::path& dir, bool lf, const std::string& inputName,
               const std::string& answerName, std::string* report, std::string* ioError) {
  const std::string input = ShownPath(dir, inputName).string();
  const std::string answer = ShownPath(dir, answerName).string();

  std::vector<bool> judged;
  CaseVisitor judge = [&judged](const std::int32_t* coords, std::uint32_t n) {
    judged.push_back(IsSymmetric(coords, n));
  };
  InputStats stats;
  std::string message;
  bool readable = true;
  if (!ValidateInputFile(input, lf, &stats, &message, &readable, judge)) {
    *report = input + "  " + (readable ? "invalid" : "unreadable") + "\n" + message + "\n";
    if (!readable && SomethingAt(input)) *ioError = message;
    return false;
  }
  // An answer file that is there and cannot be read is no disagreement.
  {
    Fd probe(OpenRegularForReading(answer, &message));
    if (probe.fd < 0 && SomethingAt(answer)) {
      *report = input + "  " + Cases(stats.cases) + "  answer file unreadable\n" + message + "\n";
      *ioError = message;
      return false;
    }
  }
  std::vector<bool> given;
  if (!ReadAnswerFile(answer, stats.cases, &given, &message, lf)) {
    *report = input + "  " + Cases(stats.cases) + "  answer file rejected\n" + message + "\n";
    return false;
  }
  for (std::size_t i = 0; i < judged.size(); ++i) {
    if (judged[i] == given[i]) continue;
    *report = input + "  " + Cases(stats.cases) + "  disagrees\n" +
              DisagreementFault(answer, i + 1, judged[i], given[i]) + "\n";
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
  // The 48, then the supplementary tests, each under its own name.
  struct Test {
    std::filesystem::path dir;
    std::string input, answer;
  };
  std::vector<Test> tests;
  for (int k = 1; k <= TestCount; ++k) tests.push_back({dir, InputName(k), AnswerName(k)});
  if (!options.extra.empty()) {
    if (!RequireFolder("check", options.extra)) return ExitUsage;
    const int count = CountExtraTests(options.extra);
    if (count == 0) {
      std::fprintf(stderr, "nolpkit check: %s: no supplementary test there\n",
                   (std::filesystem::path(options.extra) / ExtraInputName(1)).c_str());
      return ExitUsage;
    }
    for (int k = 1; k <= count; ++k)
      tests.push_back({options.extra, ExtraInputName(k), ExtraAnswerName(k)});
  }
  const int total = static_cast<int>(tests.size());
  std::vector<std::string> reports(tests.size());
  std::vector<std::string> ioErrors(tests.size());
  std::vector<char> agrees(tests.size(), 0);
  ForEachIndex(tests.size(), [&](std::size_t i) {
    agrees[i] = CheckTest(tests[i].dir, options.lf, tests[i].input, tests[i].answer, &reports[i],
                          &ioErrors[i]);
  });
  int agreeing = 0;
  for (int i = 0; i < total; ++i) {
    std::fputs(reports[i].c_str(), stdout);
    agreeing += agrees[i];
  }
  // A file that is there and cannot be read (a FIFO, no permission): no verdict.
  for (const std::string& error : ioErrors) {
    if (error.empty()) continue;
    FlushStandardOutput();
    std::fprintf(stderr, "nolpkit check: %s\n", error.c_str());
    return ExitUsage;
  }
  if (agreeing == total) {
    std::printf("all %d tests agree\n", total);
    return ExitOk;
  }
  std::printf("%d of %d tests do not agree\n", total - agreeing, total);
  return ExitFailed;
}

Runner DeclareCheck(CLI::App& command, const Context&) {
  auto options = std::make_shared<CheckOptions>();
  command.add_option("DIR", options->dir, "the folder of the set")->capture_default_str();
  command.add_flag("--lf", options->lf, "lines end in line feed alone, not CR LF");
  command
      .add_option("--extra", options->extra,
                  "also the supplementary tests of this folder (nolpkit extra writes them)")
      ->type_name("DIR");
  return [options] { return RunCheck(*options); };
}

}  // namespace nolpkit
