// nolpkit validate: every file named (none: standard input) through the validator.
#include <cstdio>
#include <string>
#include <vector>

#include "kit/commands.h"

namespace nolpkit {

// Passes each file through ValidateInputFile and turns two tallies, invalid and unreadable, into
// the exit status. A bad file does not end the loop: its message goes to standard error at once,
// and the counts follow on standard output.
int RunValidate(const ValidateOptions& options) {
  std::vector<std::string> files = options.files;
  if (files.empty()) files.emplace_back("-");
  std::size_t invalid = 0;
  std::size_t unreadable = 0;
  for (const std::string& file : files) {
    std::string message;
    bool readable = true;
    if (ValidateInputFile(file, options.lf, nullptr, &message, &readable)) continue;
    std::fprintf(stderr, "%s\n", message.c_str());
    ++(readable ? invalid : unreadable);
  }
  std::size_t count = files.size();
  const char* files_word = count == 1 ? "file" : "files";
  if (invalid + unreadable == 0) {
    std::printf("%zu %s valid\n", count, files_word);
    return ExitValid;
  }
  if (invalid > 0) std::printf("%zu of %zu %s invalid\n", invalid, count, files_word);
  if (unreadable > 0) std::printf("%zu of %zu %s unreadable\n", unreadable, count, files_word);
  // Unreadable outranks invalid: with one of each, both lines are printed but ExitUsage is
  // returned.
  return unreadable > 0 ? ExitUsage : ExitInvalid;
}

}  // namespace nolpkit
