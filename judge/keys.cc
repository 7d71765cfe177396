/*
 * Holds the steps of deciding symmetry on packed keys: packing points, turning bucket counts into
 * starts, and testing whether keys or halves pair up. Each has a plain loop and, on x86, an AVX2
 * form; a constant pointer picks one at load, and the public functions call through it. Both forms
 * must therefore give the same results.
 */
#include "judge/keys.h"

#include "runtime/processor.h"

void PackKeysBase(const int32_t* coordinates, int32_t m, const int32_t* least, int32_t shift,
                  uint64_t* keys, uint16_t* bucketOf) {
  for (int32_t i = 0; i < m; ++i) {
    const int32_t* point = coordinates + 3 * i;
    keys[i] = PointKey(point, least);
    // The bucket is the top part of the key; shift must leave no more than 16 bits, or the cast
    // cuts it.
    bucketOf[i] = static_cast<uint16_t>(keys[i] >> shift);
  }
}

bool PairsAgreeBase(const uint64_t* sorted, int32_t m) {
  const uint64_t sum = sorted[0] + sorted[m - 1];
  // With odd m the middle key is added to itself. Keys 0, 2, 3, 7, 8, 10 agree, each pair giving
  // 10. At least one key is needed.
  for (int32_t i = 1, j = m - 2; i <= j; ++i, --j) {
    if (sorted[i] + sorted[j] != sum) return false;
  }
  return true;
}

void BucketStartsBase(uint32_t* count, int32_t buckets) {
  uint32_t start = 0;
  for (int32_t b = 0; b < buckets; ++b) {
    // The count is saved before its place is overwritten: 3, 0, 2 becomes 0, 3, 3.
    const uint32_t n = count[b];
    count[b] = start;
    start += n;
  }
}

// With m = 5, points 0 and 1 pair with 2 and 3, and point 4 must be the centre. False rules out
// only this order, not symmetry. Sums are 32-bit, so coordinates must be small.
bool HalvesPairUpBase(const int32_t* coordinates, int32_t m) {
  const int32_t half = m / 2;
  const int32_t* mirror = coordinates + 3 * half;
  const int32_t* last = coordinates + 3 * (m - 1);
  for (int32_t c = 0; c < 3; ++c) {
    const int32_t sum = coordinates[c] + mirror[c];
    for (int32_t i = 1; i < half; ++i) {
      if (coordinates[3 * i + c] + mirror[3 * i + c] != sum) return false;
    }
    if (m % 2 == 1 && 2 * last[c] != sum) return false;
  }
  return true;
}

namespace {

using PackForm = void (*)(const int32_t* coordinates, int32_t m, const int32_t* least,
                          int32_t shift, uint64_t* keys, uint16_t* bucketOf);
using PairsForm = bool (*)(const uint64_t* sorted, int32_t m);
using StartsForm = void (*)(uint32_t* count, int32_t buckets);
using HalvesForm = bool (*)(const int32_t* coordinates, int32_t m);

// Chosen once, at load, as the other AVX2 forms are.
#if defined(__x86_64__) || defined(__i386__)
const bool keysAvx2 = FormsTake(Feature::avx2);
// Must stay below keysAvx2, since these are initialised in the order written.
const PackForm packForm = keysAvx2 ? PackKeysAvx2 : PackKeysBase;
const PairsForm pairsForm = keysAvx2 ? PairsAgreeAvx2 : PairsAgreeBase;
const StartsForm startsForm = keysAvx2 ? BucketStartsAvx2 : BucketStartsBase;
const HalvesForm halvesForm = keysAvx2 ? HalvesPairUpAvx2 : HalvesPairUpBase;
#else
const PackForm packForm = PackKeysBase;
const PairsForm pairsForm = PairsAgreeBase;
const StartsForm startsForm = BucketStartsBase;
const HalvesForm halvesForm = HalvesPairUpBase;
#endif

}  // namespace

void PackKeys(const int32_t* coordinates, int32_t m, const int32_t* least, int32_t shift,
              uint64_t* keys, uint16_t* bucketOf) {
  packForm(coordinates, m, least, shift, keys, bucketOf);
}

bool PairsAgree(const uint64_t* sorted, int32_t m) {
  return pairsForm(sorted, m);
}

void BucketStarts(uint32_t* count, int32_t buckets) {
  startsForm(count, buckets);
}

bool HalvesPairUp(const int32_t* coordinates, int32_t m) {
  return halvesForm(coordinates, m);
}
