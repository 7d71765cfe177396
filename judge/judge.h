// The reference judge: reads one input file of the test set and writes its answer
// file, "YES" for every centrally symmetric case and "NO" for every other.
#pragma once

#include <stdint.h>

#include "runtime/shorttext.h"

// Most points a case may hold: a longer case is refused with run-time error 201.
constexpr int32_t JudgeMaxPoints = 1000;

// Run-time error numbers of the judge's own refusals.
constexpr uint16_t ErrorTooManyPoints = 201;  // a case of more than JudgeMaxPoints points
constexpr uint16_t ErrorShortSuffix = 107;    // a suffix of fewer than two characters

// One point as the judge holds it. The coordinates are read as signed 32-bit
// integers and held in 64 bits, so that the sums and the centred values of any
// case that reads without error are exact.
struct JudgePoint {
  int64_t x;
  int64_t y;
  int64_t z;
};

// Reads "nolp" + suffix and writes the answers to the same name with the suffix's
// second character replaced by "o" (.i07 is answered in nolp.o07). Both files are
// closed on return; any failure ends the program through CheckPendingIo.
void JudgeTestFile(const ShortText& suffix);

// True when a comes strictly before b: by x, then y, then z.
bool PointLess(const JudgePoint& a, const JudgePoint& b);

// Sorts points[l..r] into ascending PointLess order in place: a quicksort with the
// middle entry as pivot whose scans stop at entries equal to the pivot.
void SortPoints(JudgePoint* points, int32_t l, int32_t r);

// Puts points[1..m] into ascending PointLess order: the order SortPoints gives, as
// equal points are alike. Where the spreads of the three coordinates fit together in
// 63 bits, each point is packed into one key and the keys are radix-sorted; any
// other case goes to SortPoints.
void OrderPoints(JudgePoint* points, int32_t m);

// True when points[1..m], taken as a list, equals its own reflection through its
// centroid. Leaves the centred points (m x p - S) in place, in ascending order.
bool CentrallySymmetric(JudgePoint* points, int32_t m);

// The answer of CentrallySymmetric for the m points whose coordinates stand in
// `coordinates`, x, y and z of each point in turn, as the judge reads them. Where
// every coordinate lies from -2^19 to 2^19 - 1 (every case of the test set), the
// least, greatest and sum of each coordinate decide most cases that are not
// symmetric, a line whose halves mirror each other in order is symmetric as it
// stands, and the rest are packed into keys and decided on their order; any other
// case is put into points[1..m] and goes to CentrallySymmetric.
bool CoordinatesSymmetric(const int32_t* coordinates, int32_t m, JudgePoint* points);
