#include "judge/judge.h"

#include <string.h>

#include "judge/extremes.h"
#include "judge/keys.h"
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

bool PointLess(const JudgePoint& a, const JudgePoint& b) {
  return Before(a, b);
}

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

namespace {

// Radix digits of at most this many bits: 2048 counters a pass, a fraction of what
// the 1000 keys of a case cost to move.
constexpr int32_t MostDigitBits = 11;
constexpr int32_t MostPasses = (63 + MostDigitBits - 1) / MostDigitBits;

// The number of bits that hold every value from 0 to span.
inline int32_t BitsOf(uint64_t span) {
  return span == 0 ? 0 : 64 - __builtin_clzll(span);
}

// Sorts keys[0..m-1] by their low passes x digitBits bits, least significant digit
// first, each pass a stable counting sort into the other array; a pass whose digit
// is the same in every key moves nothing and is left out. Gives the array that holds
// the result. The number of passes is fixed for each form, so the counting loop
// unrolls.
template <int32_t passes>
uint64_t* RadixSort(uint64_t* keys, uint64_t* spare, int32_t m, int32_t digitBits) {
  const int32_t buckets = 1 << digitBits;
  const uint64_t mask = static_cast<uint64_t>(buckets - 1);
  uint32_t counts[passes][1 << MostDigitBits];
  for (int32_t p = 0; p < passes; ++p) memset(counts[p], 0, sizeof(uint32_t) * buckets);
  for (int32_t i = 0; i < m; ++i) {
    const uint64_t key = keys[i];
    for (int32_t p = 0; p < passes; ++p) counts[p][(key >> (p * digitBits)) & mask] += 1;
  }
  for (int32_t p = 0; p < passes; ++p) {
    const int32_t shift = p * digitBits;
    uint32_t* count = counts[p];
    if (count[(keys[0] >> shift) & mask] == static_cast<uint32_t>(m)) continue;
    BucketStarts(count, buckets);
    for (int32_t i = 0; i < m; ++i) {
      const uint64_t key = keys[i];
      spare[count[(key >> shift) & mask]++] = key;
    }
    uint64_t* sorted = spare;
    spare = keys;
    keys = sorted;
  }
  return keys;
}

// The radix sort in as few passes of at most MostDigitBits bits as hold `bits`.
uint64_t* SortKeys(uint64_t* keys, uint64_t* spare, int32_t m, int32_t bits) {
  const int32_t passes = (bits + MostDigitBits - 1) / MostDigitBits;
  const int32_t digitBits = (bits + passes - 1) / passes;
  switch (passes) {
    case 1:
      return RadixSort<1>(keys, spare, m, digitBits);
    case 2:
      return RadixSort<2>(keys, spare, m, digitBits);
    case 3:
      return RadixSort<3>(keys, spare, m, digitBits);
    case 4:
      return RadixSort<4>(keys, spare, m, digitBits);
    case 5:
      return RadixSort<5>(keys, spare, m, digitBits);
    default:
      return RadixSort<MostPasses>(keys, spare, m, digitBits);
  }
}

// The bucket sort's digit is the top BucketBits(m, bits) bits of a key of `bits` bits:
// about as many buckets as keys (up to twice).
inline int32_t BucketBits(int32_t m, int32_t bits) {
  int32_t topBits = BitsOf(static_cast<uint64_t>(m));
  if (topBits > MostDigitBits) topBits = MostDigitBits;
  return topBits > bits ? bits : topBits;
}

// Sorts keys[0..m-1] of `bits` bits, whose buckets (their top BucketBits(m, bits)
// bits) stand in bucketOf[0..m-1]: one counting pass on the buckets, then an insertion
// sort, which on the cases drawn here finds a handful of keys in a bucket at most and
// moves few. The insertion sort has a budget of moves: where it runs out (a case of
// many equal or near points, sharing buckets), the keys, still as they were, go to
// the full radix sort instead. Gives the array that holds the result.
uint64_t* BucketSort(uint64_t* keys, uint64_t* spare, const uint16_t* bucketOf, int32_t m,
                     int32_t bits) {
  const int32_t buckets = 1 << BucketBits(m, bits);
  uint32_t count[1 << MostDigitBits];
  memset(count, 0, sizeof(uint32_t) * buckets);
#pragma GCC unroll 4
  for (int32_t i = 0; i < m; ++i) count[bucketOf[i]] += 1;
  BucketStarts(count, buckets);
#pragma GCC unroll 4
  for (int32_t i = 0; i < m; ++i) spare[count[bucketOf[i]]++] = keys[i];
  // The greatest key so far stands last: a key not below it stays where it is.
  int32_t budget = 2 * m;
  uint64_t* const end = spare + m;
  uint64_t top = spare[0];
  for (uint64_t* at = spare + 1; at != end; ++at) {
    const uint64_t key = *at;
    if (key >= top) {
      top = key;
      continue;
    }
    uint64_t* to = at;
    do {
      to[0] = to[-1];
      to -= 1;
    } while (to != spare && to[-1] > key);
    to[0] = key;
    budget -= static_cast<int32_t>(at - to);
    if (budget < 0) return SortKeys(keys, spare, m, bits);
  }
  return spare;
}

}  // namespace

