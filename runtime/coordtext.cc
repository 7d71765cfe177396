#include "runtime/coordtext.h"

namespace {

// "0000" to "9999" would cost a table of 40 KB; five digits by division are few
// instructions on a register, and the form runs only where AVX2 is missing.
inline void TextOf(int16_t value, uint64_t& text, uint8_t& length) {
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  uint64_t word = 0;
  int32_t digits = 0;
  do {
    word = word << 8 | ('0' + magnitude % 10);
    magnitude /= 10;
    digits += 1;
  } while (magnitude != 0);
  if (value < 0) {
    word = word << 8 | '-';
    digits += 1;
  }
  text = word;
  length = static_cast<uint8_t>(digits);
}

using TextsForm = void (*)(const int16_t* values, int32_t count, uint64_t* texts, uint8_t* lengths);

TextsForm PickTextsForm() {
  return CoordinateTextsHaveAvx2() ? CoordinateTextsAvx2 : CoordinateTextsBase;
}

// Chosen once, at load, as the other AVX2 forms are; the form lives in a translation
// unit of its own, built for that target, and meets this one only through a call.
const TextsForm textsForm = PickTextsForm();

}  // namespace

bool CoordinateTextsHaveAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

void CoordinateTextsBase(const int16_t* values, int32_t count, uint64_t* texts, uint8_t* lengths) {
  for (int32_t k = 0; k < count; ++k) TextOf(values[k], texts[k], lengths[k]);
}

void CoordinateTexts(const int16_t* values, int32_t count, uint64_t* texts, uint8_t* lengths) {
  textsForm(values, count, texts, lengths);
}
