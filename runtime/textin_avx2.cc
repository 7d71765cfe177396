// The AVX2 forms of the classification and the conversion of a whole buffer's
// numbers: the only text-input file built for AVX2, taken at load time where the
// processor has it.
#include "runtime/textin_fast.h"

#if defined(__AVX2__)
#include <immintrin.h>

void textin::ClassifyBufferAvx2(const uint8_t* buffer, BufferBytes& bytes) {
  // A byte is a blank where the table, looked up by its low four bits, gives the byte
  // itself: 32 at 0, 9, 10 and 13 at their own places, and at every other place 255,
  // which no byte that looks it up is (255 itself looks up 0, as every byte of 128 or
  // more does).
  constexpr char No = -1;
  const __m256i table =
      _mm256_setr_epi8(32, No, No, No, No, No, No, No, No, 9, 10, No, No, 13, No, No, 32, No, No,
                       No, No, No, No, No, No, 9, 10, No, No, 13, No, No);
  for (int32_t w = 0; w < ChannelCapacity / 64; ++w) {
    uint64_t blank = 0;
    uint64_t lineEnd = 0;
    uint64_t sign = 0;
    uint64_t number = 0;  // digits and signs
    for (int32_t half = 0; half < 2; ++half) {
      const __m256i v =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buffer + 64 * w + 32 * half));
      const __m256i isBlank = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, v), v);
      const __m256i isEnd = _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(LineFeed)),
                                            _mm256_cmpeq_epi8(v, _mm256_set1_epi8(CarriageReturn)));
      const __m256i isSign = _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('-')),
                                             _mm256_cmpeq_epi8(v, _mm256_set1_epi8('+')));
      const __m256i digitValue = _mm256_sub_epi8(v, _mm256_set1_epi8('0'));
      const __m256i isDigit =
          _mm256_cmpeq_epi8(_mm256_min_epu8(digitValue, _mm256_set1_epi8(9)), digitValue);
      const auto bits = [&](__m256i m) {
        return uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(m))} << (32 * half);
      };
      blank |= bits(isBlank);
      lineEnd |= bits(isEnd);
      sign |= bits(isSign);
      number |= bits(_mm256_or_si256(isSign, isDigit));
    }
    bytes.blanks[w] = blank;
    bytes.lineEnds[w] = lineEnd;
    bytes.signs[w] = sign;
    bytes.others[w] = ~(blank | number);
  }
}

namespace {

// The constants of the scan and the conversion, lane by lane, loaded whole: one
// instruction each, where a constant made in the code takes two or three at every
// call.
struct alignas(32) Constants {
  uint32_t lowNibbles[8];
  uint32_t belowSigns[8];  // 33 in every byte
  uint32_t lineEnds[8];    // the class bit of a line end in every byte
  uint32_t lowByte[8];
  uint32_t ones[8];
  uint32_t sixtyFour[8];
  uint32_t zeros[8];
  uint32_t minusSigns[8];
  uint32_t one[8];
  uint32_t tens[8];      // a pair: 10 x first + second
  uint32_t hundreds[8];  // 100 x first pair + second
  uint32_t tenThousand[8];
};

constexpr Constants MakeConstants() {
  Constants c{};
  for (int32_t i = 0; i < 8; ++i) {
    c.lowNibbles[i] = 0x0F0F0F0Fu;
    c.belowSigns[i] = 0x21212121u;
    c.lineEnds[i] = 0x08080808u;
    c.lowByte[i] = 0xFF;
    c.ones[i] = 0xFFFFFFFFu;
    c.sixtyFour[i] = 64;
    c.zeros[i] = 0x30303030u;
    c.minusSigns[i] = 0x2D2D2D2Du;
    c.one[i] = 1;
    c.tens[i] = 0x010A010Au;
    c.hundreds[i] = 0x00010064u;
    c.tenThousand[i] = 10000;
  }
  return c;
}

const Constants constants = MakeConstants();

// The constants, where the compiler cannot see them through (it would make them in
// the code again).
inline const Constants& HiddenConstants() {
  const Constants* hidden = &constants;
  asm("" : "+r"(hidden));
  return *hidden;
}

inline __m256i Lanes(const uint32_t* lanes) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
}

