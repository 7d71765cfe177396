// `nolpkit run`'s engine: solutions prepared in private folders, runs side by side on a
// pool of threads, verdicts as a judging system gives them, and the three reports.
#include "trial/solution_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "base/parallel.h"
#include "trial/sandbox.h"

extern char** environ;

namespace nolpkit {
namespace {

constexpr double CompileSeconds = 120;         // wall clock for one compilation
constexpr std::size_t CompilerKept = 1 << 16;  // bytes of the compiler's messages kept
constexpr int CompilerLinesShown = 8;
constexpr int ErrorLinesShown = 3;
constexpr unsigned MaxJobs = 256;  // runs of one kit at once (see the sandbox's user ids)
constexpr double TimeSafetyMargin = 2;

enum class Language { Executable, Cpp, C, Python };

// What the folder a solution lies in says it should get.
enum class Expect { None, AC, WA, TLE, RTE, Rejected };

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
  for (const auto& w : words)
    if (word == w.word) {
      *e = w.expect;
      return true;
    }
  return false;
}

Expect ExpectOfFolder(const std::filesystem::path& solution) {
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

// A solution made ready to run.
struct Solution {
  std::filesystem::path path;
  std::string name;  // as given
  Language language = Language::Executable;
  Expect expect = Expect::None;
  std::filesystem::path folder;  // its private folder, bound into the sandbox
  std::vector<std::string> argv;
  bool compileError = false;
  std::string compilerLines;  // the compiler's first lines, for CE
  std::string failure;        // could not be prepared at all: why
  std::vector<Cell> cells;    // one per test
};

std::string Errno(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

bool LanguageOf(const std::filesystem::path& path, Language* language, std::string* message) {
  std::string ext = path.extension().string();
  if (ext == ".cpp" || ext == ".cc") {
    *language = Language::Cpp;
  } else if (ext == ".c") {
    *language = Language::C;
  } else if (ext == ".py") {
    *language = Language::Python;
  } else {
    *language = Language::Executable;
  }
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    *message = Errno(path.string());
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *message = path.string() + ": not a file";
    return false;
  }
  if (*language == Language::Executable && access(path.c_str(), X_OK) != 0) {
    *message =
        path.string() + ": neither an executable nor a source the kit knows (.cpp, .cc, .c, .py)";
    return false;
  }
  return true;
}

std::vector<std::string> Words(const char* env, const char* fallback) {
  std::istringstream in(env && *env ? env : fallback);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The first lines of text, at most count of them.
std::string FirstLines(const std::string& text, int count) {
  std::size_t at = 0;
  for (int i = 0; i < count && at < text.size(); ++i) {
    std::size_t end = text.find('\n', at);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return text.substr(0, at);
}

std::string LastLines(std::string text, int count) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  std::size_t at = text.size();
  for (int i = 0; i < count && at != std::string::npos && at > 0; ++i) {
    at = text.rfind('\n', at - 1);
  }
  return at == std::string::npos || at == 0 ? text : text.substr(at + 1);
}

// Runs the compiler in folder, its messages captured (the first CompilerKept bytes) and
// its temporary files in folder too. True when it ran, with ok telling how it ended.
bool RunCompiler(const std::vector<std::string>& command, const std::filesystem::path& folder,
                 bool* ok, std::string* messages, std::string* failure) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    *failure = Errno("pipe");
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "TMPDIR=", 7) != 0) env.push_back(*e);
  env.push_back("TMPDIR=" + folder.string());
  std::vector<char*> argv, envp;
  for (const std::string& w : command) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid;
  int spawned = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    errno = spawned;
    *failure = Errno("cannot run the compiler " + command[0]);
    return false;
  }
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(static_cast<int>(CompileSeconds * 1000));
  bool killed = false;
  char buffer[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) {
      kill(-pid, SIGKILL);
      killed = true;
      break;
    }
    struct pollfd p = {pipeFds[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) break;
    ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (messages->size() < CompilerKept)
      messages->append(buffer, std::min<std::size_t>(got, CompilerKept - messages->size()));
  }
  close(pipeFds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  kill(-pid, SIGKILL);
  if (killed)
    *messages += "the compiler took longer than " +
                 std::to_string(static_cast<int>(CompileSeconds)) + " s\n";
  *ok = !killed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return true;
}

bool CopyFile(const std::filesystem::path& from, const std::filesystem::path& to,
              std::string* failure) {
  std::error_code ec;
  if (!std::filesystem::copy_file(from, to, ec)) {
    *failure = from.string() + ": " + ec.message();
    return false;
  }
  return true;
}

