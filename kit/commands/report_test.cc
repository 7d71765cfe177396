// nolpkit report on the real set: the page of a good set and of a changed one, the
// supplementary tests and a small catalogue in it, and the places it refuses to write,
// which it leaves as they were. The page itself is checked in a browser by
// testing/browser.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit_support.h"
#include "report/report_page.h"
#include "set/extra_tests.h"

namespace {

namespace fs = std::filesystem;
using Folder = kittest::TempFolder;
using kittest::ReadWhole;

kittest::RunResult Report(const std::vector<std::string>& args, const fs::path& folder = ".") {
  std::vector<std::string> argv = {NOLPKIT_PATH, "report"};
  argv.insert(argv.end(), args.begin(), args.end());
  return kittest::Run(argv, folder);
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// The supplementary tests as `nolpkit extra` writes them, all three files of each, in
// folder.
void WriteExtra(const fs::path& folder) {
  std::string message;
  ASSERT_TRUE(nolpkit::WriteExtraTests(folder, false, &message)) << message;
}

TEST(Report, TheSetWithItsSupplementaryTestsPassesAndShowsItsFigures) {
  Folder work;
  fs::create_directory(work.path() / "extra");
  WriteExtra(work.path() / "extra");
  const std::string page = work / "report.html";
  auto r =
      Report({page, "-C", kittest::TestSet().string(), "--extra", work / "extra", "--no-strength"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("every verdict passed"), std::string::npos) << r.out;
  const std::string html = ReadWhole(page);
  // Published beside measured; the digest of every file.
  EXPECT_EQ(Count(html, "13c4b20b8337f9fcacc79a4c9e50c443"), 2u);
  EXPECT_GE(Count(html, "3,656"), 2u);
  auto sha = kittest::RunShell("sha256sum nolp.i01 nolp.o48 | cut -c1-64", kittest::TestSet());
  ASSERT_EQ(sha.exitCode, 0);
  for (std::size_t at = 0; at + 64 <= sha.out.size(); at += 65)
    EXPECT_NE(html.find(sha.out.substr(at, 64)), std::string::npos) << sha.out.substr(at, 64);
  for (const nolpkit::ExtraTest& test : nolpkit::ExtraTests(false)) {
    EXPECT_NE(html.find(nolpkit::EscapeHtml(test.description)), std::string::npos)
        << test.inputName;
    EXPECT_NE(html.find(test.inputName), std::string::npos);
  }
  EXPECT_NE(html.find("made with --no-strength"), std::string::npos);
  EXPECT_EQ(html.find("<script src"), std::string::npos);
}

TEST(Report, AChangedAnswerFailsCheckAndVerifyOnAPageStillWritten) {
  Folder work;
  fs::create_directory(work.path() / "set");
  kittest::CopySet(work.path() / "set");
  const fs::path answer = work.path() / "set" / "nolp.o05";
  std::string text = ReadWhole(answer.string());
  // The first line's answer turned round.
  text = (text.rfind("YES", 0) == 0 ? "NO" + text.substr(3) : "YES" + text.substr(2));
  ASSERT_TRUE(kittest::WriteWhole(answer.string(), text));
  const std::string page = work / "report.html";
  auto r = Report({page, "-C", "set", "--no-strength"}, work.path());
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.out.find("failed: check of the set, verify of the set"), std::string::npos) << r.out;
  const std::string html = ReadWhole(page);
  // Each fault as the terminal gives it, folder, line and column, and counted as there.
  EXPECT_NE(html.find("set/nolp.o05:1:1: the second judge says"), std::string::npos);
  EXPECT_NE(html.find("1 of 48 tests do not agree"), std::string::npos);
  EXPECT_NE(html.find("verify: 95 of 96 files identical, 1 differ"), std::string::npos);
}

// Supplementary tests larger than the page holds: their cases are embedded while they
// fit, and the page says how many are left out.
TEST(Report, TheViewersCasesStayWithinTheirBound) {
  Folder work;
  fs::create_directory(work.path() / "extra");
  // Five tests of 100 cases of 1000 points each, half a million points in all.
  std::string input = "100\r\n";
  std::string line;
  for (int i = 0; i < 1000; ++i)
    line += (i ? " " : "") + std::to_string(i) + " " + std::to_string(i % 7) + " 1";
  for (int c = 0; c < 100; ++c) input += line + "\r\n";
  std::string answer;
  for (int c = 0; c < 100; ++c) answer += "NO\r\n";
  for (int k = 1; k <= 5; ++k) {
    ASSERT_TRUE(kittest::WriteWhole(work / ("extra/extra.i0" + std::to_string(k)), input));
    ASSERT_TRUE(kittest::WriteWhole(work / ("extra/extra.o0" + std::to_string(k)), answer));
  }
  const std::string page = work / "report.html";
  auto r =
      Report({page, "-C", kittest::TestSet().string(), "--extra", work / "extra", "--no-strength"});
  // Valid and checked, but not the kit's supplementary tests.
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.out.find("failed: verify of the supplementary tests"), std::string::npos) << r.out;
  const std::string html = ReadWhole(page);
  EXPECT_NE(html.find("cases of the supplementary tests are left out"), std::string::npos);
  EXPECT_LT(html.size(), 5u << 20);
}

TEST(Report, TheStrengthMatrixOfASmallCatalogue) {
  Folder work;
  fs::create_directories(work.path() / "catalogue" / "wrong_answer");
  fs::create_directories(work.path() / "catalogue" / "accepted");
  ASSERT_TRUE(kittest::WriteWhole(work / "catalogue/wrong_answer/always_yes.py",
                                  "# Wrong answer. Says YES to every case. Mistake: never looks.\n"
                                  "import sys\n"
                                  "sys.stdout.write('YES\\n' * int(sys.stdin.readline()))\n"));
  const std::string page = work / "report.html";
  auto r =
      kittest::RunShell("NOLPKIT_SOLUTIONS=catalogue '" NOLPKIT_PATH "' report report.html -C '" +
                            kittest::TestSet().string() + "' --unsafe -j 4",
                        work.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("running the catalogue's 1 solutions on 48 tests"), std::string::npos)
      << r.err;
  const std::string html = ReadWhole(page);
  EXPECT_NE(html.find("always_yes.py"), std::string::npos);
  EXPECT_NE(html.find("never looks"), std::string::npos);
  EXPECT_GE(Count(html, "o-rejected"), 2u);
}

TEST(Report, RefusesToWriteOverWhatItMayNotAndLeavesItAsItWas) {
  Folder work;
  fs::create_directory(work.path() / "set");
  kittest::CopySet(work.path() / "set");
  fs::create_directory(work.path() / "folder");
  fs::create_directory(work.path() / "empty");
  ASSERT_TRUE(kittest::WriteWhole(work / "target", "keep\n"));
  fs::create_symlink("target", work.path() / "link");
  fs::create_hard_link(work.path() / "set" / "nolp.o01", work.path() / "hard");
  const std::string answer = ReadWhole(work / "set/nolp.o01");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* said;
  };
  fs::create_directory(work.path() / "extra");
  WriteExtra(work.path() / "extra");
  const std::string description = ReadWhole(work / "extra/extra.d01");
  const Case cases[] = {
      {"an answer file of the set", {"set/nolp.o01"}, "a file this command reads"},
      {"a description of a supplementary test",
       {"extra/extra.d01", "--extra", "extra"},
       "extra/extra.d01: a file this command reads"},
      {"an input of a supplementary test",
       {"extra/extra.i02", "--extra", "extra"},
       "extra/extra.i02: a file this command reads"},
      {"another name of one", {"hard"}, "a file this command reads"},
      {"an input of the set (a link here)", {"set/nolp.i01"}, "a symbolic link"},
      {"a folder", {"folder"}, "a folder, which nolpkit does not replace"},
      {"a link", {"link"}, "a symbolic link"},
      {"a folder that is not there", {"missing/report.html"}, "missing"},
      {"no supplementary tests", {"new.html", "--extra", "empty"}, "holds no supplementary"},
      {"no set", {"new.html", "-C", "absent"}, "absent"},
      {"a folder without a set", {"new.html", "-C", "empty"}, "holds no nolp test set"},
      {"no OUT", {}, "OUT is required"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    if (std::find(args.begin(), args.end(), "-C") == args.end())
      args.insert(args.end(), {"-C", "set"});
    args.push_back("--no-strength");
    auto r = Report(args, work.path());
    EXPECT_EQ(r.exitCode, 2) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.what << ": " << r.err;
    EXPECT_FALSE(fs::exists(work / "new.html")) << c.what;
  }
  EXPECT_EQ(ReadWhole(work / "set/nolp.o01"), answer);
  EXPECT_EQ(ReadWhole(work / "extra/extra.d01"), description);
  EXPECT_EQ(ReadWhole(work / "target"), "keep\n");
  EXPECT_TRUE(fs::is_symlink(work.path() / "link"));
  EXPECT_TRUE(fs::is_empty(work.path() / "folder"));
  // Nothing left beside the places either.
  for (const auto& entry : fs::directory_iterator(work.path()))
    EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
}

// No file of the catalogue is written over, whether the page runs it or not, nor is a
// new file made in it; the catalogue is a copy here.
TEST(Report, RefusesEveryFileOfTheCatalogue) {
  Folder work;
  fs::copy(NOLP_SOURCE_DIR "/kit/trial/solutions", work.path() / "catalogue",
           fs::copy_options::recursive);
  const std::string solution = ReadWhole(work / "catalogue/accepted/box_centre.py");
  for (const char* out : {"catalogue/accepted/box_centre.py", "catalogue/accepted/new.html"}) {
    SCOPED_TRACE(out);
    auto r =
        kittest::RunShell("NOLPKIT_SOLUTIONS=catalogue " NOLPKIT_PATH " report " +
                              std::string(out) + " --no-strength -C " + kittest::TestSet().string(),
                          work.path());
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
  }
  EXPECT_EQ(ReadWhole(work / "catalogue/accepted/box_centre.py"), solution);
  EXPECT_FALSE(fs::exists(work.path() / "catalogue/accepted/new.html"));
}

// The supplementary tests are compared as verify --extra compares them: a description
// changed fails the page's verdict as it fails verify.
TEST(Report, ComparesAllThreeFilesOfEachSupplementaryTest) {
  Folder work;
  fs::create_directory(work.path() / "extra");
  WriteExtra(work.path() / "extra");
  ASSERT_TRUE(kittest::WriteWhole(work / "extra/extra.d02", "another target\r\n"));
  auto r = Report({work / "page.html", "-C", kittest::TestSet().string(), "--extra", work / "extra",
                   "--no-strength"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.out.find("failed: verify of the supplementary tests"), std::string::npos) << r.out;
  EXPECT_NE(ReadWhole(work / "page.html").find("extra.d02"), std::string::npos);
}

}  // namespace
