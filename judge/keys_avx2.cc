// The AVX2 form of the key scans: the only file of this unit built for AVX2, taken
// at load time where the processor has it.
#include "judge/keys.h"

#if defined(__AVX2__)
#include <immintrin.h>

void PackKeysAvx2(const int32_t* coordinates, int32_t m, const int32_t* least, int32_t shift,
                  uint64_t* keys, uint16_t* bucketOf) {
  const __m256i leastX = _mm256_set1_epi32(least[0]);
  const __m256i leastY = _mm256_set1_epi32(least[1]);
  const __m256i leastZ = _mm256_set1_epi32(least[2]);
  // Eight points are three loads: a = x0 y0 z0 x1 y1 z1 x2 y2, b = z2 x3 y3 z3 x4 y4
  // z4 x5, c = y5 z5 x6 y6 z6 x7 y7 z7. Two blends gather each coordinate: the x in
  // the point order 0 3 6 1 4 7 2 5, the y and the z in the same order turned by one
  // and by two lanes, which one permutation each puts right. The keys come out in
  // that order, which the sort does not mind.
  const __m256i turnY = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 0);
  const __m256i turnZ = _mm256_setr_epi32(2, 3, 4, 5, 6, 7, 0, 1);
  // Where the buckets lie in the keys' high halves (always, but for cases whose x are
  // nearly all alike), they are taken from those, in the keys' order; otherwise from
  // the keys, one by one.
  const bool highBuckets = shift >= 32;
  const __m128i bucketShift = _mm_cvtsi32_si128(highBuckets ? shift - 32 : 0);
  const __m256i keyOrder = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
  int32_t i = 0;
  for (; i + 8 <= m; i += 8) {
    const int32_t* at = coordinates + 3 * i;
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 8));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 16));
    const __m256i x = _mm256_blend_epi32(_mm256_blend_epi32(a, b, 0x92), c, 0x24);
    const __m256i y = _mm256_blend_epi32(_mm256_blend_epi32(a, b, 0x24), c, 0x49);
    const __m256i z = _mm256_blend_epi32(_mm256_blend_epi32(a, b, 0x49), c, 0x92);
    const __m256i ox = _mm256_sub_epi32(x, leastX);
    const __m256i oy = _mm256_sub_epi32(_mm256_permutevar8x32_epi32(y, turnY), leastY);
    const __m256i oz = _mm256_sub_epi32(_mm256_permutevar8x32_epi32(z, turnZ), leastZ);
    // The key's high half: x above the top 10 bits of y; its low half: the low 11
    // bits of y above z.
    const __m256i high = _mm256_or_si256(_mm256_slli_epi32(ox, 2 * KeyFieldBits - 32),
                                         _mm256_srli_epi32(oy, 32 - KeyFieldBits));
    const __m256i low = _mm256_or_si256(_mm256_slli_epi32(oy, KeyFieldBits), oz);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(keys + i), _mm256_unpacklo_epi32(low, high));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(keys + i + 4), _mm256_unpackhi_epi32(low, high));
    const __m256i buckets =
        _mm256_permutevar8x32_epi32(_mm256_srl_epi32(high, bucketShift), keyOrder);
    const __m256i narrow = _mm256_permute4x64_epi64(_mm256_packus_epi32(buckets, buckets), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bucketOf + i), _mm256_castsi256_si128(narrow));
  }
  if (!highBuckets) {
    for (int32_t k = 0; k < i; ++k) bucketOf[k] = static_cast<uint16_t>(keys[k] >> shift);
  }
  for (; i < m; ++i) {
    const int32_t* point = coordinates + 3 * i;
    keys[i] = PointKey(point, least);
    bucketOf[i] = static_cast<uint16_t>(keys[i] >> shift);
  }
}

bool PairsAgreeAvx2(const uint64_t* sorted, int32_t m) {
  const uint64_t sum = sorted[0] + sorted[m - 1];
  const __m256i sums = _mm256_set1_epi64x(static_cast<int64_t>(sum));
  // Four pairs a step: four keys from the front, and four from the back turned round.
  int32_t i = 0, j = m - 1;
  for (; j - i >= 7; i += 4, j -= 4) {
    const __m256i front = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sorted + i));
    const __m256i back = _mm256_permute4x64_epi64(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sorted + j - 3)), 0x1b);
    const __m256i agree = _mm256_cmpeq_epi64(_mm256_add_epi64(front, back), sums);
    if (_mm256_movemask_epi8(agree) != -1) return false;
  }
  for (; i <= j; ++i, --j) {
    if (sorted[i] + sorted[j] != sum) return false;
  }
  return true;
}

