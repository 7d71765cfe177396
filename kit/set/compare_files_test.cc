// The byte comparison behind verify, where it is easiest to get wrong: line and column
// of the first difference when it lies beyond the first chunk read, a file that ends
// early on either side, a carriage return as the last column of its line.
#include "set/compare_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit_support.h"

namespace {

using nolpkit::Difference;

struct Case {
  const char* what;
  std::string first;
  std::string second;
  Difference expected;
};

// Lines of ten bytes, "nnnnnnnn\r\n": 100000 bytes reach well into the second chunk.
std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string number = std::to_string(10000000 + i);
    text += number + "\r\n";
  }
  return text;
}

TEST(CompareFiles, FindsTheFirstDifferenceWithItsLineAndColumn) {
  const std::string long_ = Lines(10000);
  std::string changed = long_;
  changed[87654] = 'x';  // line 8766, column 5
  std::string returnChanged = long_;
  returnChanged[99998] = ' ';  // the last line's carriage return: column 9
  const std::vector<Case> cases = {
      {"identical", long_, long_, {true, 100000, 10001, 1, -1, -1}},
      {"both empty", "", "", {true, 0, 1, 1, -1, -1}},
      {"first byte", "a\r\n", "b\r\n", {false, 0, 1, 1, 'a', 'b'}},
      {"beyond the first chunk", changed, long_, {false, 87654, 8766, 5, 'x', '8'}},
      {"a carriage return", returnChanged, long_, {false, 99998, 10000, 9, ' ', '\r'}},
      {"the first ends early", long_.substr(0, 70000), long_, {false, 70000, 7001, 1, -1, '1'}},
      {"the second ends early", long_, long_.substr(0, 65541), {false, 65541, 6555, 2, '0', -1}},
      {"one empty", "", "x", {false, 0, 1, 1, -1, 'x'}},
  };
  kittest::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(kittest::WriteWhole(folder / "a", c.first));
    ASSERT_TRUE(kittest::WriteWhole(folder / "b", c.second));
    Difference d;
    std::string message;
    ASSERT_TRUE(nolpkit::CompareFiles(folder / "a", folder / "b", &d, &message)) << message;
    EXPECT_EQ(d.same, c.expected.same);
    EXPECT_EQ(d.offset, c.expected.offset);
    EXPECT_EQ(d.line, c.expected.line);
    EXPECT_EQ(d.column, c.expected.column);
    EXPECT_EQ(d.first, c.expected.first);
    EXPECT_EQ(d.second, c.expected.second);
  }
}

TEST(CompareFiles, NamesAFileThatCannotBeRead) {
  kittest::TempFolder folder;
  ASSERT_TRUE(kittest::WriteWhole(folder / "a", "a"));
  Difference d;
  std::string message;
  EXPECT_FALSE(nolpkit::CompareFiles(folder / "a", folder / "missing", &d, &message));
  EXPECT_EQ(message, folder / "missing" + ": No such file or directory");
}

}  // namespace
