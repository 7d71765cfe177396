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
#include "base/temp_folder.h"
#include "trial/sandbox.h"

extern char** environ;

namespace nolpkit {
namespace {

constexpr std::size_t CompilerKept = 1 << 16;  // bytes of the compiler's messages kept
// The first line of a compile error's messages when a limit stopped the compile.
constexpr const char* CompileStopped = "compile stopped by the ";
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

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", s);
  return text;
}

// The length of the UTF-8 sequence of a printable character at text[at] (U+00A0 and
// above: the C1 controls, U+0080 to U+009F, act on some terminals), or 0.
std::size_t PrintableUtf8(const std::string& text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  if (lead == 0xC2 && byte(at + 1) < 0xA0) return 0;
  return length;
}

}  // namespace

std::string Visible(const std::string& text) {
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    unsigned char ch = static_cast<unsigned char>(text[at]);
    if ((ch >= 0x20 && ch < 0x7f) || ch == '\n' || ch == '\t') {
      shown.push_back(static_cast<char>(ch));
      ++at;
    } else if (std::size_t n = ch >= 0x80 ? PrintableUtf8(text, at) : 0) {
      shown.append(text, at, n);
      at += n;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", ch);
      shown += hex;
      ++at;
    }
  }
  return shown;
}

namespace {

// A limit as the options gave it: "30", "0.5".
std::string Figure(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The limits of a compile.
struct CompilePlan {
  SandboxLimits limits;
};

// Compiles s in a sandbox of its own: the compiler sees a copy of the source in its
// working folder, the system's files and nothing else, and writes the program there;
// a shell started beside it sends the program on standard output once the compiler
// ended well (the compiler's own standard output goes with its messages). The
// compiler's messages are the sandbox's kept standard error. True when the compile
// was made, with ok telling how it ended and messages what it said (a limit that
// stopped it named first).
bool RunCompiler(const std::vector<std::string>& command, const Solution& s,
                 const SandboxOptions& sandbox, const CompilePlan& plan,
                 const std::filesystem::path& program, bool* ok, std::string* messages,
                 std::string* failure) {
  SandboxJob job;
  job.folder = s.folder;
  job.filesInWork = true;
  job.argv = {"sh", "-c", "\"$@\" >&2 && exec cat solution", "compile"};
  job.argv.insert(job.argv.end(), command.begin(), command.end());
  job.input = "/dev/null";
  job.limits = plan.limits;
  SandboxResult r;
  if (!RunSandboxed(sandbox, job, &r, failure)) return false;
  const SandboxLimits& l = plan.limits;
  std::string limit;
  const std::string& e = r.stderrTail;
  auto said = [&e](const char* what) { return e.find(what) != std::string::npos; };
  if (r.wallKilled && r.cpuSeconds <= l.cpuSeconds) {
    limit = "compile wall-clock limit of " + Figure(l.wallSeconds) + " s";
  } else if (r.timeLimitHit) {
    limit = "compile-time limit of " + Figure(l.cpuSeconds) + " s";
  } else if (r.outputLimitHit || said("File size limit exceeded") ||
             said("No space left on device")) {
    limit = "compile file-size limit of " + std::to_string(l.outputBytes >> 20) + " MiB";
  } else if (r.memoryLimitHit || said("out of memory") || said("memory exhausted") ||
             said("Cannot allocate memory")) {
    limit = "compile memory limit of " + std::to_string(l.memoryBytes >> 20) + " MiB";
  }
  *ok = limit.empty() && r.exited && r.exitCode == 0 && r.outputBytes > 0;
  std::error_code ec;
  if (*ok &&
      !std::filesystem::copy_file("/proc/self/fd/" + std::to_string(*r.output), program, ec)) {
    *failure = program.string() + ": " + ec.message();
    return false;
  }
  *messages = r.stderrTail;
  if (r.stderrBytes > r.stderrTail.size()) *messages += "\n[messages cut short]\n";
  if (!limit.empty()) *messages = CompileStopped + limit + "\n" + *messages;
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
bool Prepare(Solution* s, const SandboxOptions& sandbox, const CompilePlan& plan) {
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
      std::filesystem::path program = s->folder / "solution";
      if (!RunCompiler(command, *s, sandbox, plan, program, &ok, &messages, &s->failure))
        return false;
      std::error_code ec;
      if (ok) {
        std::filesystem::permissions(program, std::filesystem::perms(0755), ec);
        if (ec) {
          s->failure = program.string() + ": " + ec.message();
          return false;
        }
      } else {
        s->compileError = true;
        s->compilerLines = Visible(FirstLines(messages, CompilerLinesShown));
        if (s->compilerLines.empty()) s->compilerLines = "the compiler failed and said nothing\n";
      }
      s->argv = {seen + "/solution"};
      break;
    }
  }
  return ShareWithRuns(s->folder, &s->failure);
}

// The verdict of a run as its limits and its ending give it: AC when it ended well,
// whatever it wrote.
Cell Ending(const SandboxResult& r, const SandboxLimits& limits) {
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
      if (!readable) {
        c.failure = c.detail;
        c.done = false;
      }
      c.verdict = Verdict::WA;
    }
  }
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
  if (lines.rfind(CompileStopped, 0) == 0) return lines.substr(0, lines.find('\n'));
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);)
    if (line.find("error") != std::string::npos) return line;
  return lines.substr(0, lines.find('\n'));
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
  int limit = PackageTimeLimit(best.seconds, LegacyTimeMultiplier);
  int high =
      std::max(limit + 1, PackageTimeLimit(best.seconds, LegacyTimeMultiplier * TimeSafetyMargin));
  std::fprintf(out, "slowest accepted: %s s, %s on %s\n", Seconds(best.seconds).c_str(),
               slowest->name.c_str(), tests[best.slowest].name.c_str());
  std::fprintf(out,
               "time limit a package would set: %d s (the legacy formats' rule: slowest "
               "accepted x time_multiplier 5, rounded up to whole seconds, at least 1 s; "
               "time_safety_margin 2 checks too slow solutions at %d s; 2023-07: "
               "x ac_to_time_limit 2, %d s)\n",
               limit, high, PackageTimeLimit(best.seconds, V2023TimeMultiplier));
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
  double limit = std::ceil(slowestAccepted * timeMultiplier);
  return limit < 1 ? 1 : static_cast<int>(std::min(limit, 1e6));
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

