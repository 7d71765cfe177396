#include "judge/extremes.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "runtime/processor.h"

namespace {

using ExtremesForm = void (*)(const int32_t*, int32_t, int32_t*, int32_t*, int32_t*);

struct Form {
  const char* name;
  ExtremesForm extremes;
  bool runs;  // false where the processor cannot run this form
};

const Form forms[] = {
    {"CoordinateExtremes", CoordinateExtremes, true},
    {"CoordinateExtremesBase", CoordinateExtremesBase, true},
#if defined(__x86_64__) || defined(__i386__)
    {"CoordinateExtremesAvx2", CoordinateExtremesAvx2, ProcessorHas(Feature::avx2)},
#endif
};

class ExtremesForms : public testing::TestWithParam<Form> {};

INSTANTIATE_TEST_SUITE_P(Forms, ExtremesForms, testing::ValuesIn(forms),
                         [](const testing::TestParamInfo<Form>& form) { return form.param.name; });

// Cases of every size up to 40 and of 1000 points, with the coordinates of the test
// set and with any 32-bit ones (whose sums wrap), each extreme anywhere: the least,
// the greatest and the sum of each coordinate, as one loop over the points gives them.
TEST_P(ExtremesForms, GiveWhatOneLoopGives) {
  if (!GetParam().runs) GTEST_SKIP() << "the processor lacks " << GetParam().name;
  std::mt19937 random(5);
  for (bool wide : {false, true}) {
    for (int32_t m = 1; m <= 1000; m += m < 40 ? 1 : 960) {
      for (int32_t round = 0; round < 5; ++round) {
        std::vector<int32_t> coordinates;
        for (int32_t k = 0; k < 3 * m; ++k) {
          coordinates.push_back(wide ? static_cast<int32_t>(random())
                                     : static_cast<int32_t>(random() % 30001) - 15000);
        }
        int32_t least[3], greatest[3], sums[3];
        GetParam().extremes(coordinates.data(), m, least, greatest, sums);
        for (int32_t c = 0; c < 3; ++c) {
          int32_t low = coordinates[c], high = coordinates[c];
          uint32_t sum = 0;
          for (int32_t i = 0; i < m; ++i) {
            const int32_t v = coordinates[static_cast<size_t>(3 * i + c)];
            low = v < low ? v : low;
            high = v > high ? v : high;
            sum += static_cast<uint32_t>(v);
          }
          ASSERT_EQ(least[c], low) << m << " " << c;
          ASSERT_EQ(greatest[c], high) << m << " " << c;
          ASSERT_EQ(static_cast<uint32_t>(sums[c]), sum) << m << " " << c;
        }
      }
    }
  }
}

}  // namespace
