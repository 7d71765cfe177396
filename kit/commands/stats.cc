// nolpkit stats: what the set holds, test by test, as a table, as tab-separated values
// or as a picture. Every figure comes through the strict readers, so a file that is not
// valid is reported instead of being half described.
#include "commands/stats.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/program_run.h"
#include "base/safe_write.h"
#include "exit_status.h"
#include "report/stats_svg.h"
#include "set/line_ends.h"
#include "set/set_files.h"
#include "set/validator.h"

namespace nolpkit {

namespace fs = std::filesystem;

namespace {

// Reads the figures of each test of a set and prints them with a line of totals, as an aligned
// table or as tab-separated values, and draws them as a picture on request. RunStats settles
// whether the folder and the picture's place will do, then fills one vector of TestStats, from
// which the totals, the warnings, the printed rows and the picture are all made. Printing starts
// only when every test has been read, so a test that fails leaves no partial table on standard
// output.
const std::vector<std::string> tableHeads = {
    "test", "T",           "least n",      "most n",      "points",        "YES",
    "NO",   "input bytes", "answer bytes", "least coord", "greatest coord"};
// The same eleven columns in the same order as tableHeads, with no blanks in the names. Row fills
// both, so a new column has to go into all three at the same position.
const std::vector<std::string> tsvHeads = {"test",
                                           "T",
                                           "least_n",
                                           "most_n",
                                           "points",
                                           "YES",
                                           "NO",
                                           "input_bytes",
                                           "answer_bytes",
                                           "least_coordinate",
                                           "greatest_coordinate"};

// Cells are matched to the heads by position alone. PrintTable sizes its widths from tableHeads,
// so a row longer than that would index past them. Grouping of digits is for the table; the TSV
// keeps plain digits that programs can parse.
std::vector<std::string> Row(const std::string& name, const TestStats& t, bool grouped) {
  auto number = [grouped](std::int64_t n) {
    return grouped ? WithThousands(n) : std::to_string(n);
  };
  const InputStats& in = t.input;
  return {name,
          number(in.cases),
          number(in.minPoints),
          number(in.maxPoints),
          number(static_cast<std::int64_t>(in.points)),
          number(t.yes),
          number(t.no),
          number(static_cast<std::int64_t>(in.bytes)),
          number(static_cast<std::int64_t>(t.answerBytes)),
          number(in.minCoord),
          number(in.maxCoord)};
}

void PrintTsv(const std::vector<TestStats>& tests, const TestStats& all) {
  auto print = [](const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i)
      std::printf("%s%c", cells[i].c_str(), i + 1 < cells.size() ? '\t' : '\n');
  };
  print(tsvHeads);
  for (const TestStats& t : tests) print(Row(std::to_string(t.test), t, false));
  print(Row("total", all, false));
}

// Right-aligned columns two blanks apart, a rule above the totals.
void PrintTable(const std::vector<TestStats>& tests, const TestStats& all) {
  // Heads first and totals last: the widths are measured over both as well, and the rule below
  // relies on the totals being the final row.
  std::vector<std::vector<std::string>> rows = {tableHeads};
  for (const TestStats& t : tests) rows.push_back(Row(std::to_string(t.test), t, true));
  rows.push_back(Row("total", all, true));
  std::vector<std::size_t> widths(tableHeads.size(), 0);
  for (const auto& row : rows)
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  // Counts a gap of two after every column, one gap too many, which the rule takes off again.
  // Widths 5, 3 and 4 add up to 18, and the rule is 16 long: 5 + 2 + 3 + 2 + 4.
  std::size_t lineWidth = 0;
  for (std::size_t w : widths) lineWidth += w + 2;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r + 1 == rows.size()) std::printf("%s\n", std::string(lineWidth - 2, '-').c_str());
    std::string line;
    for (std::size_t i = 0; i < rows[r].size(); ++i) {
      if (i > 0) line += "  ";
      // The subtraction is unsigned but can't wrap, because widths[i] is the maximum over these
      // same rows.
      line += std::string(widths[i] - rows[r][i].size(), ' ') + rows[r][i];
    }
    std::printf("%s\n", line.c_str());
  }
}

}  // namespace