// The words of `x` moved one lane up (lane w gets lane w - 1), lane 0 given `first`.
inline __m256i WordsUp(__m256i x, __m256i first) {
  return _mm256_blend_epi32(_mm256_permute4x64_epi64(x, _MM_SHUFFLE(2, 1, 0, 3)), first, 0x03);
}

// The 256 bits of `x` moved down by `shift` (1 to 63) bits: bit i gets bit i +
// shift, the bits past the last word 0.
inline __m256i BitsDown(__m256i x, int32_t shift) {
  const __m256i next = _mm256_blend_epi32(_mm256_permute4x64_epi64(x, _MM_SHUFFLE(0, 3, 2, 1)),
                                          _mm256_setzero_si256(), 0xC0);
  return _mm256_or_si256(_mm256_srli_epi64(x, shift), _mm256_slli_epi64(next, 64 - shift));
}

}  // namespace

bool textin::ScanPlainBufferAvx2(const uint8_t* buffer, int32_t cursor, int32_t filled,
                                 PlainScan& scan) {
  // A byte's class is the AND of two table entries, one looked up by its low four
  // bits, one by its high four (a byte of 128 or more looks up 0 in the first):
  // the sign bit 0x80 for "+" and "-", 0x08 for a line feed or carriage return, 0
  // for a byte that is no blank, digit or sign, something else for the rest.
  constexpr char Sign = -128, End = 0x08, Control = 0x04, Space = 0x02, Digit = 0x01;
  const __m256i lowTable =
      _mm256_setr_epi8(Space | Digit, Digit, Digit, Digit, Digit, Digit, Digit, Digit, Digit,
                       Control | Digit, Control | End, Sign, 0, Control | End | Sign, 0, 0,
                       Space | Digit, Digit, Digit, Digit, Digit, Digit, Digit, Digit, Digit,
                       Control | Digit, Control | End, Sign, 0, Control | End | Sign, 0, 0);
  const __m256i highTable =
      _mm256_setr_epi8(Control | End, 0, Sign | Space, Digit, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                       Control | End, 0, Sign | Space, Digit, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  // Of the bytes that have a class the blanks are those below 33 (a signed compare:
  // those of 128 or more are below too, and have none). A byte without a class
  // inside the data makes the buffer no plain one, and outside it every byte counts
  // as a blank: so the bytes below 33 serve as the blanks.
  const Constants& c = HiddenConstants();
  const __m256i belowSigns = Lanes(c.belowSigns);
  const __m256i lowNibbles = Lanes(c.lowNibbles);
  alignas(32) uint32_t blankBits[8];
  alignas(32) uint32_t signBits[8];
  __m256i least = Lanes(c.ones);         // the least class of any byte
  __m256i any = _mm256_setzero_si256();  // every class bit of any byte
  memset(scan.text, Blank, 8);
  for (int32_t h = 0; h < 8; ++h) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buffer + 32 * h));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(scan.text + 8 + 32 * h), v);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), lowNibbles);
    const __m256i kind =
        _mm256_and_si256(_mm256_shuffle_epi8(lowTable, v), _mm256_shuffle_epi8(highTable, high));
    blankBits[h] = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(belowSigns, v)));
    signBits[h] = static_cast<uint32_t>(_mm256_movemask_epi8(kind));
    least = _mm256_min_epu8(least, kind);
    any = _mm256_or_si256(any, kind);
  }

  // The bits outside the data, word by word: those below `cursor` and those from
  // `filled` on (a shift of 64 or more gives 0).
  const __m256i ones = Lanes(c.ones);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i wordStarts = _mm256_setr_epi64x(0, 64, 128, 192);
  const __m256i toCursor =
      _mm256_max_epi32(_mm256_sub_epi64(_mm256_set1_epi64x(cursor), wordStarts), zero);
  const __m256i toEnd =
      _mm256_max_epi32(_mm256_sub_epi64(_mm256_set1_epi64x(filled), wordStarts), zero);
  const __m256i outside = _mm256_or_si256(
      _mm256_andnot_si256(_mm256_sllv_epi64(ones, toCursor), ones), _mm256_sllv_epi64(ones, toEnd));
  const __m256i blanks =
      _mm256_or_si256(_mm256_load_si256(reinterpret_cast<const __m256i*>(blankBits)), outside);
  const __m256i signs =
      _mm256_andnot_si256(outside, _mm256_load_si256(reinterpret_cast<const __m256i*>(signBits)));
  // A transition where a byte and the one before differ; the byte before the
  // buffer is a blank.
  const __m256i before =
      _mm256_or_si256(_mm256_slli_epi64(blanks, 1), _mm256_srli_epi64(WordsUp(blanks, ones), 63));
  const __m256i transitions = _mm256_xor_si256(blanks, before);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(scan.transitions), transitions);
  // A sign that begins no number, or has a blank after it; past the buffer is no
  // blank here (that number is cut by the buffer's end, and no read takes it).
  const __m256i starts = _mm256_andnot_si256(blanks, transitions);
  __m256i wrong = _mm256_or_si256(_mm256_andnot_si256(starts, signs),
                                  _mm256_and_si256(signs, BitsDown(blanks, 1)));
  // A run of eight bytes that are no blanks.
  const __m256i inNumber = _mm256_xor_si256(blanks, ones);
  const __m256i pairs = _mm256_and_si256(inNumber, BitsDown(inNumber, 1));
  const __m256i fours = _mm256_and_si256(pairs, BitsDown(pairs, 2));
  wrong = _mm256_or_si256(wrong, _mm256_and_si256(fours, BitsDown(fours, 4)));
  if (!_mm256_testz_si256(wrong, wrong)) return false;

  // Bytes of no class, and line ends, are rare: only where the buffer has any are
  // they found byte by byte, and only those inside the data count.
  const bool others = _mm256_movemask_epi8(_mm256_cmpeq_epi8(least, zero)) != 0;
  const bool lineEnds = !_mm256_testz_si256(any, Lanes(c.lineEnds));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(scan.lineEnds), zero);
  if (others || lineEnds) {
    BufferBytes bytes;
    ClassifyBufferAvx2(buffer, bytes);
    alignas(32) uint64_t out[ChannelCapacity / 64];
    _mm256_store_si256(reinterpret_cast<__m256i*>(out), outside);
    for (int32_t w = 0; w < ChannelCapacity / 64; ++w) {
      if ((bytes.others[w] & ~out[w]) != 0) return false;
      scan.lineEnds[w] = bytes.lineEnds[w] & ~out[w];
    }
  }
  return true;
}

