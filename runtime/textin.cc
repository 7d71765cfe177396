// Text input on a channel's buffer.
//
// A number read has two paths. The general one follows the rules byte by byte:
// skip blanks, gather a token of at most 255 characters through TakeChar, refilling
// as soon as the buffer's last byte is consumed, then convert the token. The fast
// one (textin_fast.h) serves a decimal number that lies whole inside the buffer; the
// signed read tries it inline in its caller first.
#include "runtime/textin.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/textin_fast.h"

using namespace textin;

namespace {

constexpr int32_t TokenLimit = 255;

// The digit value of every byte: 0-9, A-F, a-f; 16, which no base accepts, for the rest.
struct DigitTable {
  uint8_t value[256];
};

constexpr DigitTable MakeDigitTable() {
  DigitTable table{};
  for (int32_t b = 0; b < 256; ++b) table.value[b] = 16;
  for (int32_t d = 0; d < 10; ++d) table.value['0' + d] = static_cast<uint8_t>(d);
  for (int32_t d = 0; d < 6; ++d) {
    table.value['A' + d] = static_cast<uint8_t>(10 + d);
    table.value['a' + d] = static_cast<uint8_t>(10 + d);
  }
  return table;
}

constexpr DigitTable digitTable = MakeDigitTable();

bool Exhausted(const TextChannel& channel) {
  return channel.cursor >= channel.filled;
}

void Refill(TextChannel& channel) {
  channel.onTransfer(channel);
}

// True on a channel open for reading; otherwise stores 104 for one open for writing,
// 103 for any other mode, and answers false.
bool ReadableOrFail(TextChannel& channel) {
  if (channel.mode == ChannelReading) [[likely]]
    return true;
  IoError = channel.mode == ChannelWriting ? ErrorNotForInput : ErrorNotOpen;
  return false;
}

// Refills an exhausted channel. At the end of the data (or after a failed refill)
// it ends the statement, running onStatementEnd when set, and answers false.
bool ByteOrStatementEnd(TextChannel& channel) {
  if (!Exhausted(channel)) return true;
  Refill(channel);
  if (!Exhausted(channel)) return true;
  FinishRead(channel);
  return false;
}

// ---- The general path of a number read ----

// Moves the current byte into the token (dropping it once the token holds `limit`
// characters), advances, and refills when that exhausted the channel. False, with
// nothing done, on an exhausted channel.
bool TakeChar(TextChannel& channel, ShortText& token, int32_t limit) {
  if (Exhausted(channel)) return false;
  if (token.length < limit) {
    token.chars[token.length] = static_cast<char>(channel.buffer[channel.cursor]);
    ++token.length;
  }
  ++channel.cursor;
  if (Exhausted(channel)) Refill(channel);
  return true;
}

// Skips tabs, line feeds, carriage returns and blanks, any number of them. False on
// a channel exhausted on entry; true otherwise, with the current byte beginning the
// number or the channel exhausted (the end of the data, or a failed refill).
bool SkipNumberBlanks(TextChannel& channel) {
  if (Exhausted(channel)) return false;
  for (;;) {
    const uint8_t* buffer = channel.buffer;
    const int32_t filled = channel.filled;
    int32_t cursor = channel.cursor;
    while (cursor < filled && IsNumberBlank(buffer[cursor])) ++cursor;
    channel.cursor = cursor;
    if (cursor < filled) return true;
    // The last byte consumed was a blank at the buffer's end.
    Refill(channel);
    if (Exhausted(channel)) return true;
  }
}

// Gathers the characters of a number into the token, the current byte being its
// first: an unbroken run of bytes other than tab, line feed, carriage return and
// blank, until the token holds `limit` characters. The rest of a longer run stays.
void CollectToken(TextChannel& channel, ShortText& token, int32_t limit) {
  for (;;) {
    if (!TakeChar(channel, token, limit)) return;
    if (token.length >= limit) return;
    if (Exhausted(channel)) return;
    if (IsNumberBlank(channel.buffer[channel.cursor])) return;
  }
}

// The general gathering of a number read, on a channel refilled if it was exhausted.
// False when only blanks and line ends stood before the end of the data: the read
// gives 0 and stores nothing.
bool GatherNumber(TextChannel& channel, ShortText& token) {
  token.length = 0;
  // Nothing at all was left: the empty token fails the conversion.
  if (!SkipNumberBlanks(channel)) return true;
  if (Exhausted(channel)) return false;
  CollectToken(channel, token, TokenLimit);
  return true;
}

// The value of the token's digits from `position` (counted from 1) in `base`,
// refusing a digit the base does not accept and a value above `max`.
uint32_t AccumulateDigits(const ShortText& token, int32_t position, uint32_t base, uint32_t max,
                          int32_t& failPosition) {
  // At most 4294967295 × 16 + 16 before the test: 64 bits always hold it.
  uint64_t value = 0;
  for (int32_t i = position - 1; i < token.length; ++i) {
    const uint32_t d = digitTable.value[static_cast<uint8_t>(token.chars[i])];
    value = value * base + d;
    if (d >= base || value > max) {
      failPosition = i + 1;
      return 0;
    }
  }
  failPosition = 0;
  return static_cast<uint32_t>(value);
}

}  // namespace

