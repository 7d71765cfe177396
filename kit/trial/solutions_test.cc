// The catalogue of solutions (kit/trial/solutions/) on trial: each wrong answer is shown
// wrong by a case of a handful of points, the accepted ones are right on all of those
// and on the 48 files, and the figure that says how strong the 48 are is pinned: which
// wrong solutions answer all of their 3656 cases right.
#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <sstream>

#include "catalogue_support.h"
#include "set/extra_tests.h"
#include "set/second_judge.h"
#include "set/set_files.h"
#include "set/validator.h"

namespace {

namespace fs = std::filesystem;
using catalogue::Solution;
using catalogue::Verdict;

struct Counterexample {
  const char* solution;  // under wrong_answer/
  const char* points;    // one case line: x1 y1 z1 x2 y2 z2 ...
  const char* why;
  bool afterLongestLine = false;  // the case follows LongestLine() in its file
};

// One small case per mistake, each checked against the kit's judge below.
constexpr Counterexample Counterexamples[] = {
    {"axis_projections.cpp", "0 0 0 0 1 1 1 0 1 1 1 0",
     "every axis symmetric about 1/2, but (1,1,1) is missing"},
    {"centroid_box.py", "0 1 0 2 0 0 1 -1 0", "centroid (1,0,0) is the box centre"},
    {"outer_pairs.cpp", "0 0 0 1 0 0 2 0 0 2 1 0 3 0 0 4 0 0", "the innermost pair is off"},
    {"sample_points.py",
     "1 0 0 -1 0 0 0 1 0 0 -1 0 0 0 1 0 0 -1 1 1 0 -1 -1 0 1 0 1 -1 0 -1 2 0 0 0 2 0 -2 -2 0",
     "ten mirrored points, then three adding up to the centre"},
    {"sort_by_x.cpp", "0 0 0 0 1 0 1 1 0 1 0 0", "a square whose ties in x are not mirrored"},
    {"distance_pairs.py", "1 1 1 1 -1 -1 -1 1 -1 -1 -1 1", "a tetrahedron: equal distances"},
    {"truncated_centre.cpp", "0 0 0 1 0 0", "centre (1/2,0,0) truncated to the origin"},
    {"rounded_mirror.py", "0 0 0 1 0 0 2 0 0 4 0 0", "mirrors 3.5, 2.5, 1.5, -0.5 rounded in"},
    {"packed_key32.cpp", "-440 -355 -438 0 0 0 1 0 0",
     "the mirror (-439,-355,-438) of the origin has the origin's key mod 2^32"},
    {"odd_means_no.cpp", "0 0 0", "one point, its own centre"},
    {"forgets_z.py", "0 0 0 2 2 1 1 1 5", "symmetric in x and y only"},
    {"farthest_partner.cpp", "1 0 0 -1 0 0 0 10 0 0 -10 0",
     "the point farthest from (1,0,0) is (0,10,0), not its mirror"},
    // Written after the supplementary tests, to measure them beyond their own targets.
    {"planes_projections.py", "1 1 1 1 -1 -1 -1 1 -1 -1 -1 1",
     "a tetrahedron: each of its three shadows is a square"},
    {"half_order.cpp", "0 0 0 1 0 0 2 0 0 3 0 0", "symmetric, but not as first half and mirrors"},
    {"small_radix_key.cpp", "-1 1 -1000 0 0 0 1 0 0",
     "the mirror (0,1,-1000) of the origin has the origin's key"},
    // Written before the supplementary tests that target their mistakes, from the classes
    // of mistakes that got through the first five.
    {"diagonal_projection.cpp", "0 0 1 0 1 2 0 2 0",
     "x, y, z and x+y+z each symmetric, but (0,2,1) is missing"},
    {"xor_hash.cpp", "1 -1 0 5 5 5 -5 -5 -5",
     "the mirror (-1,1,0) of (1,-1,0) is a permutation of it: one hash"},
    {"farthest_pair_float.cpp",
     "15000 15000 14999 -15000 -14999 -15000 -15000 -15000 -14999 15000 14999 15000",
     "the pair 1-2 is 2 short of the diameter 1-3, the same in float, and comes first"},
    {"farthest_pair_int.cpp", "15000 15000 15000 -15000 -15000 -15000 1 0 0 -1 0 0",
     "the diameter's square 2.7e9 wraps negative in int"},
    {"prime_radix_key.cpp", "-1 1 -10007 0 0 0 1 0 0",
     "the mirror (0,1,-10007) of the origin has the origin's key"},
    {"line_buffer_21000.cpp", "0 0 0", "the CR LF of the longest line is read as this case", true},
    {"line_buffer_20000.cpp", "0 0 0", "the longest line is cut in two", true},
    {"middle_unchecked.cpp", "0 0 0 5 0 0 2 0 0", "the middle point is not the centre"},
    {"xy_map.py", "0 0 0 0 0 1", "both points are filed under (0,0): the second z wins"},
};

// The longest case line there can be: 1000 points of six-character coordinates,
// symmetric about (-12500, -12500, -12500); 20999 characters.
std::string LongestLine() {
  std::string line;
  for (int i = 0; i < 500; ++i) {
    for (int x : {-10000 - i, -15000 + i}) {
      const std::string y = x > -12500 ? "-10000" : "-15000";
      line += (line.empty() ? "" : " ") + std::to_string(x) + " " + y + " " + y;
    }
  }
  return line;
}

// The wrong solutions that answer every case of the 48 files right.
const std::set<std::string> SurvivorsOfTheSet = {
    "wrong_answer/axis_projections.cpp",
    "wrong_answer/centroid_box.py",
    "wrong_answer/distance_pairs.py",
    "wrong_answer/forgets_z.py",
    "wrong_answer/outer_pairs.cpp",
    "wrong_answer/packed_key32.cpp",
    "wrong_answer/rounded_mirror.py",
    "wrong_answer/sample_points.py",
    "wrong_answer/truncated_centre.cpp",
    "wrong_answer/planes_projections.py",
    "wrong_answer/half_order.cpp",
    "wrong_answer/small_radix_key.cpp",
    "wrong_answer/diagonal_projection.cpp",
    "wrong_answer/xor_hash.cpp",
    "wrong_answer/farthest_pair_float.cpp",
    "wrong_answer/farthest_pair_int.cpp",
    "wrong_answer/prime_radix_key.cpp",
    "wrong_answer/line_buffer_21000.cpp",
    "wrong_answer/line_buffer_20000.cpp",
    "wrong_answer/middle_unchecked.cpp",
    "wrong_answer/xy_map.py",
};

std::vector<std::int32_t> Parse(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::int32_t> v;
  for (std::int32_t c; in >> c;) v.push_back(c);
  return v;
}

bool Truth(const std::string& line) {
  const auto v = Parse(line);
  return nolpkit::IsSymmetric(v.data(), static_cast<std::uint32_t>(v.size() / 3));
}

// An input file of the given case lines, with the given line end.
std::string InputOf(const std::vector<std::string>& lines, const std::string& end) {
  std::string text = std::to_string(lines.size()) + end;
  for (const auto& line : lines) text += line + end;
  return text;
}

class SolutionsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    bin_ = new kittest::TempFolder;
    solutions_ = new std::map<std::string, Solution>(catalogue::BuildAll(bin_->path()));
  }
  static void TearDownTestSuite() {
    delete solutions_;
    delete bin_;
  }
  static std::vector<const Solution*> Folder(const std::string& folder) {
    std::vector<const Solution*> in;
    for (const auto& [name, s] : *solutions_) {
      if (s.folder == folder) in.push_back(&s);
    }
    return in;
  }
  // Writes text to a file of its own and runs s on it.
  std::string Answers(const Solution& s, const std::string& text) {
    const std::string input = files_ / ("in" + std::to_string(serial_++));
    kittest::WriteWhole(input, text);
    auto outcome = catalogue::RunLimited(s.argv, input, 20);
    EXPECT_EQ(outcome.exitCode, 0) << s.name << " signal " << outcome.signal;
    return outcome.out;
  }

  static kittest::TempFolder* bin_;
  static std::map<std::string, Solution>* solutions_;
  kittest::TempFolder files_;
  int serial_ = 0;
};