void textin::ConvertBoundedNumbersAvx2(const uint8_t* text, const uint8_t* bounds, int32_t count,
                                       int32_t* values) {
  const Constants& c = HiddenConstants();
  const __m256i lowByte = Lanes(c.lowByte);
  const __m256i ones = Lanes(c.ones);
  const __m256i sixtyFour = Lanes(c.sixtyFour);
  const __m256i zeros = Lanes(c.zeros);
  const __m256i minusSigns = Lanes(c.minusSigns);
  const __m256i one = Lanes(c.one);
  const __m256i tens = Lanes(c.tens);
  const __m256i hundreds = Lanes(c.hundreds);
  const __m256i tenThousand = Lanes(c.tenThousand);
  const int* lastFour = reinterpret_cast<const int*>(text - 4);
  const int* firstFour = reinterpret_cast<const int*>(text - 8);
  const int* signFour = reinterpret_cast<const int*>(text - 3);
  for (int32_t k = 0; k < count; k += 8) {
    // Eight pairs of bounds, each a lane: the start in the low byte, the end above.
    const __m256i pair =
        _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bounds + 2 * k)));
    const __m256i first = _mm256_and_si256(pair, lowByte);
    const __m256i end = _mm256_srli_epi32(pair, 8);
    const __m256i bits = _mm256_slli_epi32(_mm256_sub_epi32(end, first), 3);
    // The number's last four bytes and the four before, its first byte the top one
    // of its four: the bytes before the number are cleared (a shift of 32 or more
    // gives 0), a sign is cleared with them as the digits are taken.
    __m256i low = _mm256_i32gather_epi32(lastFour, end, 1);
    __m256i high = _mm256_i32gather_epi32(firstFour, end, 1);
    const __m256i lead = _mm256_i32gather_epi32(signFour, first, 1);
    low = _mm256_andnot_si256(_mm256_srlv_epi32(ones, bits), low);
    high = _mm256_and_si256(_mm256_sllv_epi32(ones, _mm256_sub_epi32(sixtyFour, bits)), high);
    low = _mm256_madd_epi16(_mm256_maddubs_epi16(_mm256_subs_epu8(low, zeros), tens), hundreds);
    high = _mm256_madd_epi16(_mm256_maddubs_epi16(_mm256_subs_epu8(high, zeros), tens), hundreds);
    const __m256i value = _mm256_add_epi32(_mm256_mullo_epi32(high, tenThousand), low);
    // Negated where the first byte is "-": the sign of `lead` is set there, and it
    // is never 0.
    const __m256i sign = _mm256_or_si256(_mm256_cmpeq_epi8(lead, minusSigns), one);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(values + k), _mm256_sign_epi32(value, sign));
  }
}

