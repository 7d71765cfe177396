// Injected faults: each kind of system call the platform layer makes fails at its
// Nth call of a whole run, once (transient) or from then on (persistent), with
// ENOSPC, EIO, EINTR or a short count. Every run must end either exactly as a clean
// run or with the run-time error its fault maps to, one well-formed report, the
// files of earlier tests complete, the failing file a prefix of its clean content
// and every byte a successful write took still in its file.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "testing/injection_harness.h"

namespace injection {
namespace {

// ---- What each run must end with ----

// True when `token` reads as a number of a clean input file: an optional "-" (not
// in the first number of the file, the case count) and decimal digits.
bool Convertible(const std::string& token, bool first) {
  size_t digits = !first && !token.empty() && token[0] == '-' ? 1 : 0;
  if (digits == token.size()) return false;
  return std::all_of(token.begin() + static_cast<ptrdiff_t>(digits), token.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// A failed read leaves the channel exhausted after the bytes read before it. When
// the last of them ends inside a number, that number read stops gathering there and
// converts what it has: a lone "-", or nothing at all at the start of the file,
// stores 106 over the read's code. Elsewhere the read's own code stands.
bool ReadStopsInsideANumber(const Slot& run, const Clean& clean) {
  if (run.readFile < 0 || run.readFile >= FileCount) return false;
  const std::string& text = clean.files[run.readFile];
  size_t end = std::min<size_t>(run.readAt, text.size());
  if (end == 0) return true;
  size_t start = end;
  while (start > 0 && strchr("\t\n\r ", text[start - 1]) == nullptr) --start;
  if (start == end) return false;
  return !Convertible(text.substr(start, end - start), start == 0);
}

// The run-time error a run must end with: 0 for a clean end.
int ExpectedCode(const Slot& run, const Clean& clean) {
  const Plan& plan = run.plan;
  if (run.injected == 0 || plan.fault == FaultInterrupt || plan.fault == FaultShort) return 0;
  bool noSpace = plan.fault == FaultNoSpace;
  int mapped = noSpace ? 112 : 160;
  switch (plan.kind) {
    case CallOpen:
    case CallLseek:
    case CallFlock:
    case CallFtruncate:
      return mapped;
    case CallStat:
      return 3;  // the folder of the name cannot be looked at
    case CallClose:
      // The close of a file being written reports a write that failed late; that of
      // a file being read is not looked at.
      return run.writeCloseFailed ? mapped : 0;
    case CallFstat:
      // Only the open's own look at its new descriptor is an error; elsewhere a
      // failed look means "not a character device", which a disk file is not.
      return run.openFstatFailed ? mapped : 0;
    case CallRead:
      if (ReadStopsInsideANumber(run, clean)) return 106;
      return noSpace ? 112 : 161;
    case CallWrite:
      return 101;
    case CallKinds:
      break;
  }
  return -1;
}

// ---- Which calls are failed ----

bool Applies(CallKind kind, FaultKind fault) {
  return fault != FaultShort || kind == CallRead || kind == CallWrite;
}

// The default set. Failing calls end their run within the test they fall in, so
// they are cheap: every call of a kind with few calls, many of one with more, and
// every open's own fstat. A call whose fault leaves the run unchanged (EINTR, a
// short count, fstat elsewhere) makes its run go on to the end: a few of those.
// Every close is failed: that of a written file ends its run, and the judge's
// close of the file it read goes on, 48 runs of each fault.
std::set<uint64_t> DefaultCalls(const Reference& ref, CallKind kind, FaultKind fault) {
  constexpr uint64_t FewCallsInARun = 400;
  uint64_t seed = 1000u * kind + fault;
  bool fails = fault == FaultNoSpace || fault == FaultIo;
  if (!fails) return FewCalls(ref, kind, seed);
  if (Total(ref, kind) <= FewCallsInARun) return EveryCall(ref, kind);
  std::set<uint64_t> ns = ManyCalls(ref, kind, seed);
  if (kind == CallFstat) {
    for (int32_t f = 0; f < FileCount; ++f) AddIfIn(ns, ref.fileFirst[f][kind], Total(ref, kind));
  }
  return ns;
}

// The kinds of each world: ftruncate is made only on a file that exists.
std::vector<CallKind> KindsOf(bool rerun) {
  if (rerun) return {CallFtruncate};
  return {CallOpen, CallRead, CallWrite, CallLseek, CallClose, CallFstat, CallStat, CallFlock};
}

std::vector<Plan> Plans(const Reference& ref, bool rerun, bool every,
                        const std::set<int32_t>& kinds, uint64_t shard, uint64_t shards) {
  std::vector<Plan> plans;
  uint64_t index = 0;
  for (CallKind kind : KindsOf(rerun)) {
    if (!kinds.empty() && kinds.count(kind) == 0) continue;
    for (int32_t fault = 0; fault < FaultKinds; ++fault) {
      if (!Applies(kind, static_cast<FaultKind>(fault))) continue;
      std::set<uint64_t> ns =
          every ? EveryCall(ref, kind) : DefaultCalls(ref, kind, static_cast<FaultKind>(fault));
      for (bool persistent : {false, true}) {
        for (uint64_t n : ns) {
          if (index++ % shards == shard)
            plans.push_back({kind, static_cast<FaultKind>(fault), persistent, n});
        }
      }
    }
  }
  return plans;
}

void RunBoth(bool every, const std::set<int32_t>& kinds, uint64_t shard, uint64_t shards,
             const std::string& title) {
  InjectionTable table;
  table.plans = [&](const Reference& ref, bool rerun) {
    return Plans(ref, rerun, every, kinds, shard, shards);
  };
  table.expectedCode = ExpectedCode;
  RunWorlds(table, title);
}

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer every fork copies its shadow memory's tables: a quarter of
// the default set, spread over every row.
constexpr uint64_t DefaultShards = 4;
#else
constexpr uint64_t DefaultShards = 1;
#endif

TEST(InjectedFaults, EveryRunEndsCleanOrWithTheMappedError) {
  RunBoth(false, {}, 0, DefaultShards, "injected faults, the default set:");
}

// Every call of every kind: days of processor time. NOLP_SWEEP_KINDS (names, with
// commas) picks kinds, NOLP_SWEEP_SHARD=i/n takes every n-th run from the i-th on.
TEST(InjectedFaults, DISABLED_SweepOfEveryCall) {
  std::set<int32_t> kinds;
  if (const char* names = getenv("NOLP_SWEEP_KINDS")) {
    std::string list = std::string(",") + names + ",";
    for (int32_t kind = 0; kind < CallKinds; ++kind) {
      if (list.find(std::string(",") + callNames[kind] + ",") != std::string::npos)
        kinds.insert(kind);
    }
  }
  uint64_t shard = 0, shards = 1;
  if (const char* text = getenv("NOLP_SWEEP_SHARD")) {
    unsigned long long i = 0, n = 1;
    if (sscanf(text, "%llu/%llu", &i, &n) == 2 && n > 0 && i < n) {
      shard = i;
      shards = n;
    }
  }
  RunBoth(true, kinds, shard, shards, "injected faults, every call:");
}

}  // namespace
}  // namespace injection