NumberPrefix ParseNumberPrefix(const ShortText& token) {
  NumberPrefix prefix{1, false, 10};
  if (prefix.position <= token.length) {
    const char c = token.chars[prefix.position - 1];
    if (c == '+') {
      ++prefix.position;
    } else if (c == '-') {
      prefix.negative = true;
      ++prefix.position;
    }
  }
  if (prefix.position <= token.length) {
    const char c = token.chars[prefix.position - 1];
    const uint32_t base = c == '$' ? 16 : c == '%' ? 2 : c == '&' ? 8 : 0;
    if (base != 0) {
      prefix.base = base;
      ++prefix.position;
    }
  }
  return prefix;
}

uint32_t TextToUnsigned(const ShortText& token, int32_t& failPosition) {
  const NumberPrefix prefix = ParseNumberPrefix(token);
  if (prefix.negative) {
    failPosition = 1;  // a "-" is refused even before 0
    return 0;
  }
  if (prefix.position > token.length) {
    failPosition = prefix.position;  // no digit at all
    return 0;
  }
  return AccumulateDigits(token, prefix.position, prefix.base, 0xFFFFFFFFu, failPosition);
}

int32_t TextToSigned(const ShortText& token, int32_t& failPosition) {
  const NumberPrefix prefix = ParseNumberPrefix(token);
  if (prefix.position > token.length) {
    failPosition = prefix.position;
    return 0;
  }
  // Decimal numbers have the signed range; a radix prefix gives a 32-bit pattern.
  const uint32_t max = prefix.base != 10 ? 0xFFFFFFFFu
                       : prefix.negative ? 0x80000000u
                                         : 0x7FFFFFFFu;
  const uint32_t magnitude =
      AccumulateDigits(token, prefix.position, prefix.base, max, failPosition);
  const uint32_t pattern = prefix.negative ? 0u - magnitude : magnitude;
  return static_cast<int32_t>(pattern);
}

