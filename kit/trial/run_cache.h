// The cache as trials use it (the store is kit/base/cache_store.h): what names a
// compile and a run, that is everything that decides what they come to, and the bodies
// their entries hold. A key is text, one ingredient a line, so that no two sets of
// ingredients make the same key.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/cache_store.h"
#include "trial/sandbox.h"
#include "trial/verdicts.h"

namespace nolpkit {

// What decides a compile: its program bytes and its messages.
struct CompileIngredients {
  std::string kit;                   // KitIdentity()
  std::string sandbox;               // SandboxKind()
  std::string sourceName;            // the source's name as the compiler sees it
  std::string source;                // the digest of the source's bytes
  std::vector<std::string> command;  // the compiler and its flags
  std::string compiler;              // ToolIdentity() of the compiler
  SandboxLimits limits;              // the compile's
};

// What decides a run's verdict and figures. Its time limits (processor and wall clock)
// are not in its key: the entry says what they were and whether they stopped the run,
// and RunStands tells whether the run stands for one under other time limits.
struct RunIngredients {
  std::string kit;
  std::string sandbox;
  std::vector<std::string> argv;  // the program as started
  std::string program;            // ProgramIdentity of the solution
  std::string input;              // the digests of the test's input
  std::string answer;             // and of its answer
  SandboxLimits limits;           // the run's (the key takes all but the time limits)
};

std::string CompileKey(const CompileIngredients& c);
// A run has two entries: one that ended by itself, and one that a time limit stopped,
// so that runs under a larger and a smaller limit do not put each other out.
std::string RunKey(const RunIngredients& r, bool stopped);

// A judged run as its entry keeps it: the cell (its verdict and figures), its
// wall-clock time, the time limits it ran under and whether they stopped it.
struct CachedRun {
  Cell cell;
  double wallSeconds = 0;
  double cpuLimit = 0;   // the limits' cpuSeconds
  double wallLimit = 0;  // their WallClockLimit
  bool stopped = false;  // a time limit ended it (then the verdict is TLE)
};

// A run as it ran under limits.
CachedRun RanUnder(const Cell& cell, const SandboxResult& result, const SandboxLimits& limits);

// Whether run is what a run under limits comes to, its verdict and figures exactly. A
// run that ended by itself: when its times are within the limits as the sandbox's own
// rule judges them (PastProcessorTime, WallClockLimit); under them it would have ended
// by itself too, the same. A run that a time limit stopped: only under the limits it was
// stopped at, since under a larger one it would have run on to other figures.
bool RunStands(const CachedRun& run, const SandboxLimits& limits);

// The kit's identity: its version and the digest of its own executable, so that a kit
// built again judges again.
const std::string& KitIdentity();

// A tool's identity: the file word names on the runs' PATH (or itself, with a slash),
// the digest of that file and what `WORD --version` says (its first 64 KiB, 10 s at
// most). Asked once per process for each word.
std::string ToolIdentity(const std::string& word);

// How runs are made: bubblewrap's program or none, and how they are accounted.
std::string SandboxKind(const SandboxOptions& options);

// The bodies of the entries: a judged run, and a compile (how it ended, the compiler's
// messages and, when it ended well, the program's bytes). Parse* are false on a body
// of another form.
std::string RunBody(const CachedRun& r);
bool ParseRun(std::string_view body, CachedRun* r);
std::string CompiledBody(bool ok, const std::string& messages, std::string_view program);
bool ParseCompiled(std::string_view body, bool* ok, std::string* messages, std::string* program);

// One trial's cache: the store, the identities that every key takes, and counts of what
// came from it.
struct TrialCache {
  CacheStore store;
  std::string kit;
  std::string sandbox;
  std::atomic<std::size_t> compiles{0}, compilesCached{0};
  std::atomic<std::size_t> runs{0}, runsCached{0};

  // Opens the store of CacheFolder(); false with why set when it cannot.
  bool Open(const SandboxOptions& options, std::string* why);
};

}  // namespace nolpkit
