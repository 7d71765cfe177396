// The harness of the injected-fault test: it runs the whole program in forked
// processes with a system-call table of its own, fails the planned call of each run,
// and checks what every run left against a clean run. Which calls are failed, and
// what each run must then end with, is the test's own table (InjectionTable).
//
// How the runs are made. A run of the program takes seconds, most of it before the
// test in which a chosen call falls, so the runs are forked from a checkpoint:
// 1. A reference run counts the calls of each kind before the "-" mark of each test
//    and in all, and records the first and last call on each file.
// 2. A server run goes through the program once more without a fault. At the start
//    of each test (the "-" mark, when no file is open) it forks one child for every
//    planned fault whose call lies in that test; a child planned before the first
//    test is forked before the launch.
// 3. A child is the whole program from there on: a folder of its own holding the
//    finished files of the earlier tests (hard links: the program never opens them
//    again), a console file of its own, and the call counts so far, so that "the Nth
//    call" counts from the start of the run.
// The test process is the children's subreaper: it reaps each one, checks what it
// left and lets the next one start, so a fixed number run at once.
#pragma once

#include <stdint.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace injection {

// ---- What is failed, and how ----

enum CallKind : int32_t {
  CallOpen,
  CallRead,
  CallWrite,
  CallLseek,
  CallClose,
  CallFstat,
  CallStat,
  CallFlock,
  CallFtruncate,
  CallKinds,
};
inline constexpr const char* callNames[CallKinds] = {"open",  "read", "write", "lseek",    "close",
                                                     "fstat", "stat", "flock", "ftruncate"};

enum FaultKind : int32_t { FaultNoSpace, FaultIo, FaultInterrupt, FaultShort, FaultKinds };
inline constexpr const char* faultNames[FaultKinds] = {"ENOSPC", "EIO", "EINTR", "short count"};

struct Plan {
  CallKind kind;
  FaultKind fault;
  bool persistent;  // the Nth and every later call of the kind; else the Nth alone
  uint64_t n;       // counted from 1 over the whole run
};

constexpr int32_t FileCount = 96;  // nolp.i01, nolp.o01, nolp.i02, ... in the order made
constexpr int32_t Tests = 48;

// What a process has done so far, by its own wrappers.
struct Tracking {
  uint64_t calls[CallKinds];      // calls made of each kind
  uint64_t taken[FileCount + 1];  // bytes successful writes took, since the file was emptied
  uint8_t emptied[FileCount];     // made or emptied by this run
};

// One planned run, in memory shared with the forked processes.
struct Slot {
  std::atomic<int32_t> busy;  // set by the server, cleared once the run is checked
  int32_t pid;
  Plan plan;
  int32_t test;            // the checkpoint: 0 before the launch, k at the mark of test k
  uint64_t consoleBefore;  // console bytes written before the checkpoint
  uint32_t injected;       // calls failed or cut short
  bool openFstatFailed;    // a failed fstat was the one an open makes of its new descriptor
  bool writeCloseFailed;   // a close failed, not interrupted, on a file open for writing
  int32_t readFile;        // the file of the first failed read, -1 for none
  uint64_t readAt;         // the bytes read from it before that read
  Tracking track;
  char folder[64];
};

struct Reference {
  uint64_t before[Tests + 2][CallKinds];     // calls made before the mark of test k; [49]: all
  uint64_t fileFirst[FileCount][CallKinds];  // first and last call on each file (0: none)
  uint64_t fileLast[FileCount][CallKinds];
  Tracking track;
};

// The files and the console of the clean run, which every other run is held to.
struct Clean {
  std::string files[FileCount];
  std::string console;
};

// The exit code a run must end with, 0 for a clean end.
using ExpectedCodeOf = std::function<int(const Slot& run, const Clean& clean)>;

// What the test supplies: the runs of each world (fresh folders, or a rerun over
// files that exist), and the exit code a run must end with, 0 for a clean end.
struct InjectionTable {
  std::function<std::vector<Plan>(const Reference& ref, bool rerun)> plans;
  ExpectedCodeOf expectedCode;
};

// Both worlds, each a reference run and then the server with its runs; prints the
// counts of calls and the outcome of each row under `title`, and fails the test for
// every run that ended wrong.
void RunWorlds(const InjectionTable& table, const std::string& title);

// ---- Which N ----

// The calls of `kind` in a whole run.
uint64_t Total(const Reference& ref, CallKind kind);

// A few calls: the first, the first of test 25, the last, and one at random.
std::set<uint64_t> FewCalls(const Reference& ref, CallKind kind, uint64_t seed);

// Many calls: the first 20, the first and last on each file and in each test, and
// eight at random.
std::set<uint64_t> ManyCalls(const Reference& ref, CallKind kind, uint64_t seed);

std::set<uint64_t> EveryCall(const Reference& ref, CallKind kind);

// Adds n to ns when it names a call of the run (1 to total).
void AddIfIn(std::set<uint64_t>& ns, uint64_t n, uint64_t total);

}  // namespace injection