namespace {

// The 32-bit pattern of a token of an optional sign and one to nine decimal digits,
// as TextToSigned gives it; false for any other token.
bool PlainDecimalToken(const ShortText& token, uint32_t& pattern) {
  const int32_t sign = token.length > 0 && (token.chars[0] == '-' || token.chars[0] == '+');
  const int32_t digits = token.length - sign;
  if (digits < 1 || digits > 9) return false;
  uint32_t magnitude = 0;
  for (int32_t i = sign; i < token.length; ++i) {
    const uint32_t d = static_cast<uint8_t>(token.chars[i]) - uint32_t{'0'};
    if (d > 9) return false;
    magnitude = magnitude * 10 + d;
  }
  pattern = token.chars[0] == '-' ? 0u - magnitude : magnitude;
  return true;
}

// The gathering of a number that the buffer's end splits, as GatherNumber would
// gather it, without taking its bytes one by one: the number starts inside the
// buffer and runs, with no blank, to its end. Its bytes there are the token's first,
// the last of them consumed refills the buffer, and the rest of the run follows
// from the new bytes. False, with nothing touched, for any other number.
bool GatherSplitToken(TextChannel& channel, ShortText& token) {
  constexpr int32_t MostBefore = 16;  // a split coordinate has at most 11 characters
  const uint8_t* buffer = channel.buffer;
  const int32_t filled = channel.filled;
  const int32_t first = NumberStart(buffer, filled, channel.cursor);
  if (first >= filled || filled - first > MostBefore) return false;
  for (int32_t i = first; i < filled; ++i) {
    if (IsNumberBlank(buffer[i])) return false;
  }
  token.length = static_cast<uint8_t>(filled - first);
  memcpy(token.chars, buffer + first, static_cast<size_t>(token.length));
  channel.cursor = filled;
  Refill(channel);
  if (Exhausted(channel) || IsNumberBlank(channel.buffer[channel.cursor])) return true;
  // The rest of the run, when it ends inside the new bytes, in one copy; otherwise
  // byte by byte, refilling as the general gathering does.
  const uint8_t* rest = channel.buffer + channel.cursor;
  const int32_t left = channel.filled - channel.cursor;
  int32_t run = 0;
  while (run < left && !IsNumberBlank(rest[run])) ++run;
  if (run < left && token.length + run <= TokenLimit) {
    memcpy(token.chars + token.length, rest, static_cast<size_t>(run));
    token.length = static_cast<uint8_t>(token.length + run);
    channel.cursor += run;
    return true;
  }
  CollectToken(channel, token, TokenLimit);
  return true;
}

// Both number reads: the 32-bit pattern of the number, converted as `isSigned` says.
uint32_t ReadNumber(TextChannel& channel, bool isSigned) {
  if (IoError != 0) return 0;
  if (!ReadableOrFail(channel)) return 0;
  if (Exhausted(channel)) Refill(channel);
  uint32_t pattern;
  ShortText token;
  if (!GatherSplitToken(channel, token)) {
    if (ReadDecimalInPlace(channel, isSigned, pattern)) [[likely]]
      return pattern;
    if (!GatherNumber(channel, token)) return 0;
  }
  // Most tokens gathered here are a coordinate split by a refill: a sign or none and
  // at most nine digits, which no range can refuse.
  if (isSigned) {
    uint32_t pattern;
    if (PlainDecimalToken(token, pattern)) return pattern;
  }
  int32_t failPosition;
  const uint32_t value = isSigned ? static_cast<uint32_t>(TextToSigned(token, failPosition))
                                  : TextToUnsigned(token, failPosition);
  if (failPosition != 0) IoError = ErrorBadNumber;  // over any code a refill stored
  return value;
}

}  // namespace

uint32_t ReadUnsigned(TextChannel& channel) {
  return ReadNumber(channel, false);
}

int32_t ReadSignedInFull(TextChannel& channel) {
  return static_cast<int32_t>(ReadNumber(channel, true));
}

bool LineEndAheadInFull(TextChannel& channel) {
  if (IoError != 0) return true;
  if (!ReadableOrFail(channel)) return true;
  for (;;) {
    if (Exhausted(channel)) {
      Refill(channel);
      if (Exhausted(channel)) return true;
    }
    const uint8_t b = channel.buffer[channel.cursor];
    if (b != Tab && b != Blank) return b == LineFeed || b == CarriageReturn || b == EndOfFileMark;
    ++channel.cursor;
  }
}

void SkipLine(TextChannel& channel) {
  if (IoError != 0) return;
  if (!ReadableOrFail(channel)) return;
  if (!ByteOrStatementEnd(channel)) return;
  for (;;) {
    const uint8_t b = channel.buffer[channel.cursor];
    ++channel.cursor;
    if (b == LineFeed) return;
    // A carriage return looks at the next byte, in the next refill if need be.
    if (!ByteOrStatementEnd(channel)) return;
    if (b == CarriageReturn) {
      if (channel.buffer[channel.cursor] == LineFeed) ++channel.cursor;
      return;
    }
  }
}

// ---- Whole groups from the buffer at once ----
//
// The reads of a statement each wait for the cursor that the one before left: where
// its number starts, then where it ends. Here the whole buffer is classified first,
// a few vector compares for every 64 bytes, and the starts and ends of all its
// numbers are taken from the masks; the numbers are then converted independently of
// each other, each from one load.

void textin::ClassifyBufferBase(const uint8_t* buffer, BufferBytes& bytes) {
  for (int32_t w = 0; w < ChannelCapacity / 64; ++w) {
    uint64_t blank = 0;
    uint64_t lineEnd = 0;
    uint64_t sign = 0;
    uint64_t number = 0;  // digits and signs
#if defined(__SSE2__)
    for (int32_t k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + 64 * w + 16 * k));
      const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(LineFeed)),
                                        _mm_cmpeq_epi8(v, _mm_set1_epi8(CarriageReturn)));
      const __m128i all = _mm_or_si128(ends, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(Tab)),
                                                          _mm_cmpeq_epi8(v, _mm_set1_epi8(Blank))));
      const __m128i signs = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')),
                                         _mm_cmpeq_epi8(v, _mm_set1_epi8('+')));
      const __m128i digitValue = _mm_sub_epi8(v, _mm_set1_epi8('0'));
      const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(digitValue, _mm_set1_epi8(9)), digitValue);
      const auto bits = [&](__m128i m) {
        return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(m))) << (16 * k);
      };
      blank |= bits(all);
      lineEnd |= bits(ends);
      sign |= bits(signs);
      number |= bits(_mm_or_si128(signs, digits));
    }
