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
// shapes: a shape is 5 x (1 when negative) + (digits - 1), 0 to 9. Beside each
// shuffle stands the length of its text, so that one place in the table gives both.
struct PairShuffle {
  uint8_t select[16];  // the shuffle
  uint64_t spent;      // the bytes of the pair's text, blanks included
  uint64_t unused;     // makes an entry 32 bytes
};

struct PairShuffles {
  alignas(32) PairShuffle pair[100];  // [10 x first shape + second shape]
};

constexpr PairShuffles MakePairShuffles() {
  PairShuffles table{};
  for (int32_t pair = 0; pair < 100; ++pair) {
    int32_t out = 0;
    for (int32_t half = 0; half < 2; ++half) {
      const int32_t shape = half == 0 ? pair / 10 : pair % 10;
      const int32_t digits = shape % 5 + 1;
      const int32_t base = 8 * half;
      uint8_t* select = table.pair[pair].select;
      if (shape >= 5) select[out++] = static_cast<uint8_t>(base + 5);  // "-"
      for (int32_t d = 5 - digits; d < 5; ++d) select[out++] = static_cast<uint8_t>(base + d);
      select[out++] = static_cast<uint8_t>(base + 6);  // the blank
    }
    table.pair[pair].spent = static_cast<uint64_t>(out);
    while (out < 16) table.pair[pair].select[out++] = 0x80;  // a zero byte
  }
  return table;
}

constexpr PairShuffles pairShuffles = MakePairShuffles();
static_assert(sizeof(PairShuffle) == 32, "an entry is found by a shift of its pair's shape");

// The constants of the loop, each made opaque to the compiler once, before the loop:
// it would otherwise turn the multiplications by 10000, 1000, 100 and 10 into
// longer runs of shifts and additions, and make each constant again inside the loop
// rather than keep it.
struct Constants {
  __m256i div10000, times10000, div1000, times1000, div100, times100, div10, times10;
  __m256i ten, hundred, thousand, tenThousand, most, five;
  __m256i zeroes, zeroAndMinus, blank, shapeToSelect;
};

inline __m256i Opaque(__m256i value) {
  asm("" : "+x"(value));
  return value;
}

inline Constants MakeConstants() {
  Constants c;
  c.div10000 = Opaque(_mm256_set1_epi16(6711));
  c.times10000 = Opaque(_mm256_set1_epi16(10000));
  c.div1000 = Opaque(_mm256_set1_epi16(8389));
  c.times1000 = Opaque(_mm256_set1_epi16(1000));
  c.div100 = Opaque(_mm256_set1_epi16(656));
  c.times100 = Opaque(_mm256_set1_epi16(100));
  c.div10 = Opaque(_mm256_set1_epi16(6554));
  c.times10 = Opaque(_mm256_set1_epi16(10));
  c.ten = Opaque(_mm256_set1_epi16(9));
  c.hundred = Opaque(_mm256_set1_epi16(99));
  c.thousand = Opaque(_mm256_set1_epi16(999));
  c.tenThousand = Opaque(_mm256_set1_epi16(9999));
  c.most = Opaque(_mm256_set1_epi16(32767));
  c.five = Opaque(_mm256_set1_epi16(5));
  c.zeroes = Opaque(_mm256_set1_epi16(0x3030));
  c.zeroAndMinus = Opaque(_mm256_set1_epi16('0' | '-' << 8));
  c.blank = Opaque(_mm256_set1_epi16(' '));
  c.shapeToSelect = Opaque(_mm256_set1_epi32(32 << 16 | 320));
  return c;
}

