// nolpkit validate: every file named (none: standard input) through the validator.
#include "commands/validate.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/parallel.h"
#include "exit_status.h"
#include "set/line_ends.h"
#include "set/validator.h"

namespace nolpkit {

int RunValidate(const ValidateOptions& options) {
  std::vector<std::string> files = options.files;
  if (files.empty()) files.emplace_back("-");
  // The files are read side by side and their faults told in the order given.
  // Standard input can be read once only: where it is named, the files go one by
  // one, in order, as a second "-" finds it at its end.
  struct Outcome {
    bool valid = true;
    bool readable = true;
    std::string message;
  };
  std::vector<Outcome> outcomes(files.size());
  auto validate = [&](std::size_t i) {
    Outcome& o = outcomes[i];
    o.valid = ValidateInputFile(files[i], options.lf, nullptr, &o.message, &o.readable);
  };
  if (std::find(files.begin(), files.end(), "-") != files.end()) {
    for (std::size_t i = 0; i < files.size(); ++i) validate(i);
  } else {
    ForEachIndex(files.size(), validate);
  }
  // Files whose line ends look converted to LF are told of once: a file alone keeps
  // its fault and gets the sentence too, several get the sentence alone.
  std::vector<bool> converted(files.size(), false);
  std::size_t convertedCount = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Outcome& o = outcomes[i];
    if (o.valid || !o.readable || options.lf || files[i] == "-") continue;
    converted[i] = FaultLooksConverted(o.message, files[i]);
    convertedCount += converted[i];
  }
  std::size_t invalid = 0;
  std::size_t unreadable = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Outcome& o = outcomes[i];
    if (o.valid) continue;
    if (!converted[i] || convertedCount == 1) std::fprintf(stderr, "%s\n", o.message.c_str());
    ++(o.readable ? invalid : unreadable);
  }
  if (convertedCount > 0) {
    std::string what;
    if (convertedCount == 1) {
      for (std::size_t i = 0; i < files.size(); ++i)
        if (converted[i]) what = files[i];
    } else {
      what = (convertedCount == files.size() ? "all " : "") + std::to_string(convertedCount) +
             " files";
    }
    std::fprintf(stderr, "nolpkit validate: %s\n",
                 ConvertedNote(what, convertedCount > 1, "nolpkit validate").c_str());
  }
  std::size_t count = files.size();
  const char* files_word = count == 1 ? "file" : "files";
  if (invalid + unreadable == 0) {
    std::printf("%zu %s valid\n", count, files_word);
    return ExitValid;
  }
  if (invalid > 0) std::printf("%zu of %zu %s invalid\n", invalid, count, files_word);
  if (unreadable > 0) std::printf("%zu of %zu %s unreadable\n", unreadable, count, files_word);
  return unreadable > 0 ? ExitUsage : ExitInvalid;
}

Runner DeclareValidate(CLI::App& command, const Context&) {
  auto options = std::make_shared<ValidateOptions>();
  command.add_option("FILE", options->files, "input files (none: standard input)");
  command.add_flag("--lf", options->lf, "lines end in line feed alone, not CR LF");
  command.footer("Faults go to standard error as FILE:LINE:COLUMN: what.");
  return [options] { return RunValidate(*options); };
}

}  // namespace nolpkit
