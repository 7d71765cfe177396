// The statement's figure: a PDF whose table of objects points where each object
// starts, as a reader that trusts it needs.
#include "package/package_figure.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace {

TEST(PackageFigure, PdfTableOfObjectsPointsAtEachObject) {
  const std::string pdf = nolpkit::FigurePdf();
  ASSERT_EQ(pdf.rfind("%PDF-1.4\n", 0), 0u);
  ASSERT_TRUE(pdf.ends_with("\n%%EOF\n"));
  const std::size_t startxref = pdf.rfind("startxref\n");
  ASSERT_NE(startxref, std::string::npos);
  const std::size_t xref = std::strtoull(pdf.c_str() + startxref + 10, nullptr, 10);
  ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0) << xref;
  std::istringstream table(pdf.substr(xref + 5));
  int first = -1, count = 0;
  table >> first >> count;
  ASSERT_EQ(first, 0);
  ASSERT_EQ(count, 6);
  std::string line;
  std::getline(table, line);
  for (int object = 0; object < count; ++object) {
    ASSERT_TRUE(std::getline(table, line));
    ASSERT_EQ(line.size(), 19u) << line;  // 20 bytes with the line feed
    if (object == 0) continue;
    const std::size_t at = std::strtoull(line.c_str(), nullptr, 10);
    EXPECT_EQ(pdf.compare(at, std::to_string(object).size() + 6, std::to_string(object) + " 0 obj"),
              0)
        << object;
  }
  // The content stream is as long as its dictionary says.
  const std::size_t length = pdf.find("/Length ");
  const std::size_t stream = pdf.find("stream\n", length) + 7;
  const std::size_t bytes = std::strtoull(pdf.c_str() + length + 8, nullptr, 10);
  EXPECT_EQ(pdf.compare(stream + bytes, 9, "endstream"), 0);
  EXPECT_EQ(nolpkit::FigurePdf(), pdf);
}

}  // namespace
