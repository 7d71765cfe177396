// The AVX2 form of the coordinate texts: the only file of this unit built for AVX2,
// taken at load time where the processor has it.
#include "runtime/coordtext.h"

#if defined(__AVX2__)
#include <immintrin.h>
#include <string.h>

namespace {

// Sixteen values at once, in 16-bit lanes: their magnitudes (at most 32768) split
// into five digits by multiplications with the reciprocals of 10000, 1000, 100 and
// 10 (exact for every magnitude of that stage), the digits laid out as one word a
// value, and the leading zeros shifted out of each word by its own count.
[[gnu::always_inline]] inline void SixteenTexts(const int16_t* values, uint64_t* texts,
                                                uint8_t* lengths) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values));
  const __m256i negative = _mm256_cmpgt_epi16(_mm256_setzero_si256(), v);
  const __m256i magnitude = _mm256_abs_epi16(v);  // -32768 gives 32768, unsigned

  // The quotient of a stage is high(r x M) >> s, its remainder r - quotient x d.
  const __m256i d0 = _mm256_srli_epi16(_mm256_mulhi_epu16(magnitude, _mm256_set1_epi16(6711)), 10);
  __m256i rest = _mm256_sub_epi16(magnitude, _mm256_mullo_epi16(d0, _mm256_set1_epi16(10000)));
  const __m256i d1 = _mm256_srli_epi16(_mm256_mulhi_epu16(rest, _mm256_set1_epi16(8389)), 7);
  rest = _mm256_sub_epi16(rest, _mm256_mullo_epi16(d1, _mm256_set1_epi16(1000)));
  const __m256i d2 = _mm256_mulhi_epu16(rest, _mm256_set1_epi16(656));
  rest = _mm256_sub_epi16(rest, _mm256_mullo_epi16(d2, _mm256_set1_epi16(100)));
  const __m256i d3 = _mm256_mulhi_epu16(rest, _mm256_set1_epi16(6554));
  const __m256i d4 = _mm256_sub_epi16(rest, _mm256_mullo_epi16(d3, _mm256_set1_epi16(10)));

  // The digits: 1 plus one for each of 10, 100, 1000 and 10000 that the magnitude
  // reaches (an unsigned comparison, as the greater of the two).
  auto reaches = [&](int16_t power) {
    const __m256i p = _mm256_set1_epi16(power);
    return _mm256_cmpeq_epi16(_mm256_max_epu16(magnitude, p), magnitude);
  };
  const __m256i ones = _mm256_set1_epi16(1);
  __m256i digits = _mm256_sub_epi16(ones, reaches(10));
  digits = _mm256_sub_epi16(digits, reaches(100));
  digits = _mm256_sub_epi16(digits, reaches(1000));
  digits = _mm256_sub_epi16(digits, reaches(10000));
  const __m256i length = _mm256_sub_epi16(digits, negative);
  // The lengths as bytes, in order: the two halves packed side by side.
  const __m128i packedLengths =
      _mm_packus_epi16(_mm256_castsi256_si128(length), _mm256_extracti128_si256(length, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lengths), packedLengths);

  // The five digit bytes of each value in a word of four 16-bit parts: (d0, d1),
  // (d2, d3), (d4, 0), 0. The unpacks work within each half of 128 bits, so the words
  // come out as values 0, 1, 8, 9, then 2, 3, 10, 11, and so on, and go back into
  // order at the end.
  const __m256i zero = _mm256_setzero_si256();
  const __m256i first = _mm256_or_si256(d0, _mm256_slli_epi16(d1, 8));
  const __m256i second = _mm256_or_si256(d2, _mm256_slli_epi16(d3, 8));
  const __m256i lowA = _mm256_unpacklo_epi16(first, second);
  const __m256i highA = _mm256_unpackhi_epi16(first, second);
  const __m256i lowB = _mm256_unpacklo_epi16(d4, zero);
  const __m256i highB = _mm256_unpackhi_epi16(d4, zero);
  // Each value's shift, 8 x (5 - digits), and its sign in every bit, laid out alike.
  const __m256i shift = _mm256_slli_epi16(_mm256_sub_epi16(_mm256_set1_epi16(5), digits), 3);
  const __m256i lowShift = _mm256_unpacklo_epi16(shift, zero);
  const __m256i highShift = _mm256_unpackhi_epi16(shift, zero);
  const __m256i lowSign = _mm256_unpacklo_epi16(negative, negative);
  const __m256i highSign = _mm256_unpackhi_epi16(negative, negative);
  const __m256i characters = _mm256_set1_epi64x(0x3030303030);
  const __m256i minus = _mm256_set1_epi64x('-');
  const __m256i eight = _mm256_set1_epi64x(8);
  __m256i words[4];
  const __m256i a[2] = {lowA, highA}, b[2] = {lowB, highB};
  const __m256i shifts[2] = {lowShift, highShift}, signs[2] = {lowSign, highSign};
  for (int32_t h = 0; h < 2; ++h) {
    for (int32_t part = 0; part < 2; ++part) {
      const __m256i digitWord =
          part == 0 ? _mm256_unpacklo_epi32(a[h], b[h]) : _mm256_unpackhi_epi32(a[h], b[h]);
      const __m256i by = part == 0 ? _mm256_unpacklo_epi32(shifts[h], zero)
                                   : _mm256_unpackhi_epi32(shifts[h], zero);
      const __m256i sign = part == 0 ? _mm256_unpacklo_epi32(signs[h], signs[h])
                                     : _mm256_unpackhi_epi32(signs[h], signs[h]);
      const __m256i text = _mm256_srlv_epi64(_mm256_or_si256(digitWord, characters), by);
      words[2 * h + part] = _mm256_or_si256(_mm256_sllv_epi64(text, _mm256_and_si256(sign, eight)),
                                            _mm256_and_si256(sign, minus));
    }
  }
  // words[0] holds values 0, 1, 8, 9; [1] 2, 3, 10, 11; [2] 4, 5, 12, 13; [3] 6, 7, 14, 15.
  __m256i* out = reinterpret_cast<__m256i*>(texts);
  _mm256_storeu_si256(out, _mm256_permute2x128_si256(words[0], words[1], 0x20));
  _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(words[2], words[3], 0x20));
  _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(words[0], words[1], 0x31));
  _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(words[2], words[3], 0x31));
}

}  // namespace

void CoordinateTextsAvx2(const int16_t* values, int32_t count, uint64_t* texts, uint8_t* lengths) {
  int32_t k = 0;
  for (; k + 16 <= count; k += 16) SixteenTexts(values + k, texts + k, lengths + k);
  if (k < count) {
    // The last values, fewer than sixteen, from a copy with zeros after them.
    int16_t last[16] = {};
    memcpy(last, values + k, sizeof(int16_t) * static_cast<size_t>(count - k));
    SixteenTexts(last, texts + k, lengths + k);
  }
}

#else

// Without AVX2 in the build this form is never taken; it is the base form.
void CoordinateTextsAvx2(const int16_t* values, int32_t count, uint64_t* texts, uint8_t* lengths) {
  CoordinateTextsBase(values, count, texts, lengths);
}

#endif
