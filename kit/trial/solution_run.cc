// `nolpkit run`'s engine: the request checked, solutions prepared in private folders
// (trial/compile.h), runs side by side on a pool of threads, judged (trial/verdicts.h)
// and reported (trial/run_reports.h); a signal stops every run under way.
#include "trial/solution_run.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "base/messages.h"
#include "base/parallel.h"
#include "base/retry.h"
#include "base/temp_folder.h"
#include "set/file_digest.h"
#include "trial/compile.h"
#include "trial/run_cache.h"
#include "trial/run_reports.h"
#include "trial/sandbox.h"
#include "trial/shown_text.h"
#include "trial/verdicts.h"

namespace nolpkit {
namespace {

constexpr unsigned MaxJobs = 256;  // runs of one kit at once (see the sandbox's user ids)

// Runs work(i) for i below count on jobs threads.
void OnThreads(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i; (i = next++) < count;) work(i);
  };
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < jobs && t < count; ++t) threads.emplace_back(worker);
  worker();
  for (std::thread& t : threads) t.join();
}

// SIGINT, SIGTERM or SIGHUP during a trial: every run is killed where it stands,
// compiles included, the trial's folders are removed as it returns, and the signal is
// then taken as it would have been without us (the process ends by it: 130 or 143 in
// a shell; or a guard of the command's own takes it).
volatile sig_atomic_t trialSignal = 0;

extern "C" void StopTrial(int signal) {
  trialSignal = signal;
  StopRuns();
}

class TrialInterrupt {
 public:
  TrialInterrupt() {
    struct sigaction action {};
    action.sa_handler = StopTrial;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // a wait in progress ends at once
    // A signal ignored from the start (nohup, a shell's background job) stays so.
    for (std::size_t i = 0; i < std::size(signals_); ++i) {
      sigaction(signals_[i], nullptr, &previous_[i]);
      if (previous_[i].sa_handler != SIG_IGN) sigaction(signals_[i], &action, nullptr);
    }
  }
  TrialInterrupt(const TrialInterrupt&) = delete;
  TrialInterrupt& operator=(const TrialInterrupt&) = delete;
  ~TrialInterrupt() {
    for (std::size_t i = 0; i < std::size(signals_); ++i)
      sigaction(signals_[i], &previous_[i], nullptr);
    if (trialSignal != 0) raise(trialSignal);
  }

 private:
  static constexpr int signals_[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction previous_[std::size(signals_)];
};

// The options' run limits.
SandboxLimits RunLimitsOf(const RunOptions& options) {
  SandboxLimits limits;
  limits.cpuSeconds = options.timeLimit;
  limits.memoryBytes = options.memoryMiB << 20;
  limits.outputBytes = options.outputMiB << 20;
  return limits;
}

bool LimitsPositive(const RunOptions& options) {
  return options.timeLimit > 0 && options.memoryMiB != 0 && options.outputMiB != 0 &&
         options.compileSeconds > 0 && options.compileMemoryMiB != 0 && options.compileFileMiB != 0;
}

// What the request asks before anything is made: an expectation the kit knows,
// solutions, tests whose files can be opened, positive limits.
bool CheckRequest(const RunOptions& options, const std::vector<TestPair>& tests, Expect* common,
                  std::string* message) {
  if (!options.expect.empty() && !ParseExpect(options.expect, common)) {
    *message = "--expect " + options.expect + ": not one of AC, WA, TLE, RTE, rejected";
    return false;
  }
  if (options.solutions.empty()) {
    *message = "no solution given";
    return false;
  }
  if (tests.empty()) {
    *message = "no test to run the solutions on";
    return false;
  }
  if (!LimitsPositive(options)) {
    *message = "the time, memory and output limits (the compile's too) must be positive";
    return false;
  }
  for (const TestPair& t : tests)
    for (const std::filesystem::path& p : {t.input, t.answer}) {
      int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        *message = ErrnoText(p, errno);
        return false;
      }
      close(fd);
    }
  return true;
}

