// Solutions on trial: each compiled once, run on every test in a sandbox of its own
// (kit/trial/sandbox.h), its output compared with the answer token by token, and a verdict
// given per test and per solution, as a judging system would give it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace nolpkit {

class KeptSandbox;

// A test: its name as printed, its input and its answer file.
struct TestPair {
  std::string name;
  std::filesystem::path input;
  std::filesystem::path answer;
  // The SHA-256 of each file (lower-case hex) where the caller made them from bytes it
  // holds (export); when empty, the cache reads and hashes the files.
  std::string inputDigest = {}, answerDigest = {};
};

enum class Verdict { AC, WA, TLE, RTE, MLE, OLE, CE };

// "AC", "WA", ...
const char* VerdictName(Verdict verdict);

// What `nolpkit run` is asked to do; the command line fills it in.
struct RunOptions {
  std::vector<std::filesystem::path> solutions;  // executables, or .cpp .cc .c .py sources
  double timeLimit = 2.0;                        // processor seconds per test
  std::uint64_t memoryMiB = 1024;                // address space
  std::uint64_t outputMiB = 16;                  // standard output per test
  double compileSeconds = 30;                    // processor seconds of one compile (its
                                                 // wall clock: twice that and a second)
  std::uint64_t compileMemoryMiB = 2048;         // address space of each compiler's process
  std::uint64_t compileFileMiB = 256;            // the largest file a compile writes
  unsigned jobs = 0;                             // runs side by side; 0: the processors we may use
  bool table = false;                            // the test x solution matrix as well
  bool tsv = false;      // rows of solution, test, verdict, seconds, peak_kib, detail alone
  std::string expect;    // "", AC, WA, TLE, RTE or rejected, for every solution
  bool unsafe = false;   // run without the sandbox
  bool noCache = false;  // compile and run everything again, the cache neither read nor written
  std::string bwrap;     // bubblewrap; empty: $NOLPKIT_BWRAP, else bwrap on PATH
};

// The exit statuses of RunSolutions.
inline constexpr int RunAsExpected = 0;  // every solution got what it should (or all ran)
inline constexpr int RunNotAsExpected = 1;
inline constexpr int RunUsageError = 2;  // a bad option, a missing file, no sandbox

// Runs every solution on every test and prints what each came to on out (messages on
// err), then the slowest accepted time and the time limit a package would set from it.
// Each solution's expectation is options.expect, else that of the folder it lies in
// (accepted/, wrong_answer/, time_limit_exceeded/, run_time_error/), else none. Where
// no sandbox can be started, refuses (RunUsageError) unless options.unsafe.
int RunSolutions(const RunOptions& options, const std::vector<TestPair>& tests, std::FILE* out,
                 std::FILE* err);

// What one solution came to on one test.
struct TrialCell {
  Verdict verdict = Verdict::AC;
  double seconds = 0;         // processor time
  std::uint64_t peakKib = 0;  // peak resident memory
  std::string detail;         // why, for any verdict but AC
};

// What one solution came to on the whole list of tests.
struct TrialSolution {
  std::filesystem::path path;
  std::string name;               // as given
  std::string expected;           // "", AC, WA, TLE, RTE or rejected
  bool compileError = false;      // then cells are all AC and unused
  std::string compilerLines;      // the compiler's first lines, for CE
  std::vector<TrialCell> cells;   // one per test, in the tests' order
  Verdict verdict = Verdict::AC;  // the first verdict that is not AC, as judging systems give it
  int firstFailure = -1;          // that test's index, or -1
  int slowest = -1;               // the slowest test's index, or -1
  double seconds = 0;             // its processor time
  bool asExpected = true;         // the verdict meets the expectation (none: true, but CE)
};

