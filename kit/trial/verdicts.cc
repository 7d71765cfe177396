// Verdicts: of a run, of a solution, what a folder expects, and the time-limit rule.
#include "trial/verdicts.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "trial/compile.h"
#include "trial/shown_text.h"

namespace nolpkit {
namespace {

// Turns one sandboxed run into a Cell, and a solution's cells into a single verdict. Judge calls
// Ending first and compares the output only when that left the verdict at AC; Summarize then scans
// the cells in test order. Meets sets a verdict against an Expect, which comes from a word or from
// the solution's folder.
constexpr int ErrorLinesShown = 3;

}  // namespace

const char* VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::AC:
      return "AC";
    case Verdict::WA:
      return "WA";
    case Verdict::TLE:
      return "TLE";
    case Verdict::RTE:
      return "RTE";
    case Verdict::MLE:
      return "MLE";
    case Verdict::OLE:
      return "OLE";
    case Verdict::CE:
      return "CE";
  }
  return "?";
}

const char* ExpectName(Expect e) {
  switch (e) {
    case Expect::AC:
      return "AC";
    case Expect::WA:
      return "WA";
    case Expect::TLE:
      return "TLE";
    case Expect::RTE:
      return "RTE";
    case Expect::Rejected:
      return "rejected";
    case Expect::None:
      break;
  }
  return "";
}

bool ParseExpect(const std::string& word, Expect* e) {
  static const struct {
    const char* word;
    Expect expect;
  } words[] = {{"AC", Expect::AC},
               {"WA", Expect::WA},
               {"TLE", Expect::TLE},
               {"RTE", Expect::RTE},
               {"rejected", Expect::Rejected}};
  // The match is exact, case included, so "ac" is refused. *e is written only on a match; an
  // unknown word leaves the caller's value as it was.
  for (const auto& w : words)
    if (word == w.word) {
      *e = w.expect;
      return true;
    }
  return false;
}

Expect ExpectOfFolder(const std::filesystem::path& solution) {
  // Made absolute first, so that a bare a.cc still has a parent folder to name. Only the immediate
  // parent counts: accepted/old/a.cc gives None.
  std::string folder = std::filesystem::absolute(solution).parent_path().filename().string();
  if (folder == "accepted") return Expect::AC;
  if (folder == "wrong_answer") return Expect::WA;
  if (folder == "time_limit_exceeded") return Expect::TLE;
  if (folder == "run_time_error") return Expect::RTE;
  return Expect::None;
}

// Whether verdict is what e asks for. Judging systems report a run out of memory as a
// run-time error; a compile error is never what a solution should get.
bool Meets(Expect e, Verdict v) {
  switch (e) {
    case Expect::None:
      return v != Verdict::CE;
    case Expect::AC:
      return v == Verdict::AC;
    case Expect::WA:
      return v == Verdict::WA;
    case Expect::TLE:
      return v == Verdict::TLE;
    case Expect::RTE:
      return v == Verdict::RTE || v == Verdict::MLE;
    case Expect::Rejected:
      return v != Verdict::AC && v != Verdict::CE;
  }
  return false;
}

Cell Ending(const SandboxResult& r, const SandboxLimits& limits) {
  Cell c;
  c.done = true;
  c.seconds = r.cpuSeconds;
  c.peakKib = r.peakKib;
  // The order decides when several flags are set: time, then output, then memory, and only then
  // the signal or exit status, so a run killed at a limit is not reported as RTE. When no branch
  // applies, the verdict stays at Cell's default, AC.
  if (r.timeLimitHit) {
    c.verdict = Verdict::TLE;
    c.detail = r.wallKilled && !PastProcessorTime(r.cpuSeconds, limits)
                   ? "killed after " + Seconds(r.wallSeconds) + " s of wall-clock time"
                   : Seconds(r.cpuSeconds) + " s of processor time";
  } else if (r.outputLimitHit) {
    c.verdict = Verdict::OLE;
    c.detail = "more than " + std::to_string(limits.outputBytes >> 20) + " MiB of output";
  } else if (r.memoryLimitHit) {
    c.verdict = Verdict::MLE;
    c.detail = "out of memory (" + std::to_string(limits.memoryBytes >> 20) + " MiB)";
  } else if (!r.exited) {
    c.verdict = Verdict::RTE;
    c.detail = "killed by " + SignalName(r.signal);
  } else if (r.exitCode != 0) {
    c.verdict = Verdict::RTE;
    c.detail = "exit status " + std::to_string(r.exitCode);
  }
  if (c.verdict == Verdict::RTE || c.verdict == Verdict::MLE)
    c.errorLines = Visible(LastLines(r.stderrTail, ErrorLinesShown));
  return c;
}

Cell Judge(const SandboxResult& r, const SandboxLimits& limits, const std::filesystem::path& output,
           const TestPair& test) {
  Cell c = Ending(r, limits);
  if (c.verdict == Verdict::AC) {
    bool readable = true;
    if (!CompareTokens(output, test.answer, &c.detail, &readable)) {
      // Output that could not be compared is marked by failure and done = false, yet the verdict
      // still becomes WA, so those two must be looked at before the verdict.
      if (!readable) {
        c.failure = c.detail;
        c.done = false;
      }
      c.verdict = Verdict::WA;
    }
  }
  return c;
}

Summary Summarize(const Solution& s) {
  Summary m;
  // No test is looked at here, so both indices stay -1. Without a compile error, an empty cell
  // list gives AC, also with -1 for both.
  if (s.compileError) {
    m.verdict = Verdict::CE;
    return m;
  }
  for (std::size_t t = 0; t < s.cells.size(); ++t) {
    const Cell& c = s.cells[t];
    if (c.verdict != Verdict::AC && m.firstFailure < 0) {
      m.firstFailure = static_cast<int>(t);
      m.verdict = c.verdict;
    }
    // The first cell always enters, even at 0 seconds; after that a tie keeps the earlier test.
    // Failing runs count too.
    if (m.slowest < 0 || c.seconds > m.seconds) {
      m.slowest = static_cast<int>(t);
      m.seconds = c.seconds;
    }
  }
  return m;
}

int PackageTimeLimit(double slowestAccepted, double timeMultiplier) {
  // Rounded up to whole seconds: 1.2 times 2 is 2.4, which gives 3. The cap comes before the cast,
  // because converting a double beyond int's range is undefined.
  double limit = std::ceil(slowestAccepted * timeMultiplier);
  return limit < 1 ? 1 : static_cast<int>(std::min(limit, 1e6));
}

}  // namespace nolpkit