void OrderPoints(JudgePoint* points, int32_t m) {
  if (m < 2) return;
  // Each coordinate as its offset from the case's least value of it, in as many bits
  // as its spread needs; the three offsets side by side, x highest, order the keys
  // as PointLess orders the points, and equal keys are equal points.
  int64_t low[3] = {points[1].x, points[1].y, points[1].z};
  int64_t high[3] = {points[1].x, points[1].y, points[1].z};
  for (int32_t i = 2; i <= m; ++i) {
    low[0] = points[i].x < low[0] ? points[i].x : low[0];
    low[1] = points[i].y < low[1] ? points[i].y : low[1];
    low[2] = points[i].z < low[2] ? points[i].z : low[2];
    high[0] = points[i].x > high[0] ? points[i].x : high[0];
    high[1] = points[i].y > high[1] ? points[i].y : high[1];
    high[2] = points[i].z > high[2] ? points[i].z : high[2];
  }
  // The unsigned difference is the exact spread, as the spread is below 2^64.
  const int32_t bitsY = BitsOf(static_cast<uint64_t>(high[1]) - static_cast<uint64_t>(low[1]));
  const int32_t bitsZ = BitsOf(static_cast<uint64_t>(high[2]) - static_cast<uint64_t>(low[2]));
  const int32_t bits =
      BitsOf(static_cast<uint64_t>(high[0]) - static_cast<uint64_t>(low[0])) + bitsY + bitsZ;
  if (bits > 63) {
    SortPoints(points, 1, m);  // the offsets do not fit in one key
    return;
  }
  if (bits == 0) return;  // all points equal
  const uint64_t lowX = static_cast<uint64_t>(low[0]);
  const uint64_t lowY = static_cast<uint64_t>(low[1]);
  const uint64_t lowZ = static_cast<uint64_t>(low[2]);
  const int32_t shiftX = bitsY + bitsZ;
  uint64_t keys[JudgeMaxPoints];
  uint64_t spare[JudgeMaxPoints];
  uint16_t bucketOf[JudgeMaxPoints];
  const int32_t bucketShift = bits - BucketBits(m, bits);
  for (int32_t i = 0; i < m; ++i) {
    const JudgePoint& point = points[i + 1];
    keys[i] = (static_cast<uint64_t>(point.x) - lowX) << shiftX |
              (static_cast<uint64_t>(point.y) - lowY) << bitsZ |
              (static_cast<uint64_t>(point.z) - lowZ);
    bucketOf[i] = static_cast<uint16_t>(keys[i] >> bucketShift);
  }
  const uint64_t* sorted = BucketSort(keys, spare, bucketOf, m, bits);
  const uint64_t maskY = (uint64_t{1} << bitsY) - 1;
  const uint64_t maskZ = (uint64_t{1} << bitsZ) - 1;
  for (int32_t i = 0; i < m; ++i) {
    const uint64_t key = sorted[i];
    points[i + 1].x = static_cast<int64_t>(lowX + (key >> shiftX));
    points[i + 1].y = static_cast<int64_t>(lowY + (key >> bitsZ & maskY));
    points[i + 1].z = static_cast<int64_t>(lowZ + (key & maskZ));
  }
}

bool CentrallySymmetric(JudgePoint* points, int32_t m) {
  int64_t sx = 0, sy = 0, sz = 0;
  for (int32_t i = 1; i <= m; ++i) {
    sx += points[i].x;
    sy += points[i].y;
    sz += points[i].z;
  }
  // The points are put in order before they are centred: m x p - S keeps the order of
  // every coordinate (m >= 1, and no product of a 32-bit coordinate leaves 64 bits),
  // so the order is that of the centred points, and the spreads that the keys must
  // hold are the smaller ones.
  OrderPoints(points, m);
  // Each point becomes m times its offset from the centroid: integers, no division.
  for (int32_t i = 1; i <= m; ++i) {
    points[i].x = m * points[i].x - sx;
    points[i].y = m * points[i].y - sy;
    points[i].z = m * points[i].z - sz;
  }
  // Negation reverses the order, so the k-th from the front must mirror the k-th
  // from the back.
  int32_t j = 1;
  while (j <= m) {
    if (points[j].x != -points[m].x || points[j].y != -points[m].y || points[j].z != -points[m].z) {
      break;
    }
    j += 1;
    m -= 1;
  }
  return m < j;
}

