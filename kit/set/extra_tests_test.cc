// The supplementary tests: the same bytes on every run (pinned by their digests), valid,
// answered right by a second method, reaching the bounds they claim, and covering each
// class of mistakes their descriptions name (the catalogue on them: solutions_test.cc).
#include "set/extra_tests.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <sstream>

#include "set/second_judge.h"
#include "set/validator.h"

namespace {

using nolpkit::ExtraTest;

struct Pinned {
  const char* name;
  std::uint32_t cases;
  const char* inputDigest;
  const char* answerDigest;
};

constexpr Pinned Digests[] = {
    {"extra.i01", 1, "3e7518ed1d7530910daa000dfe891f969a228578e285f0b95e44d648a6469aa0",
     "1c26f033eaad3de797860ebf899ae5969130ab20e8e1c492678b4eedd4cc3005"},
    {"extra.i02", 100, "6a139b272562d79c94f59b5974e59581848fe07b489fc221c7c8e0bcc6dcd07d",
     "0fa79f7c657be3f0a9e809989397f980b54abf3f934bee8bb6d85349193fffd2"},
    {"extra.i03", 100, "d03bc3597981e4efb9f6bf12f96edb644356229da6d8802bac2d75e9380d59b8",
     "c0286fd23023795fe9ff712b59d37caff044838b428395ad58fdcf20c00c5b52"},
    {"extra.i04", 100, "3594a4f9e84df950af377e89bbca1109a2540b91b3300c930180402c96487af8",
     "4b7cb1626c61283bf5052bb2ccee808ef5ea24238c0393d1809782568603571f"},
    // Added after small_radix_key.cpp survived the first four; their bytes stayed.
    {"extra.i05", 100, "b18bbc3a541e2bdb5e4bc33dd3ddd1520d216db2dc6929c013ba42275bd8b777",
     "4b7cb1626c61283bf5052bb2ccee808ef5ea24238c0393d1809782568603571f"},
    // The tests by principle, written after the catalogue's solutions of the classes of
    // mistakes that got through the first five.
    {"extra.i06", 100, "f8a6366d1b9292846595651481ed2d5752916a64383dea3462967bb4d55e4c0e",
     "c0286fd23023795fe9ff712b59d37caff044838b428395ad58fdcf20c00c5b52"},
    {"extra.i07", 100, "d4eaed2f42958d42d664188487020ef42772d261d6d3560dc10836a895ec1620",
     "cd2d04f6656cb692b0079f2a567f2d38bebd80e521bd3c7ca29890d6e3c29224"},
    {"extra.i08", 100, "d1930d18959b47b3918747b86d9c8a1f69cc35ee30b8329e1d3bc9f835444567",
     "b33634ddb06b56c201c7b8220ae90876f53ec25945430b478011b926af711243"},
    {"extra.i09", 100, "46ff2cf32b02ee50d44896e421ede8528e08c58816cfdd69a950a338cedc3dc9",
     "7d88344382be6552bee77f6fb3cb1bdae6d9895980e4e45b922976b70d33d796"},
    {"extra.i10", 100, "fed3af65abcdc89799e05e9abb3f757b6810202e4d0a7bb536ac2987210f7a3c",
     "7d88344382be6552bee77f6fb3cb1bdae6d9895980e4e45b922976b70d33d796"},
    {"extra.i11", 100, "555c27acac85a7685995c9540b62954af5b15ed2b0c3684ad80900a066bc19d9",
     "c0286fd23023795fe9ff712b59d37caff044838b428395ad58fdcf20c00c5b52"},
    {"extra.i12", 100, "6e20a75273582e70782466126264fa29dc6bc392f18f00a8991836b1e5c796c2",
     "b5490c8f7d224a591e092d424d310e05c5d5eb1d70ed0b6c166b447dfd4a0d8b"},
    {"extra.i13", 41, "b194f8f19c61402aab10acef52eaf02344ce6934d49ebbaf8b9a77b00eb136f1",
     "488acabe9a3b6ea948cf4fd8d34fe122e1a473685d1cffe82757c464e366e18d"},
    {"extra.i14", 47, "9d6e56d3488c0e33f5839118ef4928fa6580d2ee8fad2e5f4b8bf68df3379a81",
     "78bb730181f6998d0d03823b84d555085b2f51a2cc1024ed397f85c177ac8b51"},
};

std::string Sha256(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    static const char digits[] = "0123456789abcdef";
    hex += digits[digest[i] >> 4];
    hex += digits[digest[i] & 15];
  }
  return hex;
}

