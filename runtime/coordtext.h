// The text of a case line's coordinates, made in one go before the line is written:
// the decimal texts of many 16-bit integers with one blank between neighbours.
#pragma once

#include <stdint.h>

// Most values of one call: the coordinates of a case of 1000 points.
constexpr int32_t MostCoordinates = 3000;

// The room a line needs: seven bytes a value (six characters and a blank) for the
// values rounded up to a multiple of sixteen, and sixteen bytes more. The forms may
// write anything into the room after the text.
constexpr int32_t CoordinateLineRoom = 7 * (MostCoordinates + 16) + 16;

// Puts the texts of values[0] to values[count - 1] (count at most MostCoordinates)
// into `line`, of CoordinateLineRoom bytes, in order and with exactly one blank
// between neighbours: each in its shortest decimal form ("-" before a negative
// value, no leading zeros, "0" for zero). Gives the length of that text, 0 for no
// values. Runs the AVX2 form where the processor has AVX2 (chosen once, as the
// program starts), the base form otherwise; both give the same text.
int32_t CoordinateLine(const int16_t* values, int32_t count, uint8_t* line);

// The base form, a value at a time, for every processor.
int32_t CoordinateLineBase(const int16_t* values, int32_t count, uint8_t* line);

// The AVX2 form, sixteen values at a time, built on its own with AVX2 enabled; call it
// only where the processor has AVX2 (elsewhere it is the base form).
int32_t CoordinateLineAvx2(const int16_t* values, int32_t count, uint8_t* line);