#else
    for (int32_t i = 0; i < 64; ++i) {
      const uint8_t b = buffer[64 * w + i];
      blank |= static_cast<uint64_t>(IsNumberBlank(b)) << i;
      lineEnd |= static_cast<uint64_t>(b == LineFeed || b == CarriageReturn) << i;
      sign |= static_cast<uint64_t>(b == '-' || b == '+') << i;
      number |= static_cast<uint64_t>(b == '-' || b == '+' || (b >= '0' && b <= '9')) << i;
    }
#endif
    bytes.blanks[w] = blank;
    bytes.lineEnds[w] = lineEnd;
    bytes.signs[w] = sign;
    bytes.others[w] = ~(blank | number);
  }
}

void textin::ConvertNumbersBase(const uint8_t* buffer, int32_t filled, const int16_t* starts,
                                int32_t count, int32_t* values, uint64_t* accepted) {
  uint64_t acceptedWord = 0;  // stored once a word, as in the AVX2 form
  for (int32_t k = 0; k < count; ++k) {
    const int32_t first = starts[k];
    // Eight bytes from the start; nearer the buffer's end, the eight bytes before it
    // moved down to the start, with zeros (no digit and no blank) above its end.
    const int32_t from = first > ChannelCapacity - 8 ? ChannelCapacity - 8 : first;
    uint64_t word;
    memcpy(&word, buffer + from, sizeof word);
    word >>= 8 * (first - from);
    const uint32_t lead = static_cast<uint8_t>(word);
    const uint32_t minus = static_cast<uint32_t>(lead == '-');
    const uint32_t sign = minus | static_cast<uint32_t>(lead == '+');
    // Shifted past a sign, the word's top byte is 0, which is no digit.
    const uint64_t digitWord = word >> (8 * sign);
    const int32_t digits = DigitRunOfWord(digitWord);
    const int32_t length = static_cast<int32_t>(sign) + digits;
    const bool taken = digits != 0 && length < 8 && first + length < filled &&
                       IsNumberBlank(static_cast<uint8_t>(word >> (8 * (length & 7))));
    acceptedWord |= static_cast<uint64_t>(taken) << (k % 64);
    if (k % 64 == 63 || k + 1 == count) {
      accepted[k / 64] = acceptedWord;
      acceptedWord = 0;
    }
    // A count that is refused is still kept within 1 to 7 for the conversion.
    const int32_t kept = digits < 1 ? 1 : digits > 7 ? 7 : digits;
    const uint32_t magnitude = ValueOfDigitWord(digitWord, kept);
    values[k] = static_cast<int32_t>((magnitude ^ (0u - minus)) + minus);
  }
}

void textin::ConvertPlainNumbersBase(const uint8_t* text, const int16_t* starts, int32_t count,
                                     int32_t* values) {
  for (int32_t k = 0; k < count; ++k) {
    uint64_t word;
    memcpy(&word, text + starts[k], sizeof word);
    const uint32_t lead = static_cast<uint8_t>(word);
    const uint32_t minus = static_cast<uint32_t>(lead == '-');
    const uint32_t sign = minus | static_cast<uint32_t>(lead == '+');
    const uint64_t digitWord = word >> (8 * sign);
    // A padding start may begin with no digit: its count is kept at one.
    const int32_t digits = DigitRunOfWord(digitWord);
    const uint32_t magnitude = ValueOfDigitWord(digitWord, digits < 1   ? 1
                                                           : digits > 7 ? 7
                                                                        : digits);
    values[k] = static_cast<int32_t>((magnitude ^ (0u - minus)) + minus);
  }
}