kittest::TempFolder* SolutionsTest::bin_ = nullptr;
std::map<std::string, Solution>* SolutionsTest::solutions_ = nullptr;

TEST_F(SolutionsTest, EverySolutionBuilds) {
  ASSERT_GE(Folder("accepted").size(), 2u);
  ASSERT_GE(Folder("wrong_answer").size(), 10u);
  ASSERT_GE(Folder("time_limit_exceeded").size(), 1u);
  ASSERT_GE(Folder("run_time_error").size(), 1u);
  for (const auto& [name, s] : *solutions_) EXPECT_TRUE(s.built) << name << "\n" << s.error;
}

TEST_F(SolutionsTest, CounterexamplesAreValidAndCoverEveryWrongAnswer) {
  std::set<std::string> covered;
  for (const auto& c : Counterexamples) {
    covered.insert(std::string("wrong_answer/") + c.solution);
    nolpkit::InputStats stats;
    std::string message;
    std::vector<std::string> lines = {c.points};
    if (c.afterLongestLine) lines.insert(lines.begin(), LongestLine());
    EXPECT_TRUE(nolpkit::ValidateInputBytes(InputOf(lines, "\r\n"), false, 0, &stats, &message))
        << c.solution << ": " << message;
  }
  for (const Solution* s : Folder("wrong_answer")) {
    EXPECT_TRUE(covered.count(s->name)) << s->name << " has no counterexample";
  }
}

