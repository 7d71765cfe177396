// nolpkit hack's engine: candidate inputs run side by side on a prepared solution and
// compared answer by answer with the kit's judge, then the first failing one shrunk to
// a 1-minimal input that still fails as written.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "trial/hack_cases.h"
#include "trial/sandbox.h"
#include "trial/solution_run.h"

namespace nolpkit {

// What one run on one input came to.
struct HackOutcome {
  bool failed = false;  // a wrong answer, a wrong number of answers, or a run that
                        // did not end well (TLE, RTE, MLE, OLE)
  Verdict verdict = Verdict::AC;
  std::string detail;         // the run's verdict detail, when not AC
  std::size_t wrongCase = 0;  // the first case answered wrongly (from 0), when AC
  std::string given;          // what the solution answered there ("nothing" past its end)
  bool expected = false;      // what the judge says there (YES: true)
  std::size_t answers = 0;    // how many answers the solution gave
};

// Where the runs are made: the prepared solution, jobs side by side, each worker in a
// sandbox of its own that it keeps from run to run (see KeptSandbox).
struct HackBench {
  const PreparedSolution* solution = nullptr;
  unsigned jobs = 1;
  std::vector<std::unique_ptr<KeptSandbox>> sandboxes;  // one per job

  // The bench of solution for jobs workers.
  HackBench(const PreparedSolution* solution, unsigned jobs);
};

// What the search came to.
struct HackFound {
  bool found = false;
  HackInput input;           // the first failing candidate
  std::size_t strategy = 0;  // its strategy
  std::uint64_t index = 0;   // its number
  std::uint64_t casesTried = 0;
  double seconds = 0;
};

// Tries candidates in their order (HackCandidate of seed) until one fails or seconds
// have passed; status, when given, is told after every batch. False with message when
// a run could not be made.
bool HackSearch(const HackBench& bench, std::uint64_t seed, double seconds,
                const std::function<void(const HackFound&)>& status, HackFound* found,
                std::string* message);

// Shrinks a failing input: cases removed, then points (mirror pairs, chunks, single
// points), then coordinates moved toward 0 and toward each other, a change kept only
// when the file as written still fails, until no single step does (or the time is
// up). False with message when a run could not be made.
bool HackShrink(const HackBench& bench, double seconds, HackInput* input, HackOutcome* outcome,
                std::uint64_t* runs, std::string* message);

}  // namespace nolpkit
