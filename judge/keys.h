// The judge's packed keys of a case: each point as one 64-bit key, the offsets of its
// x, y and z from the case's least value of each side by side in fields of
// KeyFieldBits bits, x highest. Keys order as PointLess orders the points, equal keys
// are equal points, and the sum of two keys is the three sums of two offsets side by
// side, none of which carries into the field above. Two forms of the scans over
// them give the same: the base form for every processor, and one built on its own
// with AVX2, taken where the processor has it.
#pragma once

#include <stdint.h>

// The width of a key's field: an offset of at most 2^20 - 1, and the sum of two, fit.
constexpr int32_t KeyFieldBits = 21;

namespace {

// The key of the point whose x, y and z stand at `point`, least[c] being the least
// value of coordinate c. Internal linkage and always inlined, so that no copy built
// for AVX2 can stand in for the base one at link time.
[[gnu::always_inline]] inline uint64_t PointKey(const int32_t* point, const int32_t* least) {
  return uint64_t(uint32_t(point[0] - least[0])) << (2 * KeyFieldBits) |
         uint64_t(uint32_t(point[1] - least[1])) << KeyFieldBits | uint32_t(point[2] - least[2]);
}

}  // namespace

// keys[0..m-1] := the keys of the m points (m >= 0) whose x, y and z stand in turn in
// `coordinates`, least[c] being the least value of coordinate c, every offset below
// 2^20; the keys come in an order of the form's own (each point's key once). And
// bucketOf[i] := keys[i] >> shift, for a shift that leaves at most 16 bits.
void PackKeys(const int32_t* coordinates, int32_t m, const int32_t* least, int32_t shift,
              uint64_t* keys, uint16_t* bucketOf);

// For the m keys (m >= 1) of `sorted`, in ascending order: true when every pair of
// the k-th from the front and the k-th from the back has the sum of the first pair
// (the middle key, for odd m, paired with itself).
bool PairsAgree(const uint64_t* sorted, int32_t m);

// count[0..buckets-1] := for each bucket the number of keys in the buckets before
// it, from the number of keys in it: the place of its first key once they are in
// order. The counts add up to less than 2^32.
void BucketStarts(uint32_t* count, int32_t buckets);

// For the m points (m >= 1) whose x, y and z stand in turn in `coordinates`, every
// coordinate of magnitude below 2^30: true when, with h = m div 2, each point i < h
// and point i + h add up to the same vector as the first two, and for odd m twice the
// last point is that vector too. The list is then its own reflection through half
// that vector: a symmetric case, written as a half and its mirror in the same order.
bool HalvesPairUp(const int32_t* coordinates, int32_t m);

// The forms, exposed for the tests.
bool HalvesPairUpBase(const int32_t* coordinates, int32_t m);
void BucketStartsBase(uint32_t* count, int32_t buckets);
void PackKeysBase(const int32_t* coordinates, int32_t m, const int32_t* least, int32_t shift,
                  uint64_t* keys, uint16_t* bucketOf);
bool PairsAgreeBase(const uint64_t* sorted, int32_t m);
#if defined(__x86_64__) || defined(__i386__)
// Call them only where the processor has AVX2.
void PackKeysAvx2(const int32_t* coordinates, int32_t m, const int32_t* least, int32_t shift,
                  uint64_t* keys, uint16_t* bucketOf);
bool PairsAgreeAvx2(const uint64_t* sorted, int32_t m);
void BucketStartsAvx2(uint32_t* count, int32_t buckets);
bool HalvesPairUpAvx2(const int32_t* coordinates, int32_t m);
#endif