// Usage problems, a picture that can't be written among them, give ExitUsage, and a test that
// can't be read gives the reader's own status. Warnings leave the status at ExitOk.
int RunStats(const StatsOptions& options) {
  fs::path dir = options.dir;
  if (!RequireFolder("stats", dir)) return ExitUsage;
  std::string none;
  if (HoldsNoSet(dir, &none)) {
    std::fprintf(stderr, "nolpkit stats: %s\n", none.c_str());
    return ExitUsage;
  }
  const std::vector<fs::path> inputs = SetFiles(dir);
  // Filled before the set is read and handed to WriteStatsSvg at the end; without --svg it stays
  // unused.
  PlaceAtStart place;
  if (!options.svg.empty()) {
    // Refused before the set is read, and checked again when the picture is written.
    std::string message;
    if (!MayReplace(options.svg, inputs, &message)) {
      std::fprintf(stderr, "nolpkit stats: %s; nothing written\n", message.c_str());
      return ExitUsage;
    }
    // What a killed run left beside the picture is noted, never removed.
    place = LookAtPlace(options.svg);
    const std::string note = LeftoversNote("stats", options.svg);
    if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
  }
  // Sized in advance so that test k, counted from 1, sits at index k - 1.
  std::vector<TestStats> tests(TestCount);
  for (int k = 1; k <= TestCount; ++k) {
    std::string message;
    int status = ReadTestStats(dir, k, &tests[k - 1], &message, options.lf);
    // When the whole set seems to have been converted to LF, a note on that replaces the message
    // about one file; the status stays ExitFailed.
    if (status == ExitFailed && !options.lf && SetLooksConvertedToLf(dir))
      message = ConvertedNote(SetFilesNamed(dir), true, "nolpkit stats");
    // The first failure ends the command, so later tests are not read.
    if (status != ExitOk) {
      std::fprintf(stderr, "nolpkit stats: %s\n", message.c_str());
      return status;
    }
  }
  TestStats all = TotalStats(tests);
  std::vector<std::string> warnings = StatsWarnings(tests);
  if (options.tsv) {
    PrintTsv(tests, all);
  } else {
    PrintTable(tests, all);
  }
  // Standard output is buffered and standard error is not: flushing first keeps the warnings below
  // the table when both go to one terminal.
  FlushStandardOutput();
  for (const std::string& w : warnings)
    std::fprintf(stderr, "nolpkit stats: warning: %s\n", w.c_str());
  if (!options.svg.empty()) {
    std::string message;
    bool written = false;
    {
      // An interrupt while the picture is written ends the command once its half is gone.
      SignalGuard guard;
      written = WriteStatsSvg(options.svg, tests, all, warnings, inputs, &message, &place);
    }
    // Acted on only after the guard's scope has closed, and before the result is looked at, so an
    // interrupted write ends by its signal and not with the message below.
    if (PendingSignal() != 0) RaisePendingSignal();
    if (!written) {
      std::fprintf(stderr, "nolpkit stats: %s\n", message.c_str());
      return ExitUsage;
    }
  }
  return ExitOk;
}

Runner DeclareStats(CLI::App& command, const Context&) {
  // Shared with the returned runner, because parsing fills the fields after this function has
  // ended.
  auto options = std::make_shared<StatsOptions>();
  command.add_option("DIR", options->dir, "the folder of the set")->capture_default_str();
  command.add_flag("--tsv", options->tsv, "tab-separated values with a header line");
  command.add_flag("--lf", options->lf, "lines end in line feed alone, not CR LF");
  command.add_option("--svg", options->svg, "also draw the set as an SVG picture in this file")
      ->type_name("FILE");
  command.footer("Warnings (a file whose answers are all the same) go to standard error.");
  return [options] { return RunStats(*options); };
}

}  // namespace nolpkit