namespace {

// Where every coordinate lies from -2^19 to 2^19 - 1, its offset from the least of
// the case has 20 bits, and the keys hold the case.
constexpr int32_t KeyReach = int32_t{1} << 19;

}  // namespace

bool CoordinatesSymmetric(const int32_t* coordinates, int32_t m, JudgePoint* points) {
  if (m <= 2) return true;  // no point, one point (its own mirror) or two points
  int32_t least[3], greatest[3], sums[3];
  CoordinateExtremes(coordinates, m, least, greatest, sums);
  for (int32_t c = 0; c < 3; ++c) {
    if (least[c] < -KeyReach || greatest[c] >= KeyReach) {
      for (int32_t i = 0; i < m; ++i) {
        points[i + 1] = {coordinates[3 * i], coordinates[3 * i + 1], coordinates[3 * i + 2]};
      }
      return CentrallySymmetric(points, m);
    }
  }
  // The reflection through the centroid c = S / m takes the least value of each
  // coordinate to the greatest: a symmetric case has m (least + greatest) = 2S in
  // every coordinate. Where that fails, no order need be made; so goes nearly every
  // case that is not symmetric.
  for (int32_t c = 0; c < 3; ++c) {
    if (int64_t{m} * (int64_t{least[c]} + greatest[c]) != 2 * int64_t{sums[c]}) return false;
  }
  // A case written as a half and its mirror image in the same order (so are all the
  // symmetric cases of the test set) pairs up as it stands, and needs no order.
  if (HalvesPairUp(coordinates, m)) return true;
  // Otherwise the keys in order: each coordinate as its offset from its least value,
  // which keeps both the order and the agreement of the pairs' sums. With q_i =
  // m p_i - S the centred points in order, the pairing asks m (p_i + p_{m+1-i}) = 2S
  // for every pair. Then every pair has the same sum; and where every pair has the
  // same sum c, adding up all m of them gives m c = 2S. So the pairs need only agree
  // with the first.
  const uint64_t top = PointKey(greatest, least);  // the greatest offsets, as one key
  const int32_t bits = BitsOf(top);
  if (bits == 0) return true;  // all points alike
  uint64_t keys[JudgeMaxPoints];
  uint16_t bucketOf[JudgeMaxPoints];
  PackKeys(coordinates, m, least, bits - BucketBits(m, bits), keys, bucketOf);
  uint64_t spare[JudgeMaxPoints];
  return PairsAgree(BucketSort(keys, spare, bucketOf, m, bits), m);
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
  JudgePoint points[JudgeMaxPoints + 1];  // for the cases that the keys cannot hold
  // The coordinates of the case as read: the group reads convert up to
  // ChannelCapacity / 2 numbers past the last one they take.
  int32_t coordinates[3 * JudgeMaxPoints + ChannelCapacity / 2];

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
    int32_t n = 0;  // coordinates read
    for (;;) {
      // The coordinates that lie whole in the buffers, all at once, each as the look
      // for the line end and the read would take it: where they stop inside a point,
      // the look (which the loop makes only before a point) would have answered no.
      // The one that a refill splits they read as its statement does, and a code
      // that read stores is checked as the statement's check would. Where they stop,
      // the rest of the point, or a point, as statements, then on again.
      n += ReadSignedGroups(input, coordinates + n, 1, 3 * JudgeMaxPoints - n);
      if (IoError != 0) CheckPendingIo();
      if (n % 3 == 0) {
        if (LineEndAhead(input)) break;
        if (n / 3 >= JudgeMaxPoints) IoError = ErrorTooManyPoints;
        if (IoError != 0) CheckPendingIo();
      }
      do {
        coordinates[n] = ReadCoordinate(input);
        ++n;
      } while (n % 3 != 0);
    }
    const int32_t m = n / 3;
    SkipLine(input);
    CheckPendingIo();

    const bool symmetric = CoordinatesSymmetric(coordinates, m, points);
    WriteShortText(answers, MakeShortText(symmetric ? "YES" : "NO"), 0);
    WriteLineEnd(answers);
    CheckPendingIo();
  }

  CloseChannel(input);
  CheckPendingIo();
  CloseChannel(answers);
  CheckPendingIo();
}