// The solutions as given, each with its expectation and language.
bool ListSolutions(const RunOptions& options, Expect common, std::vector<Solution>* solutions,
                   std::string* message) {
  solutions->assign(options.solutions.size(), Solution{});
  for (std::size_t i = 0; i < solutions->size(); ++i) {
    Solution& s = (*solutions)[i];
    s.path = options.solutions[i];
    s.name = s.path.string();
    s.expect = common != Expect::None ? common : ExpectOfFolder(s.path);
    if (!LanguageOf(s.path, &s.language, message)) return false;
  }
  return true;
}

// A private folder for runs (nolpkit-run-PID-START.XXXXXX, which a later kit tells as
// a leftover once we are gone), reachable by the runs' own user.
bool MakeRunRoot(TempFolder* root, std::string* message) {
  std::string tried;
  if (!root->MakeOfKind("nolpkit-run-", &tried)) {
    *message = ErrnoText(tried, errno);
    return false;
  }
  std::error_code ec;
  std::filesystem::permissions(root->path(), std::filesystem::perms(0711), ec);
  return true;
}

// One private folder for the whole run with a folder per solution (the outputs are
// files in memory).
bool MakeFolders(TempFolder* root, std::vector<Solution>* solutions, std::string* message) {
  if (!MakeRunRoot(root, message)) return false;
  std::error_code ec;
  for (std::size_t i = 0; i < solutions->size(); ++i) {
    (*solutions)[i].folder = root->path() / ("s" + std::to_string(i + 1));
    std::filesystem::create_directory((*solutions)[i].folder, ec);
  }
  if (ec) {
    *message = root->path().string() + ": " + ec.message();
    return false;
  }
  return true;
}

// The sandbox the options ask for, refused when it cannot be started.
bool CheckSandbox(const SandboxOptions& sandbox, const std::filesystem::path& folder,
                  std::string* message) {
  std::string why;
  if (SandboxAvailable(sandbox, &why, folder)) return true;
  *message = "cannot run solutions in a sandbox: " + why +
             "\na solution is untrusted code; --unsafe runs it without one";
  return false;
}

// Every solution copied and compiled, jobs at once; false at the first the kit could
// not prepare.
bool PrepareAll(std::vector<Solution>* solutions, const SandboxOptions& sandbox,
                const CompilePlan& compile, unsigned jobs, TrialCache* cache,
                std::string* message) {
  OnThreads(solutions->size(), jobs,
            [&](std::size_t i) { Prepare(&(*solutions)[i], sandbox, compile, cache); });
  for (const Solution& s : *solutions)
    if (!s.failure.empty()) {
      *message = s.name + ": " + s.failure;
      return false;
    }
  return true;
}

// The digests of every test's input and answer, jobs at once, for the cache's keys.
std::vector<std::pair<std::string, std::string>> TestDigests(const std::vector<TestPair>& tests,
                                                             unsigned jobs) {
  std::vector<std::pair<std::string, std::string>> digests(tests.size());
  OnThreads(tests.size(), jobs, [&](std::size_t t) {
    std::string message;
    if (!tests[t].inputDigest.empty() && !tests[t].answerDigest.empty()) {
      digests[t] = {tests[t].inputDigest, tests[t].answerDigest};
    } else if (!FileDigest(tests[t].input, DigestKind::Sha256, &digests[t].first, &message) ||
               !FileDigest(tests[t].answer, DigestKind::Sha256, &digests[t].second, &message))
      digests[t] = {};  // no key: the test is run
  });
  return digests;
}

// The ingredients of solution s's run on a test of the given digests; false when it
// has no key.
bool IngredientsOfRun(const TrialCache& cache, const Solution& s,
                      const std::pair<std::string, std::string>& test, const SandboxLimits& limits,
                      RunIngredients* run) {
  if (s.identity.empty() || test.first.empty()) return false;
  *run = {cache.kit, cache.sandbox, s.argv, s.identity, test.first, test.second, limits};
  return true;
}

