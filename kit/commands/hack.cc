// nolpkit hack: search, shrink, write. Each solution is compiled once and hacked in
// turn; the search and the shrinker run its candidates side by side in the sandbox.
#include "commands/hack.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "base/messages.h"
#include "base/safe_write.h"
#include "exit_status.h"
#include "set/validator.h"
#include "trial/hack_cases.h"
#include "trial/hack_search.h"

namespace nolpkit {

namespace fs = std::filesystem;

namespace {

// The shrinking's time: two minutes, or --seconds when that is longer.
constexpr double ShrinkSeconds = 120;

std::string Figure(std::uint64_t n) {
  return WithThousands(static_cast<std::int64_t>(n));
}

// Each noun gets its singular on its own count: one case of 12 points reads "1 case, 12 points".
std::string Size(const HackInput& in) {
  std::size_t t = in.cases.size(), n = HackPointCount(in);
  return std::to_string(t) + (t == 1 ? " case, " : " cases, ") + Figure(n) +
         (n == 1 ? " point" : " points");
}

// Where the counterexample of solution i of count goes.
fs::path OutFor(const fs::path& out, const fs::path& solution, std::size_t count) {
  // A single solution writes to OUT itself. With several, the solution's stem goes in before the
  // extension, in the same folder: out/hack.in and src/slow.cpp give out/hack-slow.in.
  if (count == 1) return out;
  fs::path name = out.stem().string() + "-" + solution.stem().string() + out.extension().string();
  return out.parent_path() / name;
}

// What a hack found and what it shrank that to.
struct Hacked {
  // Keeps the input as the search found it, so the closing line can give its size beside the
  // shrunk one.
  HackFound found;
  // Starts as a copy of found.input and is shrunk in place; the files written come from this one.
  HackInput input;
  // Filled in by the shrinker along with input, so Said must be given the answers of input, not
  // those of found.input.
  HackOutcome outcome;
  std::uint64_t shrinkRuns = 0;
};

// The search's progress on a terminal, over and over on one line.
void ShowProgress(const fs::path& solution, const HackFound& f) {
  // The carriage return and the erase sequence clear the line first, so a shorter text leaves no
  // tail of a longer one. The rate is 0 until some time has passed, which avoids dividing by zero.
  // The strategy named is the one whose turn follows f.index, wrapping round at the end of the
  // table: with 5 strategies, index 4 gives (4 + 1) % 5 = 0.
  std::fprintf(
      stderr, "\r\x1b[Khack %s: %s cases, %.0f/s, %.0f s, strategy %s", solution.filename().c_str(),
      Figure(f.casesTried).c_str(), f.seconds > 0 ? f.casesTried / f.seconds : 0.0, f.seconds,
      HackStrategies()[static_cast<std::size_t>((f.index + 1) % HackStrategies().size())].name);
}

// The search and the shrinking on bench; ExitOk with hacked->found.found when a
// counterexample was found and shrunk, ExitOk without when none was (said), ExitUsage
// when either failed (said).
int SearchAndShrink(const HackOptions& options, const fs::path& solution, const std::string& who,
                    const HackBench& bench, Hacked* hacked) {
  std::string message;
  // Both conditions are needed: without the isatty test, the escape sequences would end up in a
  // log when standard error is redirected.
  const bool terminal = options.progress && isatty(STDERR_FILENO);
  auto status = [&](const HackFound& f) {
    if (terminal) ShowProgress(solution, f);
  };
  HackFound& found = hacked->found;
  bool ok = HackSearch(bench, options.seed, options.seconds, status, &found, &message);
  // The progress line is erased before anything else is said, or the next message would start on
  // top of it.
  if (terminal) std::fprintf(stderr, "\r\x1b[K");
  if (!ok) {
    std::fprintf(stderr, "%s: %s\n", who.c_str(), message.c_str());
    return ExitUsage;
  }
  // Finding nothing is a result and not an error: it goes to standard output with ExitOk, and
  // found.found, still false, is what tells HackOne to stop there.
  if (!found.found) {
    std::printf(
        "hack: %s: no counterexample in %.1f s: %s cases tried (%s a second) by %zu "
        "strategies, seed %llu\n",
        solution.c_str(), found.seconds, Figure(found.casesTried).c_str(),
        Figure(static_cast<std::uint64_t>(found.seconds > 0 ? found.casesTried / found.seconds : 0))
            .c_str(),
        HackStrategies().size(), static_cast<unsigned long long>(options.seed));
    return ExitOk;
  }
  if (terminal)
    std::fprintf(stderr, "\r\x1b[Khack %s: found by %s after %s cases; shrinking %s ...",
                 solution.filename().c_str(), HackStrategies()[found.strategy].name,
                 Figure(found.casesTried).c_str(), Size(found.input).c_str());
  hacked->input = found.input;
  // The longer of the two times counts: --seconds 30 still leaves 120 s for shrinking, --seconds
  // 300 gives 300.
  ok = HackShrink(bench, std::max(ShrinkSeconds, options.seconds), &hacked->input, &hacked->outcome,
                  &hacked->shrinkRuns, &message);
  if (terminal) std::fprintf(stderr, "\r\x1b[K");
  if (!ok) {
    std::fprintf(stderr, "%s: %s\n", who.c_str(), message.c_str());
    return ExitUsage;
  }
  return ExitOk;
}

// The solution compiled once, and searched and shrunk by workers that each keep a
// sandbox; as SearchAndShrink.
int Hack(const HackOptions& options, const fs::path& solution, const std::string& who,
         Hacked* hacked) {
  std::string message;
  // Must be declared before bench, which is given its address: locals are destroyed in reverse
  // order, so the compiled solution outlives the workers that use it.
  PreparedSolution prepared;
  if (!prepared.Prepare(options.run, solution, &message)) {
    std::fprintf(stderr, "%s: %s\n", who.c_str(), message.c_str());
    return ExitUsage;
  }
  // Prepare can succeed and still hold a compile error, so this is asked separately. Such a
  // solution cannot be hacked, and counts as an error rather than as a counterexample.
  if (prepared.compileError()) {
    std::fprintf(stderr, "%s: compile error (CE):\n%s", who.c_str(),
                 prepared.compilerLines().c_str());
    return ExitUsage;
  }
  // As run's: no more than 256 at once (the runs' own user ids).
  HackBench bench(&prepared,
                  std::min(256u, options.run.jobs ? options.run.jobs : UsableProcessors()));
  return SearchAndShrink(options, solution, who, bench, hacked);
}

// How the shrunk counterexample fails the solution, in words.
std::string Said(const HackOutcome& outcome, const std::vector<bool>& answers) {
  // The order of the tests matters. A run that did not get AC is told by its verdict; otherwise
  // the first wrong answer is named; what remains is a wrong number of answers. wrongCase counts
  // from 0 and is printed from 1, so 2 reads "case 3". A wrongCase at or past the end of answers
  // names no case and falls through to the last sentence.
  if (outcome.verdict != Verdict::AC)
    return std::string("the solution gets ") + VerdictName(outcome.verdict) + " (" +
           outcome.detail + ")";
  if (outcome.wrongCase < answers.size())
    return "case " + std::to_string(outcome.wrongCase + 1) + ": the solution answers " +
           outcome.given + ", the judge says " + (outcome.expected ? "YES" : "NO");
  return "the solution gives " + std::to_string(outcome.answers) + " answers to " +
         std::to_string(answers.size()) + " cases";
}

// One solution: 1 found, 0 none, 2 an error.
int HackOne(const HackOptions& options, const fs::path& solution, const fs::path& out) {
  const std::string who = "nolpkit hack: " + solution.string();
  auto started = std::chrono::steady_clock::now();
  std::string message;
  // Checked before the long work: a place that may not be written is known now.
  const fs::path answer = HackAnswerPath(out);
  std::vector<fs::path> inputs = {solution};
  if (!MayReplace(out, inputs, &message) || !MayReplace(answer, inputs, &message)) {
    std::fprintf(stderr, "%s\n", ("nolpkit hack: " + message).c_str());
    return ExitUsage;
  }
  Hacked hacked;
  const int status = Hack(options, solution, who, &hacked);
  // Two outcomes leave here: an error, already reported, and a search that found nothing, whose
  // status is ExitOk. Past this line there is a shrunk counterexample.
  if (status != ExitOk || !hacked.found.found) return status;
  const HackInput& input = hacked.input;
  // The text and the answers both come from the shrunk input, so the two files written below
  // belong together.
  const std::string text = HackInputText(input);
  const std::vector<bool> answers = HackAnswers(input);
  InputStats stats;
  // Checked on the very bytes to be written and before either file is replaced, so an invalid text
  // leaves both places as they were.
  if (!ValidateInputBytes(text, false, 0, &stats, &message)) {  // never: a fault of ours
    std::fprintf(stderr, "nolpkit hack: the counterexample is not valid: %s\n", message.c_str());
    return ExitUsage;
  }
  // The input goes first, and the || stops at the first failure, so an answer is not written when
  // its input could not be.
  if (!ReplaceFile(out, text, inputs, &message) ||
      !ReplaceFile(answer, HackAnswerText(answers), inputs, &message)) {
    std::fprintf(stderr, "nolpkit hack: %s\n", message.c_str());
    return ExitUsage;
  }
  const HackFound& found = hacked.found;
  const double total =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf(
      "hack: %s: counterexample by %s, %s shrunk to %s; %s; found in %.2f s (%s cases "
      "tried), shrunk in %.1f s (%s runs), %.1f s in all; wrote %s and %s\n",
      solution.c_str(), HackStrategies()[found.strategy].name, Size(found.input).c_str(),
      Size(input).c_str(), Said(hacked.outcome, answers).c_str(), found.seconds,
      Figure(found.casesTried).c_str(), total - found.seconds, Figure(hacked.shrinkRuns).c_str(),
      total, out.c_str(), answer.c_str());
  // A counterexample found is status 1 although the command did its work; a script can thus tell
  // it from 0, none found, and 2, an error.
  return ExitFailed;
}

}  // namespace

// Only .in is replaced; other names keep their extension and get .ans added. So a.in gives a.ans,
// while a.txt gives a.txt.ans and a plain a gives a.ans.
fs::path HackAnswerPath(const fs::path& input) {
  fs::path answer = input;
  if (input.extension() == ".in") return answer.replace_extension(".ans");
  return fs::path(input.string() + ".ans");
}

int RunHack(const HackOptions& options) {
  // Written as a negation so that NaN is refused too: seconds < 0 would be false for it and let it
  // through.
  if (!(options.seconds >= 0)) {
    std::fprintf(stderr, "nolpkit hack: --seconds must be 0 or more\n");
    return ExitUsage;
  }
  // An error ends the whole command at once, and the solutions after it are not tried. Otherwise
  // one counterexample is enough for status 1, whatever follows: results 0, 1, 0 give 1.
  int status = ExitOk;
  const std::size_t count = options.run.solutions.size();
  for (const fs::path& solution : options.run.solutions) {
    // Standard output may be buffered when it is not a terminal; flushing puts the previous
    // solution's line out before the next long search and its messages on standard error.
    std::fflush(stdout);
    int one = HackOne(options, solution, OutFor(options.out, solution, count));
    if (one == ExitUsage) return ExitUsage;
    if (one == ExitFailed) status = ExitFailed;
  }
  return status;
}

Runner DeclareHack(CLI::App& command, const Context&) {
  // Shared because the options must outlive this function: the parser writes into them later,
  // through the references bound below, and the runner reads them after that.
  auto options = std::make_shared<HackOptions>();
  // A reference into the shared options, not a copy; with a copy the values parsed for the run
  // would not reach RunHack.
  RunOptions& run = options->run;
  command.add_option("--seconds", options->seconds, "of search for each solution")
      ->capture_default_str();
  command
      .add_option("--seed", options->seed,
                  "the candidates' seed: the same seed, solution and kit give the same file")
      ->capture_default_str();
  command
      .add_option("-o", options->out,
                  "the counterexample; its answer goes beside it (.in made .ans, else FILE.ans); "
                  "with several solutions FILE-SOLUTION")
      ->type_name("FILE")
      ->capture_default_str();
  command.add_option("-j", run.jobs, "runs side by side (default: the processors usable)");
  command.add_option("--time-limit", run.timeLimit, "processor seconds per run")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  command.add_option("--memory", run.memoryMiB, "memory in MiB, as run's")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  command.add_flag("--no-cache", run.noCache,
                   "compile the solutions again: the cache neither read nor written");
  command.add_flag("--unsafe", run.unsafe,
                   "run without the sandbox where bubblewrap cannot start (trusted code only)");
  command
      .add_option("SOLUTION", run.solutions,
                  "an executable, or a source: .cpp .cc .c .py, as run takes them")
      ->required();
  // The help takes its list from the strategy table itself, so a strategy added there appears here
  // without a change.
  std::string strategies;
  for (const HackStrategy& s : HackStrategies())
    strategies += std::string("  ") + s.name + ": " + s.aim + "\n";
  command.footer(
      "Candidates of up to 100 cases take turns by strategy, small first and growing, from\n"
      "the seed alone; every case is judged by the kit's own judge and compared answer by\n"
      "answer. A failure is a wrong answer, a wrong number of answers, or a run that does\n"
      "not end well (TLE, RTE, MLE, OLE). Strategies:\n" +
      strategies +
      "The first failure in the candidates' order is shrunk: cases removed, then points\n"
      "(mirror pairs, chunks, single points), then coordinates moved toward 0 and the case\n"
      "toward the origin and toward itself; a change is kept only when the file as written\n"
      "still fails, until no single step does. One line tells the strategy, the sizes, the\n"
      "answers and the time.");
  // Captures the pointer by value, which keeps the options alive for as long as the runner exists.
  return [options] { return RunHack(*options); };
}

}  // namespace nolpkit
