// The supplementary tests: the same bytes on every run (pinned by their digests), valid,
// answered right by a second method, reaching the bounds they claim, and rejecting every
// wrong solution of the catalogue while the accepted ones pass.
#include "set/extra_tests.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <sstream>

#include "catalogue_support.h"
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
  EXPECT_LT(bytes, 4u << 20);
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

// The wrong solutions that the first four supplementary tests let through. They were
// added to the catalogue after those tests, as a measure of the tests beyond the
// mistakes they were built against; extra.i05 was written afterwards against the one
// that survived, and it is rejected by extra.i05 alone.
const std::set<std::string> SurvivorsOfTheFirstFour = {"wrong_answer/small_radix_key.cpp"};
constexpr std::size_t FirstFour = 4;

// Every wrong solution of the catalogue answers some case of the supplementary tests
// wrongly (or crashes on one), all but the known survivors within the first four; the
// accepted ones answer all of them right.
TEST_F(ExtraTestsTest, TheyRejectEveryWrongSolutionOfTheCatalogue) {
  kittest::TempFolder bin;
  kittest::TempFolder files;
  for (const ExtraTest& test : *tests_) kittest::WriteWhole(files / test.inputName, test.input);
  std::vector<catalogue::Solution> runs;
  for (const std::string& name : catalogue::SourceNames()) {
    if (name.rfind("time_limit_exceeded/", 0) == 0) continue;
    runs.push_back(catalogue::Build(name, bin.path()));
    ASSERT_TRUE(runs.back().built) << name << "\n" << runs.back().error;
  }
  const std::size_t count = tests_->size();
  std::vector<std::vector<catalogue::Verdict>> verdicts(runs.size(),
                                                        std::vector<catalogue::Verdict>(count));
  catalogue::ForEachParallel(runs.size() * count, [&](std::size_t i) {
    const ExtraTest& test = (*tests_)[i % count];
    auto outcome = catalogue::RunLimited(runs[i / count].argv, files / test.inputName, 60);
    verdicts[i / count][i % count] = catalogue::Judge(outcome, test.answer);
  });
  for (std::size_t r = 0; r < runs.size(); ++r) {
    std::string rejectedBy;
    bool byTheFirstFour = false;
    for (std::size_t t = 0; t < count; ++t) {
      if (verdicts[r][t] == catalogue::Verdict::Accepted) continue;
      rejectedBy += " " + (*tests_)[t].inputName;
      byTheFirstFour = byTheFirstFour || t < FirstFour;
    }
    std::printf("%-40s rejected by:%s\n", runs[r].name.c_str(),
                rejectedBy.empty() ? " none" : rejectedBy.c_str());
    if (runs[r].folder == "accepted") {
      EXPECT_TRUE(rejectedBy.empty()) << runs[r].name << " rejected by" << rejectedBy;
    } else {
      EXPECT_FALSE(rejectedBy.empty()) << runs[r].name << " survives every supplementary test";
      EXPECT_EQ(byTheFirstFour, SurvivorsOfTheFirstFour.count(runs[r].name) == 0)
          << runs[r].name << " rejected by" << rejectedBy;
    }
  }
}

}  // namespace