// Sixteen values at once, in 16-bit lanes: their magnitudes (at most 32768) split
// into five digits by multiplications with the reciprocals of 10000, 1000, 100 and
// 10 (exact for every magnitude of that stage), laid out as eight pair sources, each
// shuffled into its pair's text, and stored one pair after the other from `out`,
// each text with a blank after it. Gives the place after the sixteenth blank. A pair
// is at most 14 bytes and its store 16: the next store writes over the rest.
[[gnu::always_inline]] inline uint8_t* SixteenTexts(const Constants& c, const int16_t* values,
                                                    uint8_t* out) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values));
  const __m256i negative = _mm256_cmpgt_epi16(_mm256_setzero_si256(), v);
  const __m256i magnitude = _mm256_abs_epi16(v);  // -32768 gives 32768, unsigned

  // The quotient of a stage is high(r x M) >> s, its remainder r - quotient x d.
  const __m256i d0 = _mm256_srli_epi16(_mm256_mulhi_epu16(magnitude, c.div10000), 10);
  __m256i rest = _mm256_sub_epi16(magnitude, _mm256_mullo_epi16(d0, c.times10000));
  const __m256i d1 = _mm256_srli_epi16(_mm256_mulhi_epu16(rest, c.div1000), 7);
  rest = _mm256_sub_epi16(rest, _mm256_mullo_epi16(d1, c.times1000));
  const __m256i d2 = _mm256_mulhi_epu16(rest, c.div100);
  rest = _mm256_sub_epi16(rest, _mm256_mullo_epi16(d2, c.times100));
  const __m256i d3 = _mm256_mulhi_epu16(rest, c.div10);
  const __m256i d4 = _mm256_sub_epi16(rest, _mm256_mullo_epi16(d3, c.times10));

  // All ones for each of 10, 100, 1000 and 10000 that the magnitude reaches (32768,
  // the one magnitude a signed comparison misreads, compares as 32767); their sum is
  // 1 - digits.
  const __m256i least = _mm256_min_epu16(magnitude, c.most);
  const __m256i fewer = _mm256_add_epi16(
      _mm256_add_epi16(_mm256_cmpgt_epi16(least, c.ten), _mm256_cmpgt_epi16(least, c.hundred)),
      _mm256_add_epi16(_mm256_cmpgt_epi16(least, c.thousand),
                       _mm256_cmpgt_epi16(least, c.tenThousand)));
  const __m256i shape = _mm256_sub_epi16(_mm256_and_si256(negative, c.five), fewer);
  // Per pair of neighbours, in 32-bit lanes: the place of its entry in the table,
  // 32 x (10 x first + second).
  const __m256i select = _mm256_madd_epi16(shape, c.shapeToSelect);

  // The pair sources. The unpacks work within each half of 128 bits, so the register
  // of pair q holds pair q + 4 in its upper half.
  const __m256i first = _mm256_add_epi16(_mm256_or_si256(d0, _mm256_slli_epi16(d1, 8)), c.zeroes);
  const __m256i second = _mm256_add_epi16(_mm256_or_si256(d2, _mm256_slli_epi16(d3, 8)), c.zeroes);
  const __m256i fifth = _mm256_add_epi16(d4, c.zeroAndMinus);
  const __m256i lowA = _mm256_unpacklo_epi16(first, second);
  const __m256i highA = _mm256_unpackhi_epi16(first, second);
  const __m256i lowB = _mm256_unpacklo_epi16(fifth, c.blank);
  const __m256i highB = _mm256_unpackhi_epi16(fifth, c.blank);
  const __m256i sources[4] = {_mm256_unpacklo_epi32(lowA, lowB), _mm256_unpackhi_epi32(lowA, lowB),
                              _mm256_unpacklo_epi32(highA, highB),
                              _mm256_unpackhi_epi32(highA, highB)};
  alignas(32) uint32_t selects[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(selects), select);
  const uint8_t* table = reinterpret_cast<const uint8_t*>(pairShuffles.pair);
  const PairShuffle* entries[8];
  for (int32_t q = 0; q < 8; ++q) {
    entries[q] = reinterpret_cast<const PairShuffle*>(table + selects[q]);
  }
  __m256i texts[4];
  for (int32_t q = 0; q < 4; ++q) {
    const __m256i shuffle = _mm256_inserti128_si256(
        _mm256_castsi128_si256(
            _mm_load_si128(reinterpret_cast<const __m128i*>(entries[q]->select))),
        _mm_load_si128(reinterpret_cast<const __m128i*>(entries[q + 4]->select)), 1);
    texts[q] = _mm256_shuffle_epi8(sources[q], shuffle);
  }
  for (int32_t q = 0; q < 4; ++q) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(texts[q]));
    out += entries[q]->spent;
  }
  for (int32_t q = 0; q < 4; ++q) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_extracti128_si256(texts[q], 1));
    out += entries[q + 4]->spent;
  }
  return out;
}

}  // namespace

int32_t CoordinateLineAvx2(const int16_t* values, int32_t count, uint8_t* line) {
  if (count <= 0) return 0;
  const Constants c = MakeConstants();
  uint8_t* out = line;
  int32_t k = 0;
  for (; k + 16 <= count; k += 16) out = SixteenTexts(c, values + k, out);
  if (k < count) {
    // The last values, fewer than sixteen, from a copy with zeros after them; each
    // zero's text is "0" and a blank, taken back.
    int16_t last[16] = {};
    memcpy(last, values + k, sizeof(int16_t) * static_cast<size_t>(count - k));
    out = SixteenTexts(c, last, out) - 2 * (16 - (count - k));
  }
  return static_cast<int32_t>(out - line) - 1;  // no blank after the last value
}

#else

// Without AVX2 in the build this form is never taken; it is the base form.
int32_t CoordinateLineAvx2(const int16_t* values, int32_t count, uint8_t* line) {
  return CoordinateLineBase(values, count, line);
}

#endif
