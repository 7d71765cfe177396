// The decimal texts of many 16-bit integers at once: the coordinates of a case line,
// made before the line is written. Each text is one word, its first character the
// lowest byte, so that a writer puts it into a buffer with one store.
#pragma once

#include <stdint.h>

// Most values of one call: the coordinates of a case of 1000 points.
constexpr int32_t MostCoordinateTexts = 3000;

// For k from 0 to count - 1 (count at most MostCoordinateTexts): texts[k] is the text of
// values[k] in its shortest decimal form ("-" before a negative value, no leading
// zeros, "0" for zero), from its lowest byte, with zero bytes after it; lengths[k] is
// its number of characters, 1 to 6. `texts` and `lengths` have room for count
// rounded up to a multiple of 16 entries. Runs the AVX2 form where the processor has
// AVX2 (chosen once, as the program starts), the base form otherwise; both give the
// same texts.
void CoordinateTexts(const int16_t* values, int32_t count, uint64_t* texts, uint8_t* lengths);

// The base form, a value at a time, for every processor.
void CoordinateTextsBase(const int16_t* values, int32_t count, uint64_t* texts, uint8_t* lengths);

// The AVX2 form, sixteen values at a time, built on its own with AVX2 enabled; call it
// only where the processor has AVX2 (elsewhere it is the base form).
void CoordinateTextsAvx2(const int16_t* values, int32_t count, uint64_t* texts, uint8_t* lengths);

// True when the processor has AVX2, so CoordinateTextsAvx2 runs its own form.
bool CoordinateTextsHaveAvx2();
