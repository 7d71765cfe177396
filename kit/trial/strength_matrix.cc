/*
 * Turns the verdicts of a trial into lists of indexes that show what each test contributes, and
 * starts such a trial on the catalogue. TryCatalogue fills the Trial and its tests;
 * MeasureStrength runs nothing and only reads a Trial already filled. Indexes into wrong and
 * accepted lead back to trial.solutions through those two lists.
 */
#include "trial/strength_matrix.h"

#include <filesystem>
#include <system_error>

#include "trial/catalogue.h"
#include "trial/set_pairs.h"

namespace nolpkit {

namespace fs = std::filesystem;

StrengthMatrix MeasureStrength(const Trial& trial, std::size_t testCount) {
  StrengthMatrix m;
  for (std::size_t s = 0; s < trial.solutions.size(); ++s) {
    const TrialSolution& solution = trial.solutions[s];
    // Tested before expected, so a solution that did not compile counts neither as rejected nor as
    // a survivor.
    if (solution.compileError)
      m.broken.push_back(s);
    else if (solution.expected == "AC")
      m.accepted.push_back(s);
    else
      m.wrong.push_back(s);
  }
  m.rejectedBy.assign(m.wrong.size(), {});
  m.rejects.assign(testCount, {});
  for (std::size_t w = 0; w < m.wrong.size(); ++w) {
    const TrialSolution& solution = trial.solutions[m.wrong[w]];
    // A test without a cell counts as no rejection.
    for (std::size_t t = 0; t < testCount && t < solution.cells.size(); ++t) {
      if (solution.cells[t].verdict == Verdict::AC) continue;
      m.rejectedBy[w].push_back(t);
      m.rejects[t].push_back(w);
    }
    if (m.rejectedBy[w].empty()) m.survivors.push_back(w);
  }
  m.alone.assign(testCount, 0);
  for (std::size_t w = 0; w < m.wrong.size(); ++w)
    if (m.rejectedBy[w].size() == 1) ++m.alone[m.rejectedBy[w][0]];
  // Each test is judged singly: a solution rejected by tests 3 and 7 alone adds to neither count,
  // so both may be listed, yet dropping both lets it survive.
  for (std::size_t t = 0; t < testCount; ++t)
    if (m.alone[t] == 0) m.redundant.push_back(t);
  for (std::size_t a = 0; a < m.accepted.size(); ++a)
    if (trial.solutions[m.accepted[a]].verdict != Verdict::AC) m.acceptedFailing.push_back(a);
  return m;
}

bool TryCatalogue(const Context& context, const std::string& dir, const std::string& extra,
                  bool unsafe, unsigned jobs, std::vector<TestPair>* tests, Trial* trial,
                  std::string* message, bool noCache) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    *message = dir + ": " + (ec ? ec.message() : "not a folder");
    return false;
  }
  fs::path folder;
  if (!FindCatalogue(context, &folder, message)) return false;
  RunOptions run;
  run.solutions = CatalogueSolutions(folder);
  if (run.solutions.empty()) {
    *message = folder.string() + ": no solution in the catalogue";
    return false;
  }
  run.unsafe = unsafe;
  run.jobs = jobs;
  run.noCache = noCache;
  // Must precede RunTrial, which reads the pairs stored here.
  if (!SetTestPairs(dir, extra, tests, message)) return false;
  return RunTrial(run, *tests, trial, message);
}

}  // namespace nolpkit
