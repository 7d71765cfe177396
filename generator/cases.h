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

// Writes pts[1] to pts[n] as one case line on `channel`: a statement per point and
// per blank between points, each checked, then the line end. Inlined into each
// writer, so a failing statement is reported from the writer's own frame. The check
// of a point and of a blank tests IoError here and calls CheckPendingIo only when a
// code is pending, since CheckPendingIo returns at once otherwise: two calls fewer
// per point, and the call that stops the program is still made from this statement.
// Wherever the buffer has room for a few more points, their statements are made in
// place (channel.h): one test of the channel for all of them, the texts put straight
// into the buffer. Only the statements that reach the buffer's end, about one point
// in ten, go item by item, and those are the ones that transfer and can fail.
// The texts of all coordinates are made first, sixteen at a time where the processor
// has AVX2 (coordtext.h), and the statements put them into the buffer, those in
// place one store each, those item by item through WriteIntegerText.
[[gnu::always_inline]] inline void WriteCaseLine(TextChannel& channel, const GenPoint* pts,
                                                 int32_t n) {
  static_assert(sizeof(GenPoint) == 3 * sizeof(int16_t), "the coordinates follow each other");
  uint64_t texts[MostCoordinateTexts + 16];
  uint8_t lengths[MostCoordinateTexts + 16];
  CoordinateTexts(reinterpret_cast<const int16_t*>(pts + 1), 3 * n, texts, lengths);
  // A blank, then a point of three integers and two blanks: a 16-bit coordinate has
  // at most 6 characters, so each integer starts at most 7 bytes after the one
  // before, and each must find MaxIntegerText bytes free; 26 free bytes are enough
  // for the statement pair, and 32 are asked for.
  constexpr int32_t PairRoom = 32;
  static_assert(PairRoom >= 1 + 2 * 7 + MaxIntegerText);
  int32_t i = 1;
  while (i <= n) {
    const int32_t room = RoomInPlace(channel);
    if (room > PairRoom) {
      uint8_t* out = StartInPlace(channel);
      const uint8_t* last = out + (room - PairRoom);
      do {
        if (i > 1) *out++ = ' ';
        const int32_t k = 3 * (i - 1);
        out = PutTextInPlace(out, texts[k], lengths[k]);
        *out++ = ' ';
        out = PutTextInPlace(out, texts[k + 1], lengths[k + 1]);
        *out++ = ' ';
        out = PutTextInPlace(out, texts[k + 2], lengths[k + 2]);
        i += 1;
      } while (i <= n && out < last);
      FinishInPlace(channel, out);
      continue;
    }
    if (i > 1) {
      WriteChar(channel, ' ', 0);
      FinishWrite(channel);
      if (IoError != 0) CheckPendingIo();
    }
    const int32_t k = 3 * (i - 1);
    WriteIntegerText(channel, texts[k], lengths[k]);
    WriteChar(channel, ' ', 0);
    WriteIntegerText(channel, texts[k + 1], lengths[k + 1]);
    WriteChar(channel, ' ', 0);
    WriteIntegerText(channel, texts[k + 2], lengths[k + 2]);
    FinishWrite(channel);
    if (IoError != 0) CheckPendingIo();
    i += 1;
  }
  WriteLineEnd(channel);
  CheckPendingIo();
}
