// The package's content gathered from the real set and a small catalogue: the tests and
// their descriptions in order, the supplementary tests taken only as the kit writes
// them, the wrong solutions kept only where the packaged data reject them, the time
// limit measured from the accepted ones or given.
#include "package/package_content.h"

#include <gtest/gtest.h>

#include <functional>

#include "exit_status.h"
#include "kit_support.h"
#include "set/extra_hacks.h"
#include "set/extra_tests.h"
#include "set/set_files.h"

namespace {

namespace fs = std::filesystem;

// accepted/sort_pairs.cpp; wrong_answer/odd_means_no.cpp, which the 48 reject, and
// small_radix_key.cpp, which only the fifth supplementary test rejects;
// time_limit_exceeded/cubic_count.cpp, kept without being run.
class Gathered : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path source = fs::path(NOLP_SOLUTIONS_DIR);
    for (const char* s :
         {"accepted/sort_pairs.cpp", "wrong_answer/odd_means_no.cpp",
          "wrong_answer/small_radix_key.cpp", "time_limit_exceeded/cubic_count.cpp"}) {
      fs::create_directories(fs::path(catalogue_ / s).parent_path());
      fs::copy_file(source / s, catalogue_ / s);
    }
    for (const nolpkit::ExtraTest& t : nolpkit::ExtraTests(true)) {
      ASSERT_TRUE(kittest::WriteWhole(extra_ / t.inputName, t.input));
      ASSERT_TRUE(kittest::WriteWhole(extra_ / t.answerName, t.answer));
    }
    options_.dir = kittest::TestSet();
    options_.catalogue = catalogue_.path();
    options_.unsafe = true;  // the kit's own solutions, and no sandbox needed here
  }

  int Gather() { return nolpkit::GatherPackage(options_, &content_, &report_, &message_); }

  kittest::TempFolder catalogue_, extra_;
  nolpkit::GatherOptions options_;
  nolpkit::PackageContent content_;
  nolpkit::GatherReport report_;
  std::string message_;
};

std::vector<std::string> Paths(const nolpkit::PackageContent& c) {
  std::vector<std::string> paths;
  for (const nolpkit::PackageSubmission& s : c.submissions) paths.push_back(s.path);
  return paths;
}

TEST_F(Gathered, TheSetWithItsExtraTestsAndTheSubmissionsTheyReject) {
  options_.extraDir = extra_.path();
  options_.format = nolpkit::PackageFormat::V2023_07;
  ASSERT_EQ(Gather(), nolpkit::ExitOk) << message_;
  const std::vector<nolpkit::ExtraTest> extra = nolpkit::ExtraTests(false);
  ASSERT_EQ(content_.tests.size(), 48 + extra.size());
  EXPECT_EQ(report_.extraTests, static_cast<int>(extra.size()));
  EXPECT_EQ(
      content_.tests[6].description,
      "test 7 of 48 (nolp.i07): T = 35 cases, n from 168 to 962 (22111 points), 28 YES, 7 NO");
  EXPECT_EQ(content_.tests[0].input, kittest::ReadWhole(kittest::TestSet() / "nolp.i01"));
  for (std::size_t i = 0; i < extra.size(); ++i) {
    EXPECT_EQ(content_.tests[48 + i].description, extra[i].description);
    EXPECT_EQ(content_.tests[48 + i].input, nolpkit::ExtraTests(true)[i].input);
  }
  // The digests that name the problem are the 48 tests' alone.
  EXPECT_EQ(content_.setDigests.size(), 48u * 130);

  EXPECT_EQ(Paths(content_),
            (std::vector<std::string>{
                "accepted/sort_pairs.cpp", "time_limit_exceeded/cubic_count.cpp",
                "wrong_answer/odd_means_no.cpp", "wrong_answer/small_radix_key.cpp"}));
  EXPECT_EQ(content_.submissions[0].source,
            kittest::ReadWhole(fs::path(NOLP_SOLUTIONS_DIR) / "accepted/sort_pairs.cpp"));
  EXPECT_TRUE(report_.leftOut.empty());
  EXPECT_EQ(report_.wrongKept, 2);

  EXPECT_FALSE(report_.limitGiven);
  EXPECT_EQ(report_.limitFrom, "accepted/sort_pairs.cpp");
  EXPECT_EQ(report_.timeLimit,
            nolpkit::PackageTimeLimit(report_.slowestSeconds, nolpkit::PackageFormat::V2023_07));
  EXPECT_EQ(content_.metadata.timeLimit, report_.timeLimit);
  // The same set, the same digests: a second export keeps the uuid, here with the
  // supplementary tests that the kit holds itself, in place of a folder of them.
  nolpkit::PackageContent again;
  options_.metadata.timeLimit = 7;
  options_.extraDir.reset();
  ASSERT_EQ(nolpkit::GatherPackage(options_, &again, &report_, &message_), nolpkit::ExitOk);
  EXPECT_EQ(again.setDigests, content_.setDigests);
  ASSERT_EQ(again.tests.size(), 48 + extra.size());
  EXPECT_EQ(report_.extraTests, static_cast<int>(extra.size()));
  EXPECT_EQ(again.tests.back().input, extra.back().input);
  EXPECT_TRUE(report_.limitGiven);
  EXPECT_EQ(report_.timeLimit, 7);
  EXPECT_EQ(again.metadata.timeLimit, 7);
}