CompilePlan CompilePlanOf(const RunOptions& options) {
  CompilePlan compile;
  compile.limits.cpuSeconds = options.compileSeconds;
  compile.limits.wallSeconds = 2 * options.compileSeconds + 1;
  compile.limits.memoryBytes = options.compileMemoryMiB << 20;
  compile.limits.outputBytes = options.compileFileMiB << 20;
  // The compiler's temporary files and the program, in memory: room for two of the
  // largest and a margin.
  compile.limits.tmpBytes = 2 * compile.limits.outputBytes + (64ull << 20);
  compile.limits.stderrKept = CompilerKept;
  compile.limits.stderrFromStart = true;
  return compile;
}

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

// A private folder of the kit's, readable by the runs' own user: nolpkit-run-XXXXXX.
bool MakeRunRoot(std::filesystem::path* root, std::string* message) {
  std::string pattern = TempFolderPattern("nolpkit-run-");
  if (!mkdtemp(pattern.data())) {
    *message = Errno(pattern);
    return false;
  }
  *root = pattern;
  std::error_code ec;
  std::filesystem::permissions(*root, std::filesystem::perms(0711), ec);
  return true;
}

// Prepares and runs every solution on every test. False with message set (without the
// program's name) on a usage error, a file that cannot be read, or no sandbox.
bool Conduct(const RunOptions& options, const std::vector<TestPair>& tests,
             std::vector<Solution>* prepared, std::string* message) {
  // First made, last gone: the signal is taken once the folders are removed.
  TrialInterrupt interrupt;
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
  if (!LimitsPositive(options)) {
    *message = "the time, memory and output limits (the compile's too) must be positive";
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
  // runs' own user (the outputs are files in memory).
  std::filesystem::path root;
  if (!MakeRunRoot(&root, message)) return false;
  struct RootGuard {
    std::filesystem::path& p;
    ~RootGuard() {
      std::error_code ec;
      std::filesystem::remove_all(p, ec);
    }
  } guard{root};
  std::error_code ec;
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
  CompilePlan compile = CompilePlanOf(options);
  OnThreads(solutions.size(), jobs,
            [&](std::size_t i) { Prepare(&solutions[i], sandbox, compile); });
  for (const Solution& s : solutions)
    if (!s.failure.empty()) {
      *message = s.name + ": " + s.failure;
      return false;
    }

  SandboxLimits limits = RunLimitsOf(options);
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
    if (!RunSandboxed(sandbox, job, &result, &why)) {
      cell.failure = why;
    } else {
      cell = Judge(result, limits, "/proc/self/fd/" + std::to_string(*result.output), tests[t]);
    }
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

struct PreparedSolution::Parts {
  TrialInterrupt interrupt;  // first made, last gone: the folder is removed first
  std::filesystem::path root;
  Solution solution;
  SandboxOptions sandbox;
  SandboxLimits limits;
  ~Parts() {
    std::error_code ec;
    if (!root.empty()) std::filesystem::remove_all(root, ec);
  }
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
  s.folder = p.root / "s1";
  std::error_code ec;
  std::filesystem::create_directory(s.folder, ec);
  if (ec) {
    *message = p.root.string() + ": " + ec.message();
    return false;
  }
  p.sandbox.unsafe = options.unsafe;
  p.sandbox.bwrap = options.bwrap;
  std::string why;
  if (!SandboxAvailable(p.sandbox, &why, s.folder)) {
    *message = "cannot run solutions in a sandbox: " + why +
               "\na solution is untrusted code; --unsafe runs it without one";
    return false;
  }
  if (!nolpkit::Prepare(&s, p.sandbox, CompilePlanOf(options))) {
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
  Cell c = Ending(result, p.limits);
  *verdict = c.verdict;
  *detail = c.detail;
  if (!c.errorLines.empty()) *detail += ": " + OneLine(c.errorLines);
  output->clear();
  if (c.verdict != Verdict::AC) return true;
  char buffer[1 << 16];
  for (off_t at = 0;;) {
    ssize_t got = pread(*result.output, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *message = Errno("the run's output");
      return false;
    }
    if (got == 0) break;
    output->append(buffer, static_cast<std::size_t>(got));
    at += got;
    if (output->size() > p.limits.outputBytes) break;
  }
  return true;
}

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
  std::FILE* closing = options.tsv ? err : out;
  if (options.tsv) {
    PrintTsv(solutions, tests, out);
  } else {
    PrintLines(solutions, tests, out);
    if (options.table) PrintTable(solutions, tests, out);
  }
  PrintLimit(solutions, tests, closing);
  std::fprintf(closing, "accounting: %s\n", SandboxAccounting().c_str());
  bool met = true;
  for (const Solution& s : solutions) met = met && Meets(s.expect, Summarize(s).verdict);
  return met ? RunAsExpected : RunNotAsExpected;
}

}  // namespace nolpkit
