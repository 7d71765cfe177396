// The AVX2 form of the coordinate line: the only file of this unit built for AVX2,
// taken at load time where the processor has it.
#include "runtime/coordtext.h"

#if defined(__AVX2__)
#include <immintrin.h>
#include <string.h>

namespace {

// The source of a pair of values, one 128-bit half of a register: bytes 0 to 7 the
// first value, 8 to 15 the second, each as its five digits (leading zeros included),
// a "-", a blank and a zero byte. The text of the pair, the first value's characters
// and blank, then the second's, is one byte shuffle of it, chosen by the two values'
// shapes: a shape is 5 x (1 when negative) + (digits - 1), 0 to 9.
struct PairShuffles {
  alignas(16) uint8_t select[100][16];  // [10 x first shape + second shape]
};

constexpr PairShuffles MakePairShuffles() {
  PairShuffles table{};
  for (int32_t pair = 0; pair < 100; ++pair) {
    int32_t out = 0;
    for (int32_t half = 0; half < 2; ++half) {
      const int32_t shape = half == 0 ? pair / 10 : pair % 10;
      const int32_t digits = shape % 5 + 1;
      const int32_t base = 8 * half;
      if (shape >= 5) table.select[pair][out++] = static_cast<uint8_t>(base + 5);  // "-"
      for (int32_t d = 5 - digits; d < 5; ++d) {
        table.select[pair][out++] = static_cast<uint8_t>(base + d);
      }
      table.select[pair][out++] = static_cast<uint8_t>(base + 6);  // the blank
    }
    while (out < 16) table.select[pair][out++] = 0x80;  // a zero byte
  }
  return table;
}

constexpr PairShuffles pairShuffles = MakePairShuffles();

// Sixteen values at once, in 16-bit lanes: their magnitudes (at most 32768) split
// into five digits by multiplications with the reciprocals of 10000, 1000, 100 and
// 10 (exact for every magnitude of that stage), laid out as eight pair sources, each
// shuffled into its pair's text, and stored one pair after the other from line + at,
// each text with a blank after it. Gives the place after the sixteenth blank. A pair
// is at most 14 bytes and its store 16: the next store writes over the rest.
[[gnu::always_inline]] inline uint32_t SixteenTexts(const int16_t* values, uint8_t* line,
                                                    uint32_t at) {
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

  // All ones for each of 10, 100, 1000 and 10000 that the magnitude reaches (an
  // unsigned comparison, as the greater of the two); their sum is 1 - digits.
  auto reaches = [&](int16_t power) {
    const __m256i p = _mm256_set1_epi16(power);
    return _mm256_cmpeq_epi16(_mm256_max_epu16(magnitude, p), magnitude);
  };
  const __m256i fewer = _mm256_add_epi16(_mm256_add_epi16(reaches(10), reaches(100)),
                                         _mm256_add_epi16(reaches(1000), reaches(10000)));
  const __m256i shape = _mm256_sub_epi16(_mm256_and_si256(negative, _mm256_set1_epi16(5)), fewer);
  // Characters and blank: digits + (1 when negative) + 1.
  const __m256i spent = _mm256_sub_epi16(_mm256_sub_epi16(_mm256_set1_epi16(2), fewer), negative);
  // Per pair of neighbours, in 32-bit lanes: the place of its shuffle in the table
  // (16 x (10 x first + second)) and its length.
  alignas(32) uint32_t select[8];
  alignas(32) uint32_t spentByPair[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(select),
                     _mm256_madd_epi16(shape, _mm256_set1_epi32(16 << 16 | 160)));
  _mm256_store_si256(reinterpret_cast<__m256i*>(spentByPair),
                     _mm256_madd_epi16(spent, _mm256_set1_epi32(1 << 16 | 1)));

  // The pair sources. The unpacks work within each half of 128 bits, so the register
  // of pair q holds pair q + 4 in its upper half.
  const __m256i first =
      _mm256_add_epi16(_mm256_or_si256(d0, _mm256_slli_epi16(d1, 8)), _mm256_set1_epi16(0x3030));
  const __m256i second =
      _mm256_add_epi16(_mm256_or_si256(d2, _mm256_slli_epi16(d3, 8)), _mm256_set1_epi16(0x3030));
  const __m256i fifth = _mm256_add_epi16(d4, _mm256_set1_epi16('0' | '-' << 8));
  const __m256i blank = _mm256_set1_epi16(' ');
  const __m256i lowA = _mm256_unpacklo_epi16(first, second);
  const __m256i highA = _mm256_unpackhi_epi16(first, second);
  const __m256i lowB = _mm256_unpacklo_epi16(fifth, blank);
  const __m256i highB = _mm256_unpackhi_epi16(fifth, blank);
  const __m256i sources[4] = {_mm256_unpacklo_epi32(lowA, lowB), _mm256_unpackhi_epi32(lowA, lowB),
                              _mm256_unpacklo_epi32(highA, highB),
                              _mm256_unpackhi_epi32(highA, highB)};
  const uint8_t* table = &pairShuffles.select[0][0];
  __m256i texts[4];
  for (int32_t q = 0; q < 4; ++q) {
    const __m256i shuffle = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table + select[q]))),
        _mm_load_si128(reinterpret_cast<const __m128i*>(table + select[q + 4])), 1);
    texts[q] = _mm256_shuffle_epi8(sources[q], shuffle);
  }
  for (int32_t q = 0; q < 4; ++q) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line + at), _mm256_castsi256_si128(texts[q]));
    at += spentByPair[q];
  }
  for (int32_t q = 0; q < 4; ++q) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line + at), _mm256_extracti128_si256(texts[q], 1));
    at += spentByPair[q + 4];
  }
  return at;
}

}  // namespace

int32_t CoordinateLineAvx2(const int16_t* values, int32_t count, uint8_t* line) {
  if (count <= 0) return 0;
  uint32_t at = 0;
  int32_t k = 0;
  for (; k + 16 <= count; k += 16) at = SixteenTexts(values + k, line, at);
  if (k < count) {
    // The last values, fewer than sixteen, from a copy with zeros after them; each
    // zero's text is "0" and a blank, taken back.
    int16_t last[16] = {};
    memcpy(last, values + k, sizeof(int16_t) * static_cast<size_t>(count - k));
    at = SixteenTexts(last, line, at) - 2 * static_cast<uint32_t>(16 - (count - k));
  }
  return static_cast<int32_t>(at) - 1;  // no blank after the last value
}

#else

// Without AVX2 in the build this form is never taken; it is the base form.
int32_t CoordinateLineAvx2(const int16_t* values, int32_t count, uint8_t* line) {
  return CoordinateLineBase(values, count, line);
}

#endif
