// The strict reader of answer files: every way a file can fail to be T lines of YES
// or NO ended by CR LF is named at its line.
#include "set/answer_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit_support.h"

namespace {

TEST(AnswerFile, IsExactlyTLinesOfYesOrNoEndedByCrLf) {
  struct Case {
    const char* fault;
    // A std::string, since one row holds a zero byte that would end a C string.
    std::string bytes;
    std::string message;  // after "NAME"; empty: valid
  } cases[] = {
      {"", "YES\r\nNO\r\nYES\r\n", ""},
      {"too few lines", "YES\r\nNO\r\n", ":3:1: the file ends after 2 of 3 answers"},
      {"an empty file", "", ":1:1: the file ends after 0 of 3 answers"},
      {"too many lines", "YES\r\nNO\r\nNO\r\nYES\r\n",
       ":4:1: more than the 3 lines of the input file's cases"},
      {"an empty line after the last", "YES\r\nNO\r\nNO\r\n\r\n",
       ":4:1: more than the 3 lines of the input file's cases"},
      {"a line feed alone", "YES\r\nNO\nYES\r\n", ":2:3: a line feed without a carriage return"},
      {"a carriage return alone", "YES\rNO\r\nYES\r\n",
       ":1:4: a carriage return without a line feed"},
      {"no last line end", "YES\r\nNO\r\nNO", ":3:3: the last line has no line end"},
      {"lower case", "YES\r\nyes\r\nNO\r\n", ":2:1: expected \"YES\" or \"NO\", found \"yes\""},
      {"a blank after the word", "YES \r\nNO\r\nNO\r\n",
       ":1:1: expected \"YES\" or \"NO\", found \"YES \""},
      {"an empty line", "YES\r\n\r\nNO\r\n", ":2:1: expected \"YES\" or \"NO\", found \"\""},
      {"binary bytes", std::string("YES\r\nN\0\xFF\r\nNO\r\n", 13),
       ":2:1: expected \"YES\" or \"NO\", found \"N\\x00\\xFF\""},
      {"a UTF-8 byte order mark", "\xEF\xBB\xBFYES\r\nNO\r\nYES\r\n",
       ":1:1: a UTF-8 byte order mark (bytes EF BB BF) at the start of the file"},
      // Cut short in the middle of a line.
      {"cut in a word", "YES\r\nN", ":2:2: the file ends in the middle of line 2 of 3"},
      {"cut before a line end", "YES\r\nNO", ":2:3: the file ends in the middle of line 2 of 3"},
      {"cut in the last word", "YES\r\nNO\r\nYE",
       ":3:3: the file ends in the middle of line 3 of 3"},
  };
  kittest::TempFolder folder;
  const std::string name = folder / "nolp.o01";
  for (const Case& c : cases) {
    // The rows share one file name, so a failed write must stop the test: the read could otherwise
    // see the row before.
    ASSERT_TRUE(kittest::WriteWhole(name, c.bytes));
    std::vector<bool> answers;
    std::string message;
    // Three lines cap the read at 3 * 5 + 1 = 16 bytes. The row with too many lines has 18, yet
    // once its first three lines have taken 13, the 3 left still show the excess.
    bool valid = nolpkit::ReadAnswerFile(name, 3, &answers, &message);
    EXPECT_EQ(valid, c.message.empty()) << c.fault;
    if (valid) {
      EXPECT_EQ(answers, (std::vector<bool>{true, false, true}));
    } else {
      EXPECT_EQ(message, name + c.message) << c.fault;
    }
  }
  // With lf, line feeds alone, and nothing else.
  std::vector<bool> answers;
  std::string message;
  ASSERT_TRUE(kittest::WriteWhole(name, "YES\nNO\nYES\n"));
  EXPECT_TRUE(nolpkit::ReadAnswerFile(name, 3, &answers, &message, true)) << message;
  EXPECT_EQ(answers, (std::vector<bool>{true, false, true}));
  ASSERT_TRUE(kittest::WriteWhole(name, "YES\nNO\r\nYES\n"));
  EXPECT_FALSE(nolpkit::ReadAnswerFile(name, 3, &answers, &message, true));
  EXPECT_EQ(message,
            name + ":2:3: expected a line feed alone (line ends --lf), found a carriage return");
}

}  // namespace
