// check: the real set agrees; a flipped answer, a damaged input and a damaged answer
// file are each caught and named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit_support.h"
#include "set/set_files.h"

namespace {

namespace fs = std::filesystem;

// The line feed is cut off but a carriage return before it stays, and a line feed at the end opens
// no further line: "a\r\nb\r\n" gives "a\r" and "b\r". Empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The line number (from 1) of the first line of a CR LF answer text that is word.
std::size_t FirstLineOf(const std::string& answers, const std::string& word) {
  std::vector<std::string> lines = Lines(answers);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Lines leaves the carriage return on, so the word is compared with one added.
    if (lines[i] == word + "\r") return i + 1;
  }
  // Lines are counted from 1, so 0 is free to say that none matched.
  return 0;
}

// Replaces line `line` (from 1) of a CR LF text by `by`.
std::string ReplaceLine(const std::string& text, std::size_t line, const std::string& by) {
  std::size_t at = 0;
  // Steps over line - 1 line feeds. The line must exist: where no line feed is left, npos + 1
  // wraps to 0 and the search starts over from the top.
  for (std::size_t i = 1; i < line; ++i) at = text.find('\n', at) + 1;
  return text.substr(0, at) + by + text.substr(text.find('\n', at) - 1);
}

TEST(CheckCommand, TheRealSetAgrees) {
  kittest::RunResult run = kittest::Run({NOLPKIT_PATH, "check"}, kittest::TestSet());
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  std::vector<std::string> lines = Lines(run.out);
  // One line for each of the 48 tests, then the verdict.
  ASSERT_EQ(lines.size(), 49u) << run.out;
  for (int k = 1; k <= nolpkit::TestCount; ++k) {
    const std::string& line = lines[k - 1];
    // Run inside the set with DIR left at ".", check shows the bare names, so the line starts with
    // the 8 characters of "nolp.i01" and no folder.
    EXPECT_EQ(line.substr(0, 8), nolpkit::InputName(k)) << line;
    EXPECT_EQ(line.substr(line.size() - 4), "  ok") << line;
  }
  EXPECT_EQ(lines.back(), "all 48 tests agree");
  EXPECT_EQ(run.err, "");
}

// One answer is flipped each way, in two files, because check stops at the first disagreement of a
// file.
TEST(CheckCommand, CatchesAFlippedAnswer) {
  kittest::TempFolder folder;
  kittest::CopySet(folder.path());
  const std::string o17 = kittest::ReadWhole(folder / "nolp.o17");
  const std::string o30 = kittest::ReadWhole(folder / "nolp.o30");
  const std::size_t yes = FirstLineOf(o17, "YES");
  const std::size_t no = FirstLineOf(o30, "NO");
  ASSERT_TRUE(yes > 0 && no > 0);
  ASSERT_TRUE(kittest::WriteWhole(folder / "nolp.o17", ReplaceLine(o17, yes, "NO")));
  ASSERT_TRUE(kittest::WriteWhole(folder / "nolp.o30", ReplaceLine(o30, no, "YES")));

  kittest::RunResult run = kittest::Run({NOLPKIT_PATH, "check"}, folder.path());
  EXPECT_EQ(run.exitCode, 1);
  const std::string said17 =
      "nolp.o17:" + std::to_string(yes) + ":1: the second judge says YES, the file says NO\n";
  const std::string said30 =
      "nolp.o30:" + std::to_string(no) + ":1: the second judge says NO, the file says YES\n";
  EXPECT_NE(run.out.find("disagrees\n" + said17), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("disagrees\n" + said30), std::string::npos) << run.out;
  EXPECT_EQ(Lines(run.out).back(), "2 of 48 tests do not agree");

  // Given a folder, the names are the folder's.
  run = kittest::Run({NOLPKIT_PATH, "check", folder.path().string()}, "/");
  EXPECT_EQ(run.exitCode, 1);
  // The message holds no slash, so joining it as a path just puts the folder and a slash before
  // it.
  EXPECT_NE(run.out.find((folder.path() / said17).string()), std::string::npos) << run.out;
}

