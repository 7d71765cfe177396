#include "testing/injection_harness.h"

#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <semaphore.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <random>
#include <tuple>

#include "generator/generator.h"
#include "runtime/error.h"
#include "runtime/platform.h"
#include "testing/test_support.h"

namespace injection {
namespace {

using testsupport::CheckReport;
using testsupport::CrLfLines;
using testsupport::ReadWhole;

constexpr int32_t Console = 96;  // the index of standard output among the files
constexpr int32_t MaxFds = 4096;
constexpr int32_t MaxSlots = 128;
// In a rerun every file already holds this when the program starts.
const char standIn[] = "old\r\n";

struct Shared {
  sem_t free;  // runs that may still start
  std::atomic<int32_t> launched;
  Reference ref;
  Slot slots[MaxSlots];
};

// ---- The wrappers, in the forked processes ----

enum Role { RoleReference, RoleServer, RoleRun };

Role role = RoleReference;
Shared* shared = nullptr;
Tracking* track = nullptr;
Tracking serverTrack;
Slot* slot = nullptr;
std::vector<std::vector<Plan>> plansByTest;  // the server's runs by checkpoint
std::string serverFolder;
bool rerunWorld = false;
int32_t marksSeen = 0;
bool interruptedLast = false;
int32_t fdFile[MaxFds];      // the file each descriptor is open on, -1 for none
bool fstatSeen[MaxFds];      // an fstat has been made since the open
uint64_t bytesRead[MaxFds];  // bytes read since the open
bool fdWriting[MaxFds];      // opened for writing

std::string FileName(int32_t f) {
  return (f % 2 == 0 ? "nolp.i" : "nolp.o") + testsupport::TwoDigits(f / 2 + 1);
}

int32_t FileIndex(const char* path) {
  const char* base = strrchr(path, '/');
  base = base != nullptr ? base + 1 : path;
  if (strlen(base) != 8 || strncmp(base, "nolp.", 5) != 0) return -1;
  if (base[6] < '0' || base[6] > '9' || base[7] < '0' || base[7] > '9') return -1;
  int32_t k = (base[6] - '0') * 10 + (base[7] - '0');
  if ((base[5] != 'i' && base[5] != 'o') || k < 1 || k > Tests) return -1;
  return 2 * (k - 1) + (base[5] == 'o' ? 1 : 0);
}

bool FdInRange(int fd) {
  return fd >= 0 && fd < MaxFds;
}

int32_t FileOf(int fd) {
  if (fd == 1) return Console;
  return FdInRange(fd) ? fdFile[fd] : -1;
}

// The reference run keeps the first and last call of each kind on each file.
void Note(CallKind kind, int32_t f) {
  if (role != RoleReference || f < 0 || f >= FileCount) return;
  uint64_t n = track->calls[kind];
  if (shared->ref.fileFirst[f][kind] == 0) shared->ref.fileFirst[f][kind] = n;
  shared->ref.fileLast[f][kind] = n;
}

enum Action { Pass, Fail, Shorten };

// Counts the call and decides what becomes of it; `error` gets the errno of a Fail.
Action Decide(CallKind kind, int* error) {
  uint64_t n = ++track->calls[kind];
  if (role != RoleRun) return Pass;
  const Plan& plan = slot->plan;
  if (kind != plan.kind || n < plan.n || (n > plan.n && !plan.persistent)) return Pass;
  if (plan.fault == FaultInterrupt && plan.persistent) {
    // Every call from the Nth on is interrupted once: the retry that follows goes through.
    interruptedLast = !interruptedLast;
    if (!interruptedLast) return Pass;
  }
  slot->injected += 1;
  if (plan.fault == FaultShort) return Shorten;
  *error = plan.fault == FaultNoSpace ? ENOSPC : plan.fault == FaultIo ? EIO : EINTR;
  return Fail;
}

// A short count does part of the transfer; one byte cannot be cut shorter.
size_t Part(Action action, size_t count) {
  return action == Shorten && count >= 2 ? count / 2 : count;
}

void Checkpoint(int32_t test);

// The mark of a test: the reference run keeps the counts, the server forks the runs.
void Mark() {
  marksSeen += 1;
  if (role == RoleReference) {
    memcpy(shared->ref.before[marksSeen], track->calls, sizeof track->calls);
  } else if (role == RoleServer) {
    Checkpoint(marksSeen);
  }
}

int InjOpen(const char* path, int flags, mode_t mode) {
  int error = 0;
  Action action = Decide(CallOpen, &error);
  int32_t f = FileIndex(path);
  Note(CallOpen, f);
  if (action == Fail) {
    errno = error;
    return -1;
  }
  bool existed = access(path, F_OK) == 0;
  int fd = ::open(path, flags, mode);
  if (FdInRange(fd)) {
    fdFile[fd] = f;
    fstatSeen[fd] = false;
    bytesRead[fd] = 0;
    fdWriting[fd] = (flags & O_ACCMODE) != O_RDONLY;
    if (f >= 0 && (flags & O_CREAT) != 0 && !existed) {
      track->emptied[f] = 1;
      track->taken[f] = 0;
    }
  }
  return fd;
}

ssize_t InjRead(int fd, void* bytes, size_t count) {
  int error = 0;
  Action action = Decide(CallRead, &error);
  Note(CallRead, FileOf(fd));
  if (action == Fail) {
    if (slot->injected == 1 && FdInRange(fd)) {
      slot->readFile = fdFile[fd];
      slot->readAt = bytesRead[fd];
    }
    errno = error;
    return -1;
  }
  ssize_t got = ::read(fd, bytes, Part(action, count));
  if (got > 0 && FdInRange(fd)) bytesRead[fd] += static_cast<uint64_t>(got);
  return got;
}

ssize_t InjWrite(int fd, const void* bytes, size_t count) {
  if (fd == 1 && count == 1 && static_cast<const char*>(bytes)[0] == '-') Mark();
  int error = 0;
  Action action = Decide(CallWrite, &error);
  int32_t f = FileOf(fd);
  Note(CallWrite, f);
  if (action == Fail) {
    errno = error;
    return -1;
  }
  ssize_t put = ::write(fd, bytes, Part(action, count));
  if (put > 0 && f >= 0) track->taken[f] += static_cast<uint64_t>(put);
  return put;
}

off_t InjLseek(int fd, off_t offset, int whence) {
  int error = 0;
  Action action = Decide(CallLseek, &error);
  Note(CallLseek, FileOf(fd));
  if (action == Fail) {
    errno = error;
    return -1;
  }
  return ::lseek(fd, offset, whence);
}

int InjClose(int fd) {
  int error = 0;
  Action action = Decide(CallClose, &error);
  Note(CallClose, FileOf(fd));
  // Linux releases the descriptor even when close reports an error.
  int result = ::close(fd);
  if (FdInRange(fd)) fdFile[fd] = -1;
  if (action == Fail) {
    if (error != EINTR && FdInRange(fd) && fdWriting[fd]) slot->writeCloseFailed = true;
    errno = error;
    return -1;
  }
  return result;
}

int InjFstat(int fd, struct stat* info) {
  int error = 0;
  Action action = Decide(CallFstat, &error);
  int32_t f = FileOf(fd);
  Note(CallFstat, f);
  bool openOwn = FdInRange(fd) && fdFile[fd] >= 0 && !fstatSeen[fd];
  if (FdInRange(fd)) fstatSeen[fd] = true;
  if (action == Fail) {
    if (openOwn && error != EINTR) slot->openFstatFailed = true;
    errno = error;
    return -1;
  }
  return ::fstat(fd, info);
}

int InjStat(const char* path, struct stat* info) {
  int error = 0;
  if (Decide(CallStat, &error) == Fail) {
    errno = error;
    return -1;
  }
  return ::stat(path, info);
}

int InjFlock(int fd, int operation) {
  int error = 0;
  Action action = Decide(CallFlock, &error);
  Note(CallFlock, FileOf(fd));
  if (action == Fail) {
    errno = error;
    return -1;
  }
  return ::flock(fd, operation);
}

int InjFtruncate(int fd, off_t length) {
  int error = 0;
  Action action = Decide(CallFtruncate, &error);
  int32_t f = FileOf(fd);
  Note(CallFtruncate, f);
  if (action == Fail) {
    errno = error;
    return -1;
  }
  int result = ::ftruncate(fd, length);
  if (result == 0 && length == 0 && f >= 0 && f < FileCount) {
    track->emptied[f] = 1;
    track->taken[f] = 0;
  }
  return result;
}

const SysCalls injectingCalls = {InjOpen,  InjRead, InjWrite, InjLseek,    InjClose,
                                 InjFstat, InjStat, InjFlock, InjFtruncate};

// ---- Folders ----

std::string MakeFolder() {
  char pattern[] = "/tmp/nolp_inj.XXXXXX";
  const char* made = mkdtemp(pattern);
  return made != nullptr ? made : "";
}

void RemoveFolder(const std::string& folder) {
  if (folder.empty()) return;
  nftw(
      folder.c_str(),
      [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

void WriteFile(const std::string& name, const std::string& text) {
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    _exit(120);
  ::close(fd);
}

// Puts every file from `from` on in place with the stand-in content of a rerun.
void PlaceStandIns(const std::string& folder, int32_t from) {
  for (int32_t f = from; f < FileCount; ++f) WriteFile(folder + "/" + FileName(f), standIn);
}

// Makes the calling process a run of the program in `folder`, its console in the
// file "console" there.
void EnterFolder(const std::string& folder) {
  int console = ::open((folder + "/console").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  int nothing = ::open("/dev/null", O_RDONLY);
  if (console < 0 || nothing < 0 || dup2(console, 1) < 0 || dup2(nothing, 0) < 0) _exit(121);
  ::close(console);
  ::close(nothing);
  if (chdir(folder.c_str()) != 0) _exit(122);
  for (int32_t fd = 0; fd < MaxFds; ++fd) fdFile[fd] = -1;
}

// The child of a checkpoint becomes the planned run.
void BecomeRun(Slot& run) {
  role = RoleRun;
  slot = &run;
  run.pid = getpid();
  run.track = *track;
  track = &run.track;
  run.consoleBefore = track->taken[Console];
  std::string folder = MakeFolder();
  if (folder.empty() || folder.size() >= sizeof run.folder) _exit(123);
  snprintf(run.folder, sizeof run.folder, "%s", folder.c_str());
  int32_t done = run.test >= 1 ? 2 * (run.test - 1) : 0;
  for (int32_t f = 0; f < done; ++f) {
    if (link((serverFolder + "/" + FileName(f)).c_str(), (folder + "/" + FileName(f)).c_str()) !=
        0) {
      _exit(124);
    }
  }
  if (rerunWorld) PlaceStandIns(folder, done);
  EnterFolder(folder);
  // A run that hangs is ended (and then reported as killed) rather than the test.
  alarm(300);
}

void Checkpoint(int32_t test) {
  for (const Plan& plan : plansByTest[test]) {
    while (sem_wait(&shared->free) != 0) {
    }
    int32_t s = 0;
    while (shared->slots[s].busy.load() != 0) ++s;  // fewer than MaxSlots are busy
    Slot& run = shared->slots[s];
    run.pid = 0;
    run.plan = plan;
    run.test = test;
    run.injected = 0;
    run.openFstatFailed = false;
    run.writeCloseFailed = false;
    run.readFile = -1;
    run.readAt = 0;
    run.folder[0] = 0;
    run.busy.store(1);
    shared->launched.fetch_add(1);
    pid_t middle = fork();
    if (middle < 0) _exit(125);
    if (middle == 0) {
      // The grandchild is orphaned at once, so the test process adopts and reaps it.
      if (fork() != 0) _exit(0);
      BecomeRun(run);
      return;  // on into the program
    }
    waitpid(middle, nullptr, 0);
  }
}

[[noreturn]] void RunProgramHere() {
  sysCalls = injectingCalls;
  consoleMode = true;
  LaunchProgram(GenerateTestSet);
}

// ---- Checking a run ----

std::string CleanConsole() {
  std::string console;
  for (int32_t k = 1; k <= Tests; ++k) console += "-\b+";
  return console + "\r\nComplete\r\n";
}

std::string PlanName(const Plan& plan) {
  return std::string(callNames[plan.kind]) + " " + faultNames[plan.fault] +
         (plan.persistent ? " persistent" : " transient") + " N=" + std::to_string(plan.n);
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// True when `text` is the beginning of a well-formed report of `code`: what is left
// when the report's own writes fail part of the way.
bool ReportPrefix(const std::string& text, int code) {
  std::string pattern = "Runtime error " + std::to_string(code) + " at 0x########\r\n";
  size_t at = 0;
  auto match = [&](const std::string& part) {
    for (char c : part) {
      if (at == text.size()) return true;
      if (c == '#' ? !IsHex(text[at]) : text[at] != c) return false;
      ++at;
    }
    return true;
  };
  if (!match(pattern)) return false;
  while (at < text.size()) {
    if (text[at] == '\r') return match("\r\n") && at == text.size();
    if (!match("  0x########\r\n")) return false;
  }
  return true;
}

// Checks what a run left behind; "" when it is right. `code` gets its exit code.
std::string CheckRun(const Slot& run, int status, bool rerun, const Clean& clean,
                     const ExpectedCodeOf& expectedCode, int* code) {
  *code = -1;
  if (!WIFEXITED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  *code = WEXITSTATUS(status);
  const std::string folder = run.folder;
  if (run.plan.n <= shared->ref.before[Tests + 1][run.plan.kind] && run.injected == 0) {
    return "no call was failed";
  }
  int expected = expectedCode(run, clean);
  if (*code != expected)
    return "exit code " + std::to_string(*code) + ", expected " + std::to_string(expected);

  // The console: the clean console up to the stop, then the report.
  std::string own = ReadWhole(folder + "/console");
  if (own.size() != run.track.taken[Console] - run.consoleBefore) {
    return "the console holds " + std::to_string(own.size()) + " bytes of " +
           std::to_string(run.track.taken[Console] - run.consoleBefore) + " written";
  }
  std::string console = clean.console.substr(0, run.consoleBefore) + own;
  std::string before = console;
  if (*code == 0) {
    if (console != clean.console) return "console differs from a clean run's";
  } else {
    size_t report = console.find("Runtime error ");
    bool reportMayFail = run.plan.kind == CallWrite && run.plan.persistent;
    before = console.substr(0, report);
    if (clean.console.compare(0, before.size(), before) != 0)
      return "console before the report differs";
    std::string text = report == std::string::npos ? "" : console.substr(report);
    if (text.find("Runtime error ", 1) != std::string::npos) return "more than one report";
    if (reportMayFail) {
      if (!ReportPrefix(text, *code)) return "not the start of a report: " + text;
    } else {
      bool crlf = false;
      size_t lines = CrLfLines(text, &crlf).size();
      if (lines < 4) return "report too short: " + text;
      std::string wrong = CheckReport(text, *code, lines - 3);
      if (!wrong.empty()) return "report: " + wrong;
    }
  }
  int32_t marks = static_cast<int32_t>(std::count(before.begin(), before.end(), '-'));

  // The files, in the order made: complete ones, at most one partial, untouched ones.
  int32_t linked = run.test >= 1 ? 2 * (run.test - 1) : 0;
  int32_t complete = 0;
  bool partial = false;
  for (int32_t f = 0; f < FileCount; ++f) {
    std::string name = folder + "/" + FileName(f);
    bool exists = false;
    std::string text;
    if (f < linked) {
      // The server's own finished file: only its size is looked at.
      struct stat info;
      exists = ::stat(name.c_str(), &info) == 0;
      if (!exists || static_cast<size_t>(info.st_size) != clean.files[f].size()) {
        return FileName(f) + ": a finished file of an earlier test changed";
      }
      text = clean.files[f];
    } else {
      text = ReadWhole(name, &exists);
    }
    bool untouched = rerun ? exists && text == standIn && !run.track.emptied[f] : !exists;
    if (untouched) continue;
    if (!run.track.emptied[f]) return FileName(f) + ": changed but never emptied";
    if (text.size() != run.track.taken[f]) {
      return FileName(f) + ": holds " + std::to_string(text.size()) + " bytes of " +
             std::to_string(run.track.taken[f]) + " written";
    }
    if (clean.files[f].compare(0, text.size(), text) != 0 || text.size() > clean.files[f].size()) {
      return FileName(f) + ": not a prefix of the clean file";
    }
    bool whole = text.size() == clean.files[f].size();
    if (partial) return FileName(f) + ": made after the failing file";
    if (complete != f) return FileName(f) + ": made after a missing file";
    if (whole) {
      complete += 1;
    } else {
      partial = true;
    }
  }
  if (*code == 0 && complete != FileCount)
    return "clean end with " + std::to_string(complete) + " files";
  if (complete < 2 * (marks - 1) || complete + (partial ? 1 : 0) > 2 * marks) {
    return std::to_string(complete) + " complete files at the mark of test " +
           std::to_string(marks);
  }
  return "";
}

// ---- The phases ----

struct Outcome {
  int runs = 0;
  int clean = 0;
  std::map<int, int> codes;  // exit code of failed runs, and how many
};
using OutcomeKey = std::tuple<int32_t, int32_t, bool>;

struct Sweep {
  std::map<OutcomeKey, Outcome> outcomes;
  int failures = 0;
};

int Parallel() {
  long cores = sysconf(_SC_NPROCESSORS_ONLN);
  return static_cast<int>(std::clamp(cores, 2L, static_cast<long>(MaxSlots / 2)));
}

Shared* MapShared() {
  void* memory =
      mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  memset(memory, 0, sizeof(Shared));
  return static_cast<Shared*>(memory);
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Runs the program once without a fault in a fresh folder (a rerun's stand-ins in
// it), as the reference or as the server; gives the child's pid.
pid_t StartWhole(Role asRole, const std::string& folder) {
  fflush(nullptr);
  pid_t child = fork();
  if (child != 0) return child;
  role = asRole;
  track = asRole == RoleReference ? &shared->ref.track : &serverTrack;
  memset(track, 0, sizeof *track);
  if (rerunWorld) PlaceStandIns(folder, 0);
  EnterFolder(folder);
  if (asRole == RoleServer) Checkpoint(0);  // the runs planned before the launch fork here
  RunProgramHere();
}

// The plans whose call lies in each test: 0 before the launch, k from the mark of
// test k on. Plans past the last call of their kind inject nothing: such a run is
// the reference run itself.
std::vector<std::vector<Plan>> ByTest(const std::vector<Plan>& plans, int* beyond) {
  std::vector<std::vector<Plan>> byTest(Tests + 1);
  const Reference& ref = shared->ref;
  for (const Plan& plan : plans) {
    if (plan.n > ref.before[Tests + 1][plan.kind]) {
      *beyond += 1;
      continue;
    }
    int32_t test = 0;
    while (test < Tests && ref.before[test + 1][plan.kind] < plan.n) ++test;
    byTest[test].push_back(plan);
  }
  return byTest;
}

std::string CheckWhole(int status, const std::string& folder, const Clean& clean) {
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "did not end cleanly";
  if (ReadWhole(folder + "/console") != clean.console) return "console differs";
  for (int32_t f = 0; f < FileCount; ++f) {
    if (ReadWhole(folder + "/" + FileName(f)) != clean.files[f]) return FileName(f) + " differs";
  }
  return "";
}

// One world (fresh folders, or a rerun over files that exist): the reference run,
// then the server with its runs. `plan` gives the runs from the reference counts.
void RunPhase(bool rerun, Clean& clean,
              const std::function<std::vector<Plan>(const Reference&)>& plan,
              const ExpectedCodeOf& expectedCode, Sweep& sweep) {
  shared = MapShared();
  ASSERT_NE(shared, nullptr);
  rerunWorld = rerun;
  int parallel = Parallel();
  ASSERT_EQ(sem_init(&shared->free, 1, static_cast<unsigned>(parallel)), 0);
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

  std::string referenceFolder = MakeFolder();
  ASSERT_FALSE(referenceFolder.empty());
  int status = WaitFor(StartWhole(RoleReference, referenceFolder));
  memcpy(shared->ref.before[Tests + 1], shared->ref.track.calls, sizeof shared->ref.track.calls);
  if (clean.console.empty()) {
    // The first reference run is the clean run every other one is held to.
    clean.console = CleanConsole();
    for (int32_t f = 0; f < FileCount; ++f)
      clean.files[f] = ReadWhole(referenceFolder + "/" + FileName(f));
    ASSERT_EQ(clean.files[0].size(), 96088u);
  }
  ASSERT_EQ(CheckWhole(status, referenceFolder, clean), "") << "the reference run";
  RemoveFolder(referenceFolder);

  std::vector<Plan> plans = plan(shared->ref);
  int beyond = 0;
  plansByTest = ByTest(plans, &beyond);
  serverFolder = MakeFolder();
  ASSERT_FALSE(serverFolder.empty());
  pid_t server = StartWhole(RoleServer, serverFolder);

  bool serverDone = false;
  int serverStatus = 0;
  int reaped = 0;
  for (;;) {
    int childStatus = 0;
    pid_t pid = waitpid(-1, &childStatus, 0);
    if (pid < 0) {
      if (errno == EINTR) continue;
      break;  // no child is left: the server has ended and every run is reaped
    }
    if (pid == server) {
      serverDone = true;
      serverStatus = childStatus;
      continue;
    }
    Slot* run = nullptr;
    for (Slot& s : shared->slots) {
      if (s.busy.load() != 0 && s.pid == pid) run = &s;
    }
    if (run == nullptr) continue;  // a checkpoint's go-between
    int code = -1;
    std::string wrong = CheckRun(*run, childStatus, rerun, clean, expectedCode, &code);
    Outcome& outcome = sweep.outcomes[{run->plan.kind, run->plan.fault, run->plan.persistent}];
    outcome.runs += 1;
    if (code == 0) {
      outcome.clean += 1;
    } else {
      outcome.codes[code] += 1;
    }
    if (!wrong.empty()) {
      sweep.failures += 1;
      if (sweep.failures <= 25)
        ADD_FAILURE() << PlanName(run->plan) << " (test " << run->test << "): " << wrong;
    }
    RemoveFolder(run->folder);
    reaped += 1;
    run->busy.store(0);
    sem_post(&shared->free);
  }
  EXPECT_TRUE(serverDone);
  EXPECT_EQ(CheckWhole(serverStatus, serverFolder, clean), "") << "the server run";
  EXPECT_EQ(reaped, shared->launched.load());
  EXPECT_EQ(static_cast<size_t>(reaped + beyond), plans.size());
  RemoveFolder(serverFolder);
  plansByTest.clear();
  sem_destroy(&shared->free);
  munmap(shared, sizeof(Shared));
  shared = nullptr;
}

void PrintOutcomes(const Sweep& sweep, const Clean&, const std::string& title) {
  std::cout << title << "\n";
  for (const auto& [key, outcome] : sweep.outcomes) {
    std::cout << "  " << callNames[std::get<0>(key)] << " " << faultNames[std::get<1>(key)]
              << (std::get<2>(key) ? " persistent" : " transient") << ": " << outcome.runs
              << " runs, " << outcome.clean << " as a clean run";
    for (const auto& [code, count] : outcome.codes) std::cout << ", " << count << " with " << code;
    std::cout << "\n";
  }
}

void PrintCounts(const Reference& ref) {
  std::cout << "calls in a run:";
  for (int32_t kind = 0; kind < CallKinds; ++kind)
    std::cout << " " << callNames[kind] << " " << Total(ref, static_cast<CallKind>(kind));
  std::cout << "\n";
}

}  // namespace

// ---- Which N ----

uint64_t Total(const Reference& ref, CallKind kind) {
  return ref.before[Tests + 1][kind];
}

void AddIfIn(std::set<uint64_t>& ns, uint64_t n, uint64_t total) {
  if (n >= 1 && n <= total) ns.insert(n);
}

void AddRandom(std::set<uint64_t>& ns, uint64_t total, int count, uint64_t seed) {
  std::mt19937_64 source(seed);
  for (int i = 0; i < count && total > 0; ++i) ns.insert(1 + source() % total);
}

std::set<uint64_t> FewCalls(const Reference& ref, CallKind kind, uint64_t seed) {
  uint64_t total = Total(ref, kind);
  std::set<uint64_t> ns;
  for (uint64_t n : {uint64_t{1}, ref.before[25][kind] + 1, total}) AddIfIn(ns, n, total);
  AddRandom(ns, total, 1, seed);
  return ns;
}

std::set<uint64_t> ManyCalls(const Reference& ref, CallKind kind, uint64_t seed) {
  uint64_t total = Total(ref, kind);
  std::set<uint64_t> ns;
  for (uint64_t n = 1; n <= 20; ++n) AddIfIn(ns, n, total);
  for (int32_t f = 0; f < FileCount; ++f) {
    AddIfIn(ns, ref.fileFirst[f][kind], total);
    AddIfIn(ns, ref.fileLast[f][kind], total);
  }
  for (int32_t k = 1; k <= Tests; ++k) {
    AddIfIn(ns, ref.before[k][kind] + 1, total);
    AddIfIn(ns, ref.before[k + 1][kind], total);
  }
  AddRandom(ns, total, 8, seed);
  return ns;
}

std::set<uint64_t> EveryCall(const Reference& ref, CallKind kind) {
  std::set<uint64_t> ns;
  for (uint64_t n = 1; n <= Total(ref, kind); ++n) ns.insert(n);
  return ns;
}

void RunWorlds(const InjectionTable& table, const std::string& title) {
  Clean clean;
  Sweep sweep;
  for (bool rerun : {false, true}) {
    RunPhase(
        rerun, clean,
        [&](const Reference& ref) {
          PrintCounts(ref);
          return table.plans(ref, rerun);
        },
        table.expectedCode, sweep);
    if (::testing::Test::HasFatalFailure()) return;
  }
  PrintOutcomes(sweep, clean, title);
  EXPECT_EQ(sweep.failures, 0);
}

}  // namespace injection