// Each wrong solution answers its own case wrongly; after the longest line, some
// answer of the file is wrong.
TEST_F(SolutionsTest, EachWrongAnswerFailsItsCounterexample) {
  const std::string longest = LongestLine();
  ASSERT_EQ(longest.size(), 20999u);
  ASSERT_TRUE(Truth(longest));
  for (const auto& c : Counterexamples) {
    const Solution& s = solutions_->at(std::string("wrong_answer/") + c.solution);
    const std::string truth = Truth(c.points) ? "YES" : "NO";
    if (c.afterLongestLine) {
      const auto got = catalogue::Tokens(Answers(s, InputOf({longest, c.points}, "\r\n")));
      EXPECT_NE(got, (std::vector<std::string>{"YES", truth})) << s.name << ": " << c.why;
      continue;
    }
    const auto got = catalogue::Tokens(Answers(s, InputOf({c.points}, "\r\n")));
    EXPECT_EQ(got, std::vector<std::string>{truth == "YES" ? "NO" : "YES"})
        << s.name << ": " << c.why;
  }
}

// The right ones (accepted, and the slow one) answer every counterexample right, with
// CR LF and with LF line ends.
TEST_F(SolutionsTest, RightSolutionsAnswerEveryCounterexample) {
  std::vector<std::string> lines;
  std::vector<std::string> expected;
  for (const auto& c : Counterexamples) {
    lines.push_back(c.points);
    expected.push_back(Truth(c.points) ? "YES" : "NO");
  }
  auto right = Folder("accepted");
  for (const Solution* s : Folder("time_limit_exceeded")) right.push_back(s);
  for (const Solution* s : right) {
    for (const char* end : {"\r\n", "\n"}) {
      EXPECT_EQ(catalogue::Tokens(Answers(*s, InputOf(lines, end))), expected)
          << s->name << (end[0] == '\n' ? " (LF)" : " (CR LF)");
    }
  }
}

// Judging hosts run .py under pypy3: every Python solution gives the same answers there.
TEST_F(SolutionsTest, PythonSolutionsAnswerAlikeUnderPypy3) {
  if (!fs::exists("/usr/bin/pypy3")) GTEST_SKIP() << "no /usr/bin/pypy3";
  std::vector<std::string> lines;
  for (const auto& c : Counterexamples) lines.push_back(c.points);
  const std::string input = files_ / "all";
  kittest::WriteWhole(input, InputOf(lines, "\r\n"));
  for (const auto& [name, s] : *solutions_) {
    if (fs::path(name).extension() != ".py") continue;
    auto python = catalogue::RunLimited(s.argv, input, 20);
    auto pypy = catalogue::RunLimited({"/usr/bin/pypy3", s.argv.back()}, input, 20);
    EXPECT_EQ(pypy.exitCode, 0) << name;
    EXPECT_EQ(catalogue::Tokens(pypy.out), catalogue::Tokens(python.out)) << name;
  }
}

TEST_F(SolutionsTest, TheCrashingOneDiesOfASignalOnAValidCase) {
  std::string line = "0 0 0";
  for (int i = 1; i <= 250; ++i) {
    const std::string x = std::to_string(i);
    line.append(" ").append(x).append(" 0 0 -").append(x).append(" 0 0");
  }
  const std::string input = files_ / "big";
  kittest::WriteWhole(input, InputOf({line}, "\r\n"));
  for (const Solution* s : Folder("run_time_error")) {
    auto outcome = catalogue::RunLimited(s->argv, input, 20);
    EXPECT_EQ(outcome.signal, SIGABRT) << s->name;
  }
}

