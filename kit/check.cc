// nolpkit check: the one command to run before a contest. Every input file of the set
// is validated and judged again in one pass, and the answers are compared with the
// answer file's, line by line.
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "kit/commands.h"

namespace nolpkit {
namespace {

// What one test came to; false when it does not agree, with the reason printed.
bool CheckTest(const std::filesystem::path& dir, bool here, int k) {
  auto shown = [&](const std::string& name) { return here ? name : (dir / name).string(); };
  const std::string input = shown(InputName(k));
  const std::string answer = shown(AnswerName(k));

  std::vector<bool> judged;
  CaseVisitor judge = [&judged](const std::int32_t* coords, std::uint32_t n) {
    judged.push_back(IsSymmetric(coords, n));
  };
  InputStats stats;
  std::string message;
  bool readable = true;
  if (!ValidateInputFile(input, false, &stats, &message, &readable, judge)) {
    std::printf("%s  %s\n%s\n", input.c_str(), readable ? "invalid" : "unreadable",
                message.c_str());
    return false;
  }
  std::vector<bool> given;
  if (!ReadAnswerFile(answer, stats.cases, &given, &message)) {
    std::printf("%s  %3u cases  answer file rejected\n%s\n", input.c_str(), stats.cases,
                message.c_str());
    return false;
  }
  for (std::size_t i = 0; i < judged.size(); ++i) {
    if (judged[i] == given[i]) continue;
    std::printf("%s  %3u cases  disagrees\n%s:%zu: the second judge says %s, the file says %s\n",
                input.c_str(), stats.cases, answer.c_str(), i + 1, judged[i] ? "YES" : "NO",
                given[i] ? "YES" : "NO");
    return false;
  }
  std::printf("%s  %3u cases  ok\n", input.c_str(), stats.cases);
  return true;
}

}  // namespace

int RunCheck(const CheckOptions& options) {
  std::error_code error;
  const std::filesystem::path dir = options.dir;
  if (!std::filesystem::is_directory(dir, error)) {
    std::fprintf(stderr, "nolpkit check: %s: not a folder\n", options.dir.c_str());
    return ExitUsage;
  }
  const bool here = dir == ".";
  int agreeing = 0;
  for (int k = 1; k <= TestCount; ++k) {
    if (CheckTest(dir, here, k)) ++agreeing;
  }
  if (agreeing == TestCount) {
    std::printf("all %d tests agree\n", TestCount);
    return ExitOk;
  }
  std::printf("%d of %d tests do not agree\n", TestCount - agreeing, TestCount);
  return ExitFailed;
}

}  // namespace nolpkit