using Point = std::array<std::int64_t, 3>;

// The cases of an input file (LF or CR LF), as points.
std::vector<std::vector<Point>> Cases(const std::string& input) {
  std::istringstream in(input);
  std::string line;
  std::getline(in, line);
  std::vector<std::vector<Point>> cases;
  while (std::getline(in, line)) {
    std::istringstream numbers(line);
    std::vector<Point> points;
    for (Point p; numbers >> p[0] >> p[1] >> p[2];) points.push_back(p);
    cases.push_back(points);
  }
  return cases;
}

// The second method: in lexicographic order the i-th point and the i-th from the end
// add up to the same vector when the set is symmetric.
bool SymmetricByOrder(std::vector<Point> p) {
  std::sort(p.begin(), p.end());
  const std::size_t n = p.size();
  for (std::size_t i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) {
      if (p[i][k] + p[n - 1 - i][k] != p[0][k] + p[n - 1][k]) return false;
    }
  }
  return true;
}

std::string WithoutCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

class ExtraTestsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { tests_ = new std::vector<ExtraTest>(nolpkit::ExtraTests(false)); }
  static void TearDownTestSuite() { delete tests_; }
  static std::vector<ExtraTest>* tests_;
};

std::vector<ExtraTest>* ExtraTestsTest::tests_ = nullptr;

TEST_F(ExtraTestsTest, TheBytesAreThePinnedOnes) {
  ASSERT_EQ(tests_->size(), std::size(Digests));
  std::uint64_t bytes = 0;
  for (std::size_t t = 0; t < tests_->size(); ++t) {
    const ExtraTest& test = (*tests_)[t];
    EXPECT_EQ(test.inputName, Digests[t].name);
    EXPECT_EQ(test.answerName, "extra.o" + test.inputName.substr(7));
    EXPECT_EQ(Sha256(test.input), Digests[t].inputDigest) << test.inputName;
    EXPECT_EQ(Sha256(test.answer), Digests[t].answerDigest) << test.answerName;
    bytes += test.input.size() + test.answer.size();
  }
  EXPECT_LT(bytes, 12u << 20);
}

TEST_F(ExtraTestsTest, LineFeedFormIsTheSameTestsWithoutCarriageReturns) {
  const auto lf = nolpkit::ExtraTests(true);
  ASSERT_EQ(lf.size(), tests_->size());
  for (std::size_t t = 0; t < lf.size(); ++t) {
    EXPECT_EQ(lf[t].input, WithoutCarriageReturns((*tests_)[t].input)) << lf[t].inputName;
    EXPECT_EQ(lf[t].answer, WithoutCarriageReturns((*tests_)[t].answer)) << lf[t].answerName;
    EXPECT_EQ(lf[t].description, (*tests_)[t].description);
  }
}

TEST_F(ExtraTestsTest, EveryInputIsValidInBothForms) {
  const auto lf = nolpkit::ExtraTests(true);
  for (std::size_t t = 0; t < tests_->size(); ++t) {
    nolpkit::InputStats stats;
    std::string message;
    EXPECT_TRUE(nolpkit::ValidateInputBytes((*tests_)[t].input, false, 0, &stats, &message))
        << (*tests_)[t].inputName << ": " << message;
    EXPECT_EQ(stats.cases, Digests[t].cases);
    EXPECT_TRUE(nolpkit::ValidateInputBytes(lf[t].input, true, 0, &stats, &message))
        << lf[t].inputName << " (LF): " << message;
  }
}

TEST_F(ExtraTestsTest, EveryAnswerHoldsByOrderingThePoints) {
  for (const ExtraTest& test : *tests_) {
    std::string expected;
    for (const auto& c : Cases(test.input)) expected += SymmetricByOrder(c) ? "YES\r\n" : "NO\r\n";
    EXPECT_EQ(test.answer, expected) << test.answerName;
  }
}

