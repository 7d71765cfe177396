// The distinctness scan built with AVX2 enabled (the build gives this file -mavx2):
// sixteen lanes an instruction. This translation unit holds nothing else, and
// includes no header with code of its own besides the scan, so no routine built for
// AVX2 can be shared with, and run by, the rest of the program.
#if defined(__x86_64__) || defined(__i386__)
#include "generator/distinct_scan.h"

bool AllDistinctAvx2(const GenPoint* pts, uint16_t n) {
  return ScanAllDistinct(pts, n);
}
#endif
