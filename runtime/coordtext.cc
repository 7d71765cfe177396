#include "runtime/coordtext.h"

#include "runtime/processor.h"

namespace {

// The text of one value at `out`; gives its length. "0000" to "9999" would cost a
// table of 40 KB; five digits by division are few instructions on a register, and the
// form runs only where AVX2 is missing.
inline int32_t TextOf(int16_t value, uint8_t* out) {
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  uint8_t reversed[5];
  int32_t digits = 0;
  do {
    reversed[digits++] = static_cast<uint8_t>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  int32_t length = 0;
  if (value < 0) out[length++] = '-';
  while (digits > 0) out[length++] = reversed[--digits];
  return length;
}

using LineForm = int32_t (*)(const int16_t* values, int32_t count, uint8_t* line);

LineForm PickLineForm() {
  return FormsTake(Feature::avx2) ? CoordinateLineAvx2 : CoordinateLineBase;
}

// Chosen once, at load, as the other AVX2 forms are; the form lives in a translation
// unit of its own, built for that target, and meets this one only through a call.
const LineForm lineForm = PickLineForm();

}  // namespace

int32_t CoordinateLineBase(const int16_t* values, int32_t count, uint8_t* line) {
  uint8_t* out = line;
  for (int32_t k = 0; k < count; ++k) {
    if (k > 0) *out++ = ' ';
    out += TextOf(values[k], out);
  }
  return static_cast<int32_t>(out - line);
}

int32_t CoordinateLine(const int16_t* values, int32_t count, uint8_t* line) {
  return lineForm(values, count, line);
}
