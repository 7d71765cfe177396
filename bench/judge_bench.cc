// The judge on the largest case: the sorts and the pairing on 1000 points, the
// decision from the coordinates as read, and one 1000-point case judged end to end
// from a file (open, read, decide, answer, close). A run of the program judges
// 2,904,684 points.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "bench/bench_cases.h"

namespace {

// The drawn cases as the judge holds them, `CaseVariants` of them.
JudgePoint drawnCases[benchcases::CaseVariants][JudgeMaxPoints + 1];

void DrawCases(bool symmetric) {
  static GenPoint pts[GenMaxPoints + 1];
  for (int32_t v = 0; v < benchcases::CaseVariants; ++v) {
    if (symmetric) {
      benchcases::DrawSymmetricCase(pts, v);
    } else {
      benchcases::DrawRandomCase(pts, v);
    }
    benchcases::ToJudgePoints(pts, drawnCases[v]);
  }
}

// Each iteration puts a fresh copy of the next case in order; the copy (24 KB) is
// timed with it.
template <typename Order>
void OrderEachCase(benchmark::State& run, Order order) {
  DrawCases(false);
  static JudgePoint points[JudgeMaxPoints + 1];
  int32_t variant = 0;
  for (auto _ : run) {
    memcpy(points, drawnCases[variant], sizeof points);
    variant = (variant + 1) % benchcases::CaseVariants;
    order(points);
    benchmark::ClobberMemory();
  }
  run.SetItemsProcessed(run.iterations() * 1000);
}

// The reference quicksort.
void SortPointsAt1000(benchmark::State& run) {
  OrderEachCase(run, [](JudgePoint* points) { SortPoints(points, 1, 1000); });
}

BENCHMARK(SortPointsAt1000);

// The same cases put in order as the judge does it: packed keys, radix-sorted.
void OrderPointsAt1000(benchmark::State& run) {
  OrderEachCase(run, [](JudgePoint* points) { OrderPoints(points, 1000); });
}

BENCHMARK(OrderPointsAt1000);

// The centring, the sort and the pairing, on symmetric cases (every pair is looked
// at) and on random ones (the first pair differs).
void CentrallySymmetricAt1000(benchmark::State& run) {
  DrawCases(run.range(0) != 0);
  static JudgePoint points[JudgeMaxPoints + 1];
  int32_t variant = 0;
  for (auto _ : run) {
    memcpy(points, drawnCases[variant], sizeof points);
    variant = (variant + 1) % benchcases::CaseVariants;
    benchmark::DoNotOptimize(CentrallySymmetric(points, 1000));
  }
  run.SetItemsProcessed(run.iterations() * 1000);
}

BENCHMARK(CentrallySymmetricAt1000)->ArgName("symmetric")->Arg(1)->Arg(0);

// The decision from the coordinates as the judge reads them, on symmetric cases:
// written as a half and its mirror image in the same order, as the writer lays them
// out (the halves pair up as they stand), and with the first two points exchanged
// (the keys are packed and put in order).
void CoordinatesSymmetricAt1000(benchmark::State& run) {
  DrawCases(true);
  static int32_t coordinates[benchcases::CaseVariants][3 * JudgeMaxPoints];
  for (int32_t v = 0; v < benchcases::CaseVariants; ++v) {
    for (int32_t i = 0; i < 1000; ++i) {
      const JudgePoint& p = drawnCases[v][i + 1];
      const int32_t point = run.range(0) != 0 && i < 2 ? 1 - i : i;
      coordinates[v][3 * point] = static_cast<int32_t>(p.x);
      coordinates[v][3 * point + 1] = static_cast<int32_t>(p.y);
      coordinates[v][3 * point + 2] = static_cast<int32_t>(p.z);
    }
  }
  static JudgePoint points[JudgeMaxPoints + 1];
  int32_t variant = 0;
  for (auto _ : run) {
    benchmark::DoNotOptimize(CoordinatesSymmetric(coordinates[variant], 1000, points));
    variant = (variant + 1) % benchcases::CaseVariants;
  }
  run.SetItemsProcessed(run.iterations() * 1000);
}

BENCHMARK(CoordinatesSymmetricAt1000)->ArgName("exchanged")->Arg(0)->Arg(1);

// JudgeTestFile on nolp.i99 holding one symmetric 1000-point case, in a temporary
// folder; each iteration also writes nolp.o99.
void JudgeOneCaseFile(benchmark::State& run) {
  static GenPoint pts[GenMaxPoints + 1];
  benchcases::DrawSymmetricCase(pts);
  static char text[benchcases::CaseLineRoom + 8];
  memcpy(text, "1\r\n", 3);
  TextChannel channel;
  benchcases::BindDiscardingChannel(channel);
  benchcases::captured = text + 3;
  benchcases::capturedLength = 0;
  WriteCaseLine(channel, pts, 1000);
  benchcases::DiscardTransfer(channel);
  benchcases::captured = nullptr;
  const int32_t length = benchcases::capturedLength + 3;

  char folder[] = "/tmp/nolp_bench.XXXXXX";
  if (mkdtemp(folder) == nullptr || chdir(folder) != 0) {
    run.SkipWithError("no temporary folder");
    return;
  }
  int fd = open("nolp.i99", O_WRONLY | O_CREAT | O_TRUNC, 0666);
  bool written = fd >= 0 && write(fd, text, static_cast<size_t>(length)) == length;
  if (fd >= 0) close(fd);
  for (auto _ : run) {
    if (!written) break;
    JudgeTestFile(MakeShortText(".i99"));
  }
  if (!written) run.SkipWithError("the case file could not be written");
  unlink("nolp.i99");
  unlink("nolp.o99");
  if (chdir("/") == 0) rmdir(folder);
  run.SetBytesProcessed(run.iterations() * length);
}

BENCHMARK(JudgeOneCaseFile);

}  // namespace
