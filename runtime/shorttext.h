// Short texts: at most 255 single-byte characters with the length kept beside them.
// Every copy or concatenation into a short text is cut at 255 characters.
#pragma once

#include <stdint.h>
#include <string.h>

constexpr int32_t ShortTextMax = 255;

struct ShortText {
  uint8_t length;   // number of characters in use, 0 to 255
  char chars[255];  // the characters; nothing follows them
};

// A short text of the characters of the zero-terminated `text`, cut at 255.
ShortText MakeShortText(const char* text);

// The first `maxLength` characters of `source` at most (maxLength 0 to 255).
ShortText CopyShortText(const ShortText& source, int32_t maxLength);

// Appends as many characters of `source` to `target` as fit within 255.
void AppendShortText(ShortText& target, const ShortText& source);

// The decimal text of `value`: a "-" before a negative value, no leading zeros,
// padded in front with blanks to `width`, cut to `maxLength` (1 to 255).
ShortText IntegerToText(int32_t value, int32_t width, int32_t maxLength);

// Writes the decimal digits of `value` (with a "-" when negative) into `out`, which
// has room for at least 11 bytes; gives their number. The fast core of IntegerToText
// and of the integer item write, inline as the case writers format 8.7 million
// numbers a run.
inline int32_t DecimalDigits(int32_t value, char* out);

// ---- The inline bodies ----

// "00" to "99": two digits a step.
struct DigitPairs {
  char chars[200];
};

constexpr DigitPairs MakeDigitPairs() {
  DigitPairs pairs{};
  for (int32_t i = 0; i < 100; ++i) {
    pairs.chars[2 * i] = static_cast<char>('0' + i / 10);
    pairs.chars[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}

inline constexpr DigitPairs digitPairs = MakeDigitPairs();

// "0000" to "9999" as words, the first digit the lowest byte: four digits a load.
struct DigitQuads {
  uint32_t words[10000];
};

constexpr DigitQuads MakeDigitQuads() {
  DigitQuads quads{};
  for (uint32_t i = 0; i < 10000; ++i) {
    quads.words[i] = ('0' + i / 1000) | ('0' + i / 100 % 10) << 8 | ('0' + i / 10 % 10) << 16 |
                     ('0' + i % 10) << 24;
  }
  return quads;
}

inline constexpr DigitQuads digitQuads = MakeDigitQuads();

// 0 and the powers of ten from 10 to 10^9.
inline constexpr uint32_t digitCountPowers[10] = {0,      10,      100,      1000,      10000,
                                                  100000, 1000000, 10000000, 100000000, 1000000000};

// The number of decimal digits of `magnitude`, 1 for 0: the bit length times
// 1233 / 4096 (just above log10 2) gives the count or one less, and the power of
// ten tells which. The table starts with 0, so that 0 and 1 count one digit.
inline int32_t DigitCount(uint32_t magnitude) {
  const int32_t bits = 32 - __builtin_clz(magnitude | 1);
  const int32_t guess = (bits * 1233) >> 12;
  return guess + (magnitude >= digitCountPowers[guess] ? 1 : 0);
}

inline int32_t DecimalDigits(int32_t value, char* out) {
  // The magnitude as unsigned, so that -2147483648 needs no case of its own.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  // The "-" goes first whatever the sign: without a sign the first digit takes its
  // place, so no branch waits on the sign.
  out[0] = '-';
  const int32_t length = (value < 0 ? 1 : 0) + DigitCount(magnitude);
  // From the last digit back, two at a time; only the text's own bytes are written.
  char* end = out + length;
  while (magnitude >= 100) {
    const uint32_t pair = 2 * (magnitude % 100);
    magnitude /= 100;
    end -= 2;
    end[0] = digitPairs.chars[pair];
    end[1] = digitPairs.chars[pair + 1];
  }
  if (magnitude >= 10) {
    end[-2] = digitPairs.chars[2 * magnitude];
    end[-1] = digitPairs.chars[2 * magnitude + 1];
  } else {
    end[-1] = static_cast<char>('0' + magnitude);
  }
  return length;
}

// As DecimalDigits, for an `out` with room for 11 bytes whose bytes after the text
// may be overwritten (the free part of a channel's buffer). A value of at most five
// digits, every coordinate of the test set, is made as one word of five digits from
// which the leading zeros are shifted out, and stored at once: no loop and no
// branch on its length, which varies from number to number.
[[gnu::always_inline]] inline int32_t DecimalDigitsInRoom(int32_t value, char* out) {
  const uint32_t magnitude =
      value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  if (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__ || magnitude >= 100000) {
    return DecimalDigits(value, out);
  }
  const uint32_t negative = value < 0 ? 1 : 0;
  const uint32_t first = magnitude / 10000;
  const uint32_t rest = magnitude - first * 10000;
  // The first character is the word's lowest byte.
  uint64_t word = ('0' + first) | uint64_t{digitQuads.words[rest]} << 8;
  // The leading zeros are the word's lowest bytes that hold "0": the lowest byte of
  // the digit values that is not zero, the last digit counting as not zero so that
  // 0 keeps one.
  const uint64_t values = (word - 0x3030303030u) | uint64_t{1} << 32;
  const int32_t zeros = __builtin_ctzll(values) / 8;
  const int32_t count = 5 - zeros;
  word >>= 8 * zeros;
  out[0] = '-';
  memcpy(out + negative, &word, sizeof word);  // at most up to out[8]
  return static_cast<int32_t>(negative) + count;
}