// The run's cell from its entries, the one that ended by itself first, when one stands
// for a run under limits.
bool CachedCell(const TrialCache& cache, const RunIngredients& run, const SandboxLimits& limits,
                Cell* cell) {
  for (bool stopped : {false, true}) {
    std::string body;
    CachedRun entry;
    if (cache.store.Get(RunKey(run, stopped), 1 << 20, &body) && ParseRun(body, &entry) &&
        entry.stopped == stopped && RunStands(entry, limits)) {
      *cell = std::move(entry.cell);
      return true;
    }
  }
  return false;
}

// Every solution that compiled run on every test, jobs at once, and judged; false at
// the first run the kit could not make. With cache, a run judged before is taken from
// it, and each new one stored in it.
bool RunAll(std::vector<Solution>* prepared, const std::vector<TestPair>& tests,
            const SandboxOptions& sandbox, const SandboxLimits& limits, unsigned jobs,
            TrialCache* cache, std::string* message) {
  std::vector<Solution>& solutions = *prepared;
  std::vector<std::pair<std::string, std::string>> digests;
  if (cache != nullptr) digests = TestDigests(tests, jobs);
  std::vector<std::pair<std::size_t, std::size_t>> work;
  for (std::size_t i = 0; i < solutions.size(); ++i) {
    solutions[i].cells.resize(tests.size());
    if (!solutions[i].compileError)
      for (std::size_t t = 0; t < tests.size(); ++t) work.emplace_back(i, t);
  }
  OnThreads(work.size(), jobs, [&](std::size_t w) {
    auto [i, t] = work[w];
    Solution& s = solutions[i];
    SandboxJob job;
    job.folder = s.folder;
    job.argv = s.argv;
    job.input = tests[t].input;
    job.limits = limits;  // standard output in memory: no name tells the test
    SandboxResult result;
    std::string why;
    Cell& cell = s.cells[t];
    RunIngredients run;
    const bool keyed = cache && IngredientsOfRun(*cache, s, digests[t], limits, &run);
    if (keyed && CachedCell(*cache, run, limits, &cell)) {
      ++cache->runsCached;
    } else if (!RunSandboxed(sandbox, job, &result, &why)) {
      cell.failure = why;
    } else {
      cell = Judge(result, limits, "/proc/self/fd/" + std::to_string(*result.output), tests[t]);
      // A run that a signal stopped came to nothing of its own; one the wall clock
      // stopped before its processor time ran out may owe it to the machine's load.
      const bool ownEnding = trialSignal == 0 && !RunsStopped() &&
                             !(result.wallKilled && !PastProcessorTime(result.cpuSeconds, limits));
      if (keyed && cell.failure.empty() && ownEnding)
        cache->store.Put(RunKey(run, result.timeLimitHit), RunBody(RanUnder(cell, result, limits)));
    }
  });
  if (cache != nullptr) cache->runs += work.size();
  for (const Solution& s : solutions)
    for (std::size_t t = 0; t < tests.size(); ++t)
      if (!s.cells[t].failure.empty()) {
        *message = s.name + " on " + tests[t].name + ": " + s.cells[t].failure;
        return false;
      }
  return true;
}

