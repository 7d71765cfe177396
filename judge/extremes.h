// The least and greatest value and the sum of each coordinate of a case's points, as
// the judge reads them. Two forms give the same: the base form for every processor,
// and one built on its own with AVX2, taken where the processor has it.
#pragma once

#include <stdint.h>

// For the m points (m >= 1) whose x, y and z stand in turn in `coordinates`: least[c],
// greatest[c] and sums[c] of coordinate c, the sums in 32 bits, wrapping (exact
// wherever the judge's keys can hold the case).
void CoordinateExtremes(const int32_t* coordinates, int32_t m, int32_t* least, int32_t* greatest,
                        int32_t* sums);

// The forms, exposed for the tests.
void CoordinateExtremesBase(const int32_t* coordinates, int32_t m, int32_t* least,
                            int32_t* greatest, int32_t* sums);
#if defined(__x86_64__) || defined(__i386__)
// Call it only where the processor has AVX2.
void CoordinateExtremesAvx2(const int32_t* coordinates, int32_t m, int32_t* least,
                            int32_t* greatest, int32_t* sums);
#endif
