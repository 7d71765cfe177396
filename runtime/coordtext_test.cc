#include "runtime/coordtext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/shorttext.h"

namespace {

using TextsForm = void (*)(const int16_t* values, int32_t count, uint64_t* texts, uint8_t* lengths);

struct Form {
  const char* name;
  TextsForm texts;
  bool runs;  // false where the processor cannot run this form
};

const Form forms[] = {
    {"CoordinateTexts", CoordinateTexts, true},
    {"CoordinateTextsBase", CoordinateTextsBase, true},
    {"CoordinateTextsAvx2", CoordinateTextsAvx2, CoordinateTextsHaveAvx2()},
};

class CoordinateTextsForm : public testing::TestWithParam<Form> {};

INSTANTIATE_TEST_SUITE_P(Forms, CoordinateTextsForm, testing::ValuesIn(forms),
                         [](const testing::TestParamInfo<Form>& form) { return form.param.name; });

// Every 16-bit value, in calls of every count from 1 to 40 (so that the last values
// of a call stand at every place of a group of sixteen), gives the text of
// DecimalDigits with zero bytes after it, and its length.
TEST_P(CoordinateTextsForm, GivesTheTextOfEveryValue) {
  if (!GetParam().runs) GTEST_SKIP() << "the processor lacks " << GetParam().name;
  std::vector<int16_t> values;
  for (int32_t v = -32768; v <= 32767; ++v) values.push_back(static_cast<int16_t>(v));
  static uint64_t texts[MostCoordinateTexts + 16];
  static uint8_t lengths[MostCoordinateTexts + 16];
  int32_t count = 1;
  for (size_t at = 0; at < values.size(); at += static_cast<size_t>(count)) {
    count = 1 + static_cast<int32_t>(at / 7 % 40);
    if (at + static_cast<size_t>(count) > values.size()) {
      count = static_cast<int32_t>(values.size() - at);
    }
    GetParam().texts(values.data() + at, count, texts, lengths);
    for (int32_t k = 0; k < count; ++k) {
      const int16_t value = values[at + static_cast<size_t>(k)];
      char expected[11];
      const int32_t length = DecimalDigits(value, expected);
      char got[9] = {};
      for (int32_t b = 0; b < 8; ++b) got[b] = static_cast<char>(texts[k] >> (8 * b));
      ASSERT_EQ(lengths[k], length) << value;
      ASSERT_EQ(std::string(got), std::string(expected, static_cast<size_t>(length))) << value;
    }
  }
}

// A whole case's worth at once, as the case writers ask.
TEST_P(CoordinateTextsForm, GivesTheTextsOfTheLongestCase) {
  if (!GetParam().runs) GTEST_SKIP() << "the processor lacks " << GetParam().name;
  static int16_t values[MostCoordinateTexts];
  for (int32_t k = 0; k < MostCoordinateTexts; ++k) {
    values[k] = static_cast<int16_t>((k * 7919) % 30001 - 15000);
  }
  static uint64_t texts[MostCoordinateTexts + 16];
  static uint8_t lengths[MostCoordinateTexts + 16];
  GetParam().texts(values, MostCoordinateTexts, texts, lengths);
  for (int32_t k = 0; k < MostCoordinateTexts; ++k) {
    const std::string expected = std::to_string(values[k]);
    ASSERT_EQ(lengths[k], expected.size()) << k;
    for (size_t b = 0; b < expected.size(); ++b) {
      ASSERT_EQ(static_cast<char>(texts[k] >> (8 * b)), expected[b]) << k;
    }
  }
}

}  // namespace
