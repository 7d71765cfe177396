// The picture of stats --svg: two panels over the same row of tests. Above, each test's
// cases as a bar, YES at the foot and NO on top; below, each test's range of n as a
// line from the least to the most. A test whose answers are all the same is marked.
// YES and NO differ in lightness and in pattern (NO hatched), not in hue alone, so
// that the picture reads in greyscale and to a colour-blind eye; every text has at
// least 4.5:1 contrast on the white ground.
#include "report/stats_svg.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/messages.h"
#include "base/safe_write.h"
#include "report/markup.h"
#include "set/set_files.h"

namespace nolpkit {

namespace fs = std::filesystem;

namespace {

constexpr int Left = 64;     // room for the scale's numbers
constexpr int Column = 18;   // one test
constexpr int Bar = 12;      // the bar within its column
constexpr int BarsTop = 70;  // the first panel
constexpr int BarsHeight = 200;
constexpr int RangeTop = 340;  // the second panel
constexpr int RangeHeight = 160;

const char* const YesColour = "#1b5e20";
const char* const NoColour = "url(#no-hatch)";
const char* const MarkColour = "#a84300";
const char* const UnreadColour = "#595959";

// The least round number (1, 2 or 5 times a power of ten, times 5 ticks) not below top.
int ScaleTop(std::uint32_t top) {
  for (int unit = 1;; unit *= 10) {
    for (int step : {unit, 2 * unit, 5 * unit}) {
      if (static_cast<std::uint32_t>(step) * 5 >= top) return step * 5;
    }
  }
}

class Svg {
 public:
  void Add(const std::string& element) { text_ += element + "\n"; }

  void Line(int x1, int y1, int x2, int y2, const char* colour, int width = 1) {
    Add("<line x1=\"" + std::to_string(x1) + "\" y1=\"" + std::to_string(y1) + "\" x2=\"" +
        std::to_string(x2) + "\" y2=\"" + std::to_string(y2) + "\" stroke=\"" + colour +
        "\" stroke-width=\"" + std::to_string(width) + "\"/>");
  }

  void Rect(int x, int y, int width, int height, const char* colour, const std::string& title,
            const char* stroke = nullptr) {
    Add("<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
        std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" fill=\"" + colour +
        "\"" + (stroke ? std::string(" stroke=\"") + stroke + "\"" : std::string()) + "><title>" +
        EscapeHtml(title) + "</title></rect>");
  }