// Copies the solution into its folder and compiles it there; the folder then holds all
// the run needs. False only where the kit itself failed (failure set); a compile error
// is recorded in the solution.
bool Prepare(Solution* s, const SandboxOptions& sandbox) {
  std::string seen = SolutionFolderSeenAs(sandbox, s->folder);
  switch (s->language) {
    case Language::Executable: {
      std::string name = s->path.filename().string();
      if (!CopyFile(s->path, s->folder / name, &s->failure)) return false;
      s->argv = {seen + "/" + name};
      break;
    }
    case Language::Python: {
      std::string name = s->path.filename().string();
      if (!CopyFile(s->path, s->folder / name, &s->failure)) return false;
      s->argv = {"python3", seen + "/" + name};
      break;
    }
    case Language::Cpp:
    case Language::C: {
      bool cpp = s->language == Language::Cpp;
      // The source keeps its name, which the compiler's messages then give; the
      // program is "solution" beside it.
      std::string source = s->path.filename().string();
      if (source == "solution") source += cpp ? ".cpp" : ".c";
      if (!CopyFile(s->path, s->folder / source, &s->failure)) return false;
      std::vector<std::string> command =
          cpp ? Words(std::getenv("CXX"), "g++") : Words(std::getenv("CC"), "cc");
      if (cpp) command.push_back("-std=c++17");
      for (const char* w : {"-O2", "-o", "solution"}) command.push_back(w);
      command.push_back("./" + source);  // never read as an option
      if (!cpp) command.push_back("-lm");
      bool ok = false;
      std::string messages;
      if (!RunCompiler(command, s->folder, &ok, &messages, &s->failure)) return false;
      if (!ok) {
        s->compileError = true;
        s->compilerLines = FirstLines(messages, CompilerLinesShown);
        if (s->compilerLines.empty()) s->compilerLines = "the compiler failed and said nothing\n";
      }
      s->argv = {seen + "/solution"};
      break;
    }
  }
  return ShareWithRuns(s->folder, &s->failure);
}

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", s);
  return text;
}

Cell Judge(const SandboxResult& r, const SandboxLimits& limits, const std::filesystem::path& output,
           const TestPair& test) {
  Cell c;
  c.done = true;
  c.seconds = r.cpuSeconds;
  c.peakKib = r.peakKib;
  if (r.timeLimitHit) {
    c.verdict = Verdict::TLE;
    c.detail = r.wallKilled && r.cpuSeconds <= limits.cpuSeconds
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
  } else {
    bool readable = true;
    if (!CompareTokens(output, test.answer, &c.detail, &readable)) {
      if (!readable) {
        c.failure = c.detail;
        c.done = false;
      }
      c.verdict = Verdict::WA;
    }
  }
  if (c.verdict == Verdict::RTE || c.verdict == Verdict::MLE)
    c.errorLines = LastLines(r.stderrTail, ErrorLinesShown);
  return c;
}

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

// The first test whose verdict is not AC, or -1; and the slowest test.
struct Summary {
  Verdict verdict = Verdict::AC;
  int firstFailure = -1;
  int slowest = -1;
  double seconds = 0;
};

Summary Summarize(const Solution& s) {
  Summary m;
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
    if (m.slowest < 0 || c.seconds > m.seconds) {
      m.slowest = static_cast<int>(t);
      m.seconds = c.seconds;
    }
  }
  return m;
}

// The line of the compiler's messages that says what is wrong: the first error.
std::string CompilerError(const std::string& lines) {
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);)
    if (line.find("error") != std::string::npos) return line;
  return FirstLines(lines, 1);
}

std::string OneLine(std::string text) {
  for (char& ch : text)
    if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void PrintIndented(std::FILE* out, const std::string& lines) {
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) std::fprintf(out, "    | %s\n", line.c_str());
}