struct Trial {
  std::vector<TrialSolution> solutions;  // in the order of options.solutions
  bool cacheUsed = false;                // the cache was read (not --no-cache, and it opened)
  std::size_t results = 0;               // the runs judged
  std::size_t resultsCached = 0;         // how many of them came from the cache
  std::string cacheNote;                 // why the cache could not be used, when it could not
};

// What a command says on standard error of the cache's part in trial: "N of M results
// from the cache (their times as measured then; --no-cache measures again)", why the
// cache could not be used, or "" with --no-cache.
std::string CacheSummary(const Trial& trial);

// RunSolutions without the reports: every solution run on every test (options.table,
// options.tsv and the printing aside). False with message set on a usage error, a file
// that cannot be read, or no sandbox (unless options.unsafe).
bool RunTrial(const RunOptions& options, const std::vector<TestPair>& tests, Trial* trial,
              std::string* message);

// One solution compiled once and then run again and again on inputs its caller writes
// (nolpkit hack), in the sandbox of RunSolutions, under the same limits and rules. Runs
// may be made from several threads at once. Its private folder goes with it; a signal
// that stops the runs (SIGINT, SIGTERM, SIGHUP) makes every Run fail, and is taken as
// it would have been once the object is gone.
class PreparedSolution {
 public:
  PreparedSolution();
  ~PreparedSolution();
  PreparedSolution(const PreparedSolution&) = delete;
  PreparedSolution& operator=(const PreparedSolution&) = delete;

  // Checks the options and the sandbox, copies the solution into a private folder and
  // compiles it (options.solutions and the reports are not used). False with message
  // (without the program's name) on a usage error, a file that cannot be read, or no
  // sandbox (unless options.unsafe); a compile error is no failure: see compileError.
  bool Prepare(const RunOptions& options, const std::filesystem::path& solution,
               std::string* message);
  bool compileError() const;
  const std::string& compilerLines() const;  // the compiler's first lines, for CE

  // Runs the solution on input. True when the run was made: verdict AC when it ended
  // well within its limits (output then holds its standard output, at most the output
  // limit), else TLE, RTE, MLE or OLE with detail saying why. False with message when
  // the run could not be made.
  bool Run(const std::filesystem::path& input, Verdict* verdict, std::string* detail,
           std::string* output, std::string* message) const;

  // A sandbox kept for runs one after another (trial/sandbox.h), for one thread at a
  // time; RunKept runs the solution in it on input given as its bytes, as Run would.
  std::unique_ptr<KeptSandbox> KeepSandbox() const;
  bool RunKept(KeptSandbox* sandbox, const std::string& input, Verdict* verdict,
               std::string* detail, std::string* output, std::string* message) const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// Compares a program's output with the answer token by token: blanks and line ends
// separate tokens and do not matter, case does. True when they agree; otherwise false
// with detail "case K: A expected, B given" (K counting tokens from 1, "nothing" for a
// side that has ended). False with detail "PATH: why" and readable false when a file
// cannot be read.
bool CompareTokens(const std::filesystem::path& output, const std::filesystem::path& answer,
                   std::string* detail, bool* readable = nullptr);

// text with every byte that could act on a terminal shown as \xNN: control characters
// (but line ends and tabs), DEL, C1 controls and bytes of no valid UTF-8 character.
// Whatever a solution or a compiler wrote passes through it before it is shown.
std::string Visible(const std::string& text);

// The processors this process may run on (its affinity mask), at least 1.
unsigned UsableProcessors();

// The one rule of the time limit a package gets from the slowest accepted time, used
// by run's closing line and by export for each format: slowest x multiplier, rounded up
// to whole seconds, at least 1 (what Kattis computes from the same runs). The
// multipliers: the legacy formats' time_multiplier 5, 2023-07's ac_to_time_limit 2.
inline constexpr double LegacyTimeMultiplier = 5;
inline constexpr double V2023TimeMultiplier = 2;
int PackageTimeLimit(double slowestAccepted, double timeMultiplier = LegacyTimeMultiplier);

}  // namespace nolpkit
