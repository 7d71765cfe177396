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

#include "runtime/processor.h"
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

// The rest of a split number after the refill that its last byte in the old buffer
// caused, `token` holding the bytes before: the run of bytes that are no blanks at
// the start of the new ones, in one copy when it ends inside them; otherwise byte by
// byte, refilling as the general gathering does.
void GatherSplitRest(TextChannel& channel, ShortText& token) {
  if (Exhausted(channel) || IsNumberBlank(channel.buffer[channel.cursor])) return;
  const uint8_t* rest = channel.buffer + channel.cursor;
  const int32_t left = channel.filled - channel.cursor;
  int32_t run = 0;
  while (run < left && !IsNumberBlank(rest[run])) ++run;
  if (run < left && token.length + run <= TokenLimit) {
    memcpy(token.chars + token.length, rest, static_cast<size_t>(run));
    token.length = static_cast<uint8_t>(token.length + run);
    channel.cursor += run;
    return;
  }
  CollectToken(channel, token, TokenLimit);
}

// The gathering of a number that the buffer's end splits, as the general gathering would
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
  GatherSplitRest(channel, token);
  return true;
}

// The conversion of a gathered token, as `isSigned` says; 106 where it fails, over any
// code a refill stored.
uint32_t ConvertToken(const ShortText& token, bool isSigned) {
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
    // The general gathering. Nothing at all was left: the empty token fails the
    // conversion.
    token.length = 0;
    if (SkipNumberBlanks(channel)) {
      // Only blanks and line ends stood before the end of the data: the read gives 0
      // and stores nothing.
      if (Exhausted(channel)) return 0;
      // The blanks passed over may have refilled the buffer: a decimal number whole in
      // the new bytes is read there in place, as the gathering would read it.
      if (ReadDecimalInPlace(channel, isSigned, pattern)) return pattern;
      CollectToken(channel, token, TokenLimit);
    }
  }
  return ConvertToken(token, isSigned);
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
// a few vector compares for every 32 bytes, and the starts and ends of all its
// numbers are taken from the masks, eight bytes of the buffer at a time; the numbers
// are then converted independently of each other, eight at a time where the
// processor has AVX2. A buffer whose numbers are not all plain takes the general
// path, which converts each on its own.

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

namespace {

constexpr int32_t Words = ChannelCapacity / 64;

// The bits outside the data in word w: those below `cursor` and those from `filled` on.
uint64_t OutsideWord(int32_t w, int32_t cursor, int32_t filled) {
  const int32_t low = 64 * w;
  const uint64_t before = cursor >= low + 64 ? ~uint64_t{0}
                          : cursor <= low    ? 0
                                             : (uint64_t{1} << (cursor - low)) - 1;
  const uint64_t beyond = filled <= low        ? ~uint64_t{0}
                          : filled >= low + 64 ? 0
                                               : ~uint64_t{0} << (filled - low);
  return before | beyond;
}

// The 64 bits from bit `shift` (1 to 63) of words[w] on; `words` has Words + 1
// words.
inline uint64_t BitsFrom(const uint64_t* words, int32_t w, int32_t shift) {
  return words[w] >> shift | words[w + 1] << (64 - shift);
}

}  // namespace

bool textin::ScanPlainBufferBase(const uint8_t* buffer, int32_t cursor, int32_t filled,
                                 PlainScan& scan) {
  BufferBytes bytes;
  ClassifyBufferBase(buffer, bytes);
  memset(scan.text, Blank, 8);
  memcpy(scan.text + 8, buffer, ChannelCapacity);
  // One word more each for the bits past the buffer: no blank for the test of the
  // byte after a sign (that number is cut by the buffer's end, and no read takes
  // it), and no number for the runs.
  uint64_t blanks[Words + 1], inNumber[Words + 1], pairs[Words + 1], fours[Words + 1];
  blanks[Words] = 0;
  inNumber[Words] = pairs[Words] = fours[Words] = 0;
  uint64_t signs[Words];
  uint64_t wrong = 0;
  for (int32_t w = 0; w < Words; ++w) {
    const uint64_t outside = OutsideWord(w, cursor, filled);
    blanks[w] = bytes.blanks[w] | outside;
    inNumber[w] = ~blanks[w];
    signs[w] = bytes.signs[w] & ~outside;
    scan.lineEnds[w] = bytes.lineEnds[w] & ~outside;
    wrong |= bytes.others[w] & ~outside;
  }
  uint64_t previous = ~uint64_t{0};  // the byte before the buffer is a blank
  for (int32_t w = 0; w < Words; ++w) {
    const uint64_t transitions = blanks[w] ^ (blanks[w] << 1 | previous >> 63);
    previous = blanks[w];
    scan.transitions[w] = transitions;
    const uint64_t starts = transitions & ~blanks[w];
    wrong |= (signs[w] & ~starts) | (signs[w] & BitsFrom(blanks, w, 1));
    pairs[w] = inNumber[w] & BitsFrom(inNumber, w, 1);
  }
  for (int32_t w = 0; w < Words; ++w) fours[w] = pairs[w] & BitsFrom(pairs, w, 2);
  for (int32_t w = 0; w < Words; ++w) wrong |= fours[w] & BitsFrom(fours, w, 4);
  return wrong == 0;
}

