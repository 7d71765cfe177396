// Text input on a channel's buffer.
//
// A number read has two paths. The general one follows the rules byte by byte:
// skip blanks, gather a token of at most 255 characters through TakeChar, refilling
// as soon as the buffer's last byte is consumed, then convert the token. The fast
// one (textin_fast.h) serves a decimal number that lies whole inside the buffer; the
// signed read tries it inline in its caller first.
#include "runtime/textin.h"

#include <string.h>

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

// Both number reads: the 32-bit pattern of the number, converted as `isSigned` says.
uint32_t ReadNumber(TextChannel& channel, bool isSigned) {
  if (IoError != 0) return 0;
  if (!ReadableOrFail(channel)) return 0;
  if (Exhausted(channel)) Refill(channel);
  uint32_t pattern;
  if (ReadDecimalInPlace(channel, isSigned, pattern)) [[likely]]
    return pattern;
  ShortText token;
  if (!GatherNumber(channel, token)) return 0;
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