  void Text(int x, int y, const std::string& text, const char* anchor = "start", int size = 11,
            const char* colour = "#222") {
    Add("<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" text-anchor=\"" +
        anchor + "\" font-size=\"" + std::to_string(size) + "\" fill=\"" + colour + "\">" +
        EscapeHtml(text) + "</text>");
  }

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// A horizontal scale from 0 to top over a panel, five steps, lines across the panel.
void Scale(Svg* svg, int panelTop, int panelHeight, int top, int width) {
  for (int i = 0; i <= 5; ++i) {
    int y = panelTop + panelHeight - panelHeight * i / 5;
    svg->Line(Left, y, Left + width, y, i == 0 ? "#555" : "#ddd");
    svg->Text(Left - 6, y + 4, std::to_string(top * i / 5), "end");
  }
}

// The title over both panels: the whole set in one line.
void Title(Svg* svg, int count, const TestStats& all) {
  svg->Text(Left, 24,
            "nolp test set: " + std::to_string(count) + " tests, " +
                WithThousands(all.input.cases) + " cases (" + WithThousands(all.yes) + " YES, " +
                WithThousands(all.no) + " NO), " +
                WithThousands(static_cast<std::int64_t>(all.input.bytes)) + " input bytes",
            "start", 14);
}

// The first panel: the cases per test, YES below NO, with its legend.
// The column of a test: its number's when the tests are numbered from 1 within slots
// (a test left out leaves its column empty), else its place.
int Slot(const std::vector<TestStats>& tests, int i, int slots) {
  return tests[i].test >= 1 && tests[i].test <= slots ? tests[i].test - 1 : i;
}

void CasesPanel(Svg* svg, const std::vector<TestStats>& tests, const std::vector<int>& unread,
                int slots, int casesTop, int plotWidth) {
  const int count = static_cast<int>(tests.size());
  svg->Text(Left, BarsTop - 22, "cases per test (T)", "start", 12);
  svg->Rect(Left + 150, BarsTop - 32, 10, 10, YesColour, "YES");
  svg->Text(Left + 164, BarsTop - 23, "YES (solid)");
  svg->Rect(Left + 236, BarsTop - 32, 10, 10, NoColour, "NO", "#b71c1c");
  svg->Text(Left + 250, BarsTop - 23, "NO (hatched)");
  svg->Rect(Left + 334, BarsTop - 32, 10, 4, MarkColour, "all answers the same");
  svg->Text(Left + 348, BarsTop - 23, "all answers the same");
  if (!unread.empty()) {
    svg->Text(Left + 490, BarsTop - 23, "\u00d7 not read", "start", 11, UnreadColour);
  }
  Scale(svg, BarsTop, BarsHeight, casesTop, plotWidth);
  const int foot = BarsTop + BarsHeight;
  for (int k : unread) {
    if (k < 1 || k > slots) continue;
    const int x = Left + Column * (k - 1) + Column / 2;
    svg->Add("<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(foot - 4) +
             "\" text-anchor=\"middle\" font-size=\"14\" fill=\"" + UnreadColour +
             "\"><title>test " + std::to_string(k) + ": not read</title>\u00d7</text>");
  }
  for (int i = 0; i < count; ++i) {
    const TestStats& t = tests[i];
    int x = Left + Column * Slot(tests, i, slots) + (Column - Bar) / 2;
    int yesHeight = static_cast<int>(std::int64_t{BarsHeight} * t.yes / casesTop);
    int allHeight = static_cast<int>(std::int64_t{BarsHeight} * (t.yes + t.no) / casesTop);
    std::string what = "test " + std::to_string(t.test) + ": T " + std::to_string(t.input.cases) +
                       ", " + std::to_string(t.yes) + " YES, " + std::to_string(t.no) + " NO";
    svg->Rect(x, foot - yesHeight, Bar, yesHeight, YesColour, what);
    svg->Rect(x, foot - allHeight, Bar, allHeight - yesHeight, NoColour, what, "#b71c1c");
    bool same = t.input.cases > 0 && (t.yes == 0 || t.no == 0);
    if (same) svg->Rect(x, foot - allHeight - 6, Bar, 4, MarkColour, what + ": all the same");
    if (t.test % 4 == 1 || count <= 12)
      svg->Text(x + Bar / 2, foot + 14, std::to_string(t.test), "middle", 10);
  }
  svg->Text(Left + plotWidth / 2, foot + 30, "test", "middle", 11);
}

// The second panel: the range of n per test.
void RangePanel(Svg* svg, const std::vector<TestStats>& tests, int slots, int pointsTop,
                int plotWidth) {
  const int count = static_cast<int>(tests.size());
  svg->Text(Left, RangeTop - 12, "points per case (least to most n)", "start", 12);
  Scale(svg, RangeTop, RangeHeight, pointsTop, plotWidth);
  const int rangeFoot = RangeTop + RangeHeight;
  for (int i = 0; i < count; ++i) {
    const TestStats& t = tests[i];
    int x = Left + Column * Slot(tests, i, slots) + Column / 2;
    int low =
        rangeFoot - static_cast<int>(std::int64_t{RangeHeight} * t.input.minPoints / pointsTop);
    int high =
        rangeFoot - static_cast<int>(std::int64_t{RangeHeight} * t.input.maxPoints / pointsTop);
    std::string what = "test " + std::to_string(t.test) + ": n from " +
                       std::to_string(t.input.minPoints) + " to " +
                       std::to_string(t.input.maxPoints);
    svg->Rect(x - 3, high - 1, 6, std::max(low - high, 0) + 2, "#1565c0", what);
    if (t.test % 4 == 1 || count <= 12)
      svg->Text(x, rangeFoot + 14, std::to_string(t.test), "middle", 10);
  }
  svg->Text(Left + plotWidth / 2, rangeFoot + 30, "test", "middle", 11);
}

}  // namespace

std::string StatsSvg(const std::vector<TestStats>& tests, const TestStats& all,
                     const std::vector<std::string>& warnings, const std::vector<int>& unread) {
  const int count = static_cast<int>(tests.size());
  int slots = count + static_cast<int>(unread.size());
  for (const TestStats& t : tests) slots = std::max(slots, t.test);
  const int plotWidth = Column * std::max(slots, 1);
  const int width = Left + plotWidth + 24;
  const int height = RangeTop + RangeHeight + 56 + 16 * static_cast<int>(warnings.size());
  std::uint32_t mostCases = 1;
  std::uint32_t mostPoints = 1;
  for (const TestStats& t : tests) {
    mostCases = std::max(mostCases, t.input.cases);
    mostPoints = std::max(mostPoints, t.input.maxPoints);
  }

  Svg svg;
  svg.Add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  svg.Add("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
          "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
          " " + std::to_string(height) + "\" font-family=\"sans-serif\">");
  // NO's hatching: dark red lines over a light red ground.
  svg.Add(
      "<defs><pattern id=\"no-hatch\" width=\"4\" height=\"4\" patternUnits=\"userSpaceOnUse\" "
      "patternTransform=\"rotate(45)\"><rect width=\"4\" height=\"4\" fill=\"#ef9a9a\"/>"
      "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"4\" stroke=\"#b71c1c\" stroke-width=\"2\"/>"
      "</pattern></defs>");
  svg.Rect(0, 0, width, height, "#fff", "nolp test set");
  Title(&svg, count, all);
  CasesPanel(&svg, tests, unread, slots, ScaleTop(mostCases), plotWidth);
  RangePanel(&svg, tests, slots, ScaleTop(mostPoints), plotWidth);
  int y = RangeTop + RangeHeight + 52;
  for (const std::string& w : warnings) {
    svg.Text(Left, y, "warning: " + w, "start", 12, MarkColour);
    y += 16;
  }
  svg.Add("</svg>");
  return svg.text();
}

bool WriteStatsSvg(const fs::path& file, const std::vector<TestStats>& tests, const TestStats& all,
                   const std::vector<std::string>& warnings, const std::vector<fs::path>& inputs,
                   std::string* message, const PlaceAtStart* start) {
  // Written beside its place and renamed over it, so a reader never sees half a picture.
  return ReplaceFile(file, StatsSvg(tests, all, warnings), inputs, message, start);
}

}  // namespace nolpkit