namespace {

// The value of the number text[first] to text[end - 1] (first at least -8), an
// optional sign and digits, seven characters at most, from the eight bytes that end
// where it ends; for any other bounds below ChannelCapacity a value that means
// nothing.
inline int32_t BoundedNumberValue(const uint8_t* text, int32_t first, int32_t end) {
  const uint32_t minus = static_cast<uint32_t>(text[first] == '-');
  const int32_t sign = static_cast<int32_t>(minus | static_cast<uint32_t>(text[first] == '+'));
  // The digits are the top bytes of the eight that end where the number ends; a pair
  // that is no number is kept to one digit or seven.
  int32_t digits = end - first - sign;
  digits = digits < 1 ? 1 : digits > 7 ? 7 : digits;
  uint64_t word;
  memcpy(&word, text + end - 8, sizeof word);
  const uint64_t kept = ~uint64_t{0} << (8 * (8 - digits));
  // No kept byte is below "0", so no borrow crosses them; the bytes below are 0, as
  // leading zeros.
  word = (word & kept) - (0x3030303030303030u & kept);
  word = ((word & 0x0F0F0F0F0F0F0F0Fu) * 2561) >> 8;
  word = ((word & 0x00FF00FF00FF00FFu) * 6553601) >> 16;
  word = ((word & 0x0000FFFF0000FFFFu) * 42949672960001u) >> 32;
  const uint32_t magnitude = static_cast<uint32_t>(word);
  return static_cast<int32_t>((magnitude ^ (0u - minus)) + minus);
}

}  // namespace

void textin::ConvertBoundedNumbersBase(const uint8_t* text, const uint8_t* bounds, int32_t count,
                                       int32_t* values) {
  for (int32_t k = 0; k < count; ++k) {
    values[k] = BoundedNumberValue(text, bounds[2 * k], bounds[2 * k + 1]);
  }
}