// Prepares and runs every solution on every test, through the cache unless
// options.noCache; the cache's part is told in tally. False with message set (without
// the program's name) on a usage error, a file that cannot be read, or no sandbox.
bool Conduct(const RunOptions& options, const std::vector<TestPair>& tests,
             std::vector<Solution>* solutions, std::string* message, Trial* tally) {
  // First made, last gone: the signal is taken once the folders are removed.
  TrialInterrupt interrupt;
  Expect common = Expect::None;
  if (!CheckRequest(options, tests, &common, message) ||
      !ListSolutions(options, common, solutions, message))
    return false;
  TempFolder root;
  if (!MakeFolders(&root, solutions, message)) return false;
  SandboxOptions sandbox;
  sandbox.unsafe = options.unsafe;
  sandbox.bwrap = options.bwrap;
  if (!CheckSandbox(sandbox, (*solutions)[0].folder, message)) return false;
  unsigned jobs = options.jobs ? options.jobs : UsableProcessors();
  jobs = std::min(jobs, MaxJobs);
  TrialCache cache;
  std::string why;
  tally->cacheUsed = !options.noCache && cache.Open(sandbox, &why);
  if (!options.noCache && !tally->cacheUsed) tally->cacheNote = "no cache: " + why;
  TrialCache* used = tally->cacheUsed ? &cache : nullptr;
  const bool done = PrepareAll(solutions, sandbox, CompilePlanOf(options), jobs, used, message) &&
                    RunAll(solutions, tests, sandbox, RunLimitsOf(options), jobs, used, message);
  if (used != nullptr) {
    tally->results = cache.runs;
    tally->resultsCached = cache.runsCached;
    cache.store.Trim();
  }
  return done;
}

}  // namespace

struct PreparedSolution::Parts {
  TrialInterrupt interrupt;  // first made, last gone: the folder is removed first
  TempFolder root;
  Solution solution;
  SandboxOptions sandbox;
  SandboxLimits limits;
};

PreparedSolution::PreparedSolution() = default;
PreparedSolution::~PreparedSolution() = default;

bool PreparedSolution::Prepare(const RunOptions& options, const std::filesystem::path& solution,
                               std::string* message) {
  parts_ = std::make_unique<Parts>();
  Parts& p = *parts_;
  if (!LimitsPositive(options)) {
    *message = "the time, memory and output limits (the compile's too) must be positive";
    return false;
  }
  Solution& s = p.solution;
  s.path = solution;
  s.name = solution.string();
  if (!LanguageOf(s.path, &s.language, message)) return false;
  if (!MakeRunRoot(&p.root, message)) return false;
  s.folder = p.root.path() / "s1";
  std::error_code ec;
  std::filesystem::create_directory(s.folder, ec);
  if (ec) {
    *message = p.root.path().string() + ": " + ec.message();
    return false;
  }
  p.sandbox.unsafe = options.unsafe;
  p.sandbox.bwrap = options.bwrap;
  if (!CheckSandbox(p.sandbox, s.folder, message)) return false;
  // Only the compile is cached: hack's inputs are new each time.
  TrialCache cache;
  std::string why;
  const bool cached = !options.noCache && cache.Open(p.sandbox, &why);
  if (!nolpkit::Prepare(&s, p.sandbox, CompilePlanOf(options), cached ? &cache : nullptr)) {
    *message = s.name + ": " + s.failure;
    return false;
  }
  p.limits = RunLimitsOf(options);
  return true;
}

bool PreparedSolution::compileError() const {
  return parts_ && parts_->solution.compileError;
}

const std::string& PreparedSolution::compilerLines() const {
  return parts_->solution.compilerLines;
}

namespace {

// A run of the prepared solution as PreparedSolution::Run tells it.
bool Told(const SandboxResult& result, const SandboxLimits& limits, Verdict* verdict,
          std::string* detail, std::string* output, std::string* message) {
  Cell c = Ending(result, limits);
  *verdict = c.verdict;
  *detail = c.detail;
  if (!c.errorLines.empty()) *detail += ": " + OneLine(c.errorLines);
  output->clear();
  if (c.verdict != Verdict::AC) return true;
  char buffer[1 << 16];
  for (off_t at = 0;;) {
    ssize_t got = Retried([&] { return pread(*result.output, buffer, sizeof buffer, at); });
    if (got < 0) {
      *message = ErrnoText("the run's output", errno);
      return false;
    }
    if (got == 0) break;
    output->append(buffer, static_cast<std::size_t>(got));
    at += got;
    if (output->size() > limits.outputBytes) break;
  }
  return true;
}

}  // namespace

