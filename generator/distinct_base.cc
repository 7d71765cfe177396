// The distinctness scan for every processor: on x86 its 32-byte vectors are
// SSE2 register pairs.
#include "generator/distinct_scan.h"

bool AllDistinctBase(const GenPoint* pts, uint16_t n) {
  return ScanAllDistinct(pts, n);
}
