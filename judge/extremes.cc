/*
 * Sends each request for a case's extremes through a pointer set once to one of two builds of the
 * same scan, so that no call has to test the processor again.
 */
#include "judge/extremes.h"

#include "judge/extremes_scan.h"
#include "runtime/processor.h"

void CoordinateExtremesBase(const int32_t* coordinates, int32_t m, int32_t* least,
                            int32_t* greatest, int32_t* sums) {
  ScanExtremes(coordinates, m, least, greatest, sums);
}

namespace {

using ExtremesForm = void (*)(const int32_t* coordinates, int32_t m, int32_t* least,
                              int32_t* greatest, int32_t* sums);

// Chosen once, at load, as the other AVX2 forms are.
#if defined(__x86_64__) || defined(__i386__)
const ExtremesForm extremesForm =
    FormsTake(Feature::avx2) ? CoordinateExtremesAvx2 : CoordinateExtremesBase;
#else
// Other targets have no AVX2 form to choose, so the pointer needs no processor test.
const ExtremesForm extremesForm = CoordinateExtremesBase;
#endif

}  // namespace

void CoordinateExtremes(const int32_t* coordinates, int32_t m, int32_t* least, int32_t* greatest,
                        int32_t* sums) {
  extremesForm(coordinates, m, least, greatest, sums);
}