// The bounds the 48 never reach, each in some test.
TEST_F(ExtraTestsTest, TheBoundsAreReached) {
  std::set<std::size_t> sizes;
  std::set<std::uint32_t> caseCounts;
  std::int32_t least = 0;
  std::int32_t greatest = 0;
  std::size_t longest = 0;
  std::size_t mostYes = 0;
  std::size_t mostNo = 0;
  for (const ExtraTest& test : *tests_) {
    nolpkit::InputStats stats;
    std::string message;
    ASSERT_TRUE(nolpkit::ValidateInputBytes(test.input, false, 0, &stats, &message));
    caseCounts.insert(stats.cases);
    least = std::min(least, stats.minCoord);
    greatest = std::max(greatest, stats.maxCoord);
    for (std::uint32_t n : stats.n) sizes.insert(n);
    std::istringstream lines(test.input);
    for (std::string line; std::getline(lines, line);) longest = std::max(longest, line.size() + 1);
    const auto yes =
        static_cast<std::size_t>(std::count(test.answer.begin(), test.answer.end(), 'Y'));
    mostYes = std::max(mostYes, yes);
    mostNo = std::max(mostNo, stats.cases - yes);
  }
  EXPECT_TRUE(sizes.count(1) && sizes.count(2) && sizes.count(1000));
  EXPECT_TRUE(caseCounts.count(1) && caseCounts.count(100));
  EXPECT_EQ(least, -15000);
  EXPECT_EQ(greatest, 15000);
  EXPECT_EQ(longest, 21001u);  // 3000 numbers of six characters, 2999 blanks, CR LF
  EXPECT_EQ(mostYes, 100u);
  EXPECT_EQ(mostNo, 100u);
}

// A shortcut of the packed-key kind: the doubled centre from the lexicographic extremes,
// the mirrors looked up by their keys x * r^2 + y * r + z (64-bit, no overflow).
bool SymmetricByKeys(const std::vector<Point>& p, std::int64_t r) {
  const auto [lo, hi] = std::minmax_element(p.begin(), p.end());
  const Point d = {(*lo)[0] + (*hi)[0], (*lo)[1] + (*hi)[1], (*lo)[2] + (*hi)[2]};
  auto key = [r](std::int64_t x, std::int64_t y, std::int64_t z) { return (x * r + y) * r + z; };
  std::set<std::int64_t> keys;
  for (const Point& q : p) keys.insert(key(q[0], q[1], q[2]));
  return std::all_of(p.begin(), p.end(), [&](const Point& q) {
    return keys.count(key(d[0] - q[0], d[1] - q[1], d[2] - q[2])) > 0;
  });
}

// extra.i05 fools packed keys of every radix too small for 30001 values, not one radix
// alone; a key of radix 30001 is right on every case.
TEST_F(ExtraTestsTest, PackedKeysOfEverySmallRadixAreFooled) {
  ASSERT_GE(tests_->size(), 5u);
  const auto cases = Cases((*tests_)[4].input);
  for (std::int64_t r : {1000, 1024, 2048, 10000, 16384, 20000, 30000, 30001}) {
    int fooled = 0;
    for (const auto& c : cases) fooled += SymmetricByKeys(c, r) && !SymmetricByOrder(c) ? 1 : 0;
    if (r == 30001)
      EXPECT_EQ(fooled, 0);
    else
      EXPECT_GE(fooled, 5) << "radix " << r;
  }
}

// The tests of one class, as their descriptions name it.
std::vector<const ExtraTest*> OfClass(const std::vector<ExtraTest>& tests, const std::string& c) {
  std::vector<const ExtraTest*> of;
  for (const ExtraTest& t : tests) {
    const auto classes = nolpkit::ExtraClasses(t.description);
    if (std::find(classes.begin(), classes.end(), c) != classes.end()) of.push_back(&t);
  }
  return of;
}

TEST_F(ExtraTestsTest, EveryDescriptionNamesItsClasses) {
  const std::set<std::string> known = {"reading", "bounds",    "near-misses",    "odd-n",
                                       "centres", "ties",      "partial-checks", "directions",
                                       "planes",  "distances", "centroid",       "coordinates",
                                       "keys",    "hashes",    "overflow",       "float-ties"};
  std::set<std::string> named;
  for (const ExtraTest& test : *tests_) {
    const auto classes = nolpkit::ExtraClasses(test.description);
    EXPECT_FALSE(classes.empty()) << test.inputName << ": " << test.description;
    for (const std::string& c : classes) {
      EXPECT_TRUE(known.count(c)) << test.inputName << " names " << c;
      named.insert(c);
    }
  }
  EXPECT_EQ(named, known);
  EXPECT_EQ(nolpkit::ExtraClasses("classes: a, b c ,d; e, f"),
            (std::vector<std::string>{"a", "b c", "d"}));
  EXPECT_TRUE(nolpkit::ExtraClasses("T = 1; classes: a").empty());
}