void textin::ConvertNumbersAvx2(const uint8_t* buffer, int32_t filled, const int16_t* starts,
                                int32_t count, int32_t* values, uint64_t* accepted) {
  const __m256i lowByte = _mm256_set1_epi64x(0xFF);
  const __m256i one = _mm256_set1_epi64x(1);
  const __m256i seven = _mm256_set1_epi64x(7);
  const __m256i sixtyFour = _mm256_set1_epi64x(64);
  const __m256i lastStart = _mm256_set1_epi64x(ChannelCapacity - 8);
  const __m256i dataEnd = _mm256_set1_epi64x(filled);
  const __m256i zeros = _mm256_set1_epi8('0');
  const __m256i nine = _mm256_set1_epi8(9);
  const __m256i tens = _mm256_set1_epi16(0x010A);          // a pair: 10 x first + second
  const __m256i hundreds = _mm256_set1_epi32(0x00010064);  // 100 x first pair + second
  const __m256i tenThousand = _mm256_set1_epi64x(10000);
  const __m256i lowHalves = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  // The bits of a word of `accepted` gather in a register and are stored once, which
  // sets the whole word: an OR into memory at every step would make each step wait
  // for the one before.
  uint64_t acceptedWord = 0;
  for (int32_t k = 0; k < count; k += 4) {
    // The four starts, and a word a lane loaded from each: the number's first byte
    // lowest, the sign, then the digits. Nearer the buffer's end, the eight bytes
    // before it are loaded and moved down to the start, with zeros (no digit and no
    // blank) above the buffer's end.
    uint64_t start4;
    memcpy(&start4, starts + k, sizeof start4);
    const __m256i first = _mm256_cvtepi16_epi64(_mm_cvtsi64_si128(static_cast<int64_t>(start4)));
    const __m256i from = _mm256_min_epi32(first, lastStart);  // both below 2^31: the low halves
    alignas(32) int64_t at[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), from);
    uint64_t word[4];
    for (int32_t j = 0; j < 4; ++j) memcpy(&word[j], buffer + at[j], sizeof word[j]);
    const __m256i v = _mm256_srlv_epi64(
        _mm256_set_epi64x(static_cast<int64_t>(word[3]), static_cast<int64_t>(word[2]),
                          static_cast<int64_t>(word[1]), static_cast<int64_t>(word[0])),
        _mm256_slli_epi64(_mm256_sub_epi64(first, from), 3));
    const __m256i lead = _mm256_and_si256(v, lowByte);
    const __m256i minus = _mm256_cmpeq_epi64(lead, _mm256_set1_epi64x('-'));
    const __m256i sign = _mm256_and_si256(
        _mm256_or_si256(minus, _mm256_cmpeq_epi64(lead, _mm256_set1_epi64x('+'))), one);
    // Shifted past a sign, the top byte is 0, which is no digit.
    const __m256i digitWord =
        _mm256_sub_epi8(_mm256_srlv_epi64(v, _mm256_slli_epi64(sign, 3)), zeros);
    const __m256i isDigit = _mm256_cmpeq_epi8(_mm256_min_epu8(digitWord, nine), digitWord);
    const uint32_t digitBits = static_cast<uint32_t>(_mm256_movemask_epi8(isDigit));
    const __m256i digits = _mm256_set_epi64x(
        __builtin_ctz(~(digitBits >> 24)), __builtin_ctz(~(digitBits >> 16 & 0xFF)),
        __builtin_ctz(~(digitBits >> 8 & 0xFF)), __builtin_ctz(~(digitBits & 0xFF)));
    // The checks, lane by lane: a digit at all, seven characters at most, the byte
    // after the digits inside the data and a blank.
    const __m256i length = _mm256_add_epi64(sign, digits);
    const __m256i after = _mm256_and_si256(
        _mm256_srlv_epi64(v, _mm256_slli_epi64(_mm256_and_si256(length, seven), 3)), lowByte);
    const __m256i blankAfter =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi64(after, _mm256_set1_epi64x(9)),
                                        _mm256_cmpeq_epi64(after, _mm256_set1_epi64x(10))),
                        _mm256_or_si256(_mm256_cmpeq_epi64(after, _mm256_set1_epi64x(13)),
                                        _mm256_cmpeq_epi64(after, _mm256_set1_epi64x(32))));
    __m256i taken =
        _mm256_andnot_si256(_mm256_cmpeq_epi64(digits, _mm256_setzero_si256()), blankAfter);
    taken = _mm256_andnot_si256(_mm256_cmpgt_epi64(length, seven), taken);
    taken = _mm256_and_si256(_mm256_cmpgt_epi64(dataEnd, _mm256_add_epi64(first, length)), taken);
    const uint64_t bits = static_cast<uint32_t>(_mm256_movemask_pd(_mm256_castsi256_pd(taken)));
    acceptedWord |= bits << (k % 64);
    if (k % 64 == 60 || k + 4 >= count) {
      accepted[k / 64] = acceptedWord;
      acceptedWord = 0;
    }
    // The digits moved to the top of the lane, zeros below them (a lane of no digit
    // is cleared by its shift of 64), then pairs, fours and eights combined.
    const __m256i aligned =
        _mm256_sllv_epi64(digitWord, _mm256_sub_epi64(sixtyFour, _mm256_slli_epi64(digits, 3)));
    const __m256i pairs = _mm256_maddubs_epi16(aligned, tens);
    const __m256i fours = _mm256_madd_epi16(pairs, hundreds);
    const __m256i value =
        _mm256_add_epi64(_mm256_mul_epu32(fours, tenThousand), _mm256_srli_epi64(fours, 32));
    const __m256i negated = _mm256_sub_epi64(_mm256_xor_si256(value, minus), minus);
    const __m256i packed = _mm256_permutevar8x32_epi32(negated, lowHalves);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values + k), _mm256_castsi256_si128(packed));
  }
}

#else

// Without AVX2 in the build these forms are never taken; they are the base forms.
void textin::ClassifyBufferAvx2(const uint8_t* buffer, BufferBytes& bytes) {
  ClassifyBufferBase(buffer, bytes);
}

bool textin::ScanPlainBufferAvx2(const uint8_t* buffer, int32_t cursor, int32_t filled,
                                 PlainScan& scan) {
  return ScanPlainBufferBase(buffer, cursor, filled, scan);
}

void textin::ConvertBoundedNumbersAvx2(const uint8_t* text, const uint8_t* bounds, int32_t count,
                                       int32_t* values) {
  ConvertBoundedNumbersBase(text, bounds, count, values);
}

void textin::ConvertNumbersAvx2(const uint8_t* buffer, int32_t filled, const int16_t* starts,
                                int32_t count, int32_t* values, uint64_t* accepted) {
  ConvertNumbersBase(buffer, filled, starts, count, values, accepted);
}

#endif
