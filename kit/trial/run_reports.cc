// `nolpkit run`'s reports: lines, table, rows and the closing time-limit lines.
#include "trial/run_reports.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "trial/shown_text.h"
#include "trial/verdicts.h"

namespace nolpkit {
namespace {

// Multiplies LegacyTimeMultiplier for the second limit of PrintLimit, whose message spells this 2
// out as text: change both together.
constexpr double TimeSafetyMargin = 2;

// The line of the compiler's messages that says what is wrong: the first error.
std::string CompilerError(const std::string& lines) {
  // Text that begins with CompileStopped is answered by its first line before the search, so that
  // a later line with "error" in it cannot take its place.
  if (lines.rfind(CompileStopped, 0) == 0) return lines.substr(0, lines.find('\n'));
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);)
    if (line.find("error") != std::string::npos) return line;
  // No line says "error": the first line stands in. Without a newline find gives npos and substr
  // takes the whole text, which may be empty.
  return lines.substr(0, lines.find('\n'));
}

// Empty text prints nothing, and a last line without a newline is still printed.
void PrintIndented(std::FILE* out, const std::string& lines) {
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) std::fprintf(out, "    | %s\n", line.c_str());
}

}  // namespace

// Summarize gives slowest and firstFailure as indexes, negative for none. They index tests and a
// solution's cells alike, so the cells must be in the order of tests.
void PrintLines(const std::vector<Solution>& solutions, const std::vector<TestPair>& tests,
                std::FILE* out) {
  std::size_t width = 8;
  for (const Solution& s : solutions) width = std::max(width, s.name.size());
  for (const Solution& s : solutions) {
    Summary m = Summarize(s);
    std::fprintf(out, "%-*s  %-3s", static_cast<int>(width), s.name.c_str(),
                 VerdictName(m.verdict));
    // The error line alone goes on the solution's own line; the whole messages follow it,
    // indented, once that line is ended.
    if (m.verdict == Verdict::CE) {
      std::fprintf(out, "  %s", CompilerError(s.compilerLines).c_str());
    } else if (m.slowest >= 0) {
      std::fprintf(out, "  %6s s (%s)", Seconds(m.seconds).c_str(), tests[m.slowest].name.c_str());
      if (m.firstFailure >= 0)
        std::fprintf(out, "  %s: %s", tests[m.firstFailure].name.c_str(),
                     s.cells[m.firstFailure].detail.c_str());
    }
    if (s.expect != Expect::None)
      std::fprintf(out, "  [expected %s: %s]", ExpectName(s.expect),
                   Meets(s.expect, m.verdict) ? "ok" : "NOT MET");
    std::fprintf(out, "\n");
    if (m.verdict == Verdict::CE) PrintIndented(out, s.compilerLines);
    if (m.firstFailure >= 0) PrintIndented(out, s.cells[m.firstFailure].errorLines);
  }
}

// The columns are headed by numbers, which the list printed first ties to names, so that long
// names do not widen the table.
void PrintTable(const std::vector<Solution>& solutions, const std::vector<TestPair>& tests,
                std::FILE* out) {
  // 4 is the length of the heading "test", the least this column can be.
  std::size_t width = 4;
  for (const TestPair& t : tests) width = std::max(width, t.name.size());
  for (std::size_t i = 0; i < solutions.size(); ++i)
    std::fprintf(out, "%4zu  %s\n", i + 1, solutions[i].name.c_str());
  std::fprintf(out, "%-*s", static_cast<int>(width), "test");
  for (std::size_t i = 0; i < solutions.size(); ++i) std::fprintf(out, " %4zu", i + 1);
  std::fprintf(out, "\n");
  for (std::size_t t = 0; t < tests.size(); ++t) {
    std::fprintf(out, "%-*s", static_cast<int>(width), tests[t].name.c_str());
    // compileError is asked before the cells are touched: a solution that did not compile has no
    // runs to index.
    for (const Solution& s : solutions)
      std::fprintf(out, " %4s", s.compileError ? "CE" : VerdictName(s.cells[t].verdict));
    std::fprintf(out, "\n");
  }
}

void PrintTsv(const std::vector<Solution>& solutions, const std::vector<TestPair>& tests,
              std::FILE* out) {
  std::fprintf(out, "solution\ttest\tverdict\tseconds\tpeak_kib\tdetail\n");
  for (const Solution& s : solutions)
    for (std::size_t t = 0; t < tests.size(); ++t) {
      if (s.compileError) {
        // Still one row per test and six fields: seconds and peak_kib stay empty, and the
        // compiler's error takes the detail field.
        std::fprintf(out, "%s\t%s\tCE\t\t\t%s\n", OneLine(s.name).c_str(),
                     OneLine(tests[t].name).c_str(),
                     OneLine(CompilerError(s.compilerLines)).c_str());
        continue;
      }
      const Cell& c = s.cells[t];
      std::fprintf(out, "%s\t%s\t%s\t%.3f\t%llu\t%s\n", OneLine(s.name).c_str(),
                   OneLine(tests[t].name).c_str(), VerdictName(c.verdict), c.seconds,
                   static_cast<unsigned long long>(c.peakKib), OneLine(c.detail).c_str());
    }
}

void PrintLimit(const std::vector<Solution>& solutions, const std::vector<TestPair>& tests,
                std::FILE* out) {
  // As the judging systems take it from submissions/accepted: where some solutions
  // should be AC, only those count, not a wrong one that the tests let through.
  const bool someShouldPass = std::any_of(solutions.begin(), solutions.end(),
                                          [](const Solution& s) { return s.expect == Expect::AC; });
  // Null until a solution counts; best means something only once this is set.
  const Solution* slowest = nullptr;
  Summary best;
  for (const Solution& s : solutions) {
    Summary m = Summarize(s);
    if (someShouldPass && s.expect != Expect::AC) continue;
    // The comparison is strict, so of two equally slow solutions the earlier one is named.
    if (m.verdict == Verdict::AC && m.slowest >= 0 && (!slowest || m.seconds > best.seconds)) {
      slowest = &s;
      best = m;
    }
  }
  // Returning here keeps best.slowest below from being used as an index when nothing was chosen.
  if (!slowest) {
    std::fprintf(out, "no solution was accepted: no time limit to derive\n");
    return;
  }
  int limit = PackageTimeLimit(best.seconds, LegacyTimeMultiplier);
  // Kept at least a second above limit, since rounding can make the two equal: by the printed rule
  // 0.05 s gives 0.25 and 0.5, both raised to 1, so high becomes 2.
  int high =
      std::max(limit + 1, PackageTimeLimit(best.seconds, LegacyTimeMultiplier * TimeSafetyMargin));
  std::fprintf(out, "slowest accepted: %s s, %s on %s\n", Seconds(best.seconds).c_str(),
               slowest->name.c_str(), tests[best.slowest].name.c_str());
  // The multipliers 5, 2 and 2 are written into the text, not taken from the constants.
  std::fprintf(out,
               "time limit a package would set: %d s (the legacy formats' rule: slowest "
               "accepted x time_multiplier 5, rounded up to whole seconds, at least 1 s; "
               "time_safety_margin 2 checks too slow solutions at %d s; 2023-07: "
               "x ac_to_time_limit 2, %d s)\n",
               limit, high, PackageTimeLimit(best.seconds, V2023TimeMultiplier));
}

}  // namespace nolpkit
