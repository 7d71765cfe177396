/*
 * Keeps the table of exit statuses and lays it out as the text that --help prints. The layout
 * walks the rows in table order and takes either one subcommand's or all of them, so the order of
 * the table is the order on the screen. The table is constant and nothing else is shared between
 * calls. exit_status_test.cc holds the rows against the subcommands that --help lists and against
 * man/nolpkit.1, so a row changed here must be changed in the manual page too.
 */
#include "exit_status.h"

#include <algorithm>
#include <cstdio>

namespace nolpkit {

// Rows of one subcommand must stand together: the whole table prints a name only where it differs
// from the row before, so a stray row would show its name a second time. The array has external
// linkage only because the header, included above, declares it extern.
const ExitMeaning exitMeanings[] = {
    {"validate", ExitValid, "every file is valid"},
    {"validate", ExitInvalid, "a file is not valid"},
    {"validate", ExitUsage, "a usage error, or a file that cannot be read"},
    {"judge", ExitOk, "the file is valid and its answers are printed"},
    {"judge", ExitFailed, "the file is not valid"},
    {"judge", ExitUsage, "a usage error, or the file cannot be read"},
    {"check", ExitOk, "all 48 tests agree"},
    {"check", ExitFailed, "a test does not"},
    {"check", ExitUsage, "a usage error, or a file that is there cannot be read (a FIFO)"},
    {"verify", ExitOk, "all 96 files are identical"},
    {"verify", ExitFailed, "they are not"},
    {"verify", ExitUsage, "a usage error, a file that cannot be read, or nolpgen failed"},
    {"stats", ExitOk, "done"},
    {"stats", ExitFailed, "a file of the set is not valid"},
    {"stats", ExitUsage, "a usage or input/output error"},
    {"export", ExitOk, "the package is written"},
    {"export", ExitFailed,
     "refused: OUT is not an empty folder, OUT.zip exists,\n"
     "or the set differs from nolpgen's or is not valid, the supplementary tests\n"
     "from nolpkit extra's, or an accepted solution fails on the packaged tests"},
    {"export", ExitUsage,
     "a usage or input/output error, metadata the format does not take\n"
     "(an OUT whose name is no problem id too), no catalogue of solutions,\n"
     "or no sandbox to run them in"},
    {"run", ExitOk, "every solution got what it should (with no expectation: all ran)"},
    {"run", ExitFailed, "a solution did not"},
    {"run", ExitUsage,
     "a usage error, a file of the set that cannot be read,\n"
     "or no sandbox can start"},
    {"strength", ExitOk, "every wrong solution is rejected and every accepted one is AC"},
    {"strength", ExitFailed, "a wrong solution survives, or an accepted one is not AC"},
    {"strength", ExitUsage,
     "a usage error, a file of the set that cannot be read,\n"
     "no catalogue, or no sandbox can start"},
    {"hack", ExitOk, "no counterexample was found in the time given"},
    {"hack", ExitFailed, "a counterexample was found and written (FILE and its answer)"},
    {"hack", ExitUsage,
     "a usage or input/output error, a compile error, or no sandbox to run the solution in"},
    {"extra", ExitOk, "the supplementary tests are written"},
    {"extra", ExitFailed, "refused: OUT is not a new or empty folder"},
    {"extra", ExitUsage, "a usage or input/output error (nothing is left behind)"},
    {"report", ExitOk, "the page is written and every verdict on it passed"},
    {"report", ExitFailed, "the page is written, and a verdict on it failed"},
    {"report", ExitUsage,
     "a usage or input/output error (a file that is there cannot be read),\n"
     "no catalogue or no sandbox, or OUT may not be written (a folder, a link,\n"
     "a file it reads or of the catalogue): nothing written"},
};
// Counted here because the header declares the array without a bound, so sizeof cannot be taken
// elsewhere.
const std::size_t exitMeaningCount = sizeof exitMeanings / sizeof exitMeanings[0];

// A name without rows is no error: it yields the heading alone. The text has no line feed at its
// end.
std::string ExitStatusHelp(std::string_view subcommand) {
  // The name column is as wide as the longest name.
  std::size_t width = 0;
  for (std::size_t i = 0; i < exitMeaningCount; ++i)
    width = std::max(width, std::string_view(exitMeanings[i].subcommand).size());
  std::string text = "Exit status:";
  std::string_view last;
  for (std::size_t i = 0; i < exitMeaningCount; ++i) {
    const ExitMeaning& row = exitMeanings[i];
    // Compares characters, not pointers, since subcommand is a string_view.
    if (!subcommand.empty() && row.subcommand != subcommand) continue;
    text += "\n";
    // Taken after the line feed, so that the indent below counts this line's columns only.
    const std::size_t lineStart = text.size();
    text += "  ";
    if (subcommand.empty()) {
      // With a longest name of 8, "check" gets 8 - 5 + 2 = 5 blanks after it and a repeated name
      // is 10 blanks, so the statuses share a column.
      std::string_view name = row.subcommand == last ? "" : row.subcommand;
      text += std::string(name) + std::string(width - name.size() + 2, ' ');
      last = row.subcommand;
    }
    char status[8];
    std::snprintf(status, sizeof status, "%2d", row.status);
    text += std::string(status) + "  ";
    // A meaning's further lines under its first.
    const std::size_t indent = text.size() - lineStart;
    // The indent is 2 + 2 + 2 = 6 for one subcommand, and 2 + 10 + 2 + 2 = 16 in the whole table.
    for (const char* c = row.meaning; *c != '\0'; ++c)
      text += *c == '\n' ? "\n" + std::string(indent, ' ') : std::string(1, *c);
  }
  return text;
}

}  // namespace nolpkit