namespace {

using NumberConversion = void (*)(const uint8_t* buffer, int32_t filled, const int16_t* starts,
                                  int32_t count, int32_t* values, uint64_t* accepted);

using Classification = void (*)(const uint8_t* buffer, BufferBytes& bytes);
using PlainConversion = void (*)(const uint8_t* text, const int16_t* starts, int32_t count,
                                 int32_t* values);

bool HasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

// Chosen once, at load, as the distinctness scan is: the AVX2 forms live in a
// translation unit of their own, built for that target.
const NumberConversion convertNumbers = HasAvx2() ? ConvertNumbersAvx2 : ConvertNumbersBase;
const Classification classifyBuffer = HasAvx2() ? ClassifyBufferAvx2 : ClassifyBufferBase;
const PlainConversion convertPlainNumbers =
    HasAvx2() ? ConvertPlainNumbersAvx2 : ConvertPlainNumbersBase;

constexpr int32_t Words = ChannelCapacity / 64;

// The 64 bits from bit `shift` (1 to 63) of words[w] on; `words` has Words + 1
// words, the last 0.
inline uint64_t BitsFrom(const uint64_t* words, int32_t w, int32_t shift) {
  return words[w] >> shift | words[w + 1] << (64 - shift);
}

// The first blank of `blanks` (Words + 1 words, the last all blanks) from bit `at` on.
inline int32_t BlankFrom(const uint64_t* blanks, int32_t at) {
  int32_t w = at / 64;
  uint64_t bits = blanks[w] >> (at % 64) << (at % 64);
  while (bits == 0) bits = blanks[++w];
  return 64 * w + __builtin_ctzll(bits);
}

// True when every number of the buffer, inside the bytes the group reads look at, is
// an optional sign and decimal digits, seven characters at most: no byte is anything
// else, a sign stands only first in a number with a digit (or the data's end) after
// it, and no eight bytes in a row are all no blank. `blanks` counts the bytes outside
// as blanks, `starts` marks the first byte of every number, `signs` and `others`
// are cleared outside, and `noData` marks the bytes from `filled` on.
bool PlainNumbers(const uint64_t* blanks, const uint64_t* starts, const uint64_t* signs,
                  const uint64_t* others, const uint64_t* noData) {
  // One word more each for the bits after the buffer: no number there, and for
  // `digits` all digits, as a sign may stand last in the buffer (see below).
  uint64_t inNumber[Words + 1], digits[Words + 1], pairs[Words + 1], fours[Words + 1];
  inNumber[Words] = 0;
  digits[Words] = ~uint64_t{0};
  pairs[Words] = 0;
  fours[Words] = 0;
  for (int32_t w = 0; w < Words; ++w) {
    inNumber[w] = ~blanks[w];
    // A sign may also stand last in the data: that number is cut off by the data's
    // end, and the reads do not take it, whatever follows. So the bytes from `filled`
    // on count as digits after a sign, and so do those past the buffer (below).
    digits[w] = (inNumber[w] & ~signs[w] & ~others[w]) | noData[w];
  }
  uint64_t wrong = 0;
  for (int32_t w = 0; w < Words; ++w) {
    const uint64_t digitAfter = digits[w] >> 1 | digits[w + 1] << 63;
    wrong |= others[w] | (signs[w] & ~(starts[w] & digitAfter));
    pairs[w] = inNumber[w] & BitsFrom(inNumber, w, 1);
  }
  for (int32_t w = 0; w < Words; ++w) fours[w] = pairs[w] & BitsFrom(pairs, w, 2);
  for (int32_t w = 0; w < Words; ++w) wrong |= fours[w] & BitsFrom(fours, w, 4);
  return wrong == 0;
}

}  // namespace

void ClassifyBuffer(const uint8_t* buffer, BufferBytes& bytes) {
  classifyBuffer(buffer, bytes);
}

