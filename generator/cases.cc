#include "generator/cases.h"

#include "generator/draws.h"
#include "runtime/error.h"
#include "runtime/random.h"

TextChannel testFile;

namespace {

// pts[half + 1] to pts[2 half] := 2C - pts[1] to 2C - pts[half], C = pts[0]. The
// mirror lies within -15000..15000, which the 16-bit fields hold, so it is the same
// in 16-bit arithmetic. The coordinates follow each other (x, y, z, x, ...), so the
// loop runs over them in blocks of sixteen points, against 2C repeated as often,
// which the compiler makes vector subtractions of.
void MirrorPoints(GenPoint* pts, uint16_t half) {
  static_assert(sizeof(GenPoint) == 3 * sizeof(int16_t), "the coordinates follow each other");
  constexpr int32_t Block = 3 * 16;
  int16_t pattern[Block];
  for (int32_t t = 0; t < Block; t += 3) {
    pattern[t] = static_cast<int16_t>(2 * pts[0].x);
    pattern[t + 1] = static_cast<int16_t>(2 * pts[0].y);
    pattern[t + 2] = static_cast<int16_t>(2 * pts[0].z);
  }
  const int16_t* __restrict from = reinterpret_cast<const int16_t*>(pts + 1);
  int16_t* __restrict to = reinterpret_cast<int16_t*>(pts + half + 1);
  const int32_t count = 3 * int32_t{half};
  int32_t j = 0;
  for (; j + Block <= count; j += Block) {
    for (int32_t t = 0; t < Block; ++t) {
      to[j + t] = static_cast<int16_t>(pattern[t] - from[j + t]);
    }
  }
  for (int32_t t = 0; j + t < count; ++t)
    to[j + t] = static_cast<int16_t>(pattern[t] - from[j + t]);
}

}  // namespace

__attribute__((noinline)) void WriteSymmetricCase(uint16_t n) {
  GenPoint pts[GenMaxPoints + 1];  // pts[0] is the centre
  const uint16_t half = n / 2;
  do {
    DrawRun run = TakeDraws();  // the source in registers for the loop (random.h)
    DrawSymmetricPoints(run, pts, half + 1);
    GiveBackDraws(run);
    MirrorPoints(pts, half);
    if (n % 2 == 1) pts[n] = pts[0];
  } while (!AllDistinct(pts, n));
  WriteCaseLine(testFile, pts, n);
}

__attribute__((noinline)) void WriteRandomCase(uint16_t n) {
  GenPoint pts[GenMaxPoints + 1];  // pts[0] is not used
  do {
    DrawRun run = TakeDraws();
    DrawRandomPoints(run, pts + 1, n);
    GiveBackDraws(run);
  } while (!AllDistinct(pts, n));
  WriteCaseLine(testFile, pts, n);
}