bool PreparedSolution::Run(const std::filesystem::path& input, Verdict* verdict,
                           std::string* detail, std::string* output, std::string* message) const {
  const Parts& p = *parts_;
  SandboxJob job;
  job.folder = p.solution.folder;
  job.argv = p.solution.argv;
  job.input = input;
  job.limits = p.limits;
  SandboxResult result;
  if (!RunSandboxed(p.sandbox, job, &result, message)) return false;
  return Told(result, p.limits, verdict, detail, output, message);
}

std::unique_ptr<KeptSandbox> PreparedSolution::KeepSandbox() const {
  return std::make_unique<KeptSandbox>(parts_->sandbox, parts_->solution.folder);
}

bool PreparedSolution::RunKept(KeptSandbox* sandbox, const std::string& input, Verdict* verdict,
                               std::string* detail, std::string* output,
                               std::string* message) const {
  const Parts& p = *parts_;
  SandboxJob job;
  job.folder = p.solution.folder;
  job.argv = p.solution.argv;
  job.inputBytes = &input;
  job.limits = p.limits;
  SandboxResult result;
  if (!sandbox->Run(job, &result, message)) return false;
  return Told(result, p.limits, verdict, detail, output, message);
}

unsigned UsableProcessors() {
  return static_cast<unsigned>(ProcessorCount());
}

std::string CacheSummary(const Trial& trial) {
  if (!trial.cacheNote.empty()) return trial.cacheNote;
  if (!trial.cacheUsed) return {};
  return std::to_string(trial.resultsCached) + " of " + std::to_string(trial.results) +
         " results from the cache (their times as measured then; --no-cache measures again)";
}

bool RunTrial(const RunOptions& options, const std::vector<TestPair>& tests, Trial* trial,
              std::string* message) {
  std::vector<Solution> solutions;
  *trial = Trial{};
  if (!Conduct(options, tests, &solutions, message, trial)) return false;
  trial->solutions.clear();
  for (Solution& s : solutions) {
    Summary m = Summarize(s);
    TrialSolution t;
    t.path = s.path;
    t.name = s.name;
    t.expected = ExpectName(s.expect);
    t.compileError = s.compileError;
    t.compilerLines = s.compilerLines;
    t.verdict = m.verdict;
    t.firstFailure = m.firstFailure;
    t.slowest = m.slowest;
    t.seconds = m.seconds;
    t.asExpected = Meets(s.expect, m.verdict);
    for (const Cell& c : s.cells) t.cells.push_back({c.verdict, c.seconds, c.peakKib, c.detail});
    trial->solutions.push_back(std::move(t));
  }
  return true;
}

int RunSolutions(const RunOptions& options, const std::vector<TestPair>& tests, std::FILE* out,
                 std::FILE* err) {
  std::vector<Solution> solutions;
  std::string message;
  Trial tally;
  if (!Conduct(options, tests, &solutions, &message, &tally)) {
    std::istringstream lines(message);
    for (std::string line; std::getline(lines, line);)
      std::fprintf(err, "nolpkit run: %s\n", line.c_str());
    return RunUsageError;
  }
  std::FILE* closing = options.tsv ? err : out;
  if (options.tsv) {
    PrintTsv(solutions, tests, out);
  } else {
    PrintLines(solutions, tests, out);
    if (options.table) PrintTable(solutions, tests, out);
  }
  PrintLimit(solutions, tests, closing);
  std::fprintf(closing, "accounting: %s\n", SandboxAccounting().c_str());
  if (const std::string cache = CacheSummary(tally); !cache.empty()) {
    std::fflush(out);
    std::fprintf(err, "nolpkit run: %s\n", cache.c_str());
  }
  bool met = true;
  for (const Solution& s : solutions) met = met && Meets(s.expect, Summarize(s).verdict);
  return met ? RunAsExpected : RunNotAsExpected;
}

}  // namespace nolpkit
