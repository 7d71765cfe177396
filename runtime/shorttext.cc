#include "runtime/shorttext.h"

#include <string.h>

ShortText MakeShortText(const char* text) {
  ShortText result;
  size_t length = strlen(text);
  if (length > ShortTextMax) length = ShortTextMax;
  result.length = static_cast<uint8_t>(length);
  memcpy(result.chars, text, length);
  return result;
}

ShortText CopyShortText(const ShortText& source, int32_t maxLength) {
  ShortText result;
  int32_t length = source.length;
  if (maxLength < 0) maxLength = 0;
  if (length > maxLength) length = maxLength;
  result.length = static_cast<uint8_t>(length);
  memcpy(result.chars, source.chars, static_cast<size_t>(length));
  return result;
}

void AppendShortText(ShortText& target, const ShortText& source) {
  int32_t room = ShortTextMax - target.length;
  int32_t length = source.length < room ? source.length : room;
  memcpy(target.chars + target.length, source.chars, static_cast<size_t>(length));
  target.length = static_cast<uint8_t>(target.length + length);
}

namespace {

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

constexpr DigitPairs digitPairs = MakeDigitPairs();

// The number of decimal digits of `magnitude`, 1 for 0: the bit length times
// 1233 / 4096 (just above log10 2) gives the count or one less, and the power of
// ten tells which. powers[0] is 0, so that 0 and 1 count one digit.
inline int32_t DigitCount(uint32_t magnitude) {
  static const uint32_t powers[10] = {0,      10,      100,      1000,      10000,
                                      100000, 1000000, 10000000, 100000000, 1000000000};
  const int32_t bits = 32 - __builtin_clz(magnitude | 1);
  const int32_t guess = (bits * 1233) >> 12;
  return guess + (magnitude >= powers[guess] ? 1 : 0);
}

}  // namespace

int32_t DecimalDigits(int32_t value, char* out) {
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

ShortText IntegerToText(int32_t value, int32_t width, int32_t maxLength) {
  char digits[11];
  int32_t length = DecimalDigits(value, digits);
  ShortText result;
  int32_t pad = width > length ? width - length : 0;
  if (pad > ShortTextMax) pad = ShortTextMax;
  memset(result.chars, ' ', static_cast<size_t>(pad));
  int32_t total = pad + length;
  if (total > ShortTextMax) total = ShortTextMax;
  memcpy(result.chars + pad, digits, static_cast<size_t>(total - pad));
  if (maxLength < 1) maxLength = 1;
  if (total > maxLength) total = maxLength;
  result.length = static_cast<uint8_t>(total);
  return result;
}
