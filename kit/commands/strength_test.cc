// nolpkit strength on a catalogue of its own (NOLPKIT_SOLUTIONS) and a set of one-point
// tests: which tests reject which wrong solutions, how many alone, the tests that reject
// nothing alone, the summary, and the exit statuses with and without the supplementary
// tests. The kit's own catalogue on the real set is pinned by solutions_test.cc and
// extra_tests_test.cc.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "kit_support.h"
#include "trial/sandbox.h"
#include "trial/strength_matrix.h"

namespace {

namespace fs = std::filesystem;

// A solution that answers NO where the point's x is one of xs, YES elsewhere.
std::string NoAt(const std::string& xs) {
  return "import sys\nwords = sys.stdin.read().split()\nx = int(words[1])\n"
         "print('NO' if x in (" +
         xs + ",) else 'YES')\n";
}

// The matrix alone, from a trial of three tests: good should be AC, the others are
// wrong. yes is caught by t1 alone, lazy by t1 and t2, sly by none; good fails t3,
// which makes nothing of t3 a lone catch.
TEST(MeasureStrength, SurvivorsAndTestsThatRejectNothingAlone) {
  using nolpkit::Verdict;
  auto solution = [](const char* expected, std::vector<Verdict> verdicts) {
    nolpkit::TrialSolution s;
    s.expected = expected;
    for (Verdict v : verdicts) {
      s.cells.push_back({v, 0, 0, ""});
      if (s.verdict == Verdict::AC) s.verdict = v;
    }
    return s;
  };
  nolpkit::Trial trial;
  trial.solutions = {solution("AC", {Verdict::AC, Verdict::AC, Verdict::WA}),
                     solution("WA", {Verdict::WA, Verdict::AC, Verdict::AC}),
                     solution("TLE", {Verdict::TLE, Verdict::WA, Verdict::AC}),
                     solution("WA", {Verdict::AC, Verdict::AC, Verdict::AC})};
  nolpkit::StrengthMatrix m = nolpkit::MeasureStrength(trial, 3);
  EXPECT_EQ(m.accepted, (std::vector<std::size_t>{0}));
  EXPECT_EQ(m.wrong, (std::vector<std::size_t>{1, 2, 3}));
  EXPECT_EQ(m.survivors, (std::vector<std::size_t>{2}));  // sly, the third wrong one
  EXPECT_EQ(m.alone, (std::vector<std::size_t>{1, 0, 0}));
  EXPECT_EQ(m.redundant, (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(m.acceptedFailing, (std::vector<std::size_t>{0}));
  EXPECT_FALSE(m.Strong());
}

class StrengthTest : public testing::Test {
 protected:
  void SetUp() override {
    // 48 tests of the point (k, 0, 0), then one supplementary test of (100, 0, 0).
    fs::create_directories(set_ = folder_.path() / "set");
    fs::create_directories(extra_ = folder_.path() / "extra");
    for (int k = 1; k <= 48; ++k) {
      kittest::WriteWhole(set_ / ("nolp.i" + kittest::TwoDigits(k)),
                          "1\r\n" + std::to_string(k) + " 0 0\r\n");
      kittest::WriteWhole(set_ / ("nolp.o" + kittest::TwoDigits(k)), "YES\r\n");
    }
    kittest::WriteWhole(extra_ / "extra.i01", "1\r\n100 0 0\r\n");
    kittest::WriteWhole(extra_ / "extra.o01", "YES\r\n");
    std::string why;
    unsafe_ = !nolpkit::SandboxAvailable(nolpkit::SandboxOptions(), &why);
  }
  void TearDown() override { unsetenv("NOLPKIT_SOLUTIONS"); }

  // A catalogue of the given files (kind/name and source).
  void Catalogue(const std::vector<std::pair<std::string, std::string>>& files) {
    const fs::path catalogue = folder_.path() / "catalogue";
    fs::remove_all(catalogue);
    for (const char* kind : {"accepted", "wrong_answer"}) fs::create_directories(catalogue / kind);
    for (const auto& [name, source] : files) kittest::WriteWhole(catalogue / name, source);
    setenv("NOLPKIT_SOLUTIONS", catalogue.c_str(), 1);
  }
  kittest::RunResult Strength(std::vector<std::string> args) {
    args.insert(args.begin(), {NOLPKIT_PATH, "strength", "-C", set_.string()});
    if (unsafe_) args.push_back("--unsafe");
    return kittest::Run(args, folder_.path());
  }

  kittest::TempFolder folder_;
  fs::path set_;
  fs::path extra_;
  bool unsafe_ = false;
};

const std::vector<std::pair<std::string, std::string>> Solutions = {
    {"accepted/yes.py", "import sys\nsys.stdin.read()\nprint('YES')\n"},
    {"wrong_answer/no7.py", NoAt("7")},
    {"wrong_answer/no7or8.py", NoAt("7, 8")},
    {"wrong_answer/no100.py", NoAt("100")},
};

TEST_F(StrengthTest, TheMatrixOfTheSet) {
  Catalogue(Solutions);
  auto run = Strength({});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  for (const char* line : {
           "wrong_answer/no100.py   survives every test\n",
           "wrong_answer/no7.py     nolp.i07\n",
           "wrong_answer/no7or8.py  nolp.i07 nolp.i08\n",
           "accepted/yes.py         AC\n",
           "nolp.i06   0 rejected, 0 alone\n",
           "nolp.i07   2 rejected, 1 alone: no7.py no7or8.py\n",
           "nolp.i08   1 rejected, 0 alone: no7or8.py\n",
           "another test does not reject too: nolp.i01..nolp.i06 nolp.i08..nolp.i48\n",
           "\n2 of 3 wrong solutions rejected; survivors: wrong_answer/no100.py\n",
       })
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
}

TEST_F(StrengthTest, TheSupplementaryTestsRejectTheSurvivor) {
  auto files = Solutions;
  files.push_back({"wrong_answer/no48or100.py", NoAt("48, 100")});
  Catalogue(files);
  auto run = Strength({"--extra", extra_.string(), "--table"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const struct {
    const char* text;
    bool shown;
  } lines[] = {
      {"wrong_answer/no100.py      extra.i01\n", true},
      {"wrong_answer/no48or100.py  nolp.i48 extra.i01\n", true},  // two families, not joined
      {"extra.i01   2 rejected, 1 alone: no100.py no48or100.py\n", true},
      {"another test does not reject too: nolp.i01..nolp.i06 nolp.i08..nolp.i48\n", true},
      {"\n4 of 4 wrong solutions rejected; survivors: none\n", true},
      {"nolp.i48..extra.i01", false},
  };
  for (const auto& line : lines)
    EXPECT_EQ(run.out.find(line.text) != std::string::npos, line.shown) << line.text << "\n"
                                                                        << run.out;
  // The matrix: a row per test, '.' for AC and W for a wrong answer.
  EXPECT_NE(run.out.find("\nnolp.i07   ...WW\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nextra.i01  .WW..\n"), std::string::npos) << run.out;
}

// The classes of mistakes come from the supplementary tests' descriptions (extra.dNN):
// each with its tests and what they reject; no description, no classes.
TEST_F(StrengthTest, TheClassesThatTheDescriptionsName) {
  Catalogue(Solutions);
  kittest::WriteWhole(extra_ / "extra.d01", "classes: reading, keys; T = 1, one point\r\n");
  auto run = Strength({"--extra", extra_.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  for (const char* line : {"\n  reading  extra.i01; 1 rejected: no100.py\n",
                           "\n  keys     extra.i01; 1 rejected: no100.py\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  fs::remove(extra_ / "extra.d01");
  run = Strength({"--extra", extra_.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.find("Classes of mistakes"), std::string::npos) << run.out;
}

// An accepted solution that is not AC fails the set too, with no survivor; a solution
// that does not compile is neither kind and fails it as well.
TEST_F(StrengthTest, AnAcceptedOneRejectedOrABrokenOneFails) {
  const struct {
    const char* name;
    const char* source;
    const char* said;
  } cases[] = {
      {"accepted/no9.py", "", "an accepted solution is not AC: accepted/no9.py (WA)"},
      {"wrong_answer/broken.c", "int main( {", "a solution does not compile"},
  };
  for (const auto& c : cases) {
    auto files = Solutions;
    files.push_back({c.name, *c.source ? c.source : NoAt("9")});
    Catalogue(files);
    auto run = Strength({"--extra", extra_.string()});
    EXPECT_EQ(run.exitCode, 1) << c.name << "\n" << run.out << run.err;
    EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
  }
}

TEST_F(StrengthTest, TsvRowsAndTheSummaryApart) {
  Catalogue(Solutions);
  auto run = Strength({"--tsv"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out.rfind("solution\tkind\ttest\tverdict\tseconds\tpeak_kib\tdetail\n", 0), 0u);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1 + 4 * 48);
  EXPECT_NE(run.out.find("wrong_answer/no7.py\twrong_answer\tnolp.i07\tWA\t"), std::string::npos);
  EXPECT_NE(run.err.find("2 of 3 wrong solutions rejected"), std::string::npos) << run.err;
}

TEST_F(StrengthTest, UsageErrorsEndInTwo) {
  Catalogue(Solutions);
  setenv("NOLPKIT_SOLUTIONS", (folder_ / "none").c_str(), 1);
  auto run = Strength({});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("not a catalogue of solutions"), std::string::npos) << run.err;
  Catalogue(Solutions);
  fs::remove(set_ / "nolp.i30");
  run = Strength({});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("nolp.i30"), std::string::npos) << run.err;
}

}  // namespace
