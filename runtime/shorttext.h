// Short texts: at most 255 single-byte characters with the length kept beside them.
// Every copy or concatenation into a short text is cut at 255 characters.
#pragma once

#include <stdint.h>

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
// has room for at least 11 bytes; gives their number. The fast core of IntegerToText.
int32_t DecimalDigits(int32_t value, char* out);
