// The trial's keys and bodies, and the identities of the kit and of the tools it runs.
#include "trial/run_cache.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>

#include "base/retry.h"
#include "set/file_digest.h"
#include "version.h"

namespace nolpkit {

namespace {

// The PATH a run is given (kit/trial/sandbox.cc), where a compiler or python3 is found.
constexpr const char* RunsPath = "/usr/local/bin:/usr/bin:/bin";
constexpr std::size_t VersionKept = 1 << 16;
constexpr int VersionMilliseconds = 10000;

// Figures in a form that reads back to the same bits.
std::string Exact(double value) {
  // The hexadecimal form loses no bits, where a rounded decimal could give two different limits
  // the same text: 0.1 becomes 0x1.999999999999ap-4.
  char text[64];
  std::snprintf(text, sizeof text, "%a", value);
  return text;
}

// The limits but the time limits.
std::string SpaceLines(const SandboxLimits& l) {
  return "memory " + std::to_string(l.memoryBytes) + "\noutput " + std::to_string(l.outputBytes) +
         "\nprocesses " + std::to_string(l.processes) + "\ntmp " + std::to_string(l.tmpBytes) +
         "\nstderr " + std::to_string(l.stderrKept) + (l.stderrFromStart ? " first" : " last") +
         "\n";
}

// CompileKey takes these whole, time limits included; RunKey takes SpaceLines alone and leaves the
// time limits to RunStands.
std::string LimitsLines(const SandboxLimits& l) {
  return "cpu " + Exact(l.cpuSeconds) + "\nwall " + Exact(l.wallSeconds) + "\n" + SpaceLines(l);
}

// A list of words with their lengths, so that no word can pass for two.
std::string WordsLine(const std::vector<std::string>& words) {
  // The words "a b" and "c" give " 3:a b 1:c", while "a" and "b c" give " 1:a 3:b c", though
  // joined by spaces both would read the same.
  std::string line;
  for (const std::string& w : words) line += " " + std::to_string(w.size()) + ":" + w;
  return line + "\n";
}

// A value that may hold anything, a line end too.
std::string Counted(const std::string& name, const std::string& value) {
  return name + " " + std::to_string(value.size()) + ":" + value + "\n";
}

// The first executable match in the order of path wins. A word with a slash is taken as it stands,
// empty entries of path are skipped, a null path counts as empty, and a word found nowhere comes
// back unchanged.
std::string Resolve(const std::string& word, const char* path) {
  if (word.find('/') != std::string::npos) return word;
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + word;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return word;
}

// What program --version writes on standard output, its first VersionKept bytes; the
// program killed when it takes longer than VersionMilliseconds.
std::string VersionOutput(const std::string& program) {
  int pipeFds[2];
  // Close-on-exec keeps both ends out of programs that other threads may start meanwhile; a stray
  // write end would hold off the end of file awaited below. The copy dup2 makes on descriptor 1
  // does not carry the flag, so the program keeps its output.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return "no pipe";
  pid_t child = fork();
  if (child < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return "no process";
  }
  if (child == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(pipeFds[1], 1);
    dup2(null, 2);
    // A process group of its own lets the parent kill whatever the program has started along with
    // it.
    setpgid(0, 0);
    execl(program.c_str(), program.c_str(), "--version", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent must give up its own write end, or read would never see the end of the output.
  close(pipeFds[1]);
  std::string text;
  // One deadline for the whole output: each poll waits only for what is left, so a program that
  // writes a little at a time cannot extend it.
  const auto end =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(VersionMilliseconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd p{pipeFds[0], POLLIN, 0};
    if (left.count() <= 0 ||
        Retried([&] { return poll(&p, 1, static_cast<int>(left.count())); }) <= 0)
      break;
    char chunk[4096];
    ssize_t got = Retried([&] { return read(pipeFds[0], chunk, sizeof chunk); });
    if (got <= 0) break;
    // Output past the bound is still read, then dropped, so that the program does not block on a
    // full pipe.
    if (text.size() < VersionKept)
      text.append(chunk,
                  std::min<std::size_t>(static_cast<std::size_t>(got), VersionKept - text.size()));
  }
  close(pipeFds[0]);
  kill(-child, SIGKILL);
  // The group may not exist yet if the child has not reached setpgid, so the child is also killed
  // by its own number. It is not reaped until the waitpid below, so the number cannot have passed
  // to another process.
  kill(child, SIGKILL);
  int status = 0;
  Retried([&] { return waitpid(child, &status, 0); });
  return text + (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status)) : "killed");
}

// Each identity is kept for the life of the process under path and word together, since the same
// word can resolve differently on another path. The lock is not held while the file is digested
// and run: two threads may both do the work, and emplace then keeps the first result.
std::string IdentityOn(const std::string& word, const char* path) {
  static std::mutex lock;
  static std::map<std::string, std::string> known;
  const std::string key = std::string(path ? path : "") + "\n" + word;
  {
    std::lock_guard<std::mutex> hold(lock);
    if (auto it = known.find(key); it != known.end()) return it->second;
  }
  const std::string file = Resolve(word, path);
  std::error_code ec;
  const std::string real = std::filesystem::weakly_canonical(file, ec).string();
  std::string digest, message;
  if (!FileDigest(file, DigestKind::Sha256, &digest, &message)) digest = "unreadable";
  const std::string identity =
      Counted("path", real) + "digest " + digest + "\n" + Counted("version", VersionOutput(file));
  std::lock_guard<std::mutex> hold(lock);
  known.emplace(key, identity);
  return identity;
}

// Eight bytes, the lowest first, whatever the machine's byte order: 258 is written as 2, 1 and six
// zeros.
void PutNumber(std::string* out, std::uint64_t n) {
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<char>((n >> (8 * i)) & 0xff));
}

// Reads a number of PutNumber's from the front of body.
bool TakeNumber(std::string_view* body, std::uint64_t* n) {
  if (body->size() < 8) return false;
  *n = 0;
  for (int i = 7; i >= 0; --i) *n = (*n << 8) | static_cast<unsigned char>((*body)[i]);
  body->remove_prefix(8);
  return true;
}

void PutText(std::string* out, std::string_view text) {
  PutNumber(out, text.size());
  out->append(text);
}

// The length is checked against what remains before anything is copied. On failure the number may
// already have been taken off body, so the caller must give up the parse.
bool TakeText(std::string_view* body, std::string* text) {
  std::uint64_t size = 0;
  if (!TakeNumber(body, &size) || size > body->size()) return false;
  text->assign(body->substr(0, size));
  body->remove_prefix(size);
  return true;
}

std::uint64_t Bits(double figure) {
  std::uint64_t bits = 0;
  static_assert(sizeof bits == sizeof figure);
  std::memcpy(&bits, &figure, sizeof bits);
  return bits;
}

double Figure(std::uint64_t bits) {
  double figure = 0;
  std::memcpy(&figure, &bits, sizeof bits);
  return figure;
}

// These lead the bodies and are compared before anything else is read, so a change of layout needs
// a new form here for stored bodies of the old one to be refused. The parsers use sizeof less 1 to
// leave out the closing null.
constexpr char RunForm[] = "run 1";
constexpr char CompiledForm[] = "compiled 1";

}  // namespace

