// nolpkit judge: the answers of one input file by the kit's second judge
// (second_judge.h), printed only once the whole file is known to be valid.
#include "commands/judge.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "exit_status.h"
#include "set/line_ends.h"
#include "set/second_judge.h"
#include "set/validator.h"

namespace nolpkit {

int RunJudge(const JudgeOptions& options) {
  std::vector<bool> answers;
  CaseVisitor judge = [&answers](const std::int32_t* coords, std::uint32_t n) {
    answers.push_back(IsSymmetric(coords, n));
  };
  std::string message;
  bool readable = true;
  // Nothing is printed before the whole file is known to be valid.
  if (!ValidateInputFile(options.file, options.lf, nullptr, &message, &readable, judge)) {
    std::fprintf(stderr, "%s\n", message.c_str());
    if (readable && !options.lf && FaultLooksConverted(message, options.file))
      std::fprintf(stderr, "nolpkit judge: %s\n",
                   ConvertedNote(options.file, false, "nolpkit judge").c_str());
    return readable ? ExitFailed : ExitUsage;
  }
  for (bool yes : answers) std::fputs(yes ? "YES\n" : "NO\n", stdout);
  return ExitOk;
}

Runner DeclareJudge(CLI::App& command, const Context&) {
  auto options = std::make_shared<JudgeOptions>();
  command.add_option("FILE", options->file, "a valid input file")->required();
  command.add_flag("--lf", options->lf, "lines end in line feed alone, not CR LF");
  return [options] { return RunJudge(*options); };
}

}  // namespace nolpkit
