// Text input: integers and line structure read from a channel open for reading.
// The reads work directly on the channel's buffer and refill it through
// `onTransfer`; they keep no state of their own. Like every channel operation they
// never stop the program: a failure is stored in `IoError` and the statement check
// that follows the read statement turns it into a run-time error.
//
// A read statement is one or more ReadUnsigned / ReadSigned calls on one channel,
// ended by FinishRead, or by SkipLine when it also passes to the next line.
//
// Bytes by operation (tab 9, line feed 10, carriage return 13, byte 26, blank 32):
// before a number tab, LF, CR and blank are skipped; inside a number they end it and
// are left unread; every other byte, 26 included, is part of the number.
// LineEndAhead passes over tab and blank and stops at LF, CR and 26. SkipLine ends
// the line at LF, CR, or CR LF (also when the two arrive in different refills).
#pragma once

#include <stdint.h>

#include "runtime/channel.h"
#include "runtime/shorttext.h"
#include "runtime/textin_fast.h"

// Reads one number: skips tabs, line ends and blanks, then takes the unbroken run of
// other bytes, at most 255 of them (of a longer run the rest stays for the next
// read), and leaves `cursor` on the byte after it. Syntax: an optional "+" (or "-",
// always refused here), an optional radix prefix "$" 16, "%" 2 or "&" 8, then at
// least one digit of that base; range 0 to 4294967295.
// Gives 0 and stores nothing when only blanks and line ends are left before the end
// of the data. Stores 106 (value 0) for an empty token (nothing at all was left), a
// token that is not a number or a value out of range; 106 replaces a code that a
// refill during this read stored. 103 on a channel not open, 104 on one open for
// writing. With a code pending on entry it gives 0 and touches nothing.
uint32_t ReadUnsigned(TextChannel& channel);

// As ReadUnsigned, but "-" negates, and the range of a decimal number is
// -2147483648 to 2147483647; a number with a radix prefix may have any magnitude up
// to 4294967295 and is read as the 32-bit pattern ($FFFFFFFF is -1).
inline int32_t ReadSigned(TextChannel& channel);

// Ends a read statement: runs onStatementEnd when it is set. Looks neither at
// IoError nor at the mode.
inline void FinishRead(TextChannel& channel);

// True when nothing but blanks and tabs stand before the next LF, CR or byte 26, or
// before the end of the data; passes over those blanks and tabs and consumes nothing
// else. True also with a code pending on entry (nothing touched), after a wrong
// mode (103 / 104 stored as for the reads) and after a failed refill (its code left
// pending).
inline bool LineEndAhead(TextChannel& channel);

// Consumes the rest of the current line with its line end. At the end of the data it
// runs onStatementEnd when set and stores nothing. Codes as LineEndAhead; with a code
// pending on entry it touches nothing.
void SkipLine(TextChannel& channel);

// Reads whole groups of `groupSize` signed numbers (1 to 4) from the bytes already in
// the buffer, each group exactly as the loop
//     while (!LineEndAhead(channel)) { groupSize times: ReadSigned; FinishRead; }
// would read it: values[0..] get the numbers in order and the cursor stops after the
// last digit of the last group. It stops before a group when the look for the line
// end would answer true, after mostGroups groups, and where a number of the group is
// not an optional sign and decimal digits, seven characters at most, ended by a tab,
// line end or blank inside the buffer: that group, and the refill it may need, are
// left to the loop above. With groups of one, a number that the end of the buffer's
// data cuts, before which nothing stopped the groups, is read too, as ReadSigned
// reads it, with its refill; the groups then go on in the new bytes, and end after
// that number when its read stored a code (a failed refill, a number refused), the
// code left pending. Gives the number of groups read;
// 0, with nothing touched, with a code pending, on a channel not open for reading
// or with onStatementEnd set. `values` holds groupSize x mostGroups + ChannelCapacity
// / 2 numbers.
int32_t ReadSignedGroups(TextChannel& channel, int32_t* values, int32_t groupSize,
                         int32_t mostGroups);

// Classifies the 256 bytes of `buffer` (BufferBytes, textin_fast.h). Exposed so that a test can
// check it against the byte rules.
void ClassifyBuffer(const uint8_t* buffer, BufferBytes& bytes);

// ---- Exposed for tests: the conversion of a gathered token ----

// The sign and radix of a number.
struct NumberPrefix {
  int32_t position;  // position of the first digit, counted from 1
  bool negative;     // a "-" stood first
  uint32_t base;     // 10, or 16, 2, 8 after "$", "%", "&"
};

NumberPrefix ParseNumberPrefix(const ShortText& token);

// The value of a token. `failPosition` is 0 when the whole token was accepted;
// otherwise it is the position (counted from 1) at which conversion stopped, and the
// value is 0. A refused "-" fails at position 1; a token with no digit after its
// prefix fails at the position just past its end.
uint32_t TextToUnsigned(const ShortText& token, int32_t& failPosition);
int32_t TextToSigned(const ShortText& token, int32_t& failPosition);

// ---- The reads of a case line inline ----
// The judge reads 8.7 million coordinates a run, each a statement of its own, and
// asks before every point whether the line ends. The common case, no error pending,
// the channel open for reading and the bytes in the buffer, runs in the judge's own
// code; everything else goes to the general forms, which do all the steps.

int32_t ReadSignedInFull(TextChannel& channel);
bool LineEndAheadInFull(TextChannel& channel);

[[gnu::always_inline]] inline int32_t ReadSigned(TextChannel& channel) {
  uint32_t pattern;
  if (IoError == 0 && channel.mode == ChannelReading && channel.cursor < channel.filled &&
      textin::ReadShortDecimal(channel, true, pattern)) [[likely]] {
    return static_cast<int32_t>(pattern);
  }
  // The short form declined without touching the channel; the general form tries
  // every other decimal number inside the buffer before the byte-by-byte path.
  return ReadSignedInFull(channel);
}

[[gnu::always_inline]] inline void FinishRead(TextChannel& channel) {
  if (channel.onStatementEnd != nullptr) channel.onStatementEnd(channel);
}

[[gnu::always_inline]] inline bool LineEndAhead(TextChannel& channel) {
  if (IoError == 0 && channel.mode == ChannelReading) [[likely]] {
    while (channel.cursor < channel.filled) {
      const uint8_t b = channel.buffer[channel.cursor];
      if (b != textin::Tab && b != textin::Blank) {
        return b == textin::LineFeed || b == textin::CarriageReturn || b == textin::EndOfFileMark;
      }
      ++channel.cursor;
    }
  }
  // An exhausted buffer (or an error, or a wrong mode) is the general form's.
  return LineEndAheadInFull(channel);
}
