// The exit statuses as --help gives them: every subcommand that nolpkit --help lists
// has rows of its own, its --help ends with them and shows no other's, and the
// top-level --help shows them all.
#include "exit_status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "kit_support.h"

namespace {

// The subcommands named in the "Subcommands:" part of nolpkit --help.
std::vector<std::string> Listed(const std::string& help) {
  // Stays empty when the heading is not found, which the caller's count then reports.
  std::vector<std::string> names;
  std::size_t at = help.find("\nSubcommands:\n");
  if (at == std::string::npos) return names;
  // The length of "\nSubcommands:\n", which leaves at on the first line of the list.
  at += 14;
  // The list ends at the first line not indented by two blanks. A description wrapped onto a
  // deeper line would give an empty name here.
  while (at < help.size() && help.compare(at, 2, "  ") == 0) {
    std::size_t end = help.find(' ', at + 2);
    names.push_back(help.substr(at + 2, end - at - 2));
    at = help.find('\n', at) + 1;
  }
  return names;
}

TEST(ExitStatus, EverySubcommandsHelpEndsWithItsOwnRows) {
  kittest::RunResult top = kittest::Run({NOLPKIT_PATH, "--help"}, ".");
  ASSERT_EQ(top.exitCode, 0);
  EXPECT_NE(top.out.find(nolpkit::ExitStatusHelp({}) + "\n"), std::string::npos) << top.out;
  const std::vector<std::string> names = Listed(top.out);
  // Stops the test if the list was misread, for the loop below would pass on no names at all. A
  // new subcommand raises this number.
  ASSERT_EQ(names.size(), 11u) << top.out;

  std::set<std::string> withRows;
  for (std::size_t i = 0; i < nolpkit::exitMeaningCount; ++i)
    withRows.insert(nolpkit::exitMeanings[i].subcommand);
  // Equality of sets fails both ways: for a listed subcommand without rows and for rows of one
  // that is not listed.
  EXPECT_EQ(withRows, std::set<std::string>(names.begin(), names.end()));

  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string rows = nolpkit::ExitStatusHelp(name);
    // The heading alone holds no line feed, so one in the text proves a row.
    EXPECT_NE(rows.find('\n'), std::string::npos) << "no rows for " << name;
    kittest::RunResult run = kittest::Run({NOLPKIT_PATH, name, "--help"}, ".");
    EXPECT_EQ(run.exitCode, 0);
    // Without this the unsigned subtraction below could wrap round and substr would throw.
    ASSERT_GE(run.out.size(), rows.size() + 1);
    EXPECT_EQ(run.out.substr(run.out.size() - rows.size() - 1), rows + "\n") << run.out;
    // First and last place are the same only if the heading stands there once, so the whole table
    // is not printed as well.
    EXPECT_EQ(run.out.find("Exit status:"), run.out.rfind("Exit status:")) << run.out;
  }
}

// The manual page's EXIT STATUS gives every row as --help does: the status, two blanks
// and the meaning, under the subcommand's name.
TEST(ExitStatus, TheManualPageGivesEveryRow) {
  const std::string page = kittest::ReadWhole(std::string(NOLP_SOURCE_DIR) + "/man/nolpkit.1");
  const std::size_t section = page.find(".SH EXIT STATUS\n");
  ASSERT_NE(section, std::string::npos);
  // If this is the page's last section, find gives npos and the length is still more than what is
  // left, so substr takes the rest.
  const std::string rows = page.substr(section, page.find("\n.SH ", section + 1) - section);
  for (std::size_t i = 0; i < nolpkit::exitMeaningCount; ++i) {
    const nolpkit::ExitMeaning& row = nolpkit::exitMeanings[i];
    std::string meaning = row.meaning;
    // The page has each meaning on one line: "OUT.zip exists,\nor the set" is sought as "OUT.zip
    // exists, or the set".
    std::replace(meaning.begin(), meaning.end(), '\n', ' ');
    const std::size_t name = rows.find(".B " + std::string(row.subcommand) + "\n");
    ASSERT_NE(name, std::string::npos) << row.subcommand;
    const std::size_t next = rows.find(".TP\n", name);
    // Cut at the next .TP, so that a row under another subcommand's name does not count.
    const std::string own = rows.substr(name, next == std::string::npos ? next : next - name);
    // The line feeds on both sides make it match a whole line, not the beginning of a longer
    // meaning.
    EXPECT_NE(own.find("\n" + std::to_string(row.status) + "  " + meaning + "\n"),
              std::string::npos)
        << row.subcommand << " " << row.status << ": " << meaning;
  }
}

TEST(ExitStatus, RowsLineUpUnderTheirSubcommand) {
  EXPECT_EQ(nolpkit::ExitStatusHelp("check"),
            "Exit status:\n"
            "   0  all 48 tests agree\n"
            "   1  a test does not\n"
            "   2  a usage error, or a file that is there cannot be read (a FIFO)");
  const std::string all = nolpkit::ExitStatusHelp({});
  EXPECT_NE(
      all.find("\n  validate  42  every file is valid\n            43  a file is not valid\n"),
      std::string::npos)
      << all;
  EXPECT_NE(all.find("OUT.zip exists,\n                or the set differs"), std::string::npos)
      << all;
  EXPECT_NE(nolpkit::ExitStatusHelp("export").find("OUT.zip exists,\n      or the set"),
            std::string::npos)
      << nolpkit::ExitStatusHelp("export");
}

}  // namespace