// Every solution but the slow one on all 48 files: the accepted ones are right on
// every test, the crashing one crashes, and exactly the survivors listed above are
// right on every test too.
TEST_F(SolutionsTest, TheSetRejectsAllButTheKnownSurvivors) {
  std::vector<const Solution*> runs;
  for (const auto& [name, s] : *solutions_) {
    if (s.folder != "time_limit_exceeded") runs.push_back(&s);
  }
  // verdicts[r][k - 1]: solution r on test k.
  std::vector<std::vector<Verdict>> verdicts(runs.size(), std::vector<Verdict>(48));
  const fs::path set = kittest::TestSet();
  catalogue::ForEachParallel(runs.size() * 48, [&](std::size_t i) {
    const std::size_t r = i / 48;
    const int k = static_cast<int>(i % 48) + 1;
    const std::string input = (set / nolpkit::InputName(k)).string();
    auto outcome = catalogue::RunLimited(runs[r]->argv, input, 60);
    verdicts[r][k - 1] =
        catalogue::Judge(outcome, kittest::ReadWhole(set / nolpkit::AnswerName(k)));
  });
  std::set<std::string> survivors;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const auto& v = verdicts[r];
    const auto accepted = std::count(v.begin(), v.end(), Verdict::Accepted);
    const auto crashed = std::count(v.begin(), v.end(), Verdict::Crashed);
    if (runs[r]->folder == "accepted") {
      EXPECT_EQ(accepted, 48) << runs[r]->name;
    }
    if (runs[r]->folder == "run_time_error") {
      EXPECT_GT(crashed, 0) << runs[r]->name;
    }
    if (runs[r]->folder == "wrong_answer") {
      EXPECT_EQ(crashed, 0) << runs[r]->name;
      if (accepted == 48) survivors.insert(runs[r]->name);
    }
  }
  EXPECT_EQ(survivors, SurvivorsOfTheSet);
}

// The wrong solutions that the first four supplementary tests let through: written
// after those tests, as a measure of them beyond the mistakes they were built against.
// extra.i05 was written afterwards against small_radix_key; the nine solutions from
// the classes of mistakes that got through all five were written before the tests by
// principle (extra.i06 on), and five of them answer the first five right.
const std::set<std::string> SurvivorsOfTheFirstFour = {
    "wrong_answer/small_radix_key.cpp",     "wrong_answer/diagonal_projection.cpp",
    "wrong_answer/farthest_pair_float.cpp", "wrong_answer/line_buffer_21000.cpp",
    "wrong_answer/prime_radix_key.cpp",     "wrong_answer/xor_hash.cpp"};
const std::set<std::string> SurvivorsOfTheFirstFive = {
    "wrong_answer/diagonal_projection.cpp", "wrong_answer/farthest_pair_float.cpp",
    "wrong_answer/line_buffer_21000.cpp", "wrong_answer/prime_radix_key.cpp",
    "wrong_answer/xor_hash.cpp"};

// Every solution but the slow one on the supplementary tests: the accepted ones are
// right on all of them, and every wrong one is rejected (answered wrongly or crashing)
// by at least two different tests; the survivors of the first four and of the first
// five are the ones listed above.
TEST_F(SolutionsTest, TheSupplementaryTestsRejectEveryWrongSolutionTwice) {
  const std::vector<nolpkit::ExtraTest> tests = nolpkit::ExtraTests(false);
  for (const auto& test : tests) kittest::WriteWhole(files_ / test.inputName, test.input);
  std::vector<const Solution*> runs;
  for (const auto& [name, s] : *solutions_) {
    if (s.folder != "time_limit_exceeded") runs.push_back(&s);
  }
  const std::size_t count = tests.size();
  std::vector<std::vector<Verdict>> verdicts(runs.size(), std::vector<Verdict>(count));
  catalogue::ForEachParallel(runs.size() * count, [&](std::size_t i) {
    const auto& test = tests[i % count];
    auto outcome = catalogue::RunLimited(runs[i / count]->argv, files_ / test.inputName, 60);
    verdicts[i / count][i % count] = catalogue::Judge(outcome, test.answer);
  });
  std::set<std::string> survivorsOfFour;
  std::set<std::string> survivorsOfFive;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    std::string rejectedBy;
    std::size_t rejections = 0;
    std::size_t firstFour = 0;
    std::size_t firstFive = 0;
    for (std::size_t t = 0; t < count; ++t) {
      if (verdicts[r][t] == Verdict::Accepted) continue;
      rejectedBy += " " + tests[t].inputName;
      ++rejections;
      firstFour += t < 4 ? 1 : 0;
      firstFive += t < 5 ? 1 : 0;
    }
    std::printf("%-40s rejected by:%s\n", runs[r]->name.c_str(),
                rejectedBy.empty() ? " none" : rejectedBy.c_str());
    if (runs[r]->folder == "accepted") {
      EXPECT_EQ(rejections, 0u) << runs[r]->name << " rejected by" << rejectedBy;
      continue;
    }
    EXPECT_GE(rejections, 2u) << runs[r]->name << " rejected by" << rejectedBy;
    if (firstFour == 0) survivorsOfFour.insert(runs[r]->name);
    if (firstFive == 0) survivorsOfFive.insert(runs[r]->name);
  }
  EXPECT_EQ(survivorsOfFour, SurvivorsOfTheFirstFour);
  EXPECT_EQ(survivorsOfFive, SurvivorsOfTheFirstFive);
}

}  // namespace
