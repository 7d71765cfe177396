// The two case writers: each draws the points of one case and writes them as one
// line on the test file.
#pragma once

#include <stdint.h>

#include "generator/distinct.h"
#include "runtime/channel.h"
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
[[gnu::always_inline]] inline void WriteCaseLine(TextChannel& channel, const GenPoint* pts,
                                                 int32_t n) {
  for (int32_t i = 1; i <= n; ++i) {
    if (i > 1) {
      WriteChar(channel, ' ', 0);
      FinishWrite(channel);
      if (IoError != 0) CheckPendingIo();
    }
    WriteInteger(channel, pts[i].x, 0);
    WriteChar(channel, ' ', 0);
    WriteInteger(channel, pts[i].y, 0);
    WriteChar(channel, ' ', 0);
    WriteInteger(channel, pts[i].z, 0);
    FinishWrite(channel);
    if (IoError != 0) CheckPendingIo();
  }
  WriteLineEnd(channel);
  CheckPendingIo();
}