TEST_F(Gathered, SupplementaryTestsOnlyAsTheKitWritesThem) {
  const std::vector<nolpkit::ExtraTest> crlf = nolpkit::ExtraTests(false);
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> change;
    int status;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"a changed byte",
       [&](const fs::path& d) {
         std::string a = crlf[1].answer;
         a[0] = a[0] == 'Y' ? 'N' : 'Y';
         kittest::WriteWhole(d / crlf[1].answerName, a);
       },
       nolpkit::ExitFailed, "extra.o02: not the file nolpkit extra writes (other bytes)"},
      {"one test in CR LF among LF ones",
       [&](const fs::path& d) { kittest::WriteWhole(d / crlf[2].inputName, crlf[2].input); },
       nolpkit::ExitFailed, "other line ends than the rest"},
      {"a test missing", [&](const fs::path& d) { fs::remove(d / crlf.back().inputName); },
       nolpkit::ExitFailed, "supplementary tests, where nolpkit extra writes"},
      {"an answer missing", [&](const fs::path& d) { fs::remove(d / crlf[0].answerName); },
       nolpkit::ExitUsage, "extra.o01"},
      {"no folder", [&](const fs::path& d) { fs::remove_all(d); }, nolpkit::ExitUsage,
       "not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kittest::TempFolder copy;
    fs::copy(extra_.path(), copy.path(), fs::copy_options::recursive);
    c.change(copy.path());
    options_.extraDir = copy.path();
    EXPECT_EQ(Gather(), c.status) << message_;
    EXPECT_NE(message_.find(c.says), std::string::npos) << message_;
  }
}

// A test of kept counterexamples after the kit's own (extra --hacks) goes into the
// package as verify holds it: whole, or refused once a byte of it has changed.
TEST_F(Gathered, AHacksTestAfterTheKitsOwn) {
  const int number = static_cast<int>(nolpkit::ExtraTests(true).size()) + 1;
  kittest::TempFolder hacks;
  ASSERT_TRUE(kittest::WriteWhole(hacks / "a.in", "1\n0 0 0 1 1 1 2 2 3\n"));
  nolpkit::ExtraTest test;
  ASSERT_TRUE(nolpkit::HacksTest(hacks.path(), number, true, &test, &message_)) << message_;
  ASSERT_TRUE(kittest::WriteWhole(extra_ / test.inputName, test.input));
  ASSERT_TRUE(kittest::WriteWhole(extra_ / test.answerName, test.answer));
  ASSERT_TRUE(
      kittest::WriteWhole(extra_ / nolpkit::ExtraDescriptionName(number), test.description + "\n"));
  options_.extraDir = extra_.path();
  options_.metadata.timeLimit = 7;
  ASSERT_EQ(Gather(), nolpkit::ExitOk) << message_;
  ASSERT_EQ(content_.tests.size(), 48u + number);
  EXPECT_EQ(report_.extraTests, number);
  EXPECT_EQ(content_.tests.back().input, test.input);
  EXPECT_EQ(content_.tests.back().answer, "NO\n");
  EXPECT_EQ(content_.tests.back().description, "hacks: a.in");

  ASSERT_TRUE(kittest::WriteWhole(extra_ / test.answerName, "YES\n"));
  content_ = nolpkit::PackageContent();
  EXPECT_EQ(Gather(), nolpkit::ExitFailed);
  EXPECT_NE(message_.find(test.inputName), std::string::npos) << message_;
}

}  // namespace
