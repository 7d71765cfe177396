/*
 * Makes, copies, joins and formats short texts; each function limits the count before it writes,
 * so neither the 255-byte array nor the one-byte length can overflow.
 */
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
  // With 250 characters in the target and 10 in the source, room is 5, so five are copied and the
  // length becomes 255.
  int32_t length = source.length < room ? source.length : room;
  memcpy(target.chars + target.length, source.chars, static_cast<size_t>(length));
  target.length = static_cast<uint8_t>(target.length + length);
}

ShortText IntegerToText(int32_t value, int32_t width, int32_t maxLength) {
  // Exactly fits the longest result, "-2147483648".
  char digits[11];
  int32_t length = DecimalDigits(value, digits);
  ShortText result;
  int32_t pad = width > length ? width - length : 0;
  if (pad > ShortTextMax) pad = ShortTextMax;
  memset(result.chars, ' ', static_cast<size_t>(pad));
  int32_t total = pad + length;
  // Width 300 gives 255 blanks and leaves no place for digits, so the copy below moves 0 bytes.
  if (total > ShortTextMax) total = ShortTextMax;
  memcpy(result.chars + pad, digits, static_cast<size_t>(total - pad));
  if (maxLength < 1) maxLength = 1;
  // Cuts from the end, digits first: 42 at width 6 with maxLength 4 leaves four blanks.
  if (total > maxLength) total = maxLength;
  result.length = static_cast<uint8_t>(total);
  return result;
}
