#include "judge/extremes.h"

#include "judge/extremes_scan.h"

void CoordinateExtremesBase(const int32_t* coordinates, int32_t m, int32_t* least,
                            int32_t* greatest, int32_t* sums) {
  ScanExtremes(coordinates, m, least, greatest, sums);
}

#if defined(__x86_64__) || defined(__i386__)
bool ExtremesHaveAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}
#endif

namespace {

using ExtremesForm = void (*)(const int32_t* coordinates, int32_t m, int32_t* least,
                              int32_t* greatest, int32_t* sums);

// Chosen once, at load, as the other AVX2 forms are.
#if defined(__x86_64__) || defined(__i386__)
const ExtremesForm extremesForm =
    ExtremesHaveAvx2() ? CoordinateExtremesAvx2 : CoordinateExtremesBase;
#else
const ExtremesForm extremesForm = CoordinateExtremesBase;
#endif

}  // namespace

void CoordinateExtremes(const int32_t* coordinates, int32_t m, int32_t* least, int32_t* greatest,
                        int32_t* sums) {
  extremesForm(coordinates, m, least, greatest, sums);
}
