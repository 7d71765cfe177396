#include "report/report_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolpkit {
namespace {

TEST(CountUnmatched, CountsPointsWithoutAMirrorThroughTheCentroid) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> coords;
    std::uint32_t unmatched;
  };
  const Case cases[] = {
      {"no points", {}, 0},
      {"one point is its own mirror", {5, -7, 9}, 0},
      {"an even symmetric set", {0, 0, 0, 2, 2, 2, 1, 0, 0, 1, 2, 2}, 0},
      {"an odd one with its centre", {-3, 1, 4, 3, -1, -4, 0, 0, 0}, 0},
      // Two points of different pairs moved by +1 and -1: the centroid stays, so the
      // moved points and their partners have lost their mirrors.
      {"a near miss", {0, 0, 1, 2, 2, 2, 1, 0, -1, 1, 2, 2, 1, 1, 5, 1, 1, -3}, 4},
      // The centroid (1/3, 0, 0) gives no point an integer mirror.
      {"mirrors off the grid", {0, 0, 0, 1, 0, 0, 0, 1, 0}, 3},
      // Sums and products past 32 bits.
      {"extreme coordinates",
       {2147483647, -2147483647 - 1, 2147483647, -2147483647 - 1, 2147483647, -2147483647 - 1},
       0},
  };
  for (const Case& c : cases) EXPECT_EQ(CountUnmatched(c.coords), c.unmatched) << c.what;
}

ReportData SmallReport() {
  ReportData d;
  d.title = "set <one>";
  d.verdicts = {{"validate", "the set", true, 48, 48, "files", "48 files valid", {}},
                {"check",
                 "the supplementary tests",
                 false,
                 2,
                 3,
                 "tests",
                 "1 of 3 tests do not agree",
                 {{"near.o1:2:1: NO <", "near.o1", 2, 1, "NO\r\n", 0, false, false}}}};
  d.figures = {{"cases", "3,656", "3,656", ""}, {"YES answers", "1,494", "1,493", ""}};
  ReportStatsRow row;
  row.test = "1";
  row.cases = 14;
  d.stats = {row};
  d.charts = {{"the set", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>"}};
  d.extraTests = {{"near & far", 2, 4, 6, 1, "a sum compared in floating point"}};
  d.digests = {{"nolp.i01", std::string(64, 'a')}};
  // The test's name would end the data block if it went in unescaped.
  d.cases = {{"</script><b>x</b>", 1, true, {1, -2, 3}, 0, "first YES"},
             {"wide", 2, false, {40000, 0, 0, 1, 1, 1}, 2, "near miss"}};
  d.casesNote = "Every case's <points>.";
  return d;
}

TEST(RenderReport, EscapesEveryTextAndKeepsTheDataBlockWhole) {
  std::string page = RenderReport(SmallReport());
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_NE(page.find("set &lt;one&gt;"), std::string::npos);
  EXPECT_NE(page.find("near &amp; far"), std::string::npos);
  EXPECT_NE(page.find("Every case&#39;s &lt;points&gt;."), std::string::npos);
  std::size_t block = page.find("<script type=\"application/json\"");
  ASSERT_NE(block, std::string::npos);
  std::size_t end = page.find("</script>", block);
  EXPECT_NE(page.find("\\u003c/script\\u003e\\u003cb\\u003e", block), std::string::npos);
  EXPECT_LT(page.find("\"near miss\"", block), end);  // the last case is still inside
  // The picture goes in without its XML declaration.
  EXPECT_EQ(page.find("<?xml"), std::string::npos);
  EXPECT_NE(page.find("<svg xmlns"), std::string::npos);
  // Figures that differ are marked.
  EXPECT_NE(page.find("DIFFERENT"), std::string::npos);
}

TEST(RenderReport, PacksCoordinatesInTwoBytesWhileTheyFit) {
  std::string page = RenderReport(SmallReport());
  // 1, -2, 3 as 01 00 fe ff 03 00.
  EXPECT_NE(page.find("\"w\":2,\"p\":\"AQD+/wMA\""), std::string::npos);
  // 40000 needs four bytes: 40 9c 00 00, then 0 0 1 1 1.
  EXPECT_NE(page.find("\"w\":4,\"p\":\"QJwAAAAAAAAAAAAAAQAAAAEAAAABAAAA\""), std::string::npos);
}

TEST(RenderReport, FetchesNothing) {
  ReportData d = SmallReport();
  std::string page = RenderReport(d);
  for (const char* fetch : {"<link", " src=", "url(", "@import", "<iframe", "<img"})
    EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;
  EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
}

TEST(RenderReport, SaysWhenTheStrengthMatrixWasNotRun) {
  ReportData d = SmallReport();
  std::string page = RenderReport(d);
  EXPECT_NE(page.find("id=\"strength\""), std::string::npos);
  EXPECT_NE(page.find("--no-strength"), std::string::npos);
  d.strength.present = true;
  d.strength.codes = {{"W", "wrong answer", ReportOutcome::Rejected}};
  d.strength.solutions = {{"always YES", "says YES", false, false}};
  d.strength.tests = {"nolp.i01"};
  d.strength.cells = {{"W"}};
  page = RenderReport(d);
  EXPECT_EQ(page.find("--no-strength"), std::string::npos);
  EXPECT_NE(
      page.find("<td class=\"o-rejected\" title=\"nolp.i01, always YES: wrong answer\">W</td>"),
      std::string::npos);
  // With its run: the seconds in the cell, memory and detail in its title, and a link to
  // the failed case where the viewer holds it.
  d.strength.runs = {{{0.25, 2048, "case 1: NO expected, YES given", 1}}};
  d.cases[0].test = "nolp.i01";
  page = RenderReport(d);
  EXPECT_NE(page.find("title=\"nolp.i01, always YES: wrong answer, 0.25 s, 2.0 MiB; case 1: NO "
                      "expected, YES given\"><a href=\"#viewer\" data-case=\"0\">W</a><span "
                      "class=\"sec\">0.25</span>"),
            std::string::npos);
}

TEST(RenderReport, ListsEveryFaultInOneFormEachALinkToItsLine) {
  ReportData d = SmallReport();
  ReportStatsRow unread;
  unread.test = "2";
  unread.read = false;
  unread.fault = {"set/nolp.i02:1:3: a fault", "set/nolp.i02", 1, 3, "12 4\r\n", 2, false, false};
  d.stats.push_back(unread);
  d.figures[0].leftOut = "left out: nolp.i02 (not valid)";
  const std::string page = RenderReport(d);
  EXPECT_NE(page.find("<a class=\"mono\" href=\"#fault-1\">near.o1:2:1: NO &lt;</a>"),
            std::string::npos);
  EXPECT_NE(page.find("<td colspan=\"10\" class=\"text unread\">not read: <a class=\"mono\" "
                      "href=\"#fault-2\">set/nolp.i02:1:3: a fault</a>"),
            std::string::npos);
  // The view of the line marks the column's byte and shows the line end.
  EXPECT_NE(page.find("id=\"fault-2\""), std::string::npos);
  EXPECT_NE(page.find("12<mark> </mark>4\u240d\u240a"), std::string::npos);
  EXPECT_NE(page.find("not compared: left out: nolp.i02"), std::string::npos);
}

}  // namespace
}  // namespace nolpkit
