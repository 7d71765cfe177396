// Cases for the micro-benchmarks, made the way the program makes them: points drawn
// from the pseudo-random source, a case line in the program's format.
#pragma once

#include <stdint.h>
#include <string.h>

#include "generator/cases.h"
#include "judge/judge.h"
#include "runtime/channel.h"
#include "runtime/error.h"
#include "runtime/random.h"

namespace benchcases {

constexpr int32_t CasePoints = 1000;

// How many different cases a benchmark takes turns with. Sorting, reading and
// formatting branch on the data: on one case repeated, the processor learns the
// branches by heart and the figure comes out far better than on the program's own
// cases. Sixteen 1000-point cases are more than it can learn.
constexpr int32_t CaseVariants = 16;

// pts[1..1000] drawn as the random writer draws them, from a source of its own;
// each variant from a seed of its own.
inline void DrawRandomCase(GenPoint* pts, int32_t variant = 0) {
  RandomState state = {24102003u + static_cast<uint32_t>(variant), 0, true, 0, 0};
  for (int32_t i = 1; i <= CasePoints; ++i) {
    pts[i].x = static_cast<int16_t>(RandomBelowExact(state, 20001) - 10000);
    pts[i].y = static_cast<int16_t>(RandomBelowExact(state, 20001) - 10000);
    pts[i].z = static_cast<int16_t>(RandomBelowExact(state, 20001) - 10000);
  }
}

// pts[1..1000]: 500 drawn points and their mirror images through a drawn centre, in
// the order the symmetric writer puts them.
inline void DrawSymmetricCase(GenPoint* pts, int32_t variant = 0) {
  RandomState state = {24102003u + static_cast<uint32_t>(variant), 0, true, 0, 0};
  GenPoint centre = {static_cast<int16_t>(RandomBelowExact(state, 10001) - 5000),
                     static_cast<int16_t>(RandomBelowExact(state, 10001) - 5000),
                     static_cast<int16_t>(RandomBelowExact(state, 10001) - 5000)};
  const int32_t half = CasePoints / 2;
  for (int32_t i = 1; i <= half; ++i) {
    pts[i].x = static_cast<int16_t>(RandomBelowExact(state, 10001) - 5000);
    pts[i].y = static_cast<int16_t>(RandomBelowExact(state, 10001) - 5000);
    pts[i].z = static_cast<int16_t>(RandomBelowExact(state, 10001) - 5000);
    pts[i + half].x = static_cast<int16_t>(2 * centre.x - pts[i].x);
    pts[i + half].y = static_cast<int16_t>(2 * centre.y - pts[i].y);
    pts[i + half].z = static_cast<int16_t>(2 * centre.z - pts[i].z);
  }
}

inline void ToJudgePoints(const GenPoint* pts, JudgePoint* points) {
  for (int32_t i = 1; i <= CasePoints; ++i) points[i] = {pts[i].x, pts[i].y, pts[i].z};
}

// An output channel whose transfers go nowhere (or into `captured`, when set); no
// system call is made.
inline char* captured = nullptr;
inline int32_t capturedLength = 0;

inline void DiscardTransfer(TextChannel& channel) {
  if (captured != nullptr) {
    memcpy(captured + capturedLength, channel.buffer, static_cast<size_t>(channel.cursor));
    capturedLength += channel.cursor;
  }
  channel.cursor = 0;
}

inline void BindDiscardingChannel(TextChannel& channel) {
  NameChannel(channel, MakeShortText("discard"));
  channel.mode = ChannelWriting;
  channel.onTransfer = DiscardTransfer;
  channel.onClose = DiscardTransfer;
}

// Room for the longest 1000-point case line: 3000 numbers of at most six characters,
// each with a blank or the line end after it.
constexpr int32_t CaseLineRoom = 3000 * 7 + 1;

// The text of a 1000-point random case line, CR LF included, into `text` of
// CaseLineRoom bytes; gives its length.
inline int32_t CaseLineText(char* text, int32_t variant = 0) {
  static GenPoint pts[CasePoints + 1];
  DrawRandomCase(pts, variant);
  TextChannel channel;
  BindDiscardingChannel(channel);
  captured = text;
  capturedLength = 0;
  WriteCaseLine(channel, pts, CasePoints);
  DiscardTransfer(channel);
  captured = nullptr;
  return capturedLength;
}

}  // namespace benchcases
