// The fast path of a number read, and the bytes text input tells apart. Private to
// text input: textin.h includes it for its inline reads, textin.cc for the rest.
//
// The fast path serves the common case, an optional sign and decimal digits ended by
// a blank or a line-end byte that is still inside the buffer: no refill is due there
// and the token is shorter than the buffer, so one pass over the buffer gives exactly
// what the general path would. Anything else makes it decline before it has touched
// the channel, and the general path starts over from the same cursor.
#pragma once

#include <stdint.h>
#include <string.h>

#include "runtime/channel.h"

// The bytes of a whole buffer as bit masks, byte i as bit i % 64 of word i / 64.
struct BufferBytes {
  uint64_t blanks[ChannelCapacity / 64];    // tab, line feed, carriage return, blank
  uint64_t lineEnds[ChannelCapacity / 64];  // line feed, carriage return
  uint64_t signs[ChannelCapacity / 64];     // "-", "+"
  uint64_t others[ChannelCapacity / 64];    // every byte that is no blank, digit or sign
};

namespace textin {

constexpr uint8_t Tab = 9;
constexpr uint8_t LineFeed = 10;
constexpr uint8_t CarriageReturn = 13;
constexpr uint8_t EndOfFileMark = 26;
constexpr uint8_t Blank = 32;

// Tab, line feed, carriage return and blank: skipped before a number, end it inside.
constexpr bool IsNumberBlank(uint8_t b) {
  constexpr uint64_t set =
      (1ull << Tab) | (1ull << LineFeed) | (1ull << CarriageReturn) | (1ull << Blank);
  return b <= Blank && ((set >> b) & 1) != 0;
}

// The word-at-a-time reads below take the first byte as the lowest of the word.
constexpr bool LittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// The index of the first byte of the eight in `word` that is not a decimal digit,
// 8 when all are. A byte is a digit when its high half is 3 and stays 3 with 6
// added. A carry out of a byte of 0xFA or more reaches only the bytes after it, and
// that byte is no digit, so the first byte that is not one is always found.
inline int32_t DigitRunOfWord(uint64_t word) {
  constexpr uint64_t highHalves = 0xF0F0F0F0F0F0F0F0u;
  constexpr uint64_t threes = 0x3030303030303030u;
  const uint64_t apart =
      ((word & highHalves) ^ threes) | (((word + 0x0606060606060606u) & highHalves) ^ threes);
  return apart == 0 ? 8 : __builtin_ctzll(apart) / 8;
}

// The value of the `count` digits (1 to 7) that begin `word`: moved to its top, with
// zeros as leading digits below them, then pairs, fours and eights combined.
inline uint32_t ValueOfDigitWord(uint64_t word, int32_t count) {
  // The digits are the low bytes and none is below "0", so no borrow reaches them.
  word = (word - 0x3030303030303030u) << (8 * (8 - count));
  word = ((word & 0x0F0F0F0F0F0F0F0Fu) * 2561) >> 8;
  word = ((word & 0x00FF00FF00FF00FFu) * 6553601) >> 16;
  word = ((word & 0x0000FFFF0000FFFFu) * 42949672960001u) >> 32;
  return static_cast<uint32_t>(word);
}

// The run of decimal digits from buffer[i], ended by a blank or line-end byte below
// `filled`: its value (at most `max`) and the index of that byte in `i`. False for
// anything else.
[[gnu::always_inline]] inline bool DecimalRun(const uint8_t* buffer, int32_t filled, uint64_t max,
                                              int32_t& i, uint32_t& magnitude) {
  const int32_t first = i;
  uint64_t value = 0;
  for (; i < filled; ++i) {
    const uint32_t d = buffer[i] - uint32_t{'0'};
    if (d > 9) break;
    value = value * 10 + d;
    if (value > max) return false;
  }
  // A delimiter below `filled` was not consumed, so no refill is due, and the run
  // before it is shorter than the 256-byte buffer.
  if (i == first || i >= filled || !IsNumberBlank(buffer[i])) return false;
  magnitude = static_cast<uint32_t>(value);
  return true;
}

// The first byte from buffer[i] on that is not a tab, line end or blank; `filled`
// when there is none.
[[gnu::always_inline]] inline int32_t NumberStart(const uint8_t* buffer, int32_t filled,
                                                  int32_t i) {
  while (i < filled && IsNumberBlank(buffer[i])) ++i;
  return i;
}

// A number of at most seven characters, the byte after it included, from the one
// load of the eight bytes at buffer[i], where eight bytes are left: the sign is the
// first byte, the digits follow. Every coordinate of a case line is one, and the
// path from one number's end to the next number's start thus holds one load and a
// few steps on a register. On success `i` is the index of the byte after the digits.
[[gnu::always_inline]] inline bool ShortDecimalAt(const uint8_t* buffer, int32_t filled,
                                                  bool isSigned, int32_t& i, uint32_t& pattern) {
  if (!LittleEndian || i + 8 > filled) return false;
  uint64_t word;
  memcpy(&word, buffer + i, sizeof word);
  const uint32_t first = static_cast<uint8_t>(word);
  const uint32_t minus = static_cast<uint32_t>(isSigned) & static_cast<uint32_t>(first == '-');
  const uint32_t sign = minus | static_cast<uint32_t>(first == '+');
  // Shifted past a sign, the word's top byte is 0, which is no digit.
  const uint64_t digitWord = word >> (8 * sign);
  const int32_t count = DigitRunOfWord(digitWord);
  const int32_t end = static_cast<int32_t>(sign) + count;
  if (count == 0 || end >= 8 || !IsNumberBlank(static_cast<uint8_t>(word >> (8 * end)))) {
    return false;
  }
  const uint32_t magnitude = ValueOfDigitWord(digitWord, count);  // below 10^7
  i += end;
  pattern = (magnitude ^ (0u - minus)) + minus;
  return true;
}

// Any other decimal number from buffer[i] that ends inside the buffer, byte by byte.
inline bool DecimalAt(const uint8_t* buffer, int32_t filled, bool isSigned, int32_t& i,
                      uint32_t& pattern) {
  // Half the numbers are negative: the sign is taken, the limit set and the value
  // negated by arithmetic on `minus` (0 or 1), without a branch on the sign.
  const uint32_t minus = static_cast<uint32_t>(isSigned) & static_cast<uint32_t>(buffer[i] == '-');
  int32_t at = i + static_cast<int32_t>(minus | static_cast<uint32_t>(buffer[i] == '+'));
  const uint64_t max = isSigned ? 0x7FFFFFFFu + minus : 0xFFFFFFFFu;
  uint32_t magnitude = 0;
  if (!DecimalRun(buffer, filled, max, at, magnitude)) return false;
  i = at;
  pattern = (magnitude ^ (0u - minus)) + minus;
  return true;
}

// The short number of ShortDecimalAt after the blanks before it, read from the
// channel: the signed read's inline path. False, with the channel untouched, for
// anything else.
[[gnu::always_inline]] inline bool ReadShortDecimal(TextChannel& channel, bool isSigned,
                                                    uint32_t& pattern) {
  int32_t i = NumberStart(channel.buffer, channel.filled, channel.cursor);
  if (!ShortDecimalAt(channel.buffer, channel.filled, isSigned, i, pattern)) return false;
  channel.cursor = i;
  return true;
}

// Reads an optional sign ("-" only when `isSigned`) and decimal digits ended by a
// blank or line-end byte inside the buffer, and gives its 32-bit pattern. False,
// with the channel untouched, for anything else: the general path then decides.
inline bool ReadDecimalInPlace(TextChannel& channel, bool isSigned, uint32_t& pattern) {
  const uint8_t* buffer = channel.buffer;
  const int32_t filled = channel.filled;
  int32_t i = NumberStart(buffer, filled, channel.cursor);
  if (i >= filled) return false;
  if (!ShortDecimalAt(buffer, filled, isSigned, i, pattern) &&
      !DecimalAt(buffer, filled, isSigned, i, pattern)) {
    return false;
  }
  channel.cursor = i;
  return true;
}

// ---- The numbers of a whole buffer ----

// The bytes of the whole buffer as bit masks, as ClassifyBuffer gives them:
// the base form with SSE2 where the processor has it, byte by byte elsewhere; the
// AVX2 form 32 bytes at a time, taken where the processor has AVX2.
void ClassifyBufferBase(const uint8_t* buffer, BufferBytes& bytes);
void ClassifyBufferAvx2(const uint8_t* buffer, BufferBytes& bytes);

// A buffer as the group reads see it when every number in it is plain. The bytes
// before `cursor` (read already) and those from `filled` on (no data) count as
// blanks, and so does the byte before the buffer; a number then begins and ends at
// a transition, a byte that is a blank where the one before is not, or the other
// way round: the transitions alternate, the first begins a number.
struct PlainScan {
  // Eight blanks, then a copy of the buffer: a number's eight bytes that end where
  // it ends can be loaded from here whatever its place.
  uint8_t text[8 + ChannelCapacity];
  uint64_t transitions[ChannelCapacity / 64];
  uint64_t lineEnds[ChannelCapacity / 64];  // line feeds and carriage returns in the data
};

// Fills `scan` for the bytes of `buffer` from `cursor` (at least 0) to `filled` (at
// most ChannelCapacity) and answers whether every number there is plain: no byte is
// other than a blank, digit or sign; a sign begins a number, and a byte other than
// a blank follows it (or the buffer ends); no number is longer than seven bytes.
// Every number that ends below `filled` is then an optional sign and one to seven
// digits, seven characters at most. A number that the end of the buffer cuts may
// also have more. When the answer is false `scan` means nothing.
// The base form classifies with ClassifyBufferBase and works on the masks a word
// at a time; the AVX2 form, taken where the processor has it, classifies 32 bytes
// at a time and works on all four words at once. Both give the same.
bool ScanPlainBufferBase(const uint8_t* buffer, int32_t cursor, int32_t filled, PlainScan& scan);
bool ScanPlainBufferAvx2(const uint8_t* buffer, int32_t cursor, int32_t filled, PlainScan& scan);

// The numbers of a plain buffer: values[k] is the value of the number whose bytes
// are text[bounds[2k]] to text[bounds[2k + 1] - 1], for k from 0 to count - 1 (a
// multiple of eight, at most ChannelCapacity / 2), where `text` is PlainScan::text
// + 8 and `bounds` its transitions in order. The number of each pair must be an
// optional sign and digits, seven characters at most, for its value to mean
// anything; any other pair of bounds below ChannelCapacity gives a value that means
// nothing.
// The base form works a number at a time, the AVX2 form eight at a time, each from
// the eight bytes that end where the number ends, so that its last digit is always
// in the same place; both give the same.
void ConvertBoundedNumbersBase(const uint8_t* text, const uint8_t* bounds, int32_t count,
                               int32_t* values);
void ConvertBoundedNumbersAvx2(const uint8_t* text, const uint8_t* bounds, int32_t count,
                               int32_t* values);

// Converts the numbers that start at buffer[starts[k]], k from 0 to count - 1 (a
// multiple of four, at most ChannelCapacity / 2): values[k] is the value of the one
// at starts[k], and bit k of `accepted` (k / 64 the word) is set where it is one that
// the group reads take: an optional sign and digits, seven characters at most, the
// byte after them a tab, line end or blank below `filled`. values[k] means nothing
// where the bit is clear.
// The base form works a number at a time; the AVX2 form, taken where the processor
// has it, four at a time. Both give the same. The group reads take them where a
// buffer is not plain.
void ConvertNumbersBase(const uint8_t* buffer, int32_t filled, const int16_t* starts, int32_t count,
                        int32_t* values, uint64_t* accepted);
void ConvertNumbersAvx2(const uint8_t* buffer, int32_t filled, const int16_t* starts, int32_t count,
                        int32_t* values, uint64_t* accepted);

}  // namespace textin
