// nolpkit strength: the catalogue on trial, and the set's strength read from the
// verdicts. The matrix is computed apart from its printing, for the report page too.
#include "commands/strength.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "base/messages.h"
#include "exit_status.h"
#include "set/extra_tests.h"
#include "set/set_files.h"
#include "trial/catalogue.h"

namespace nolpkit {

namespace fs = std::filesystem;

namespace {

// A solution as printed: its kind and file name (wrong_answer/outer_pairs.cpp).
std::string Shown(const TrialSolution& s) {
  // The kind comes from CatalogueKind on the path. Where it is empty, the solution's own name
  // stands alone, so no label starts with a bare slash.
  const fs::path path = s.path;
  const std::string kind = CatalogueKind(path);
  return kind.empty() ? s.name : kind + "/" + path.filename().string();
}

// A test's name without its number: "nolp.i" of "nolp.i07".
std::string Family(const std::string& name) {
  // Only trailing digits go. A name made of digits alone makes find_last_not_of return npos, and
  // npos + 1 wraps to 0, so the family is empty.
  return name.substr(0, name.find_last_not_of("0123456789") + 1);
}

// Test names with runs of neighbours of one family joined: nolp.i01..nolp.i05 nolp.i09
// extra.i01.
std::string TestList(const std::vector<std::size_t>& indexes, const std::vector<TestPair>& tests) {
  // Expects ascending indexes, since a run grows only while the next index is exactly one higher.
  // The family check stops a run at the border of two kinds of test: nolp.i48 and extra.i01 are
  // neighbours in tests, yet are listed apart.
  std::string text;
  for (std::size_t i = 0; i < indexes.size();) {
    std::size_t j = i;
    while (j + 1 < indexes.size() && indexes[j + 1] == indexes[j] + 1 &&
           Family(tests[indexes[j + 1]].name) == Family(tests[indexes[i]].name))
      ++j;
    if (!text.empty()) text += ' ';
    text += tests[indexes[i]].name;
    // Two neighbours are written out in full and three or more become a range: indexes 6 and 7
    // give "nolp.i07 nolp.i08", while 0 to 5 give "nolp.i01..nolp.i06".
    if (j > i) text += (j == i + 1 ? " " : "..") + tests[indexes[j]].name;
    i = j + 1;
  }
  return text;
}

std::string Padded(const std::string& text, std::size_t width) {
  // The sizes are unsigned, so text longer than width would turn the difference into a huge count;
  // such text is returned unpadded instead.
  return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

void PrintTsv(const Trial& trial, const std::vector<TestPair>& tests) {
  std::printf("solution\tkind\ttest\tverdict\tseconds\tpeak_kib\tdetail\n");
  for (const TrialSolution& s : trial.solutions) {
    const std::string kind = CatalogueKind(s.path);
    // Bounded by the cells as well as the tests, so a solution with fewer cells gets fewer rows
    // rather than a read past the end.
    for (std::size_t t = 0; t < tests.size() && t < s.cells.size(); ++t) {
      const TrialCell& c = s.cells[t];
      std::string detail = s.compileError ? "compile error" : c.detail;
      // A tab or newline inside the detail would add a field or a row, so both become spaces and
      // every solution and test pair stays one line of seven fields.
      std::replace(detail.begin(), detail.end(), '\t', ' ');
      std::replace(detail.begin(), detail.end(), '\n', ' ');
      std::printf("%s\t%s\t%s\t%s\t%.3f\t%llu\t%s\n", Shown(s).c_str(), kind.c_str(),
                  tests[t].name.c_str(), s.compileError ? "CE" : VerdictName(c.verdict), c.seconds,
                  static_cast<unsigned long long>(c.peakKib), detail.c_str());
    }
  }
}

// Test by test, a column per solution: '.' for AC, the verdict's first letter else.
void PrintTable(const Trial& trial, const std::vector<TestPair>& tests) {
  std::printf(
      "\nThe matrix ('.' AC, W wrong answer, T time limit, R run-time error,\n"
      "M memory, O output, C compile error), one column per solution:\n");
  for (std::size_t s = 0; s < trial.solutions.size(); ++s)
    std::printf("  %2zu  %s\n", s + 1, Shown(trial.solutions[s]).c_str());
  std::size_t width = 0;
  for (const TestPair& t : tests) width = std::max(width, t.name.size());
  std::string head = Padded("", width + 2);
  // One digit per solution keeps each column a single character wide: solution 10 is headed 0 and
  // solution 11 is headed 1. The numbered list above tells them apart.
  for (std::size_t s = 0; s < trial.solutions.size(); ++s) head += std::to_string((s + 1) % 10);
  std::printf("%s\n", head.c_str());
  for (std::size_t t = 0; t < tests.size(); ++t) {
    std::string line = Padded(tests[t].name, width + 2);
    for (const TrialSolution& s : trial.solutions) {
      // Tested before s.cells[t] is touched, because a solution may hold fewer cells than there
      // are tests.
      if (s.compileError || t >= s.cells.size()) {
        line += 'C';
        continue;
      }
      const Verdict v = s.cells[t].verdict;
      line += v == Verdict::AC ? '.' : VerdictName(v)[0];
    }
    std::printf("%s\n", line.c_str());
  }
}

// The matrix uses two kinds of index. m.accepted and m.broken hold positions in trial.solutions,
// while m.rejects and m.survivors hold positions in m.wrong and need a second lookup. With wrong =
// {1, 2, 3}, survivor 2 is m.wrong[2] = 3, the fourth solution of the trial.
void PrintReport(const Trial& trial, const std::vector<TestPair>& tests, const StrengthMatrix& m) {
  std::size_t width = 0;
  for (const TrialSolution& s : trial.solutions) width = std::max(width, Shown(s).size());
  std::printf("Wrong solutions and the tests that reject them:\n");
  for (std::size_t w = 0; w < m.wrong.size(); ++w) {
    const std::string list =
        m.rejectedBy[w].empty() ? "survives every test" : TestList(m.rejectedBy[w], tests);
    std::printf("  %s  %s\n", Padded(Shown(trial.solutions[m.wrong[w]]), width).c_str(),
                list.c_str());
  }
  std::printf("\nAccepted solutions:\n");
  for (std::size_t a : m.accepted) {
    const TrialSolution& s = trial.solutions[a];
    std::string line = Padded(Shown(s), width) + "  " + VerdictName(s.verdict);
    // firstFailure is signed and negative when no test failed, so it is checked before the casts;
    // a negative value cast to size_t would index far outside tests and cells.
    if (s.verdict != Verdict::AC && s.firstFailure >= 0)
      line += " on " + tests[static_cast<std::size_t>(s.firstFailure)].name + ": " +
              s.cells[static_cast<std::size_t>(s.firstFailure)].detail;
    std::printf("  %s\n", line.c_str());
  }
  for (std::size_t b : m.broken) {
    const TrialSolution& s = trial.solutions[b];
    std::printf("  %s  CE: %s\n", Padded(Shown(s), width).c_str(), s.compilerLines.c_str());
  }

  std::size_t testWidth = 0;
  for (const TestPair& t : tests) testWidth = std::max(testWidth, t.name.size());
  std::printf(
      "\nTests and the wrong solutions they reject (alone: those no other test "
      "rejects):\n");
  for (std::size_t t = 0; t < tests.size(); ++t) {
    std::string names;
    for (std::size_t w : m.rejects[t]) {
      fs::path name = trial.solutions[m.wrong[w]].path;
      names += " " + name.filename().string();
    }
    std::printf("  %s  %2zu rejected, %zu alone%s%s\n", Padded(tests[t].name, testWidth).c_str(),
                m.rejects[t].size(), m.alone[t], names.empty() ? "" : ":", names.c_str());
  }
  // A test that rejects no wrong solution at all belongs here too, beside those whose catches are
  // all shared.
  std::printf("\nTests that reject nothing that another test does not reject too: %s\n",
              m.redundant.empty() ? "none" : TestList(m.redundant, tests).c_str());
}

// The classes of mistakes each test names, by test index: for a supplementary test, those
// of the first line of its description (extra.dNN beside it, at most 4 KiB read); none
// for the 48, and none for a test whose description is missing or names none.
std::vector<std::vector<std::string>> TestClasses(const std::string& extra,
                                                  const std::vector<TestPair>& tests) {
  // One entry per test, empty by default, so PrintClasses can index by test without a check of its
  // own.
  std::vector<std::vector<std::string>> classes(tests.size());
  if (extra.empty()) return classes;
  int k = 0;
  for (std::size_t t = 0; t < tests.size(); ++t) {
    if (tests[t].name.rfind("extra.", 0) != 0) continue;
    // k counts the supplementary tests met so far, so they must stand in tests in the order of
    // their numbers. It advances even when the description cannot be opened; otherwise the
    // following tests would read their neighbour's file.
    std::ifstream in(fs::path(extra) / ExtraDescriptionName(++k), std::ios::binary);
    std::string line(4096, '\0');
    in.read(line.data(), static_cast<std::streamsize>(line.size()));
    // gcount is what was really read: 0 for a file that did not open, which leaves an empty line,
    // and less than 4096 for a short file, where read sets the fail bit but keeps the bytes.
    line.resize(static_cast<std::size_t>(in.gcount()));
    // Cuts at CR or LF, whichever comes first, so both line ends work. Without either, npos keeps
    // the whole text.
    line = line.substr(0, line.find_first_of("\r\n"));
    classes[t] = ExtraClasses(line);
  }
  return classes;
}

// Class by class, the tests whose descriptions name it and the wrong solutions those
// tests reject.
void PrintClasses(const Trial& trial, const std::vector<TestPair>& tests, const StrengthMatrix& m,
                  const std::vector<std::vector<std::string>>& classes) {
  std::map<std::string, std::vector<std::size_t>> byClass;
  // The map sorts by name, so the order of first mention is kept apart, and the classes are
  // printed in that order.
  std::vector<std::string> order;
  for (std::size_t t = 0; t < tests.size(); ++t) {
    for (const std::string& c : classes[t]) {
      // Must come before the push_back below, as byClass[c] creates the entry and the class would
      // then never look new.
      if (!byClass.count(c)) order.push_back(c);
      byClass[c].push_back(t);
    }
  }
  if (order.empty()) return;
  std::size_t width = 0;
  for (const std::string& c : order) width = std::max(width, c.size());
  std::printf(
      "\nClasses of mistakes, as the supplementary tests' descriptions name them: the tests "
      "of each\nand the wrong solutions they reject:\n");
  for (const std::string& c : order) {
    // Flags rather than a sum: a wrong solution rejected by two tests of the class counts once,
    // and the names come out in the order of m.wrong.
    std::vector<bool> rejected(m.wrong.size(), false);
    for (std::size_t t : byClass[c])
      for (std::size_t w : m.rejects[t]) rejected[w] = true;
    std::string names;
    std::size_t count = 0;
    for (std::size_t w = 0; w < m.wrong.size(); ++w) {
      if (!rejected[w]) continue;
      ++count;
      names += " " + fs::path(trial.solutions[m.wrong[w]].path).filename().string();
    }
    std::printf("  %s  %s; %zu rejected%s%s\n", Padded(c, width).c_str(),
                TestList(byClass[c], tests).c_str(), count, names.empty() ? "" : ":",
                names.c_str());
  }
}

// The stream is the caller's choice: standard output after the report, standard error beside
// tab-separated rows, which keeps the rows free of prose.
void PrintSummary(const Trial& trial, const StrengthMatrix& m, std::FILE* out) {
  std::string survivors;
  for (std::size_t w : m.survivors) {
    if (!survivors.empty()) survivors += ", ";
    survivors += Shown(trial.solutions[m.wrong[w]]);
  }
  std::fprintf(out, "%zu of %zu wrong solutions rejected; survivors: %s\n",
               m.wrong.size() - m.survivors.size(), m.wrong.size(),
               survivors.empty() ? "none" : survivors.c_str());
  // acceptedFailing holds positions in m.accepted, not in trial.solutions, hence the double
  // lookup; m.broken below indexes the solutions directly.
  for (std::size_t a : m.acceptedFailing) {
    const TrialSolution& s = trial.solutions[m.accepted[a]];
    std::fprintf(out, "an accepted solution is not AC: %s (%s)\n", Shown(s).c_str(),
                 VerdictName(s.verdict));
  }
  for (std::size_t b : m.broken)
    std::fprintf(out, "a solution does not compile: %s\n", Shown(trial.solutions[b]).c_str());
}

}  // namespace

// TryCatalogue fills tests and trial, MeasureStrength turns them into the matrix, and the printers
// only read the three. The exit status depends on the matrix alone, whichever form is printed.
int RunStrength(const Context& context, const StrengthOptions& options) {
  std::vector<TestPair> tests;
  Trial trial;
  std::string message;
  if (!TryCatalogue(context, options.dir, options.extra, options.unsafe, options.jobs, &tests,
                    &trial, &message, options.noCache)) {
    // The message may run over several lines; each gets the command's prefix.
    std::istringstream lines(message);
    for (std::string line; std::getline(lines, line);)
      std::fprintf(stderr, "nolpkit strength: %s\n", line.c_str());
    return ExitUsage;
  }
  // Goes to standard error in both forms, so standard output does not change with the state of the
  // cache.
  if (const std::string cache = CacheSummary(trial); !cache.empty())
    std::fprintf(stderr, "nolpkit strength: %s\n", cache.c_str());
  const StrengthMatrix m = MeasureStrength(trial, tests.size());
  if (options.tsv) {
    PrintTsv(trial, tests);
    // The rows are buffered and standard error is not; flushing first keeps the summary after them
    // where both streams end in one place.
    FlushStandardOutput();
    PrintSummary(trial, m, stderr);
  } else {
    PrintReport(trial, tests, m);
    PrintClasses(trial, tests, m, TestClasses(options.extra, tests));
    if (options.table) PrintTable(trial, tests);
    std::printf("\n");
    PrintSummary(trial, m, stdout);
  }
  // A survivor, an accepted solution that is not AC or one that does not compile each makes the
  // run fail, even though the trial itself went through.
  return m.Strong() ? ExitOk : ExitFailed;
}

Runner DeclareStrength(CLI::App& command, const Context& context) {
  // CLI11 keeps references to these fields and writes them when it parses, after this function has
  // returned. The runner's copy of the shared pointer keeps them alive until then, so the runner
  // must be held while the command is parsed.
  auto options = std::make_shared<StrengthOptions>();
  command.add_option("-C,--dir", options->dir, "the folder of the set")
      ->type_name("DIR")
      ->capture_default_str();
  command
      .add_option("--extra", options->extra,
                  "run the supplementary tests of this folder after the 48")
      ->type_name("DIR");
  // Has no effect together with --tsv, as RunStrength prints the matrix only with the report.
  command.add_flag("--table", options->table, "print the test x solution matrix as well");
  command.add_flag("--tsv", options->tsv,
                   "print one row per solution and test: solution kind test verdict "
                   "seconds peak_kib detail (the summary goes to standard error)");
  command.add_flag("--unsafe", options->unsafe,
                   "run without the sandbox where bubblewrap cannot start");
  command.add_flag("--no-cache", options->noCache,
                   "compile and run every solution again: the cache neither read nor written");
  command.footer(
      "The catalogue is $NOLPKIT_SOLUTIONS, else share/nolpkit/solutions of the\n"
      "installed kit, else kit/trial/solutions of the source tree. Each solution\n"
      "runs with the limits of nolpkit run (2 s processor time per test, 1024 MiB).");
  return [options, context] { return RunStrength(context, *options); };
}

}  // namespace nolpkit