void PrintLines(const std::vector<Solution>& solutions, const std::vector<TestPair>& tests,
                std::FILE* out) {
  std::size_t width = 8;
  for (const Solution& s : solutions) width = std::max(width, s.name.size());
  for (const Solution& s : solutions) {
    Summary m = Summarize(s);
    std::fprintf(out, "%-*s  %-3s", static_cast<int>(width), s.name.c_str(),
                 VerdictName(m.verdict));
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

void PrintTable(const std::vector<Solution>& solutions, const std::vector<TestPair>& tests,
                std::FILE* out) {
  std::size_t width = 4;
  for (const TestPair& t : tests) width = std::max(width, t.name.size());
  for (std::size_t i = 0; i < solutions.size(); ++i)
    std::fprintf(out, "%4zu  %s\n", i + 1, solutions[i].name.c_str());
  std::fprintf(out, "%-*s", static_cast<int>(width), "test");
  for (std::size_t i = 0; i < solutions.size(); ++i) std::fprintf(out, " %4zu", i + 1);
  std::fprintf(out, "\n");
  for (std::size_t t = 0; t < tests.size(); ++t) {
    std::fprintf(out, "%-*s", static_cast<int>(width), tests[t].name.c_str());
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
  const Solution* slowest = nullptr;
  Summary best;
  for (const Solution& s : solutions) {
    Summary m = Summarize(s);
    if (someShouldPass && s.expect != Expect::AC) continue;
    if (m.verdict == Verdict::AC && m.slowest >= 0 && (!slowest || m.seconds > best.seconds)) {
      slowest = &s;
      best = m;
    }
  }
  if (!slowest) {
    std::fprintf(out, "no solution was accepted: no time limit to derive\n");
    return;
  }
  int limit = PackageTimeLimit(best.seconds);
  int high = std::max(limit + 1, static_cast<int>(0.5 + best.seconds * 5 * TimeSafetyMargin));
  std::fprintf(out, "slowest accepted: %s s, %s on %s\n", Seconds(best.seconds).c_str(),
               slowest->name.c_str(), tests[best.slowest].name.c_str());
  std::fprintf(out,
               "time limit a package would set: %d s (problemtools' rule for legacy packages: "
               "slowest accepted x time_multiplier 5, rounded to whole seconds, at least 1 s; "
               "time_safety_margin 2 checks too slow solutions at %d s)\n",
               limit, high);
}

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

unsigned UsableProcessors() {
  return static_cast<unsigned>(ProcessorCount());
}

int PackageTimeLimit(double slowestAccepted, double timeMultiplier) {
  return std::max(1, static_cast<int>(0.5 + slowestAccepted * timeMultiplier));
}

namespace {

// A reader of whitespace-separated tokens, a chunk of the file at a time.
class TokenReader {
 public:
  explicit TokenReader(const std::filesystem::path& path)
      : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~TokenReader() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0 && !failed_; }
  // -1 at the end.
  int Peek() {
    if (at_ == size_ && !Fill()) return -1;
    return static_cast<unsigned char>(buffer_[at_]);
  }
  void Skip() { ++at_; }

 private:
  bool Fill() {
    if (fd_ < 0) return false;
    ssize_t got;
    do got = read(fd_, buffer_, sizeof buffer_);
    while (got < 0 && errno == EINTR);
    if (got < 0) failed_ = true;
    if (got <= 0) return false;
    at_ = 0;
    size_ = static_cast<std::size_t>(got);
    return true;
  }
  int fd_;
  bool failed_ = false;
  char buffer_[1 << 16];
  std::size_t at_ = 0, size_ = 0;
};

bool IsBlank(int ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

constexpr std::size_t TokenShown = 24;

// The rest of the current token, the first TokenShown bytes of it kept.
void ReadToken(TokenReader* r, std::string* shown, bool* longer) {
  for (int ch; (ch = r->Peek()) >= 0 && !IsBlank(ch); r->Skip()) {
    if (shown->size() < TokenShown)
      shown->push_back(static_cast<char>(ch));
    else
      *longer = true;
  }
}

std::string Show(const std::string& token, bool longer, bool present) {
  if (!present) return "nothing";
  std::string s;
  for (unsigned char ch : token) {
    if (ch >= 0x20 && ch < 0x7f) {
      s.push_back(static_cast<char>(ch));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", ch);
      s += hex;
    }
  }
  return longer ? s + "..." : s;
}

}  // namespace

bool CompareTokens(const std::filesystem::path& output, const std::filesystem::path& answer,
                   std::string* detail, bool* readable) {
  TokenReader got(output), want(answer);
  if (readable) *readable = true;
  for (std::uint64_t k = 1;; ++k) {
    while (IsBlank(got.Peek())) got.Skip();
    while (IsBlank(want.Peek())) want.Skip();
    bool wantHas = want.Peek() >= 0, gotHas = got.Peek() >= 0;
    if (!want.ok() || !got.ok()) {
      if (readable) *readable = false;
      errno = EIO;
      *detail = (!want.ok() ? answer : output).string() + ": cannot be read";
      return false;
    }
    if (!wantHas && !gotHas) return true;
    // Compare byte by byte, keeping the start of each token for the message.
    std::string a, b;
    bool aLonger = false, bLonger = false, same = wantHas && gotHas;
    while (same) {
      int x = want.Peek(), y = got.Peek();
      bool xEnd = x < 0 || IsBlank(x), yEnd = y < 0 || IsBlank(y);
      if (xEnd || yEnd) {
        same = xEnd && yEnd;
        break;
      }
      if (x != y) {
        same = false;
        break;
      }
      if (a.size() < TokenShown) {
        a.push_back(static_cast<char>(x));
        b.push_back(static_cast<char>(y));
      }
      want.Skip();
      got.Skip();
    }
    if (same) continue;
    ReadToken(&want, &a, &aLonger);
    ReadToken(&got, &b, &bLonger);
    *detail = "case " + std::to_string(k) + ": " + Show(a, aLonger, wantHas) + " expected, " +
              Show(b, bLonger, gotHas) + " given";
    return false;
  }
}

namespace {

// Prepares and runs every solution on every test. False with message set (without the
// program's name) on a usage error, a file that cannot be read, or no sandbox.
bool Conduct(const RunOptions& options, const std::vector<TestPair>& tests,
             std::vector<Solution>* prepared, std::string* message) {
  Expect common = Expect::None;
  if (!options.expect.empty() && !ParseExpect(options.expect, &common)) {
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
  if (!(options.timeLimit > 0) || options.memoryMiB == 0 || options.outputMiB == 0) {
    *message = "the time, memory and output limits must be positive";
    return false;
  }
  for (const TestPair& t : tests)
    for (const std::filesystem::path& p : {t.input, t.answer}) {
      int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        *message = Errno(p.string());
        return false;
      }
      close(fd);
    }
  std::vector<Solution>& solutions = *prepared;
  solutions.assign(options.solutions.size(), Solution{});
  for (std::size_t i = 0; i < solutions.size(); ++i) {
    Solution& s = solutions[i];
    s.path = options.solutions[i];
    s.name = s.path.string();
    s.expect = common != Expect::None ? common : ExpectOfFolder(s.path);
    if (!LanguageOf(s.path, &s.language, message)) return false;
  }

  // One private folder for the whole run: a folder per solution, reachable by the
  // runs' own user, and the outputs beside them, reachable by us alone.
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/nolpkit-run-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    *message = Errno(pattern);
    return false;
  }
  std::filesystem::path root = pattern;
  struct RootGuard {
    std::filesystem::path& p;
    ~RootGuard() {
      std::error_code ec;
      std::filesystem::remove_all(p, ec);
    }
  } guard{root};
  std::error_code ec;
  std::filesystem::permissions(root, std::filesystem::perms(0711), ec);
  std::filesystem::create_directory(root / "out", ec);
  for (std::size_t i = 0; i < solutions.size(); ++i) {
    solutions[i].folder = root / ("s" + std::to_string(i + 1));
    std::filesystem::create_directory(solutions[i].folder, ec);
  }
  if (ec) {
    *message = root.string() + ": " + ec.message();
    return false;
  }

  SandboxOptions sandbox;
  sandbox.unsafe = options.unsafe;
  sandbox.bwrap = options.bwrap;
  std::string why;
  if (!SandboxAvailable(sandbox, &why, solutions[0].folder)) {
    *message = "cannot run solutions in a sandbox: " + why +
               "\na solution is untrusted code; --unsafe runs it without one";
    return false;
  }

  unsigned jobs = options.jobs ? options.jobs : UsableProcessors();
  jobs = std::min(jobs, MaxJobs);
  OnThreads(solutions.size(), jobs, [&](std::size_t i) { Prepare(&solutions[i], sandbox); });
  for (const Solution& s : solutions)
    if (!s.failure.empty()) {
      *message = s.name + ": " + s.failure;
      return false;
    }

  SandboxLimits limits;
  limits.cpuSeconds = options.timeLimit;
  limits.memoryBytes = options.memoryMiB << 20;
  limits.outputBytes = options.outputMiB << 20;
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
    job.output = root / "out" / (std::to_string(i + 1) + "-" + std::to_string(t + 1));
    job.limits = limits;
    SandboxResult result;
    std::string why;
    Cell& cell = s.cells[t];
    if (!RunSandboxed(sandbox, job, &result, &why)) {
      cell.failure = why;
    } else {
      cell = Judge(result, limits, job.output, tests[t]);
    }
    std::error_code e;
    std::filesystem::remove(job.output, e);
  });
  for (const Solution& s : solutions)
    for (std::size_t t = 0; t < tests.size(); ++t)
      if (!s.cells[t].failure.empty()) {
        *message = s.name + " on " + tests[t].name + ": " + s.cells[t].failure;
        return false;
      }
  return true;
}

}  // namespace

bool RunTrial(const RunOptions& options, const std::vector<TestPair>& tests, Trial* trial,
              std::string* message) {
  std::vector<Solution> solutions;
  if (!Conduct(options, tests, &solutions, message)) return false;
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
  if (!Conduct(options, tests, &solutions, &message)) {
    std::istringstream lines(message);
    for (std::string line; std::getline(lines, line);)
      std::fprintf(err, "nolpkit run: %s\n", line.c_str());
    return RunUsageError;
  }
  if (options.tsv) {
    PrintTsv(solutions, tests, out);
    PrintLimit(solutions, tests, err);
  } else {
    PrintLines(solutions, tests, out);
    if (options.table) PrintTable(solutions, tests, out);
    PrintLimit(solutions, tests, out);
  }
  bool met = true;
  for (const Solution& s : solutions) met = met && Meets(s.expect, Summarize(s).verdict);
  return met ? RunAsExpected : RunNotAsExpected;
}

}  // namespace nolpkit
