// The test of kept counterexamples: every case of the folder's NAME.in files in name
// order, judged by the kit, its description naming them; and the rule verify holds a
// written one to.
#include "set/extra_hacks.h"

#include <gtest/gtest.h>

#include "kit_support.h"
#include "set/set_files.h"

namespace {

using namespace nolpkit;
namespace fs = std::filesystem;

TEST(ExtraHacks, FoldsEveryCounterexampleInNameOrder) {
  kittest::TempFolder folder;
  kittest::WriteWhole(folder.path() / "b.in", "1\r\n0 0 0 1 1 1 3 3 3\r\n");
  kittest::WriteWhole(folder.path() / "a.in", "2\n5 5 5\n0 0 0 1 0 0\n");  // LF alone too
  kittest::WriteWhole(folder.path() / "a.ans", "YES\nYES\n");              // not an input: left out
  ExtraTest test;
  std::string message;
  ASSERT_TRUE(HacksTest(folder.path(), 6, false, &test, &message)) << message;
  EXPECT_EQ(test.inputName, "extra.i06");
  EXPECT_EQ(test.input, "3\r\n5 5 5\r\n0 0 0 1 0 0\r\n0 0 0 1 1 1 3 3 3\r\n");
  EXPECT_EQ(test.answer, "YES\r\nYES\r\nNO\r\n");
  EXPECT_EQ(test.description, "hacks: a.in, b.in");
  ASSERT_TRUE(HacksTest(folder.path(), 6, true, &test, &message)) << message;
  EXPECT_EQ(test.answer, "YES\nYES\nNO\n");

  // Written as extra writes it, it holds to its rule; a changed answer does not.
  kittest::TempFolder out;
  kittest::WriteWhole(out.path() / ExtraInputName(6), test.input);
  kittest::WriteWhole(out.path() / ExtraAnswerName(6), test.answer);
  kittest::WriteWhole(out.path() / ExtraDescriptionName(6), test.description + "\n");
  std::string why;
  EXPECT_TRUE(HoldsHacksTest(out.path(), 6, &why)) << why;
  kittest::WriteWhole(out.path() / ExtraAnswerName(6), "YES\nYES\nYES\n");
  EXPECT_FALSE(HoldsHacksTest(out.path(), 6, &why));
  EXPECT_NE(why.find("not the kit's judge's answers"), std::string::npos) << why;
  // A test of the kit's own is no such test.
  kittest::WriteWhole(out.path() / ExtraDescriptionName(6), "the longest line\n");
  EXPECT_FALSE(HoldsHacksTest(out.path(), 6, &why));
  EXPECT_EQ(why, "");
}

TEST(ExtraHacks, RefusesAnInvalidFileTooManyCasesAndAnEmptyFolder) {
  kittest::TempFolder folder;
  ExtraTest test;
  std::string message;
  EXPECT_FALSE(HacksTest(folder.path(), 6, false, &test, &message));
  EXPECT_NE(message.find("no counterexample"), std::string::npos) << message;
  std::string many = "100\r\n";
  for (int i = 0; i < 100; ++i) many += std::to_string(i) + " 0 0\r\n";
  kittest::WriteWhole(folder.path() / "a.in", many);
  ASSERT_TRUE(HacksTest(folder.path(), 6, false, &test, &message)) << message;
  kittest::WriteWhole(folder.path() / "b.in", "1\r\n1 2 3\r\n");
  EXPECT_FALSE(HacksTest(folder.path(), 6, false, &test, &message));
  EXPECT_NE(message.find("more than 100 cases"), std::string::npos) << message;
  kittest::WriteWhole(folder.path() / "b.in", "1\r\n1 2 3 4\r\n");
  EXPECT_FALSE(HacksTest(folder.path(), 6, false, &test, &message));
  EXPECT_NE(message.find("b.in"), std::string::npos) << message;
}

}  // namespace
