#include "generator/cases.h"

#include <string.h>

#include "runtime/error.h"
#include "runtime/random.h"

TextChannel testFile;

namespace {

// A point as one machine word, so that comparing two points is one comparison.
inline uint64_t PointKey(const GenPoint& p) {
  uint64_t key = 0;
  memcpy(&key, &p, sizeof p);
  return key;
}

// A key holds 48 bits, so (a ^ b) - 1 has its top bit set exactly when a equals b.
// OR-ing those over a scan needs neither a branch nor a 64-bit compare, so the scan
// vectorizes.
[[gnu::always_inline]] inline uint64_t EqualBits(const uint64_t* rest, int32_t count,
                                                 uint64_t key) {
  uint64_t equal = 0;
  for (int32_t j = 0; j < count; ++j) equal |= (rest[j] ^ key) - 1;
  return equal;
}

// The same for four keys at once, against each other and against the keys
// rest[0..count-1] after them: each key loaded serves four comparisons, and the four
// ORs are independent, so no step waits for the one before.
[[gnu::always_inline]] inline uint64_t EqualBitsOfFour(const uint64_t* four, const uint64_t* rest,
                                                       int32_t count) {
  const uint64_t a = four[0], b = four[1], c = four[2], d = four[3];
  uint64_t equal =
      ((a ^ b) - 1) | ((a ^ c) - 1) | ((a ^ d) - 1) | ((b ^ c) - 1) | ((b ^ d) - 1) | ((c ^ d) - 1);
  uint64_t withA = 0, withB = 0, withC = 0, withD = 0;
  for (int32_t j = 0; j < count; ++j) {
    const uint64_t key = rest[j];
    withA |= (key ^ a) - 1;
    withB |= (key ^ b) - 1;
    withC |= (key ^ c) - 1;
    withD |= (key ^ d) - 1;
  }
  return equal | withA | withB | withC | withD;
}

}  // namespace

// On x86 the check is also built for AVX2, taken at load time where the processor
// has it: four keys a step instead of two.
#if defined(__x86_64__) || defined(__i386__)
#define NOLP_WIDE_SCAN __attribute__((target_clones("avx2", "default")))
#else
#define NOLP_WIDE_SCAN
#endif

NOLP_WIDE_SCAN bool AllDistinct(const GenPoint* pts, uint16_t n) {
  uint64_t keys[GenMaxPoints + 1];
  for (int32_t i = 1; i <= n; ++i) keys[i] = PointKey(pts[i]);
  // Every pair is compared, keys[i] with each key after it, four i at a time while
  // a key is left after the four. An equal pair ends the check at the end of its
  // pass, as nothing can change the outcome after it.
  int32_t i = 1;
  for (; i + 3 < n; i += 4) {
    if ((EqualBitsOfFour(keys + i, keys + i + 4, n - i - 3) >> 63) != 0) return false;
  }
  for (; i < n; ++i) {
    if ((EqualBits(keys + i + 1, n - i, keys[i]) >> 63) != 0) return false;
  }
  return true;
}

__attribute__((noinline)) void WriteSymmetricCase(uint16_t n) {
  GenPoint pts[GenMaxPoints + 1];  // pts[0] is the centre
  const uint16_t half = n / 2;
  do {
    for (uint16_t i = 0; i <= half; ++i) {
      pts[i].x = static_cast<int16_t>(RandomBelow(10001) - 5000);
      pts[i].y = static_cast<int16_t>(RandomBelow(10001) - 5000);
      pts[i].z = static_cast<int16_t>(RandomBelow(10001) - 5000);
    }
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
    for (uint16_t i = 1; i <= n; ++i) {
      pts[i].x = static_cast<int16_t>(RandomBelow(20001) - 10000);
      pts[i].y = static_cast<int16_t>(RandomBelow(20001) - 10000);
      pts[i].z = static_cast<int16_t>(RandomBelow(20001) - 10000);
    }
  } while (!AllDistinct(pts, n));
  WriteCaseLine(testFile, pts, n);
}
