// Reading: one 1000-point case line read back number by number through ReadSigned,
// statement by statement as the judge reads it, from memory (refills of 256 bytes
// copied from a text) and from a file (the channel's own refills). A run of the
// program reads 47 MB back this way.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "bench/bench_cases.h"
#include "runtime/textin.h"

namespace {

char caseText[benchcases::CaseLineRoom];
int32_t caseLength = 0;
int32_t caseAt = 0;  // the next byte of caseText a refill hands out

// A refill of 256 bytes, or what is left, from caseText.
void RefillFromText(TextChannel& channel) {
  int32_t count = caseLength - caseAt < channel.capacity ? caseLength - caseAt : channel.capacity;
  memcpy(channel.buffer, caseText + caseAt, static_cast<size_t>(count));
  caseAt += count;
  channel.filled = count;
  channel.cursor = 0;
}

// The judge's reading of one case: coordinates while no line end is ahead, each a
// checked read statement; gives the number of points.
int32_t ReadCase(TextChannel& input, JudgePoint* points) {
  int32_t m = 0;
  while (!LineEndAhead(input)) {
    m += 1;
    int64_t* coordinates[3] = {&points[m].x, &points[m].y, &points[m].z};
    for (int64_t* c : coordinates) {
      *c = ReadSigned(input);
      FinishRead(input);
      CheckPendingIo();
    }
  }
  return m;
}

void CaseFromMemory(benchmark::State& run) {
  caseLength = benchcases::CaseLineText(caseText);
  static JudgePoint points[JudgeMaxPoints + 1];
  TextChannel input;
  NameChannel(input, MakeShortText("memory"));
  for (auto _ : run) {
    caseAt = 0;
    input.mode = ChannelReading;
    input.onTransfer = RefillFromText;
    input.cursor = 0;
    input.filled = 0;
    benchmark::DoNotOptimize(ReadCase(input, points));
  }
  run.SetBytesProcessed(run.iterations() * caseLength);
  run.SetItemsProcessed(run.iterations() * 3000);  // numbers
}

BENCHMARK(CaseFromMemory);

void CaseFromFile(benchmark::State& run) {
  caseLength = benchcases::CaseLineText(caseText);
  char folder[] = "/tmp/nolp_bench.XXXXXX";
  if (mkdtemp(folder) == nullptr || chdir(folder) != 0) {
    run.SkipWithError("no temporary folder");
    return;
  }
  int fd = open("case.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
  bool written = fd >= 0 && write(fd, caseText, static_cast<size_t>(caseLength)) == caseLength;
  if (fd >= 0) close(fd);
  static JudgePoint points[JudgeMaxPoints + 1];
  for (auto _ : run) {
    if (!written) break;
    TextChannel input;
    NameChannel(input, MakeShortText("case.txt"));
    OpenForReading(input);
    CheckPendingIo();
    benchmark::DoNotOptimize(ReadCase(input, points));
    CloseChannel(input);
    CheckPendingIo();
  }
  if (!written) run.SkipWithError("the case file could not be written");
  unlink("case.txt");
  if (chdir("/") == 0) rmdir(folder);
  run.SetBytesProcessed(run.iterations() * caseLength);
  run.SetItemsProcessed(run.iterations() * 3000);
}

BENCHMARK(CaseFromFile);

}  // namespace