void BucketStartsAvx2(uint32_t* count, int32_t buckets) {
  // Eight counts a step: their running sums within each half by two shifts, the low
  // half's total added to the high half, then the counts taken off again and the
  // total of the steps before added.
  __m256i before = _mm256_setzero_si256();
  int32_t b = 0;
  for (; b + 8 <= buckets; b += 8) {
    const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(count + b));
    __m256i sums = _mm256_add_epi32(n, _mm256_slli_si256(n, 4));
    sums = _mm256_add_epi32(sums, _mm256_slli_si256(sums, 8));
    const __m256i lowTotal =
        _mm256_shuffle_epi32(_mm256_permute2x128_si256(sums, sums, 0x08), 0xff);
    sums = _mm256_add_epi32(sums, lowTotal);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(count + b),
                        _mm256_add_epi32(_mm256_sub_epi32(sums, n), before));
    before = _mm256_add_epi32(before, _mm256_permutevar8x32_epi32(sums, _mm256_set1_epi32(7)));
  }
  uint32_t start = static_cast<uint32_t>(_mm256_cvtsi256_si32(before));
  for (; b < buckets; ++b) {
    const uint32_t n = count[b];
    count[b] = start;
    start += n;
  }
}

bool HalvesPairUpAvx2(const int32_t* coordinates, int32_t m) {
  const int32_t half = m / 2;
  const int32_t* mirror = coordinates + 3 * half;
  const int32_t sum[3] = {coordinates[0] + mirror[0], coordinates[1] + mirror[1],
                          coordinates[2] + mirror[2]};
  // Eight pairs a step: both halves start at a point, so their lanes hold the same
  // coordinates, x y z x y z x y, z x y ..., and the sums to match repeat so too.
  const __m256i sums0 =
      _mm256_setr_epi32(sum[0], sum[1], sum[2], sum[0], sum[1], sum[2], sum[0], sum[1]);
  const __m256i sums1 =
      _mm256_setr_epi32(sum[2], sum[0], sum[1], sum[2], sum[0], sum[1], sum[2], sum[0]);
  const __m256i sums2 =
      _mm256_setr_epi32(sum[1], sum[2], sum[0], sum[1], sum[2], sum[0], sum[1], sum[2]);
  // Eight pairs from `at` agree; checking a pair twice changes nothing, so the pairs
  // after the last whole step of eight are checked as the last eight.
  auto agree = [&](const int32_t* at) {
    auto pairs = [&](int32_t lane) {
      return _mm256_add_epi32(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + lane)),
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 3 * half + lane)));
    };
    return _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpeq_epi32(pairs(0), sums0), _mm256_cmpeq_epi32(pairs(8), sums1)),
        _mm256_cmpeq_epi32(pairs(16), sums2));
  };
  if (half >= 8) {
    // Sixteen pairs a round while they last; then the fewer than sixteen left as the
    // eight from `at` (or the last eight, where fewer than nine are left) and the last
    // eight.
    const int32_t* const end = coordinates + 3 * half;
    const int32_t* const lastStep = end - 24;
    const int32_t* at = coordinates;
    for (; at + 48 <= end; at += 48) {
      if (_mm256_movemask_epi8(_mm256_and_si256(agree(at), agree(at + 24))) != -1) return false;
    }
    if (at > lastStep) at = lastStep;
    if (_mm256_movemask_epi8(_mm256_and_si256(agree(at), agree(lastStep))) != -1) return false;
  } else {
    for (int32_t i = 0; i < half; ++i) {
      for (int32_t c = 0; c < 3; ++c) {
        if (coordinates[3 * i + c] + mirror[3 * i + c] != sum[c]) return false;
      }
    }
  }
  if (m % 2 == 1) {
    const int32_t* last = coordinates + 3 * (m - 1);
    for (int32_t c = 0; c < 3; ++c) {
      if (2 * last[c] != sum[c]) return false;
    }
  }
  return true;
}
#endif
