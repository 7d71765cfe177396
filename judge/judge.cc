#include "judge/judge.h"

#include "runtime/channel.h"
#include "runtime/error.h"
#include "runtime/textin.h"

namespace {

// PointLess, inlined into the sort's scans: a call for each comparison cost as much
// as the sort itself. The x coordinates nearly always decide, so the branches are
// well foreseen.
[[gnu::always_inline]] inline bool Before(const JudgePoint& a, const JudgePoint& b) {
  if (a.x != b.x) return a.x < b.x;
  if (a.y != b.y) return a.y < b.y;
  return a.z < b.z;
}

}  // namespace

bool PointLess(const JudgePoint& a, const JudgePoint& b) { return Before(a, b); }

void SortPoints(JudgePoint* points, int32_t l, int32_t r) {
  int32_t i = l;
  int32_t j = r;
  const JudgePoint pivot = points[(l + r) / 2];
  do {
    while (Before(points[i], pivot)) i += 1;
    while (Before(pivot, points[j])) j -= 1;
    if (i <= j) {
      JudgePoint swap = points[i];
      points[i] = points[j];
      points[j] = swap;
      i += 1;
      j -= 1;
    }
  } while (i <= j);
  if (l < j) SortPoints(points, l, j);
  if (i < r) SortPoints(points, i, r);
}

bool CentrallySymmetric(JudgePoint* points, int32_t m) {
  int64_t sx = 0, sy = 0, sz = 0;
  for (int32_t i = 1; i <= m; ++i) {
    sx += points[i].x;
    sy += points[i].y;
    sz += points[i].z;
  }
  // Each point becomes m times its offset from the centroid: integers, no division.
  for (int32_t i = 1; i <= m; ++i) {
    points[i].x = m * points[i].x - sx;
    points[i].y = m * points[i].y - sy;
    points[i].z = m * points[i].z - sz;
  }
  if (m >= 1) SortPoints(points, 1, m);
  // Negation reverses the order, so the k-th from the front must mirror the k-th
  // from the back.
  int32_t j = 1;
  while (j <= m) {
    if (points[j].x != -points[m].x || points[j].y != -points[m].y ||
        points[j].z != -points[m].z) {
      break;
    }
    j += 1;
    m -= 1;
  }
  return m < j;
}

namespace {

// Reads one coordinate as a statement of its own. Always inlined, so that a failing
// read is reported from the judge's own frame. The check tests IoError here and
// calls CheckPendingIo only when a code is pending (it returns at once otherwise),
// as in the point loop below: the judge checks four times a point.
[[gnu::always_inline]] inline int32_t ReadCoordinate(TextChannel& input) {
  int32_t value = ReadSigned(input);
  FinishRead(input);
  if (IoError != 0) CheckPendingIo();
  return value;
}

}  // namespace

__attribute__((noinline)) void JudgeTestFile(const ShortText& argument) {
  TextChannel input;
  TextChannel answers;
  JudgePoint points[JudgeMaxPoints + 1];  // entries 1 to m; entry 0 unused

  ShortText suffix = CopyShortText(argument, 255);
  // With fewer than two characters the answer file's name would be the input's.
  if (suffix.length < 2) IoError = ErrorShortSuffix;
  CheckPendingIo();

  ShortText name = MakeShortText("nolp");
  AppendShortText(name, suffix);
  NameChannel(input, name);
  OpenForReading(input);
  CheckPendingIo();

  suffix.chars[1] = 'o';
  name = MakeShortText("nolp");
  AppendShortText(name, suffix);
  NameChannel(answers, name);
  OpenForWriting(answers);
  CheckPendingIo();

  uint16_t caseCount = static_cast<uint16_t>(ReadUnsigned(input));
  SkipLine(input);
  CheckPendingIo();

  for (uint32_t caseNo = 1; caseNo <= caseCount; ++caseNo) {
    int32_t m = 0;
    while (!LineEndAhead(input)) {
      m += 1;
      if (m > JudgeMaxPoints) IoError = ErrorTooManyPoints;
      if (IoError != 0) CheckPendingIo();
      points[m].x = ReadCoordinate(input);
      points[m].y = ReadCoordinate(input);
      points[m].z = ReadCoordinate(input);
    }
    SkipLine(input);
    CheckPendingIo();

    WriteShortText(answers, MakeShortText(CentrallySymmetric(points, m) ? "YES" : "NO"), 0);
    WriteLineEnd(answers);
    CheckPendingIo();
  }

  CloseChannel(input);
  CheckPendingIo();
  CloseChannel(answers);
  CheckPendingIo();
}
