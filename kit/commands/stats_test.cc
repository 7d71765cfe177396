// nolpkit stats on the real set: the totals the set is known by, the table, the
// tab-separated form, the picture and the warnings of files whose answers are all alike.
#include <gtest/gtest.h>

#include <sstream>

#include "kit_support.h"

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, separator);) parts.push_back(part);
  return parts;
}

TEST(Stats, TotalsOfTheRealSetInEveryForm) {
  ASSERT_FALSE(kittest::TestSet().empty());
  const std::string dir = kittest::TestSet().string();
  auto tsv = kittest::Run({NOLPKIT_PATH, "stats", "--tsv", dir});
  ASSERT_EQ(tsv.exitCode, 0) << tsv.err;
  std::vector<std::string> lines = Split(tsv.out, '\n');
  ASSERT_EQ(lines.size(), 50u);  // header, 48 tests, totals
  EXPECT_EQ(lines[0],
            "test\tT\tleast_n\tmost_n\tpoints\tYES\tNO\tinput_bytes\tanswer_bytes\t"
            "least_coordinate\tgreatest_coordinate");
  std::vector<std::string> total = Split(lines[49], '\t');
  ASSERT_EQ(total.size(), 11u);
  EXPECT_EQ(total[0], "total");
  EXPECT_EQ(total[1], "3656");                // cases
  EXPECT_EQ(total[5], "1494");                // YES
  EXPECT_EQ(total[6], "2162");                // NO
  EXPECT_EQ(total[7], "46995520");            // input bytes
  EXPECT_EQ(Split(lines[7], '\t')[1], "35");  // test 7: 7 * ((7 + 3) div 2) cases
  // Both outputs warn of the two files whose answers are all YES.
  for (std::string name : {"nolp.o01", "nolp.o04"})
    EXPECT_NE(tsv.err.find(name + ": every answer is YES"), std::string::npos) << tsv.err;
  EXPECT_EQ(std::count(tsv.err.begin(), tsv.err.end(), '\n'), 2);

  kittest::TempFolder pictures;
  const std::string svg = (pictures / "set.svg");
  auto table = kittest::Run({NOLPKIT_PATH, "stats", dir, "--svg", svg});
  ASSERT_EQ(table.exitCode, 0) << table.err;
  std::vector<std::string> rows = Split(table.out, '\n');
  ASSERT_EQ(rows.size(), 51u);  // header, 48 tests, rule, totals
  EXPECT_NE(rows[50].find("3,656"), std::string::npos) << rows[50];
  EXPECT_NE(rows[50].find("46,995,520"), std::string::npos) << rows[50];
  EXPECT_EQ(table.err, tsv.err);
  std::string picture = kittest::ReadWhole(svg);
  EXPECT_EQ(picture.rfind("<?xml", 0), 0u);
  EXPECT_NE(picture.find("</svg>"), std::string::npos);
  EXPECT_NE(picture.find("test 48: T 100, 4 YES, 96 NO"), std::string::npos);
  EXPECT_NE(picture.find("test 2: n from 73 to 1000"), std::string::npos);
  EXPECT_NE(picture.find("nolp.o04: every answer is YES"), std::string::npos);
}

TEST(Stats, ReportsTheFirstFaultOfAFileAndDrawsNothing) {
  kittest::TempFolder set;
  kittest::CopySet(set.path());
  std::string answers = kittest::ReadWhole(set / "nolp.o09");
  ASSERT_TRUE(kittest::WriteWhole(set / "nolp.o09", answers + "NO\r\n"));
  auto run = kittest::Run({NOLPKIT_PATH, "stats", set.path().string(), "--svg", (set / "set.svg")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("nolp.o09:43:1: more than the 42 lines"), std::string::npos) << run.err;
  EXPECT_TRUE(run.out.empty()) << run.out;
  EXPECT_FALSE(std::filesystem::exists(set / "set.svg"));
}

}  // namespace

// One form for a file's name and a fault's place in every subcommand: the name as given
// relative to DIR (no "./" in the current folder) and FILE:LINE:COLUMN.
TEST(Names, AreTheSameInStatsCheckAndVerify) {
  kittest::TempFolder parent;
  const std::filesystem::path set = parent.path() / "set";
  std::filesystem::create_directory(set);
  kittest::CopySet(set);
  std::string answers = kittest::ReadWhole((set / "nolp.o09").string());
  ASSERT_TRUE(kittest::WriteWhole((set / "nolp.o09").string(), answers + "NO\r\n"));
  const std::string said = "nolp.o09:43:1: ";
  struct Case {
    std::string subcommand;
    std::vector<std::string> dir;  // none: the current folder
    std::string shown;             // the folder's part of the name
  } cases[] = {
      {"stats", {}, ""},
      {"stats", {"."}, ""},
      {"stats", {"./"}, ""},
      {"check", {}, ""},
      {"check", {"."}, ""},
      {"check", {"./"}, ""},
      {"verify", {}, ""},
      {"verify", {"./"}, ""},
      {"stats", {"../set"}, "../set/"},
      {"check", {"../set"}, "../set/"},
      {"verify", {"../set"}, "../set/"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {NOLPKIT_PATH, c.subcommand};
    argv.insert(argv.end(), c.dir.begin(), c.dir.end());
    auto run = kittest::Run(argv, set);
    const std::string text = c.subcommand == "stats" ? run.err : "\n" + run.out;
    EXPECT_EQ(run.exitCode, 1) << text;
    const std::string where = (c.subcommand == "stats" ? "nolpkit stats: " : "\n") + c.shown + said;
    EXPECT_NE(text.find(where), std::string::npos) << where << " in\n" << text;
  }
}
