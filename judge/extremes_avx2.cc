// The scan of the coordinate extremes built with AVX2 enabled (the build gives this
// file -mavx2): this translation unit holds nothing else.
#if defined(__x86_64__) || defined(__i386__)
#include "judge/extremes_scan.h"

void CoordinateExtremesAvx2(const int32_t* coordinates, int32_t m, int32_t* least,
                            int32_t* greatest, int32_t* sums) {
  ScanExtremes(coordinates, m, least, greatest, sums);
}
#endif