std::string CompileKey(const CompileIngredients& c) {
  return "nolpkit compile\n" + Counted("kit", c.kit) + Counted("sandbox", c.sandbox) +
         Counted("name", c.sourceName) + "source " + c.source + "\ncommand" + WordsLine(c.command) +
         Counted("compiler", c.compiler) + LimitsLines(c.limits);
}

// With the time limits left out, one result can serve under several of them. The stopped flag
// gives a run cut short and a run that ended separate keys, so neither takes the other's place.
std::string RunKey(const RunIngredients& r, bool stopped) {
  return "nolpkit run\n" + Counted("kit", r.kit) + Counted("sandbox", r.sandbox) + "argv" +
         WordsLine(r.argv) + Counted("program", r.program) + "input " + r.input + "\nanswer " +
         r.answer + "\n" + SpaceLines(r.limits) +
         (stopped ? "stopped by a time limit\n" : "ended by itself\n");
}

CachedRun RanUnder(const Cell& cell, const SandboxResult& result, const SandboxLimits& limits) {
  CachedRun r;
  r.cell = cell;
  r.wallSeconds = result.wallSeconds;
  r.cpuLimit = limits.cpuSeconds;
  r.wallLimit = WallClockLimit(limits);
  r.stopped = result.timeLimitHit;
  return r;
}

// A stopped run shows only that it outlasted its own limits, so it stands under exactly those. One
// that ended by itself stands wherever its times fit: 0.8 s of wall time fits a wall limit of 1 s,
// not one of 0.5 s.
bool RunStands(const CachedRun& run, const SandboxLimits& limits) {
  if (run.stopped)
    return run.cpuLimit == limits.cpuSeconds && run.wallLimit == WallClockLimit(limits);
  return !PastProcessorTime(run.cell.seconds, limits) && run.wallSeconds <= WallClockLimit(limits);
}