int32_t ReadSignedGroups(TextChannel& channel, int32_t* values, int32_t groupSize,
                         int32_t mostGroups) {
  if (IoError != 0 || channel.mode != ChannelReading || channel.onStatementEnd != nullptr ||
      groupSize < 1 || groupSize > 4) {
    return 0;
  }
  const int32_t cursor = channel.cursor;
  const int32_t filled = channel.filled;
  if (!LittleEndian || cursor >= filled || mostGroups <= 0) return 0;

  BufferBytes bytes;
  classifyBuffer(channel.buffer, bytes);
  // One word more, all blanks: a number that runs to the buffer's end ends there.
  uint64_t blanks[Words + 1];
  uint64_t* lineEnds = bytes.lineEnds;
  blanks[Words] = ~uint64_t{0};
  // The bytes before the cursor are read and those from `filled` on are no data:
  // both count as blanks here, and as no line end.
  uint64_t noData[Words];  // the bytes from `filled` on
  for (int32_t w = 0; w < Words; ++w) {
    const int32_t low = 64 * w;
    const uint64_t before = cursor >= low + 64 ? ~uint64_t{0}
                            : cursor <= low    ? 0
                                               : (uint64_t{1} << (cursor - low)) - 1;
    const uint64_t beyond = filled <= low        ? ~uint64_t{0}
                            : filled >= low + 64 ? 0
                                                 : ~uint64_t{0} << (filled - low);
    noData[w] = beyond;
    blanks[w] = bytes.blanks[w] | before | beyond;
    lineEnds[w] &= ~(before | beyond);
    bytes.signs[w] &= ~(before | beyond);
    bytes.others[w] &= ~(before | beyond);
  }

  // A number starts at a byte that is no blank after one that is (or at the
  // buffer's start).
  constexpr int32_t MostTokens = ChannelCapacity / 2;
  constexpr int32_t TokenWords = MostTokens / 64;
  int16_t starts[MostTokens];
  uint64_t startBits[Words];
  int32_t tokens = 0;
  uint64_t previous = ~uint64_t{0};  // the byte before the buffer counts as a blank
  for (int32_t w = 0; w < Words; ++w) {
    const uint64_t blank = blanks[w];
    const uint64_t bits = ~blank & (blank << 1 | previous >> 63);
    startBits[w] = bits;
    int16_t* to = starts + tokens;
    const int32_t low = 64 * w;
    for (uint64_t b = bits; b != 0; b &= b - 1) {
      *to++ = static_cast<int16_t>(low + __builtin_ctzll(b));
    }
    tokens = static_cast<int32_t>(to - starts);
    previous = blank;
  }
  // Every number of the buffer converted, four at a time.
  const int32_t padded = (tokens + 3) & ~3;
  for (int32_t t = tokens; t < padded; ++t) starts[t] = 0;
  // The groups are taken, from the first, for as long as each is whole, its numbers
  // are all accepted, and no line end stands in the blanks before it: the look for
  // the line end answers true there (a line end inside a group is skipped as the
  // reads skip it). So the groups end before the first of these: the group of the
  // first number refused, the group that a line end comes before.
  int32_t end = tokens;
  if (PlainNumbers(blanks, startBits, bytes.signs, bytes.others, noData)) {
    // Every number is one the reads take, but one that the data's end cuts off: the
    // last, where the blank after it is no byte of the data.
    if (tokens > 0) {
      if (BlankFrom(blanks, starts[tokens - 1] + 1) >= filled) end = tokens - 1;
    }
    uint8_t text[ChannelCapacity + 8];
    memcpy(text, channel.buffer, ChannelCapacity);
    memset(text + ChannelCapacity, Blank, 8);
    convertPlainNumbers(text, starts, padded, values);
  } else {
    uint64_t accepted[TokenWords] = {};  // the words past `padded` stay clear
    convertNumbers(channel.buffer, filled, starts, padded, values, accepted);
    for (int32_t w = 0; w < TokenWords; ++w) {
      const uint64_t refused = ~accepted[w];
      if (refused != 0) {
        const int32_t first = 64 * w + __builtin_ctzll(refused);
        if (first < end) end = first;
        break;
      }
    }
  }
  int32_t groups = end / groupSize;
  // A line end before the number k (the starts below it are k) stops the groups at
  // k when k begins a group. A buffer of a case line rarely holds any.
  uint64_t anyLineEnd = 0;
  for (int32_t w = 0; w < Words; ++w) anyLineEnd |= lineEnds[w];
  int32_t startsBefore = 0;
  for (int32_t w = 0; anyLineEnd != 0 && w < Words; ++w) {
    for (uint64_t e = lineEnds[w]; e != 0; e &= e - 1) {
      const int32_t at = __builtin_ctzll(e);
      const int32_t k =
          startsBefore + __builtin_popcountll(startBits[w] & ((uint64_t{1} << at) - 1));
      if (k % groupSize == 0 && k / groupSize < groups) groups = k / groupSize;
    }
    startsBefore += __builtin_popcountll(startBits[w]);
  }
  if (groups > mostGroups) groups = mostGroups;
  const int32_t k = groups * groupSize;
  // The cursor stops at the blank after the last number read.
  int32_t next = cursor;
  if (groups > 0) {
    next = BlankFrom(blanks, starts[k - 1] + 1);
  }
  channel.cursor = next;
  return groups;
}
