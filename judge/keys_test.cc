#include "judge/keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "runtime/processor.h"

namespace {

struct Form {
  const char* name;
  void (*pack)(const int32_t*, int32_t, const int32_t*, int32_t, uint64_t*, uint16_t*);
  bool (*pairs)(const uint64_t*, int32_t);
  void (*starts)(uint32_t*, int32_t);
  bool (*halves)(const int32_t*, int32_t);
  bool runs;  // false where the processor cannot run this form
};

const Form forms[] = {
    {"Dispatched", PackKeys, PairsAgree, BucketStarts, HalvesPairUp, true},
    {"Base", PackKeysBase, PairsAgreeBase, BucketStartsBase, HalvesPairUpBase, true},
#if defined(__x86_64__) || defined(__i386__)
    {"Avx2", PackKeysAvx2, PairsAgreeAvx2, BucketStartsAvx2, HalvesPairUpAvx2,
     ProcessorHas(Feature::avx2)},
#endif
};

class KeysForms : public testing::TestWithParam<Form> {};

INSTANTIATE_TEST_SUITE_P(Forms, KeysForms, testing::ValuesIn(forms),
                         [](const testing::TestParamInfo<Form>& form) { return form.param.name; });

// The keys of cases of every size up to 40 and of 1000 points: with offsets up to the
// greatest a field takes, their buckets the top 16 or 10 bits of 62; and with x all alike
// and y near, their buckets below the high half. Each point's key once, in any order,
// with its bucket beside it.
TEST_P(KeysForms, PackEachPointOnceWithItsBucket) {
  if (!GetParam().runs) GTEST_SKIP() << "the processor lacks " << GetParam().name;
  std::mt19937 random(3);
  struct Kind {
    uint32_t spread[3];  // the offsets of each coordinate lie below it
    int32_t shift;
  } kinds[] = {
      {{1 << 20, 1 << 20, 1 << 20}, 46}, {{1 << 20, 1 << 20, 1 << 20}, 52}, {{1, 32, 1 << 20}, 10}};
  for (const Kind& kind : kinds) {
    for (int32_t m = 0; m <= 1000; m += m < 40 ? 1 : 960) {
      const int32_t least[3] = {-524288, 7, -15000};
      std::vector<int32_t> coordinates;
      std::vector<uint64_t> expected;
      for (int32_t i = 0; i < m; ++i) {
        uint64_t key = 0;
        for (int32_t c = 0; c < 3; ++c) {
          const uint32_t offset = random() % kind.spread[c];
          coordinates.push_back(static_cast<int32_t>(least[c] + offset));
          key = key << KeyFieldBits | offset;
        }
        expected.push_back(key);
      }
      std::vector<uint64_t> keys(static_cast<size_t>(m) + 1, ~uint64_t{0});
      std::vector<uint16_t> buckets(static_cast<size_t>(m) + 1, 0xffff);
      GetParam().pack(coordinates.data(), m, least, kind.shift, keys.data(), buckets.data());
      EXPECT_EQ(keys.back(), ~uint64_t{0}) << m << ": written past the end";
      EXPECT_EQ(buckets.back(), 0xffff) << m << ": written past the end";
      for (int32_t i = 0; i < m; ++i) {
        ASSERT_EQ(buckets[static_cast<size_t>(i)], keys[static_cast<size_t>(i)] >> kind.shift)
            << m << " " << kind.shift << ": bucket " << i;
      }
      keys.pop_back();
      std::sort(keys.begin(), keys.end());
      std::sort(expected.begin(), expected.end());
      ASSERT_EQ(keys, expected) << m << " " << kind.shift;
    }
  }
}

// Sorted keys that pair up, of every size up to 40 and of 1000; then each key in
// turn raised by one, which breaks its pair, or every other pair where it is one of
// the first pair's: only a case of one or two keys, a single pair, still agrees.
TEST_P(KeysForms, PairOnlyKeysThatMirror) {
  if (!GetParam().runs) GTEST_SKIP() << "the processor lacks " << GetParam().name;
  std::mt19937 random(11);
  for (int32_t m = 1; m <= 1000; m += m < 40 ? 1 : 960) {
    std::vector<uint64_t> half;
    for (int32_t i = 0; i < (m + 1) / 2; ++i) half.push_back(uint64_t(random()) << 24);
    std::sort(half.begin(), half.end());
    const uint64_t sum = uint64_t{1} << 58;
    std::vector<uint64_t> keys(static_cast<size_t>(m));
    for (int32_t i = 0; i < (m + 1) / 2; ++i) {
      keys[static_cast<size_t>(i)] = 4 * static_cast<uint64_t>(i) + half[static_cast<size_t>(i)];
      keys[static_cast<size_t>(m - 1 - i)] = sum - keys[static_cast<size_t>(i)];
    }
    if (m % 2 == 1) keys[static_cast<size_t>(m / 2)] = sum / 2;
    EXPECT_TRUE(GetParam().pairs(keys.data(), m)) << m;
    for (int32_t k = 0; k < m; ++k) {
      keys[static_cast<size_t>(k)] += 1;
      EXPECT_EQ(GetParam().pairs(keys.data(), m), m <= 2) << m << " " << k;
      keys[static_cast<size_t>(k)] -= 1;
    }
  }
}

// Counts of every number of buckets up to 40 and of 2048, up to a case's 1000 keys
// in one bucket: each bucket's start is the sum of the counts before it.
TEST_P(KeysForms, StartBucketsWhereTheKeysBeforeEnd) {
  if (!GetParam().runs) GTEST_SKIP() << "the processor lacks " << GetParam().name;
  std::mt19937 random(5);
  for (int32_t buckets = 0; buckets <= 2048; buckets += buckets < 40 ? 1 : 2008) {
    std::vector<uint32_t> count(static_cast<size_t>(buckets) + 1, 77);
    std::vector<uint32_t> expected(static_cast<size_t>(buckets) + 1, 77);
    uint32_t start = 0;
    for (int32_t b = 0; b < buckets; ++b) {
      count[static_cast<size_t>(b)] = random() % 4 == 0 ? 1000 : random() % 3;
      expected[static_cast<size_t>(b)] = start;
      start += count[static_cast<size_t>(b)];
    }
    GetParam().starts(count.data(), buckets);
    ASSERT_EQ(count, expected) << buckets;
  }
}

// Lines of every size up to 40 and of 1000 points written as a half and its mirror
// image in the same order (the centre last, for odd sizes), with coordinates of up to
// 2^29 - 1 in magnitude; then each coordinate in turn moved by one, which breaks the
// pairing of any line of three points or more.
TEST_P(KeysForms, PairTheHalvesOfAMirroredLine) {
  if (!GetParam().runs) GTEST_SKIP() << "the processor lacks " << GetParam().name;
  std::mt19937 random(19);
  auto coordinate = [&] { return static_cast<int32_t>(random() % (1u << 29)) - (1 << 28); };
  for (int32_t m = 1; m <= 1000; m += m < 40 ? 1 : 960) {
    const int32_t half = m / 2;
    const int32_t centre[3] = {coordinate(), coordinate(), coordinate()};
    std::vector<int32_t> line(static_cast<size_t>(3 * m));
    for (int32_t k = 0; k < 3 * half; ++k) {
      line[static_cast<size_t>(k)] = coordinate();
      line[static_cast<size_t>(k + 3 * half)] = 2 * centre[k % 3] - line[static_cast<size_t>(k)];
    }
    if (m % 2 == 1) {
      for (int32_t c = 0; c < 3; ++c) line[static_cast<size_t>(3 * (m - 1) + c)] = centre[c];
    }
    EXPECT_TRUE(GetParam().halves(line.data(), m)) << m;
    for (int32_t k = 0; k < 3 * m; ++k) {
      line[static_cast<size_t>(k)] += 1;
      EXPECT_EQ(GetParam().halves(line.data(), m), m <= 2) << m << " " << k;
      line[static_cast<size_t>(k)] -= 1;
    }
  }
}

}  // namespace
