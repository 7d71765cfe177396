// Verdicts as a judging system gives them: a run's from its ending and its output, a
// solution's from its tests' (the first that is not AC), what the folder a solution
// lies in says it should get, and the time limit a package sets from the slowest.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "trial/sandbox.h"
#include "trial/solution_run.h"

namespace nolpkit {

struct Solution;

// What the folder a solution lies in says it should get.
enum class Expect { None, AC, WA, TLE, RTE, Rejected };

// "AC", ..., "rejected"; "" for None.
const char* ExpectName(Expect e);
// The expectation a word of --expect names; false when it names none.
bool ParseExpect(const std::string& word, Expect* e);
// accepted/, wrong_answer/, time_limit_exceeded/, run_time_error/; else None.
Expect ExpectOfFolder(const std::filesystem::path& solution);
// Whether verdict is what e asks for. Judging systems report a run out of memory as a
// run-time error; a compile error is never what a solution should get.
bool Meets(Expect e, Verdict v);

// One test's run of one solution.
struct Cell {
  bool done = false;
  Verdict verdict = Verdict::AC;
  double seconds = 0;
  std::uint64_t peakKib = 0;
  std::string detail;      // why, for any verdict but AC
  std::string errorLines;  // the last lines of standard error, for a run-time error
  std::string failure;     // the run could not be made: why
};

// The verdict of a run as its limits and its ending give it: AC when it ended well,
// whatever it wrote.
Cell Ending(const SandboxResult& r, const SandboxLimits& limits);

// The verdict of a run on test: its ending's, else its output (at output) compared
// with the test's answer.
Cell Judge(const SandboxResult& r, const SandboxLimits& limits, const std::filesystem::path& output,
           const TestPair& test);

// The first test whose verdict is not AC, or -1; and the slowest test.
struct Summary {
  Verdict verdict = Verdict::AC;
  int firstFailure = -1;
  int slowest = -1;
  double seconds = 0;
};

Summary Summarize(const Solution& s);

}  // namespace nolpkit