bool SymmetricValues(std::vector<std::int64_t> v) {
  std::sort(v.begin(), v.end());
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i] + v[v.size() - 1 - i] != v.front() + v.back()) return false;
  return true;
}

// Each of the 171 directions a x + b y + c z with |a|, |b|, |c| <= 3 (up to sign) has
// at least two NO cases whose projection on it is symmetric; each of the 13 with
// coefficients in {-1, 0, 1} also in a case of 200 points or more.
TEST_F(ExtraTestsTest, EverySmallDirectionIsFooledTwice) {
  std::vector<Point> directions;
  for (int a = 0; a <= 3; ++a)
    for (int b = -3; b <= 3; ++b)
      for (int c = -3; c <= 3; ++c)
        if (a > 0 || b > 0 || (b == 0 && c > 0)) directions.push_back({a, b, c});
  ASSERT_EQ(directions.size(), 171u);
  std::vector<int> fooled(directions.size(), 0);
  std::vector<bool> large(directions.size(), false);
  for (const ExtraTest* test : OfClass(*tests_, "directions")) {
    for (const auto& c : Cases(test->input)) {
      if (SymmetricByOrder(c)) continue;
      for (std::size_t d = 0; d < directions.size(); ++d) {
        std::vector<std::int64_t> v;
        for (const Point& p : c)
          v.push_back(directions[d][0] * p[0] + directions[d][1] * p[1] + directions[d][2] * p[2]);
        if (!SymmetricValues(v)) continue;
        ++fooled[d];
        large[d] = large[d] || c.size() >= 200;
      }
    }
  }
  for (std::size_t d = 0; d < directions.size(); ++d) {
    const Point& u = directions[d];
    EXPECT_GE(fooled[d], 2) << u[0] << " " << u[1] << " " << u[2];
    if (std::abs(u[0]) <= 1 && std::abs(u[1]) <= 1 && std::abs(u[2]) <= 1) {
      EXPECT_TRUE(large[d]) << u[0] << " " << u[1] << " " << u[2];
    }
  }
}

// Packed keys (p[a] * r + p[b]) * r + p[c] of every named radix, in each of the six
// orders of the coordinates, take a NO case of extra.i09 and one of extra.i10 for
// symmetric (the centre from the lexicographic extremes).
TEST_F(ExtraTestsTest, NamedRadixesAreFooledInEveryOrderByTwoTests) {
  std::vector<std::int64_t> radixes;
  for (std::int64_t r = 2; r <= 64; ++r) radixes.push_back(r);
  for (std::int64_t r :
       {100,  107,   109,   128,   256,   512,   1000,  1009,  1024,  2048,  4096,
        8192, 10000, 10007, 10009, 15000, 15001, 16384, 20000, 20001, 29989, 30000})
    radixes.push_back(r);
  constexpr int Orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (std::size_t t : {8u, 9u}) {
    ASSERT_LT(t, tests_->size());
    std::vector<std::vector<Point>> no;
    for (auto& c : Cases((*tests_)[t].input))
      if (!SymmetricByOrder(c)) no.push_back(std::move(c));
    for (std::int64_t r : radixes) {
      for (const auto& o : Orders) {
        auto key = [&](const Point& p) { return (p[o[0]] * r + p[o[1]]) * r + p[o[2]]; };
        const bool fooled = std::any_of(no.begin(), no.end(), [&](const std::vector<Point>& c) {
          const auto [lo, hi] = std::minmax_element(c.begin(), c.end());
          const Point d = {(*lo)[0] + (*hi)[0], (*lo)[1] + (*hi)[1], (*lo)[2] + (*hi)[2]};
          std::vector<std::int64_t> keys;
          for (const Point& p : c) keys.push_back(key(p));
          std::sort(keys.begin(), keys.end());
          return std::all_of(c.begin(), c.end(), [&](const Point& p) {
            return std::binary_search(keys.begin(), keys.end(),
                                      key({d[0] - p[0], d[1] - p[1], d[2] - p[2]}));
          });
        });
        EXPECT_TRUE(fooled) << (*tests_)[t].inputName << ": radix " << r << " order " << o[0]
                            << o[1] << o[2];
      }
    }
  }
}

