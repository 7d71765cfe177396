#include "generator/cases.h"

#include "generator/draws.h"
#include "runtime/error.h"
#include "runtime/random.h"

TextChannel testFile;

__attribute__((noinline)) void WriteSymmetricCase(uint16_t n) {
  GenPoint pts[GenMaxPoints + 1];  // pts[0] is the centre
  const uint16_t half = n / 2;
  do {
    DrawRun run = TakeDraws();  // the source in registers for the loop (random.h)
    DrawSymmetricPoints(run, pts, half + 1);
    GiveBackDraws(run);
    // The mirror 2C - p lies within -15000..15000, which the 16-bit fields hold.
    for (uint16_t i = half + 1; i <= 2 * half; ++i) {
      pts[i].x = static_cast<int16_t>(2 * int32_t{pts[0].x} - pts[i - half].x);
      pts[i].y = static_cast<int16_t>(2 * int32_t{pts[0].y} - pts[i - half].y);
      pts[i].z = static_cast<int16_t>(2 * int32_t{pts[0].z} - pts[i - half].z);
    }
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