const std::string& KitIdentity() {
  static const std::string identity = [] {
    std::string digest, message;
    // The digest is of the running executable itself, so two builds with the same version number
    // still differ.
    if (!FileDigest("/proc/self/exe", DigestKind::Sha256, &digest, &message)) digest = "unknown";
    return std::string("nolpkit ") + NOLPKIT_VERSION + " " + digest;
  }();
  return identity;
}

std::string ToolIdentity(const std::string& word) {
  return IdentityOn(word, RunsPath);
}

std::string SandboxKind(const SandboxOptions& options) {
  const std::string accounting = "accounting " + SandboxAccounting() + "\n";
  if (options.unsafe) return "none\n" + accounting;
  // This program is looked up on the kit's own PATH, unlike the tools of ToolIdentity, which are
  // looked up on RunsPath.
  return "bubblewrap\n" + IdentityOn(BwrapProgram(options), std::getenv("PATH")) + accounting;
}

// The order of the fields here is the format: ParseRun must read them in the same order.
std::string RunBody(const CachedRun& r) {
  std::string body = RunForm;
  PutNumber(&body, static_cast<std::uint64_t>(r.cell.verdict));
  for (double figure : {r.cell.seconds, r.wallSeconds, r.cpuLimit, r.wallLimit})
    PutNumber(&body, Bits(figure));
  PutNumber(&body, r.cell.peakKib);
  PutNumber(&body, r.stopped ? 1 : 0);
  PutText(&body, r.cell.detail);
  PutText(&body, r.cell.errorLines);
  return body;
}

// Everything is read into a local run and moved to r only at the end, so a refused body leaves r
// untouched. Bytes left over after the last text also refuse it.
bool ParseRun(std::string_view body, CachedRun* r) {
  if (body.substr(0, sizeof RunForm - 1) != RunForm) return false;
  body.remove_prefix(sizeof RunForm - 1);
  std::uint64_t verdict = 0, stopped = 0;
  std::uint64_t figures[4] = {};
  CachedRun got;
  // The range is checked while the verdict is still a plain number, before the cast to the enum.
  if (!TakeNumber(&body, &verdict) || verdict > static_cast<std::uint64_t>(Verdict::OLE))
    return false;
  for (std::uint64_t& f : figures)
    if (!TakeNumber(&body, &f)) return false;
  if (!TakeNumber(&body, &got.cell.peakKib) || !TakeNumber(&body, &stopped) || stopped > 1 ||
      !TakeText(&body, &got.cell.detail) || !TakeText(&body, &got.cell.errorLines) || !body.empty())
    return false;
  got.cell.verdict = static_cast<Verdict>(verdict);
  got.cell.seconds = Figure(figures[0]);
  got.wallSeconds = Figure(figures[1]);
  got.cpuLimit = Figure(figures[2]);
  got.wallLimit = Figure(figures[3]);
  got.stopped = stopped == 1;
  // Only a time limit gives a run out of time.
  if (got.stopped != (got.cell.verdict == Verdict::TLE)) return false;
  got.cell.done = true;
  *r = std::move(got);
  return true;
}

// The program goes last and without a length: whatever follows the messages is the program.
std::string CompiledBody(bool ok, const std::string& messages, std::string_view program) {
  std::string body = CompiledForm;
  PutNumber(&body, ok ? 1 : 0);
  PutText(&body, messages);
  body.append(program);
  return body;
}

bool ParseCompiled(std::string_view body, bool* ok, std::string* messages, std::string* program) {
  if (body.substr(0, sizeof CompiledForm - 1) != CompiledForm) return false;
  body.remove_prefix(sizeof CompiledForm - 1);
  std::uint64_t flag = 0;
  if (!TakeNumber(&body, &flag) || flag > 1 || !TakeText(&body, messages)) return false;
  *ok = flag == 1;
  // Equal values are the two contradictions: compiled with no program, or not compiled with bytes
  // left over. By now ok and messages are already written, so they mean nothing when this returns
  // false.
  if (*ok == body.empty()) return false;  // a program exactly when it compiled
  program->assign(body);
  return true;
}

// The identities are worked out only once the store is open, as they may cost digests and a run of
// the sandbox program; on failure kit and sandbox stay as they were.
bool TrialCache::Open(const SandboxOptions& options, std::string* why) {
  if (!store.Open(CacheFolder(), CacheBound(), why)) return false;
  kit = KitIdentity();
  sandbox = SandboxKind(options);
  return true;
}

}  // namespace nolpkit
