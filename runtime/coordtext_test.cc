#include "runtime/coordtext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/processor.h"
#include "runtime/shorttext.h"

namespace {

using LineForm = int32_t (*)(const int16_t* values, int32_t count, uint8_t* line);

struct Form {
  const char* name;
  LineForm line;
  bool runs;  // false where the processor cannot run this form
};

const Form forms[] = {
    {"CoordinateLine", CoordinateLine, true},
    {"CoordinateLineBase", CoordinateLineBase, true},
    {"CoordinateLineAvx2", CoordinateLineAvx2, ProcessorHas(Feature::avx2)},
};

class CoordinateLineForm : public testing::TestWithParam<Form> {};

INSTANTIATE_TEST_SUITE_P(Forms, CoordinateLineForm, testing::ValuesIn(forms),
                         [](const testing::TestParamInfo<Form>& form) { return form.param.name; });

// The texts of DecimalDigits with a blank between neighbours.
std::string ExpectedLine(const int16_t* values, int32_t count) {
  std::string line;
  for (int32_t k = 0; k < count; ++k) {
    char digits[11];
    if (k > 0) line += ' ';
    line.append(digits, static_cast<size_t>(DecimalDigits(values[k], digits)));
  }
  return line;
}

// Every 16-bit value, in calls of every count from 1 to 40 (so that the last values
// of a call stand at every place of a group of sixteen, and every value beside
// values of every shape), gives the texts of DecimalDigits with a blank between them.
TEST_P(CoordinateLineForm, GivesTheTextOfEveryValue) {
  if (!GetParam().runs) GTEST_SKIP() << "the processor lacks " << GetParam().name;
  std::vector<int16_t> values;
  for (int32_t v = -32768; v <= 32767; ++v) values.push_back(static_cast<int16_t>(v));
  // Shuffled a little, so that short and long texts stand side by side.
  for (size_t k = 0; k + 1 < values.size(); k += 2) {
    std::swap(values[k], values[(k * 40503u + 12345u) % values.size()]);
  }
  static uint8_t line[CoordinateLineRoom];
  int32_t count = 1;
  for (size_t at = 0; at < values.size(); at += static_cast<size_t>(count)) {
    count = 1 + static_cast<int32_t>(at / 7 % 40);
    if (at + static_cast<size_t>(count) > values.size()) {
      count = static_cast<int32_t>(values.size() - at);
    }
    const int32_t length = GetParam().line(values.data() + at, count, line);
    ASSERT_EQ(std::string(reinterpret_cast<char*>(line), static_cast<size_t>(length)),
              ExpectedLine(values.data() + at, count))
        << "from " << at;
  }
  EXPECT_EQ(GetParam().line(values.data(), 0, line), 0);
}

// A whole case's worth at once, as the case writers ask, with the longest texts.
TEST_P(CoordinateLineForm, GivesTheLineOfTheLongestCase) {
  if (!GetParam().runs) GTEST_SKIP() << "the processor lacks " << GetParam().name;
  static int16_t values[MostCoordinates];
  for (int32_t pass = 0; pass < 2; ++pass) {
    for (int32_t k = 0; k < MostCoordinates; ++k) {
      values[k] = static_cast<int16_t>(pass == 0 ? (k * 7919) % 30001 - 15000 : -32768 + k % 3);
    }
    static uint8_t line[CoordinateLineRoom];
    const int32_t length = GetParam().line(values, MostCoordinates, line);
    ASSERT_EQ(std::string(reinterpret_cast<char*>(line), static_cast<size_t>(length)),
              ExpectedLine(values, MostCoordinates))
        << "pass " << pass;
  }
}

}  // namespace