// The supplementary tests are checked after the 48 as they are, under their own names.
TEST(CheckCommand, ChecksTheSupplementaryTestsToo) {
  kittest::TempFolder folder;
  const std::string extra = folder / "extra";
  ASSERT_EQ(kittest::Run({NOLPKIT_PATH, "extra", extra}).exitCode, 0);
  kittest::RunResult run =
      kittest::Run({NOLPKIT_PATH, "check", "--extra", extra}, kittest::TestSet());
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  std::vector<std::string> lines = Lines(run.out);
  // The 48, at least one supplementary test, and the verdict.
  ASSERT_GE(lines.size(), 50u) << run.out;
  // Index 48 is the first line after the set's own; 11 is the length of "/extra.i01 ".
  EXPECT_EQ(lines[48].substr(0, extra.size() + 11), extra + "/extra.i01 ") << lines[48];
  // Taken from the output, less the verdict line, so the number of supplementary tests is not
  // fixed here.
  const int total = static_cast<int>(lines.size()) - 1;
  EXPECT_EQ(lines.back(), "all " + std::to_string(total) + " tests agree");

  const std::string o03 = kittest::ReadWhole(extra + "/extra.o03");  // every answer NO
  ASSERT_TRUE(kittest::WriteWhole(extra + "/extra.o03", ReplaceLine(o03, 7, "YES")));
  run = kittest::Run({NOLPKIT_PATH, "check", "--extra", extra}, kittest::TestSet());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("disagrees\n" + extra +
                         "/extra.o03:7:1: the second judge says NO, the file says YES\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(Lines(run.out).back(), "1 of " + std::to_string(total) + " tests do not agree");

  // The folder is there but holds no test: a usage error (2), not a disagreement (1).
  fs::create_directory(folder / "empty");
  run = kittest::Run({NOLPKIT_PATH, "check", "--extra", folder / "empty"}, kittest::TestSet());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("no supplementary test"), std::string::npos) << run.err;
}

TEST(CheckCommand, NamesADamagedOrMissingFile) {
  kittest::TempFolder folder;
  kittest::CopySet(folder.path());
  fs::remove(folder / "nolp.i05");
  ASSERT_TRUE(kittest::WriteWhole(folder / "nolp.i05", "2\r\n1 2 3\r\n1 2 03\r\n"));
  const std::string o06 = kittest::ReadWhole(folder / "nolp.o06");
  // Cuts the last line feed, so the fault lies in the last line, whose number is the line count of
  // the undamaged text.
  ASSERT_TRUE(kittest::WriteWhole(folder / "nolp.o06", o06.substr(0, o06.size() - 1)));
  // A missing answer file counts as a test that does not agree, exit 1; exit 2 is kept for one
  // that is there but cannot be read.
  fs::remove(folder / "nolp.o09");

  kittest::RunResult run = kittest::Run({NOLPKIT_PATH, "check"}, folder.path());
  EXPECT_EQ(run.exitCode, 1);
  for (const std::string& said : std::vector<std::string>{
           "nolp.i05  invalid\nnolp.i05:3:5: expected a coordinate in shortest form, found "
           "\"03\" (a leading zero)\n",
           ":" + std::to_string(Lines(o06).size()) + ":4: a carriage return without a line feed\n",
           "nolp.o09: No such file or directory\n",
       }) {
    EXPECT_NE(run.out.find(said), std::string::npos) << said << " in\n" << run.out;
  }
  EXPECT_EQ(Lines(run.out).back(), "3 of 48 tests do not agree");

  EXPECT_EQ(kittest::Run({NOLPKIT_PATH, "check", "no-such-folder"}, folder.path()).exitCode, 2);
}

}  // namespace
