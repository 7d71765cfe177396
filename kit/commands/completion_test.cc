// The shells' completions that nolpkit prints of itself: the bash one run in bash as
// a Tab runs it (COMP_WORDS and COMP_CWORD set, _nolpkit called, COMPREPLY read), its
// words checked against what --help lists, so that a subcommand or an option that the
// table gains is offered without a word written for it; the zsh one read by zsh where
// zsh is installed.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "kit_support.h"

namespace {

namespace fs = std::filesystem;

struct Completer {
  kittest::TempFolder own;
  kittest::TempFolder work;  // what the paths complete to
  std::string script = own / "nolpkit.bash";

  Completer() {
    kittest::RunResult printed = kittest::Run({NOLPKIT_PATH, "completion", "bash"});
    EXPECT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_TRUE(kittest::WriteWhole(script, printed.out));
    fs::create_directory(work.path() / "folder");
    EXPECT_TRUE(kittest::WriteWhole(work / "file", ""));
  }

  // What a Tab after words (the last one the word being completed) offers, in work/.
  std::vector<std::string> Offered(const std::vector<std::string>& words) {
    std::vector<std::string> argv = {
        "/bin/bash", "-c",
        "source \"$1\" && shift && COMP_WORDS=(\"$@\") && COMP_CWORD=$(($# - 1)) && _nolpkit;"
        " printf '%s\\n' \"${COMPREPLY[@]}\"",
        "-", script};
    argv.insert(argv.end(), words.begin(), words.end());
    kittest::RunResult run = kittest::Run(argv, work.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> offered;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) offered.push_back(line);
    return offered;
  }
};

// The names that a --help lists in its section: the first word of each line there
// ("-C,--dir DIR" gives -C and --dir), up to the next section.
std::set<std::string> Listed(const std::string& help, const std::string& section) {
  std::set<std::string> names;
  std::istringstream lines(help);
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != ' ') {
      inside = line == section;
      continue;
    }
    const std::size_t start = line.find_first_not_of(' ');
    if (!inside || start != 2) continue;  // a description carried over to its own line
    std::string word = line.substr(start, line.find(' ', start) - start);
    for (std::size_t at = 0; at <= word.size();) {
      std::size_t comma = word.find(',', at);
      if (comma == std::string::npos) comma = word.size();
      names.insert(word.substr(at, comma - at));
      at = comma + 1;
    }
  }
  return names;
}

TEST(Completion, OffersWhatTheHelpLists) {
  Completer bash;
  const std::string help = kittest::Run({NOLPKIT_PATH, "--help"}).out;
  const std::set<std::string> subcommands = Listed(help, "Subcommands:");
  ASSERT_EQ(subcommands.size(), 11u) << help;

  std::vector<std::string> first = bash.Offered({"nolpkit", ""});
  std::set<std::string> expected = subcommands;
  expected.insert({"help", "-h", "--help", "--version"});
  EXPECT_EQ(std::set<std::string>(first.begin(), first.end()), expected);
  EXPECT_EQ(first.size(), expected.size());

  for (const std::string& name : subcommands) {
    SCOPED_TRACE(name);
    const std::string own = kittest::Run({NOLPKIT_PATH, name, "--help"}).out;
    const std::set<std::string> options = Listed(own, "Options:");
    EXPECT_TRUE(options.count("--help")) << own;
    std::vector<std::string> offered = bash.Offered({"nolpkit", name, "-"});
    EXPECT_EQ(std::set<std::string>(offered.begin(), offered.end()), options);
  }
}

TEST(Completion, CompletesWordsValuesAndPaths) {
  Completer bash;
  const std::vector<std::string> folderOnly = {"folder"};
  const std::vector<std::string> both = {"file", "folder"};
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> offered;  // sorted
  } cases[] = {
      {{"nolpkit", "st"}, {"stats", "strength"}},
      {{"nolpkit", "help", "ex"}, {"export", "extra"}},
      {{"nolpkit", "help", "export", ""}, {}},
      {{"nolpkit", "comp"}, {}},  // hidden from --help, and from the completion
      {{"nolpkit", "export", "--format", ""}, {"2023-07", "2025-09", "legacy"}},
      {{"nolpkit", "export", "--format", "=", "2"}, {"2023-07", "2025-09"}},
      {{"nolpkit", "export", "--format", "="}, {"2023-07", "2025-09", "legacy"}},
      {{"nolpkit", "export", "--no"}, {"--no-cache", "--no-extra"}},
      {{"nolpkit", "export", "--license", "cc"}, {"cc0", "cc\\ by", "cc\\ by-sa"}},
      {{"nolpkit", "export", "--author", ""}, {}},
      {{"nolpkit", "export", "--t"}, {"--time-limit"}},
      {{"nolpkit", "check", "--extra", ""}, folderOnly},
      {{"nolpkit", "check", ""}, folderOnly},
      {{"nolpkit", "run", "-C", "fo"}, folderOnly},
      {{"nolpkit", "run", "f"}, both},
      {{"nolpkit", "judge", "--lf", ""}, both},
      {{"nolpkit", "stats", "--svg", "fi"}, {"file"}},
      {{"nolpkit", "strength", ""},
       {"--dir", "--extra", "--help", "--no-cache", "--table", "--tsv", "--unsafe", "-C", "-h"}},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& w : c.words) line += (line.empty() ? "" : " ") + w;
    SCOPED_TRACE(line);
    std::vector<std::string> offered = bash.Offered(c.words);
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, c.offered);
  }
}

TEST(Completion, PrintsOnlyTheShellsItKnows) {
  kittest::RunResult fish = kittest::Run({NOLPKIT_PATH, "completion", "fish"});
  EXPECT_EQ(fish.exitCode, 2);
  EXPECT_NE(fish.err.find("nolpkit completion: SHELL: fish not in {bash,zsh}"), std::string::npos)
      << fish.err;
  EXPECT_EQ(kittest::Run({NOLPKIT_PATH, "--help"}).out.find("completion"), std::string::npos);

  kittest::RunResult zsh = kittest::RunShell("command -v zsh");
  if (zsh.exitCode != 0) GTEST_SKIP() << "zsh is not installed: its completion not read";
  kittest::TempFolder work;
  kittest::RunResult printed = kittest::Run({NOLPKIT_PATH, "completion", "zsh"});
  ASSERT_EQ(printed.exitCode, 0);
  ASSERT_TRUE(kittest::WriteWhole(work / "_nolpkit", printed.out));
  kittest::RunResult read = kittest::RunShell("zsh -n _nolpkit", work.path());
  EXPECT_EQ(read.exitCode, 0) << read.err;
}

}  // namespace