// A hash blind to the order of the coordinates (here: the sorted coordinates) takes a
// NO case of at least two tests for symmetric.
TEST_F(ExtraTestsTest, OrderBlindHashesAreFooledByTwoTests) {
  std::set<std::string> fooledBy;
  for (const ExtraTest* test : OfClass(*tests_, "hashes")) {
    for (const auto& c : Cases(test->input)) {
      if (SymmetricByOrder(c)) continue;
      auto sorted = [](Point p) {
        std::sort(p.begin(), p.end());
        return p;
      };
      std::set<Point> seen;
      for (const Point& p : c) seen.insert(sorted(p));
      const auto [lo, hi] = std::minmax_element(c.begin(), c.end());
      const Point d = {(*lo)[0] + (*hi)[0], (*lo)[1] + (*hi)[1], (*lo)[2] + (*hi)[2]};
      if (std::all_of(c.begin(), c.end(), [&](const Point& p) {
            return seen.count(sorted({d[0] - p[0], d[1] - p[1], d[2] - p[2]})) > 0;
          }))
        fooledBy.insert(test->inputName);
    }
  }
  EXPECT_GE(fooledBy.size(), 2u);
}

// In symmetric cases of at least two tests, the farthest pair found with squared
// distances in float (the first of the largest, and the last) is not a pair of mirrors.
TEST_F(ExtraTestsTest, FloatSquaredDistancesTieInTwoTests) {
  std::set<std::string> first;
  std::set<std::string> last;
  for (const ExtraTest* test : OfClass(*tests_, "float-ties")) {
    for (const auto& c : Cases(test->input)) {
      if (!SymmetricByOrder(c) || c.size() < 4) continue;
      const std::vector<Point> sorted = [&] {
        auto s = c;
        std::sort(s.begin(), s.end());
        return s;
      }();
      const Point d = {sorted.front()[0] + sorted.back()[0], sorted.front()[1] + sorted.back()[1],
                       sorted.front()[2] + sorted.back()[2]};
      float best = -1;
      std::array<std::size_t, 2> a{}, b{};
      for (std::size_t i = 0; i < c.size(); ++i) {
        for (std::size_t j = i + 1; j < c.size(); ++j) {
          volatile float s = 0;  // each step rounded to float, as a float solution does
          for (int k = 0; k < 3; ++k) {
            const float t = static_cast<float>(c[i][k] - c[j][k]);
            s = s + t * t;
          }
          if (s > best) best = s, a = {i, j};
          if (s >= best) b = {i, j};
        }
      }
      auto mirrors = [&](const std::array<std::size_t, 2>& pair) {
        for (int k = 0; k < 3; ++k)
          if (c[pair[0]][k] + c[pair[1]][k] != d[k]) return false;
        return true;
      };
      if (!mirrors(a)) first.insert(test->inputName);
      if (!mirrors(b)) last.insert(test->inputName);
    }
  }
  EXPECT_GE(first.size(), 2u);
  EXPECT_GE(last.size(), 2u);
}

// The lines just past 16384, 20000 and 21000 bytes (CR LF counted), and the longest
// one, each in at least two tests of T >= 2 with further cases after it.
TEST_F(ExtraTestsTest, LongLinesAreFollowedByFurtherCases) {
  for (std::size_t bytes : {16385u, 16386u, 16387u, 20001u, 20002u, 20003u, 21000u, 21001u}) {
    std::set<std::string> in;
    for (const ExtraTest& test : *tests_) {
      std::vector<std::size_t> lengths;
      for (std::size_t at = 0; at < test.input.size();) {
        const std::size_t end = test.input.find('\n', at);
        lengths.push_back(end - at + 1);
        at = end + 1;
      }
      for (std::size_t i = 1; i + 1 < lengths.size(); ++i)
        if (lengths[i] == bytes) in.insert(test.inputName);
    }
    EXPECT_GE(in.size(), 2u) << bytes << " bytes";
  }
}

// NO cases of odd n whose points pair up in lexicographic order but for the middle one,
// which is not the centre: in at least two tests.
TEST_F(ExtraTestsTest, TheMiddlePointAloneIsOffInTwoTests) {
  std::set<std::string> in;
  for (const ExtraTest& test : *tests_) {
    for (auto c : Cases(test.input)) {
      if (c.size() % 2 == 0 || c.size() < 3) continue;
      std::sort(c.begin(), c.end());
      const std::size_t n = c.size();
      bool pairs = true;
      for (std::size_t i = 0; i < n / 2; ++i)
        for (int k = 0; k < 3; ++k)
          pairs = pairs && c[i][k] + c[n - 1 - i][k] == c[0][k] + c[n - 1][k];
      if (pairs && !SymmetricByOrder(c)) in.insert(test.inputName);
    }
  }
  EXPECT_GE(in.size(), 2u);
}
}  // namespace
