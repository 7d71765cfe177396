// nolpkit's command line as main.cc reads it: what stands first (an unknown
// subcommand or option, help), the program's name on every message, and standard
// output that cannot be written, which ends every subcommand and --help with exit 2.
#include <gtest/gtest.h>

#include "kit_support.h"

namespace {

// Every line of err starts with the program's name, as in GNU tools, but the hint
// to run --help.
void ExpectNamed(const std::string& err, const std::string& who) {
  std::size_t at = 0;
  while (at < err.size()) {
    std::size_t end = err.find('\n', at);
    std::string line = err.substr(at, end - at);
    if (line.rfind("Run nolpkit", 0) != 0) {
      EXPECT_EQ(line.rfind(who + ": ", 0), 0u) << "not named " << who << ": " << line;
    }
    at = end == std::string::npos ? err.size() : end + 1;
  }
}

TEST(CommandLine, NamesAnUnknownSubcommandOrOptionAndTakesHelp) {
  const std::string list =
      "validate, judge, check, verify, stats, export, run, strength, hack, extra or report";
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string who;
    std::string said;  // in standard error (exit 2) or standard output (exit 0)
  } cases[] = {
      {{"bogus"}, 2, "nolpkit", "unknown subcommand \"bogus\"; the subcommands are " + list},
      {{"-V"}, 2, "nolpkit", "unknown option -V (the version is nolpkit --version)"},
      {{"--frob", "check"}, 2, "nolpkit", "unknown option --frob"},
      {{}, 2, "nolpkit", "a subcommand is required: " + list},
      {{"help", "bogus"}, 2, "nolpkit", "unknown subcommand \"bogus\""},
      {{"judge"}, 2, "nolpkit judge", "FILE is required"},
      {{"check", "a", "b"}, 2, "nolpkit check", "not expected: b"},
      {{"stats", "--frob"}, 2, "nolpkit stats", "not expected: --frob"},
      {{"help"}, 0, "", "Usage: nolpkit [OPTIONS] SUBCOMMAND"},
      {{"help", "judge"}, 0, "", "Usage: nolpkit judge [OPTIONS] FILE"},
      {{"help", "--help"}, 0, "", "Usage: nolpkit [OPTIONS] SUBCOMMAND"},
      {{"--version"}, 0, "", "nolpkit 1."},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {NOLPKIT_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    kittest::RunResult run = kittest::Run(argv);
    SCOPED_TRACE(c.args.empty() ? "(nothing)" : c.args[0]);
    EXPECT_EQ(run.exitCode, c.exit) << run.out << run.err;
    EXPECT_NE((c.exit == 0 ? run.out : run.err).find(c.said), std::string::npos)
        << run.out << run.err;
    if (c.exit == 0) {
      EXPECT_EQ(run.err, "");
    } else {
      ExpectNamed(run.err, c.who);
    }
  }
  // help is --help.
  EXPECT_EQ(kittest::Run({NOLPKIT_PATH, "help"}).out, kittest::Run({NOLPKIT_PATH, "--help"}).out);
  EXPECT_EQ(kittest::Run({NOLPKIT_PATH, "help", "verify"}).out,
            kittest::Run({NOLPKIT_PATH, "verify", "--help"}).out);
}

// Standard output on a full disk: each subcommand, and --help, ends with exit 2 and
// says so, whatever its own verdict would have been.
TEST(CommandLine, OutputThatCannotBeWrittenEndsInExit2) {
  ASSERT_FALSE(kittest::TestSet().empty());
  const std::string set = kittest::TestSet().string();
  struct Case {
    std::string args;
    std::string who;
  } cases[] = {
      {"judge " + set + "/nolp.i07", "nolpkit judge"},
      {"validate " + set + "/nolp.i01", "nolpkit validate"},
      {"check " + set, "nolpkit check"},
      {"verify " + set, "nolpkit verify"},
      {"stats " + set, "nolpkit stats"},
      {"stats --tsv " + set, "nolpkit stats"},
      {"--help", "nolpkit"},
      {"help", "nolpkit"},
      {"judge --help", "nolpkit judge"},
      {"--version", "nolpkit"},
  };
  for (const Case& c : cases) {
    kittest::RunResult run =
        kittest::RunShell(std::string(NOLPKIT_PATH) + " " + c.args + " >/dev/full");
    EXPECT_EQ(run.exitCode, 2) << c.args << ": " << run.err;
    EXPECT_NE(run.err.find(c.who + ": cannot write standard output: No space left on device\n"),
              std::string::npos)
        << c.args << ": " << run.err;
  }
}

}  // namespace
