// Reading: one 1000-point case line read back number by number through ReadSigned,
// statement by statement (groups:0), and as the judge reads it, through the group
// reads (groups:1), from memory (refills of 256 bytes
// copied from a text) and from a file (the channel's own refills). A run of the
// program reads 47 MB back this way.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "bench/bench_cases.h"
#include "runtime/textin.h"

namespace {

// The texts of the cases taken in turn; `current` is the one being read.
char caseTexts[benchcases::CaseVariants][benchcases::CaseLineRoom];
int32_t caseLengths[benchcases::CaseVariants];
int64_t allLengths = 0;
int32_t current = 0;
int32_t caseAt = 0;  // the next byte of the current text a refill hands out

void MakeTexts() {
  allLengths = 0;
  for (int32_t v = 0; v < benchcases::CaseVariants; ++v) {
    caseLengths[v] = benchcases::CaseLineText(caseTexts[v], v);
    allLengths += caseLengths[v];
  }
}

// A refill of 256 bytes, or what is left, from the current text.
void RefillFromText(TextChannel& channel) {
  const int32_t left = caseLengths[current] - caseAt;
  const int32_t count = left < channel.capacity ? left : channel.capacity;
  memcpy(channel.buffer, caseTexts[current] + caseAt, static_cast<size_t>(count));
  caseAt += count;
  channel.filled = count;
  channel.cursor = 0;
}

// The judge's reading of one case: coordinates while no line end is ahead of a
// point, each a checked read statement; gives the number of points. With
// `inGroups`, as the judge reads: the coordinates through ReadSignedGroups first,
// in groups of one, which go on across the refills.
int32_t ReadCase(TextChannel& input, JudgePoint* points, bool inGroups) {
  static int32_t coordinates[3 * JudgeMaxPoints + ChannelCapacity / 2];
  int32_t n = 0;
  for (;;) {
    if (inGroups) {
      n += ReadSignedGroups(input, coordinates + n, 1, 3 * JudgeMaxPoints - n);
      if (IoError != 0) CheckPendingIo();
    }
    if (n % 3 == 0 && LineEndAhead(input)) break;
    do {
      coordinates[n] = ReadSigned(input);
      FinishRead(input);
      CheckPendingIo();
      ++n;
    } while (n % 3 != 0);
  }
  for (int32_t m = 0; m < n / 3; ++m) {
    points[m + 1] = {coordinates[3 * m], coordinates[3 * m + 1], coordinates[3 * m + 2]};
  }
  return n / 3;
}

void CaseFromMemory(benchmark::State& run) {
  MakeTexts();
  static JudgePoint points[JudgeMaxPoints + 1];
  TextChannel input;
  NameChannel(input, MakeShortText("memory"));
  for (auto _ : run) {
    current = (current + 1) % benchcases::CaseVariants;
    caseAt = 0;
    input.mode = ChannelReading;
    input.onTransfer = RefillFromText;
    input.cursor = 0;
    input.filled = 0;
    benchmark::DoNotOptimize(ReadCase(input, points, run.range(0) != 0));
  }
  run.SetBytesProcessed(run.iterations() * allLengths / benchcases::CaseVariants);
  run.SetItemsProcessed(run.iterations() * 3000);  // numbers
}

BENCHMARK(CaseFromMemory)->ArgName("groups")->Arg(0)->Arg(1);

void CaseFromFile(benchmark::State& run) {
  MakeTexts();
  char folder[] = "/tmp/nolp_bench.XXXXXX";
  if (mkdtemp(folder) == nullptr || chdir(folder) != 0) {
    run.SkipWithError("no temporary folder");
    return;
  }
  bool written = true;
  for (int32_t v = 0; v < benchcases::CaseVariants; ++v) {
    const std::string name = "case" + std::to_string(v);
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const size_t length = static_cast<size_t>(caseLengths[v]);
    if (fd < 0 || write(fd, caseTexts[v], length) != static_cast<ssize_t>(length)) written = false;
    if (fd >= 0) close(fd);
  }
  static JudgePoint points[JudgeMaxPoints + 1];
  for (auto _ : run) {
    if (!written) break;
    current = (current + 1) % benchcases::CaseVariants;
    TextChannel input;
    NameChannel(input, MakeShortText(("case" + std::to_string(current)).c_str()));
    OpenForReading(input);
    CheckPendingIo();
    benchmark::DoNotOptimize(ReadCase(input, points, run.range(0) != 0));
    CloseChannel(input);
    CheckPendingIo();
  }
  if (!written) run.SkipWithError("the case files could not be written");
  for (int32_t v = 0; v < benchcases::CaseVariants; ++v) {
    unlink(("case" + std::to_string(v)).c_str());
  }
  if (chdir("/") == 0) rmdir(folder);
  run.SetBytesProcessed(run.iterations() * allLengths / benchcases::CaseVariants);
  run.SetItemsProcessed(run.iterations() * 3000);
}

BENCHMARK(CaseFromFile)->ArgName("groups")->Arg(0)->Arg(1);

}  // namespace
