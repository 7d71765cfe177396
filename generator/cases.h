// The two case writers: each draws the points of one case and writes them as one
// line on the test file.
#pragma once

#include <stdint.h>

#include "generator/distinct.h"
#include "runtime/channel.h"
#include "runtime/coordtext.h"
#include "runtime/error.h"

// The input file of the current test, written by the main program and both writers.
extern TextChannel testFile;

// Writes a case of n pairwise distinct points (1 <= n <= 1000) whose set is
// centrally symmetric: half of them drawn, the other half their mirror images
// through a drawn centre, which is added as the last point when n is odd.
void WriteSymmetricCase(uint16_t n);

// Writes a case of n pairwise distinct points drawn independently.
void WriteRandomCase(uint16_t n);

// Writes pts[1] to pts[n] as one case line on `channel`: a statement per point (its
// three integers with a blank between them) and per blank between points, each
// checked, then the line end. Inlined into each writer, so a failing statement is
// reported from the writer's own frame.
// The text of the whole line is made first, sixteen coordinates at a time where the
// processor has AVX2 (coordtext.h). On a disk file the statements go in place
// (channel.h): the text goes into the buffer a buffer at a time, and only where a
// transfer is made can a statement fail, so the check follows each transfer, as the
// statement that made it ends. A check of a point or a blank tests IoError here and
// calls CheckPendingIo only when a code is pending, since CheckPendingIo returns at
// once otherwise; the call that stops the program is still made from this writer.
// Elsewhere (a terminal writes out at every statement end) the statements are made
// one by one from the text.
[[gnu::always_inline]] inline void WriteCaseLine(TextChannel& channel, const GenPoint* pts,
                                                 int32_t n) {
  static_assert(sizeof(GenPoint) == 3 * sizeof(int16_t), "the coordinates follow each other");
  uint8_t line[CoordinateLineRoom];
  const int32_t length = CoordinateLine(reinterpret_cast<const int16_t*>(pts + 1), 3 * n, line);
  const uint8_t* next = line;
  const uint8_t* const end = line + length;
  if (StatementsInPlace(channel)) {
    for (;;) {
      next = PutStatementsInPlace(channel, next, end);
      if (next == end) break;
      if (IoError != 0) CheckPendingIo();
    }
  } else {
    for (int32_t i = 1; i <= n; ++i) {
      if (i > 1) {
        WriteChar(channel, ' ', 0);
        FinishWrite(channel);
        if (IoError != 0) CheckPendingIo();
        next += 1;
      }
      for (int32_t c = 0; c < 3; ++c) {
        if (c > 0) {
          WriteChar(channel, ' ', 0);
          next += 1;
        }
        int32_t digits = 0;
        while (next + digits < end && next[digits] != ' ') ++digits;
        // The text as a word, its first character the lowest byte.
        uint64_t text = 0;
        for (int32_t b = digits - 1; b >= 0; --b) text = text << 8 | next[b];
        WriteIntegerText(channel, text, digits);
        next += digits;
      }
      FinishWrite(channel);
      if (IoError != 0) CheckPendingIo();
    }
  }
  WriteLineEnd(channel);
  CheckPendingIo();
}