namespace {

using NumberConversion = void (*)(const uint8_t* buffer, int32_t filled, const int16_t* starts,
                                  int32_t count, int32_t* values, uint64_t* accepted);
using Classification = void (*)(const uint8_t* buffer, BufferBytes& bytes);
using PlainBufferScan = bool (*)(const uint8_t* buffer, int32_t cursor, int32_t filled,
                                 PlainScan& scan);
using BoundedConversion = void (*)(const uint8_t* text, const uint8_t* bounds, int32_t count,
                                   int32_t* values);

// Chosen once, at load, as the distinctness scan is: the AVX2 forms live in a
// translation unit of their own, built for that target.
const bool textinAvx2 = FormsTake(Feature::avx2);
const NumberConversion convertNumbers = textinAvx2 ? ConvertNumbersAvx2 : ConvertNumbersBase;
const Classification classifyBuffer = textinAvx2 ? ClassifyBufferAvx2 : ClassifyBufferBase;
const PlainBufferScan scanPlainBuffer = textinAvx2 ? ScanPlainBufferAvx2 : ScanPlainBufferBase;
const BoundedConversion convertBoundedNumbers =
    textinAvx2 ? ConvertBoundedNumbersAvx2 : ConvertBoundedNumbersBase;

// The places of the set bits of every byte value, lowest first, one a byte of the
// word (the rest 0), and their number.
struct BitPlaces {
  uint64_t places[256];
  uint8_t counts[256];
};

constexpr BitPlaces MakeBitPlaces() {
  BitPlaces table{};
  for (int32_t m = 0; m < 256; ++m) {
    int32_t n = 0;
    for (int32_t b = 0; b < 8; ++b) {
      if ((m >> b & 1) != 0) table.places[m] |= static_cast<uint64_t>(b) << (8 * n++);
    }
    table.counts[m] = static_cast<uint8_t>(n);
  }
  return table;
}

constexpr BitPlaces bitPlaces = MakeBitPlaces();

// The places of the set bits of the ChannelCapacity bits of `words`, in order, one
// a byte from `places` on, eight bytes of the buffer at a time by a table, without
// a look at each bit; gives their number. Writes up to eight bytes past the last.
int32_t ListBitPlaces(const uint64_t* words, uint8_t* places) {
  const uint8_t* chunks = reinterpret_cast<const uint8_t*>(words);  // the first byte lowest
  uint8_t* to = places;
  uint64_t offset = 0;  // the place of the chunk's first bit, in every byte
  for (int32_t w = 0; w < Words; ++w) {
    // A word's eight chunks in a row, so that no step of the loop comes between.
    for (int32_t c = 0; c < 8; ++c) {
      const uint8_t chunk = chunks[8 * w + c];
      const uint64_t found = bitPlaces.places[chunk] + offset;
      memcpy(to, &found, sizeof found);
      to += bitPlaces.counts[chunk];
      offset += 0x0808080808080808u;
    }
  }
  return static_cast<int32_t>(to - places);
}

// The first blank of `blanks` (Words + 1 words, the last all blanks) from bit `at` on.
inline int32_t BlankFrom(const uint64_t* blanks, int32_t at) {
  int32_t w = at / 64;
  uint64_t bits = blanks[w] >> (at % 64) << (at % 64);
  while (bits == 0) bits = blanks[++w];
  return 64 * w + __builtin_ctzll(bits);
}

// The groups of a buffer that is not plain: every number converted on its own, the
// groups ending before the first that the reads would not take.
int32_t ReadGroupsInFull(TextChannel& channel, int32_t* values, int32_t groupSize,
                         int32_t mostGroups) {
  const int32_t cursor = channel.cursor;
  const int32_t filled = channel.filled;
  BufferBytes bytes;
  classifyBuffer(channel.buffer, bytes);
  // One word more, all blanks: a number that runs to the buffer's end ends there.
  uint64_t blanks[Words + 1];
  uint64_t* lineEnds = bytes.lineEnds;
  blanks[Words] = ~uint64_t{0};
  // The bytes before the cursor are read and those from `filled` on are no data:
  // both count as blanks here, and as no line end.
  for (int32_t w = 0; w < Words; ++w) {
    const uint64_t outside = OutsideWord(w, cursor, filled);
    blanks[w] = bytes.blanks[w] | outside;
    lineEnds[w] &= ~outside;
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
  int32_t groups = end / groupSize;
  // A line end before the number k (the starts below it are k) stops the groups at
  // k when k begins a group.
  int32_t startsBefore = 0;
  for (int32_t w = 0; w < Words; ++w) {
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

// A number that the end of the last buffer's data cut, its refill made: its bytes
// there, the last the word's top byte, and their number (0 for none).
struct CutNumber {
  uint64_t bytes;
  int32_t length;
};

// The cut number read as the general gathering reads it, from its bytes and the new
// buffer's; the cut is used up.
[[gnu::always_inline]] inline int32_t GatherCutNumber(TextChannel& channel, CutNumber& cut) {
  ShortText token;
  token.length = static_cast<uint8_t>(cut.length);
  const uint64_t low = cut.bytes >> (64 - 8 * cut.length);
  memcpy(token.chars, &low, sizeof low);
  cut.length = 0;
  GatherSplitRest(channel, token);
  return static_cast<int32_t>(ConvertToken(token, true));
}

// The numbers of a plain buffer as the groups take them.
struct PlainGroups {
  int32_t tokens;     // the numbers that start in the buffer
  int32_t end;        // the numbers the reads take: all but one the data's end cuts
  int32_t lineEndAt;  // the first group a line end stops, tokens + 1 for none
};

// Converts every number of the plain buffer that `scan` describes into values[0] on,
// its transitions listed in `bounds` (the start of every number and the blank after
// it), and tells how far the groups of groupSize may go in it.
[[gnu::always_inline]] inline PlainGroups ConvertPlainBuffer(PlainScan& scan, int32_t filled,
                                                             int32_t groupSize, uint8_t* bounds,
                                                             int32_t* values) {
  const int32_t transitions = ListBitPlaces(scan.transitions, bounds);
  const int32_t tokens = (transitions + 1) / 2;
  // The pairs past the last number, for the conversion's last step: bounds inside
  // the buffer, and a value that means nothing.
  memset(bounds + transitions, 0, 16);
  convertBoundedNumbers(scan.text + 8, bounds, (tokens + 7) & ~7, values);
  // Every number is one the reads take, but one that the data's end cuts off: the
  // last, where no blank of the data follows it.
  int32_t end = tokens;
  if (transitions % 2 != 0 || (transitions > 0 && bounds[transitions - 1] >= filled)) {
    end = tokens - 1;
  }
  // A line end before the number k (k starts are below it) stops the groups at k
  // when k begins a group. A buffer of a case line rarely holds any.
  int32_t lineEndAt = tokens + 1;
  int32_t k = 0;
  const uint64_t anyLineEnd =
      scan.lineEnds[0] | scan.lineEnds[1] | scan.lineEnds[2] | scan.lineEnds[3];
  for (int32_t w = 0; anyLineEnd != 0 && w < Words; ++w) {
    for (uint64_t e = scan.lineEnds[w]; e != 0; e &= e - 1) {
      const int32_t at = 64 * w + __builtin_ctzll(e);
      while (k < tokens && bounds[2 * k] < at) ++k;
      if (k % groupSize == 0 && k < lineEndAt) lineEndAt = k;
    }
  }
  return {tokens, end, lineEndAt};
}

}  // namespace

void ClassifyBuffer(const uint8_t* buffer, BufferBytes& bytes) {
  classifyBuffer(buffer, bytes);
}

int32_t ReadSignedGroups(TextChannel& channel, int32_t* values, int32_t groupSize,
                         int32_t mostGroups) {
  if (IoError != 0 || channel.mode != ChannelReading || channel.onStatementEnd != nullptr ||
      groupSize < 1 || groupSize > 4 || !LittleEndian) {
    return 0;
  }
  int32_t read = 0;  // groups
  CutNumber cut = {0, 0};
  for (;;) {
    const int32_t cursor = channel.cursor;
    const int32_t filled = channel.filled;
    PlainScan scan;
    const bool plain = cursor < filled && scanPlainBuffer(channel.buffer, cursor, filled, scan);
    int32_t joined = -1;  // the cut number's bytes in this buffer, where they are simple
    if (cut.length != 0) {
      // Simple: the new buffer begins with a blank, the cut bytes a number; or with
      // the digits that end the number inside it, seven characters at most in all.
      const uint8_t cutFirst = static_cast<uint8_t>(cut.bytes >> (64 - 8 * cut.length));
      const int32_t cutSign = cutFirst == '-' || cutFirst == '+';
      if (cursor == 0 && cursor < filled && IsNumberBlank(channel.buffer[0])) {
        if (cut.length > cutSign) joined = 0;
      } else if (plain && cursor == 0 && channel.buffer[0] != '-' && channel.buffer[0] != '+') {
        const uint64_t later = scan.transitions[0] & ~uint64_t{1};
        const int32_t rest = later == 0 ? 64 : __builtin_ctzll(later);
        if (rest < filled && cut.length + rest <= 7) joined = rest;
      }
      if (joined < 0) {
        // Anything else as the general gathering does it.
        *values++ = GatherCutNumber(channel, cut);
        read += 1;
        if (IoError != 0) return read;
        continue;
      }
    }
    if (!plain && joined != 0) {
      if (cursor >= filled || read >= mostGroups) return read;
      return read + ReadGroupsInFull(channel, values, groupSize, mostGroups - read);
    }
    int32_t cutValue = 0;
    if (cut.length != 0) {
      // The cut bytes just before the copy of the new ones, one number with them.
      memcpy(scan.text, &cut.bytes, sizeof cut.bytes);
      cutValue = BoundedNumberValue(scan.text + 8, -cut.length, joined);
      cut.length = 0;
      if (joined == 0) {
        *values++ = cutValue;
        read += 1;
        if (!plain) {
          if (read >= mostGroups) return read;
          return read + ReadGroupsInFull(channel, values, groupSize, mostGroups - read);
        }
      }
    }
    if (read >= mostGroups) return read;
    uint8_t bounds[ChannelCapacity + 16];
    const PlainGroups found = ConvertPlainBuffer(scan, filled, groupSize, bounds, values);
    // The first number ends the cut one: the groups count it here.
    if (joined > 0) values[0] = cutValue;
    const int32_t end = found.end;
    int32_t groups = (end < found.lineEndAt ? end : found.lineEndAt) / groupSize;
    if (groups > mostGroups - read) groups = mostGroups - read;
    // The cursor stops at the blank after the last number read.
    if (groups > 0) channel.cursor = bounds[2 * groups * groupSize - 1];
    read += groups;
    values += groups * groupSize;
    // With groups of one, the number that the data's end cuts is read as its read
    // statement reads it, when nothing stopped the groups before it: its last byte
    // consumed refills the buffer, and the new bytes finish it. Then on in them.
    if (groupSize != 1 || end == found.tokens || groups != end || found.lineEndAt <= end ||
        read >= mostGroups) {
      return read;
    }
    cut.length = filled - bounds[2 * end];
    memcpy(&cut.bytes, scan.text + filled, sizeof cut.bytes);
    channel.cursor = filled;
    Refill(channel);
  }
}
