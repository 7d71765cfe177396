// The report page. Its skeleton, style sheet and script are page.html, page.css and
// page.js, built into nolpkit; the sections are written here piece by piece, every text
// escaped; the cases of the viewer travel as JSON in a data block, their coordinates
// packed little-endian in base64 (two bytes each while every coordinate fits, four
// otherwise), about eight bytes of page a point.
#include "report/report_page.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <iterator>
#include <unordered_set>
#include <utility>

#include "report/page_files.h"

namespace nolpkit {

namespace {

void Append(std::string* out, std::string_view a) {
  out->append(a);
}

// Walks the digits from the left and puts a comma wherever the count of digits still to come is a
// multiple of three, but not before the first digit: 46995520 has eight digits, so commas fall at
// i = 2 (six left) and i = 5 (three left), giving 46,995,520. The sign is passed apart because n
// is unsigned.
std::string Thousands(std::uint64_t n, bool negative = false) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  // The sign is the typographic minus U+2212, not the ASCII hyphen, so this text is for reading
  // and does not parse back as a number.
  return negative ? "\u2212" + out : out;
}

std::string Signed(std::int64_t n) {
  return n < 0 ? Thousands(static_cast<std::uint64_t>(-n), true)
               : Thousands(static_cast<std::uint64_t>(n));
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      // Six characters of escape and the closing zero take seven bytes, so eight are enough; c is
      // an unsigned char, so %04x prints no more than four digits.
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Standard base64 with padding: three bytes become four digits of six bits. The casts to unsigned
// char matter where char is signed, since a byte such as 0xfe would otherwise be sign-extended and
// spoil the bits of its neighbours.
std::string Base64(const std::string& bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // The test is written i + 2 < size, not i < size - 2, because the size is unsigned and would
  // wrap round for fewer than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                 static_cast<unsigned char>(bytes[i + 1]) << 8 |
                 static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += digits[(v >> shift) & 63];
  }
  std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One or two bytes are left over. They are placed at the top of the 24 bits as in a full
    // group, and = fills the missing digits: the single byte 77 gives 77 >> 2 = 19, T, then its
    // low two bits shifted up, 16, Q, so TQ==.
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += digits[(v >> 18) & 63];
    out += digits[(v >> 12) & 63];
    out += rest == 2 ? digits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// The coordinates little-endian, two bytes each when all fit in 16 bits; *width says
// which.
std::string PackedCoords(const std::vector<std::int32_t>& coords, int* width) {
  // One coordinate outside the 16-bit range makes the whole case four bytes wide, since a case
  // carries a single width. An empty list counts as narrow and packs to an empty string.
  bool narrow = std::all_of(coords.begin(), coords.end(),
                            [](std::int32_t v) { return v >= -32768 && v <= 32767; });
  *width = narrow ? 2 : 4;
  std::string bytes;
  bytes.reserve(coords.size() * *width);
  for (std::int32_t v : coords) {
    // The conversion to unsigned keeps the two's complement bits, so the low bytes are right for
    // negative values too: -2 becomes 0xfffffffe and is written as fe ff at width 2. The bytes are
    // shifted out one by one, so the result does not depend on the machine's own byte order.
    auto u = static_cast<std::uint32_t>(v);
    for (int b = 0; b < *width; ++b) bytes += static_cast<char>((u >> (8 * b)) & 0xff);
  }
  return Base64(bytes);
}

// For plain text only: text is escaped here, so markup passed in would show as literal tags. Cells
// that hold links or lists are therefore written out by hand. The class goes in unescaped and has
// to be a fixed name.
std::string Cell(std::string_view text, std::string_view cls = {}) {
  std::string out = cls.empty() ? "<td>" : "<td class=\"" + std::string(cls) + "\">";
  return out + EscapeHtml(text) + "</td>";
}

// Keeps the bare number in data-v beside the readable form, as the shown text has commas and a
// typographic minus: -12345 has data-v -12345 but shows a grouped figure that cannot be compared
// as a number.
std::string NumberCell(std::int64_t v) {
  return "<td data-v=\"" + std::to_string(v) + "\">" + Signed(v) + "</td>";
}

// A scroll box of its own for a wide table, so that the page never scrolls sideways; it
// takes the focus, so that the keyboard scrolls it too.
std::string ScrollStart(std::string_view label, std::string_view cls = "scroll") {
  // Leaves the div open; the caller closes it after the table or picture. The label is escaped,
  // the class is not.
  return "<div class=\"" + std::string(cls) + "\" role=\"region\" tabindex=\"0\" aria-label=\"" +
         EscapeHtml(label) + "\">\n";
}

// Opens a section and leaves it open: RenderReport writes the closing tag after the section's
// function returns, which lets those functions return early. The id also makes the heading's id,
// which aria-labelledby points to, so it must be unique in the page. Heading and explain go in as
// they are, so they must be ready markup and not data.
void SectionStart(std::string* out, const char* id, const char* heading, const char* explain) {
  Append(out, "<section id=\"");
  Append(out, id);
  Append(out, "\" aria-labelledby=\"");
  Append(out, id);
  Append(out, "-heading\">\n<h2 id=\"");
  Append(out, id);
  Append(out, "-heading\">");
  Append(out, heading);
  Append(out, "</h2>\n<p class=\"explain\">");
  Append(out, explain);
  Append(out, "</p>\n");
}

// The faults that have a place, numbered in the page's order: each is a link to the
// view of its line.
class FaultPlaces {
 public:
  explicit FaultPlaces(const ReportData& data) {
    // The order of these two loops fixes the numbers of the anchors. The verdicts come first, then
    // the statistics rows that could not be read; a row that was read has no fault to offer.
    for (const ReportVerdict& v : data.verdicts)
      for (const ReportFault& f : v.faults) Add(f);
    for (const ReportStatsRow& r : data.stats)
      if (!r.read) Add(r.fault);
  }
  // The fault's text, a link to its line's view when it has one.
  std::string Link(const ReportFault& f) const {
    // Matches by text and not by address, so a fault that validate and the statistics both report
    // leads to the same view. The anchor is the position plus one, and FaultLines must number its
    // blocks the same way or the links break.
    for (std::size_t i = 0; i < faults_.size(); ++i)
      if (faults_[i]->text == f.text)
        return "<a class=\"mono\" href=\"#fault-" + std::to_string(i + 1) + "\">" +
               EscapeHtml(f.text) + "</a>";
    return "<span class=\"mono\">" + EscapeHtml(f.text) + "</span>";
  }
  const std::vector<const ReportFault*>& faults() const { return faults_; }

 private:
  void Add(const ReportFault& f) {
    if (f.line == 0) return;
    // A text met before keeps its first number, so the page has one view for it however many
    // commands reported it.
    for (const ReportFault* seen : faults_)
      if (seen->text == f.text) return;
    faults_.push_back(&f);
  }
  // Points into the ReportData given to the constructor, which must outlive this object and keep
  // its vectors unchanged; a reallocation there would leave these pointers dangling.
  std::vector<const ReportFault*> faults_;
};

void Verdicts(std::string* out, const ReportData& data, const FaultPlaces& places) {
  SectionStart(out, "verdicts", "Verdicts",
               "What validate, check and verify said of the set and of the supplementary tests, "
               "each fault as the terminal gives it (FILE:LINE:COLUMN: what), a link to its "
               "line; and the generator's published figures beside the ones measured here.");
  Append(out, ScrollStart("table of the verdicts"));
  Append(out,
         "<table>\n<thead><tr><th scope=\"col\" class=\"text\">command</th><th scope=\"col\" "
         "class=\"text\">run on</th><th scope=\"col\" class=\"text\">verdict</th><th scope=\"col\" "
         "class=\"text\">result</th><th scope=\"col\" class=\"text\">faults</th></tr></thead>\n"
         "<tbody>\n");
  for (const ReportVerdict& v : data.verdicts) {
    Append(out, "<tr>" + Cell(v.command, "text") + Cell(v.subject, "text"));
    Append(out, v.passed ? "<td class=\"text pass\">\u2713 pass</td>"
                         : "<td class=\"text fail\">\u2717 FAIL</td>");
    // A summary given by the command replaces the counted sentence; without one the cell is built
    // from the counts, for instance 96 of 96 followed by the unit and the word pass.
    std::string result =
        v.summary.empty() ? Thousands(v.good) + " of " + Thousands(v.total) + " " + v.unit + " pass"
                          : v.summary;
    Append(out, Cell(result, "text"));
    if (v.faults.empty()) {
      Append(out, "<td class=\"text\">\u2014</td></tr>\n");
      continue;
    }
    Append(out, "<td class=\"text\"><ul class=\"faults\">");
    for (const ReportFault& f : v.faults) Append(out, "<li>" + places.Link(f) + "</li>");
    Append(out, "</ul></td></tr>\n");
  }
  Append(out, "</tbody>\n</table>\n</div>\n");
  // The table of figures is optional. Returning here is fine because the verdicts' table and its
  // scroll box are already closed and the caller closes the section.
  if (data.figures.empty()) return;
  Append(out, "<h3>Published and measured</h3>\n" +
                  ScrollStart("table of the published and measured figures"));
  Append(out,
         "<table>\n<thead><tr><th scope=\"col\" class=\"text\">figure</th><th scope=\"col\">"
         "published</th><th scope=\"col\">measured</th><th scope=\"col\" class=\"text\">agree"
         "</th></tr></thead>\n<tbody>\n");
  for (const ReportFigure& f : data.figures) {
    // Compares the two as text, so both must have been formatted alike: 3656 and 3,656 would count
    // as different.
    bool same = f.published == f.measured;
    Append(out,
           "<tr>" + Cell(f.name, "text") + Cell(f.published, "mono") + Cell(f.measured, "mono"));
    // A reason for leaving the figure out wins over the comparison, so a figure that was not
    // measured is shown as not compared and not as DIFFERENT.
    if (!f.leftOut.empty()) {
      Append(out,
             "<td class=\"text warn\">\u2014 not compared: " + EscapeHtml(f.leftOut) + "</td>");
    } else {
      Append(out, same ? "<td class=\"text pass\">\u2713 yes</td>"
                       : "<td class=\"text fail\">\u2717 DIFFERENT</td>");
    }
    Append(out, "</tr>\n");
  }
  Append(out, "</tbody>\n</table>\n</div>\n");
}

// A byte of an excerpt as the page shows it: line ends and other control bytes by
// their pictures, a byte past ASCII by its value.
std::string ShownByte(unsigned char c) {
  if (c == '\r') return "\u240d";
  if (c == '\n') return "\u240a";
  if (c == '\t') return "\u2409";
  if (c == ' ') return " ";
  // Shows a byte of a multi-byte UTF-8 character by its own value, as FaultLines marks the column
  // by byte: the two bytes of an accented letter appear as two \x codes, and the mark can fall on
  // either of them.
  if (c < 0x20 || c >= 0x7f) {
    char code[8];
    std::snprintf(code, sizeof code, "\\x%02x", c);
    return code;
  }
  return EscapeHtml(std::string_view(reinterpret_cast<const char*>(&c), 1));
}

void FaultLines(std::string* out, const FaultPlaces& places) {
  // Returns before the section is opened, so in that case the caller must not write a closing tag;
  // RenderReport makes the same test.
  if (places.faults().empty()) return;
  SectionStart(out, "faults", "Lines of the faults",
               "The line each fault points into, its column marked; a line end is shown as "
               "\u240d\u240a.");
  for (std::size_t i = 0; i < places.faults().size(); ++i) {
    const ReportFault& f = *places.faults()[i];
    Append(out, "<div class=\"fault-line\" id=\"fault-" + std::to_string(i + 1) +
                    "\">\n<p class=\"mono\">" + EscapeHtml(f.text) + "</p>\n");
    // An empty excerpt with its position at 0 means that the line itself does not exist. The
    // position is tested too, so an empty excerpt with another position still goes on to the mark
    // below.
    if (f.excerpt.empty() && f.excerptAt == 0) {
      Append(out, "<p>The file ends before its line " + std::to_string(f.line) + ".</p>\n</div>\n");
      continue;
    }
    std::string shown = "<pre>" + EscapeHtml(f.file) + " line " + std::to_string(f.line) +
                        ", column " + std::to_string(f.column) + ":\n" +
                        (f.cutBefore ? "\u2026" : "");
    // Goes byte by byte, so that excerptAt, an index into the excerpt and not a column of the
    // line, picks exactly one byte to mark even when the excerpt was cut before.
    for (std::size_t b = 0; b < f.excerpt.size(); ++b) {
      const auto c = static_cast<unsigned char>(f.excerpt[b]);
      shown += b == f.excerptAt ? "<mark>" + ShownByte(c) + "</mark>" : ShownByte(c);
    }
    // The fault can lie just past the last byte, as when something is missing at the end: with an
    // excerpt of four bytes and excerptAt 4 no byte was marked in the loop, so an arrow stands
    // after them.
    if (f.excerptAt >= f.excerpt.size()) shown += "<mark>\u2190 here</mark>";
    shown += f.cutAfter ? "\u2026" : "";
    Append(out, shown + "</pre>\n</div>\n");
  }
}

// The ten cells after the test's name, shared by the rows and the total so that both keep the same
// columns. Their order must follow the headings in Statistics, and their number the colspan of an
// unread row.
std::string StatsCells(const ReportStatsRow& r) {
  return NumberCell(r.cases) + NumberCell(r.leastN) + NumberCell(r.mostN) +
         NumberCell(static_cast<std::int64_t>(r.points)) + NumberCell(r.yes) + NumberCell(r.no) +
         NumberCell(static_cast<std::int64_t>(r.inputBytes)) +
         NumberCell(static_cast<std::int64_t>(r.answerBytes)) + NumberCell(r.leastCoordinate) +
         NumberCell(r.greatestCoordinate);
}

// An SVG picture without the XML declaration a file of its own would begin with.
std::string_view InlineSvg(std::string_view svg) {
  // Text without an svg element is returned whole. What comes before the tag is dropped because an
  // XML declaration has no place inside an HTML body.
  std::size_t start = svg.find("<svg");
  return start == std::string_view::npos ? svg : svg.substr(start);
}

void Statistics(std::string* out, const ReportData& data, const FaultPlaces& places) {
  SectionStart(out, "stats", "Statistics",
               "What each test holds, as nolpkit stats gives it; with JavaScript, sort by any "
               "column with its heading's button (click, or Enter when it has the focus).");
  // Eleven headings: the row's own heading, then the ten cells of StatsCells. A new column has to
  // be added in both places, and the colspan of the unread row below raised with it.
  static const char* const heads[] = {"test",
                                      "T",
                                      "least n",
                                      "most n",
                                      "points",
                                      "YES",
                                      "NO",
                                      "input bytes",
                                      "answer bytes",
                                      "least coordinate",
                                      "greatest coordinate"};
  if (!data.statsNote.empty())
    Append(out, "<p class=\"warn\">" + EscapeHtml(data.statsNote) + "</p>\n");
  Append(out, ScrollStart("table of the statistics") +
                  "<table class=\"sortable\" id=\"stats-table\">\n<thead><tr>");
  for (const char* head : heads) {
    Append(out, "<th scope=\"col\" aria-sort=\"none\">");
    Append(out, head);
    Append(out, "</th>");
  }
  Append(out, "</tr></thead>\n<tbody>\n");
  for (const ReportStatsRow& r : data.stats) {
    Append(out, "<tr><th scope=\"row\" data-v=\"" + EscapeHtml(r.test) + "\">" +
                    EscapeHtml(r.test) + "</th>");
    if (r.read) {
      Append(out, StatsCells(r) + "</tr>\n");
    } else {
      // A test that could not be read keeps its row, with its fault across all ten number columns,
      // so the table still names it and the link leads to the line at fault.
      Append(out, "<td colspan=\"10\" class=\"text unread\">not read: " + places.Link(r.fault) +
                      "</td></tr>\n");
    }
  }
  Append(out, "</tbody>\n");
  // The total stands in tfoot, apart from the tests' rows in tbody, so that reordering the body's
  // rows leaves it at the foot.
  if (data.hasStatsTotal) {
    Append(out, "<tfoot><tr><th scope=\"row\">" + EscapeHtml(data.statsTotal.test) + "</th>" +
                    StatsCells(data.statsTotal) + "</tr></tfoot>\n");
  }
  Append(out,
         "</table>\n</div>\n<p id=\"stats-table-status\" role=\"status\" class=\"explain\">"
         "</p>\n");
  for (const ReportChart& chart : data.charts) {
    Append(out, "<figure>\n" + ScrollStart("the picture of the statistics", "scroll picture"));
    // The picture is inserted as markup, unescaped, since escaping would show its source; only the
    // caption is treated as text.
    Append(out, InlineSvg(chart.svg));
    Append(out, "\n</div>\n<figcaption>" + EscapeHtml(chart.title) + "</figcaption>\n</figure>\n");
  }
}

// Gives the style class shared by the legend and the matrix cells. Failed leaves the switch to
// reach the final return, so a value outside the enumeration is also shown as failed.
const char* OutcomeClass(ReportOutcome outcome) {
  switch (outcome) {
    case ReportOutcome::Accepted:
      return "o-accepted";
    case ReportOutcome::Rejected:
      return "o-rejected";
    case ReportOutcome::Failed:
      break;
  }
  return "o-failed";
}

const ReportVerdictCode* FindCode(const ReportStrength& s, const std::string& code) {
  for (const ReportVerdictCode& c : s.codes)
    if (c.code == code) return &c;
  return nullptr;
}

// A code the table of codes does not know counts as Failed, so an unexpected verdict is neither
// shown as accepted nor counted as a rejection in StrengthMatrix.
ReportOutcome OutcomeOf(const ReportStrength& s, const std::string& code) {
  const ReportVerdictCode* c = FindCode(s, code);
  return c ? c->outcome : ReportOutcome::Failed;
}

// Seconds as the matrix shows them: "0.42", "1.9".
std::string Seconds(double seconds) {
  char text[32];
  // Two decimals below ten seconds and one from there on, which keeps the cells narrow: 0.42 stays
  // 0.42 and 12.34 becomes 12.3.
  std::snprintf(text, sizeof text, seconds < 10 ? "%.2f" : "%.1f", seconds);
  return text;
}

std::string Mebibytes(std::uint64_t kib) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(kib) / 1024.0);
  return text;
}

// The run of test t and solution j, or null when the table of runs is empty or its row is shorter.
// The pointer leads into s, so it is good only while s.runs is unchanged.
const ReportRun* RunOf(const ReportStrength& s, std::size_t t, std::size_t j) {
  return t < s.runs.size() && j < s.runs[t].size() ? &s.runs[t][j] : nullptr;
}

// Per solution, its runs' times that came to a verdict (none when it did not compile).
std::vector<std::vector<double>> SolutionTimes(const ReportStrength& s) {
  // One list for each solution, in the order of s.solutions. The chart, the matrix and the
  // solutions' table index this result by the same j without checking, so its size must stay that
  // of s.solutions.
  std::vector<std::vector<double>> times(s.solutions.size());
  for (std::size_t t = 0; t < s.tests.size(); ++t)
    for (std::size_t j = 0; j < s.solutions.size(); ++j) {
      const ReportRun* run = RunOf(s, t, j);
      // A missing verdict becomes an empty code, which is not CE, so a run that exists still has
      // its time counted.
      const std::string code = t < s.cells.size() && j < s.cells[t].size() ? s.cells[t][j] : "";
      if (run != nullptr && code != "CE") times[j].push_back(run->seconds);
    }
  // The order is relied on later: Median takes the middle elements, and back() is read as the
  // slowest time.
  for (std::vector<double>& v : times) std::sort(v.begin(), v.end());
  return times;
}

// Expects ascending order. An even count averages the middle two: for 0.1, 0.2, 0.4 and 0.9, m is
// 2 and the result is (0.2 + 0.4) / 2 = 0.3. An empty list gives 0, which callers avoid showing by
// testing for emptiness first.
double Median(const std::vector<double>& sorted) {
  if (sorted.empty()) return 0;
  const std::size_t m = sorted.size() / 2;
  return sorted.size() % 2 ? sorted[m] : (sorted[m - 1] + sorted[m]) / 2;
}

// The time chart: per solution its median and its slowest time over the tests, drawn
// against the time limit.
std::string TimeChart(const ReportStrength& s, const std::vector<std::vector<double>>& times) {
  // The layout in pixels: names end left of label, bars use the next plot pixels, and solution j
  // starts at top + row * j, so the third one (j = 2) is at 34 + 36 = 70. The 30 added to the
  // height hold the axis and its captions.
  const int label = 190, plot = 520, row = 18, top = 34;
  const int height = top + row * static_cast<int>(s.solutions.size()) + 30;
  // The scale starts from the limit and grows with the slowest run, so that neither the limit's
  // line nor a bar that passes it falls outside the plot.
  double most = s.timeLimit;
  for (const std::vector<double>& v : times)
    if (!v.empty()) most = std::max(most, v.back());
  // The extra 8 percent leaves space to the right of the longest bar, and the floor of 0.01 avoids
  // a division by zero in x when there is neither a limit nor a measured time.
  most = std::max(most * 1.08, 0.01);
  // Seconds to a pixel column, rounded down. With a limit of 2.0 and a slowest run of 1.9, most is
  // 2.16, so the limit falls at 190 + 481 = 671 and that run's bar ends at 190 + 457 = 647.
  auto x = [&](double seconds) { return label + static_cast<int>(plot * seconds / most); };
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"" +
      std::to_string(label + plot + 20) + "\" height=\"" + std::to_string(height) +
      "\" viewBox=\"0 0 " + std::to_string(label + plot + 20) + " " + std::to_string(height) +
      "\" font-family=\"sans-serif\" font-size=\"11\" aria-labelledby=\"time-chart-title\">"
      "<title id=\"time-chart-title\">Each solution's median and slowest time over the "
      "tests, against the time limit</title>\n";
  svg += "<rect x=\"" + std::to_string(label) +
         "\" y=\"8\" width=\"10\" height=\"10\" fill=\"#1565c0\"/>"
         "<text x=\"" +
         std::to_string(label + 14) +
         "\" y=\"17\" fill=\"#1d1d1f\">median</text>"
         "<rect x=\"" +
         std::to_string(label + 70) +
         "\" y=\"8\" width=\"10\" height=\"10\" fill=\"#bbdefb\" "
         "stroke=\"#1565c0\"/><text x=\"" +
         std::to_string(label + 84) + "\" y=\"17\" fill=\"#1d1d1f\">slowest</text>\n";
  for (std::size_t j = 0; j < s.solutions.size(); ++j) {
    const int y = top + row * static_cast<int>(j);
    const std::string name = EscapeHtml(s.solutions[j].name);
    svg += "<text x=\"" + std::to_string(label - 6) + "\" y=\"" + std::to_string(y + 12) +
           "\" text-anchor=\"end\" fill=\"#1d1d1f\">" + name + "</text>";
    // This test must come before back() below, which may not be called on an empty list.
    if (times[j].empty()) {
      svg += "<text x=\"" + std::to_string(label + 4) + "\" y=\"" + std::to_string(y + 12) +
             "\" fill=\"#555\">did not compile</text>\n";
      continue;
    }
    const double median = Median(times[j]), slowest = times[j].back();
    // The light bar of the slowest time is drawn first because SVG paints in document order: the
    // thinner median bar then lies on top of it, centred. A width of at least 1 keeps a very fast
    // solution visible.
    svg += "<rect x=\"" + std::to_string(label) + "\" y=\"" + std::to_string(y + 2) +
           "\" width=\"" + std::to_string(std::max(1, x(slowest) - label)) +
           "\" height=\"12\" fill=\"#bbdefb\" stroke=\"#1565c0\"><title>" + name + ": slowest " +
           Seconds(slowest) + " s</title></rect>";
    svg += "<rect x=\"" + std::to_string(label) + "\" y=\"" + std::to_string(y + 5) +
           "\" width=\"" + std::to_string(std::max(1, x(median) - label)) +
           "\" height=\"6\" fill=\"#1565c0\"><title>" + name + ": median " + Seconds(median) +
           " s</title></rect>";
    svg += "<text x=\"" + std::to_string(x(slowest) + 4) + "\" y=\"" + std::to_string(y + 12) +
           "\" fill=\"#1d1d1f\">" + Seconds(slowest) + "</text>\n";
  }
  const int foot = top + row * static_cast<int>(s.solutions.size());
  if (s.timeLimit > 0) {
    svg += "<line x1=\"" + std::to_string(x(s.timeLimit)) + "\" y1=\"" + std::to_string(top - 4) +
           "\" x2=\"" + std::to_string(x(s.timeLimit)) + "\" y2=\"" + std::to_string(foot) +
           "\" stroke=\"#b71c1c\" stroke-width=\"2\" stroke-dasharray=\"5 3\"/>";
    svg += "<text x=\"" + std::to_string(x(s.timeLimit)) + "\" y=\"" + std::to_string(foot + 14) +
           "\" text-anchor=\"middle\" fill=\"#b71c1c\">time limit " + Seconds(s.timeLimit) +
           " s</text>";
  }
  svg += "<line x1=\"" + std::to_string(label) + "\" y1=\"" + std::to_string(foot) + "\" x2=\"" +
         std::to_string(label + plot) + "\" y2=\"" + std::to_string(foot) +
         "\" stroke=\"#555\"/><text x=\"" + std::to_string(label) + "\" y=\"" +
         std::to_string(foot + 14) + "\" fill=\"#1d1d1f\">0 s</text></svg>";
  return svg;
}

// The cases of the viewer by test and number, to lead a cell to its case.
int EmbeddedCase(const ReportData& data, const std::string& test, std::uint32_t index) {
  // Returns the position in data.cases, or -1. CaseData writes the cases in this same order, so
  // the position in a cell's data-case is also the one in the JSON array; filtering or sorting in
  // only one of the two would send cells to the wrong case.
  for (std::size_t i = 0; i < data.cases.size(); ++i)
    if (data.cases[i].test == test && data.cases[i].index == index) return static_cast<int>(i);
  return -1;
}

// The limits, the legend of the verdicts and the matrix's filters.
void StrengthLegend(std::string* out, const ReportStrength& s) {
  // A limit of zero or less means that none is known, and the sentence is left out whole, with its
  // memory and output figures.
  if (s.timeLimit > 0)
    Append(out, "<p class=\"limits\">Limits of every run: <strong>" + Seconds(s.timeLimit) +
                    " s</strong> of processor time, <strong>" + std::to_string(s.memoryMiB) +
                    " MiB</strong> of memory, <strong>" + std::to_string(s.outputMiB) +
                    " MiB</strong> of output.</p>\n");
  Append(out, "<ul class=\"legend\">\n");
  for (const ReportVerdictCode& c : s.codes) {
    Append(out, "<li><span class=\"swatch " + std::string(OutcomeClass(c.outcome)) + "\">" +
                    EscapeHtml(c.code) + "</span>" + EscapeHtml(c.meaning) + "</li>\n");
  }
  Append(out,
         "<li><span class=\"mark\">\u2605</span> a wrong solution no test rejects (it "
         "survives)</li>\n<li><span class=\"mark\">\u25c6 alone</span> a test that rejects a "
         "wrong solution no other test rejects</li>\n</ul>\n");
  // The filters start hidden because they do nothing without JavaScript, as the viewer's noscript
  // text says. The ids are the script's handles on them and must change together with it.
  Append(out,
         "<div class=\"filters\" hidden>\n<label><input type=\"checkbox\" id=\"only-survivors\"> "
         "only the surviving wrong solutions</label>\n<label><input type=\"checkbox\" "
         "id=\"only-alone\"> only the tests that reject something alone</label>\n<label><input "
         "type=\"checkbox\" id=\"show-memory\"> peak memory in each cell</label>\n</div>\n");
}

// The matrix's cell of test t and solution j: the verdict (a link to its case where the
// page embeds it), its seconds and memory, and all of it said in the title.
std::string MatrixCell(const ReportData& data, std::size_t t, std::size_t j,
                       ReportOutcome* outcome) {
  const ReportStrength& s = data.strength;
  // A cell missing from the matrix shows as a question mark; unless the codes define that sign, it
  // is styled as failed and its title says unknown verdict.
  std::string code = t < s.cells.size() && j < s.cells[t].size() ? s.cells[t][j] : "?";
  *outcome = OutcomeOf(s, code);
  const ReportVerdictCode* c = FindCode(s, code);
  const ReportRun* run = RunOf(s, t, j);
  // The title is put together from raw text and escaped once at the return, while shown holds
  // markup from here on and is escaped only at its start. Escaping a part of title here would
  // escape it twice.
  std::string title = s.tests[t] + ", " + s.solutions[j].name + ": " +
                      (c ? c->meaning : std::string("unknown verdict"));
  std::string shown = EscapeHtml(code);
  if (run != nullptr && code != "CE") {
    title += ", " + Seconds(run->seconds) + " s, " + Mebibytes(run->peakKib) + " MiB";
    if (!run->detail.empty()) title += "; " + run->detail;
    // Case numbers start at 1, so 0 means that the run names no failed case. A case that the page
    // does not embed gives -1 and the verdict stays plain text.
    const int embedded = run->failedCase > 0 ? EmbeddedCase(data, s.tests[t], run->failedCase) : -1;
    if (embedded >= 0)
      shown =
          "<a href=\"#viewer\" data-case=\"" + std::to_string(embedded) + "\">" + shown + "</a>";
    shown += "<span class=\"sec\">" + Seconds(run->seconds) + "</span><span class=\"mem\">" +
             Mebibytes(run->peakKib) + "M</span>";
  }
  return "<td class=\"" + std::string(OutcomeClass(*outcome)) + "\" title=\"" + EscapeHtml(title) +
         "\">" + shown + "</td>";
}

// The test x solution matrix; caught gets, for each solution, the tests that reject it.
void StrengthMatrix(std::string* out, const ReportData& data,
                    const std::vector<std::vector<double>>& times,
                    std::vector<std::uint32_t>* caught) {
  const ReportStrength& s = data.strength;
  Append(out, ScrollStart("strength matrix", "scroll matrix-box") +
                  "<table class=\"matrix\" id=\"matrix\">\n<thead><tr><th scope=\"col\" "
                  "class=\"text corner\">test<br><small>slowest, of " +
                  (s.timeLimit > 0 ? Seconds(s.timeLimit) : std::string("?")) + " s</small></th>");
  for (std::size_t j = 0; j < s.solutions.size(); ++j) {
    const ReportSolution& sol = s.solutions[j];
    std::string cls = sol.survivor ? "solution survivor" : "solution";
    std::string what = sol.name + ": " + (sol.correct ? "correct" : sol.note);
    Append(out, "<th scope=\"col\" class=\"" + cls + "\" title=\"" + EscapeHtml(what) +
                    "\"><span class=\"name\">" + EscapeHtml(sol.name) +
                    (sol.survivor ? " \u2605" : "") + "</span><span class=\"slowest\">" +
                    (times[j].empty() ? std::string("\u2014") : Seconds(times[j].back())) +
                    "</span></th>");
  }
  Append(out, "</tr></thead>\n<tbody>\n");
  // Cleared and sized before the loops, so whatever the caller's vector held is gone and the
  // increments below stay in range.
  caught->assign(s.solutions.size(), 0);
  for (std::size_t t = 0; t < s.tests.size(); ++t) {
    // The flag is stored the other way round, as rejecting nothing alone, hence the negation. A
    // test beyond the end of the list is not marked.
    bool alone = t < s.rejectsNothingAlone.size() && !s.rejectsNothingAlone[t];
    Append(out, std::string("<tr") + (alone ? " class=\"alone\"" : "") +
                    "><th scope=\"row\" class=\"text\">" + EscapeHtml(s.tests[t]));
    if (alone) Append(out, " <span class=\"mark\">\u25c6 alone</span>");
    Append(out, "</th>");
    for (std::size_t j = 0; j < s.solutions.size(); ++j) {
      ReportOutcome outcome = ReportOutcome::Accepted;
      Append(out, MatrixCell(data, t, j, &outcome));
      // Only Rejected counts. A run that failed, such as one with an unknown code, shows in its
      // cell but adds nothing to the tests that reject the solution.
      if (outcome == ReportOutcome::Rejected) ++(*caught)[j];
    }
    Append(out, "</tr>\n");
  }
  Append(out, "</tbody>\n<tfoot><tr><th scope=\"row\" class=\"text\">tests that reject it</th>");
  for (std::uint32_t c : *caught) Append(out, "<td>" + std::to_string(c) + "</td>");
  Append(out, "</tr></tfoot>\n</table>\n</div>\n");
}

// The table of the solutions: what each is, its median and slowest time, what rejects it.
void SolutionsTable(std::string* out, const ReportStrength& s,
                    const std::vector<std::vector<double>>& times,
                    const std::vector<std::uint32_t>& caught) {
  Append(out, "<h3>The solutions</h3>\n" + ScrollStart("table of the solutions") +
                  "<table>\n<thead><tr><th scope=\"col\" class=\"text\">solution</th><th "
                  "scope=\"col\" class=\"text\">what it is</th><th scope=\"col\">median s</th><th "
                  "scope=\"col\">slowest s</th><th scope=\"col\">tests that reject it</th></tr>"
                  "</thead>\n<tbody>\n");
  for (std::size_t j = 0; j < s.solutions.size(); ++j) {
    const ReportSolution& sol = s.solutions[j];
    Append(out, "<tr>" + Cell(sol.name + (sol.survivor ? " \u2605 survives" : ""), "text mono") +
                    Cell(sol.correct ? "correct" : sol.note, "text") +
                    Cell(times[j].empty() ? "\u2014" : Seconds(Median(times[j]))) +
                    Cell(times[j].empty() ? "\u2014" : Seconds(times[j].back())) +
                    Cell(std::to_string(caught[j])) + "</tr>\n");
  }
  Append(out, "</tbody>\n</table>\n</div>\n");
}

void Strength(std::string* out, const ReportData& data) {
  const ReportStrength& s = data.strength;
  SectionStart(out, "strength", "Strength of the tests",
               "Every test run against every solution of the catalogue, as a judging system "
               "shows it: each cell the verdict and the processor seconds (peak memory on hover, "
               "or with the toggle); the head of each column the solution's slowest time. A "
               "wrong answer's cell leads to its case in the viewer.");
  // A section is written even when the catalogue was not run, so the page says why the matrix is
  // absent; nothing below this point is needed then.
  if (!s.present) {
    Append(out, "<p>Not run for this page (made with --no-strength).</p>\n");
    return;
  }
  StrengthLegend(out, s);
  // The order matters: the times are computed once for all three views, and StrengthMatrix has to
  // run before SolutionsTable because it fills caught.
  const std::vector<std::vector<double>> times = SolutionTimes(s);
  std::vector<std::uint32_t> caught;
  StrengthMatrix(out, data, times, &caught);
  SolutionsTable(out, s, times, caught);
  // Without runs each list of times is empty and the chart would wrongly say that no solution
  // compiled, so it is left out; the tables show dashes in place of the times.
  if (!s.runs.empty())
    Append(out, "<figure>\n" + ScrollStart("time chart", "scroll picture") + TimeChart(s, times) +
                    "\n</div>\n<figcaption>Each solution's median (dark) and slowest (light) "
                    "processor time over the tests, against the time limit (dashed).</figcaption>\n"
                    "</figure>\n");
}

void ExtraTests(std::string* out, const ReportData& data) {
  SectionStart(out, "extra", "Supplementary tests",
               "The hand-made tests beside the generated set, and the mistake each is there to "
               "catch.");
  if (data.extraTests.empty()) {
    Append(out, "<p>None were given.</p>\n");
    return;
  }
  Append(out, ScrollStart("table of the supplementary tests") +
                  "<table>\n<thead><tr><th scope=\"col\" class=\"text\">test</th><th "
                  "scope=\"col\">T</th><th scope=\"col\">n</th><th scope=\"col\">YES</th><th "
                  "scope=\"col\" class=\"text\">targets</th></tr></thead>\n<tbody>\n");
  for (const ReportExtraTest& e : data.extraTests) {
    std::string range = e.leastN == e.mostN ? Thousands(e.leastN)
                                            : Thousands(e.leastN) + "\u2013" + Thousands(e.mostN);
    Append(out, "<tr>" + Cell(e.name, "text mono") + Cell(Thousands(e.cases)) + Cell(range) +
                    Cell(Thousands(e.yes)) + Cell(e.targets, "text") + "</tr>\n");
  }
  Append(out, "</tbody>\n</table>\n</div>\n");
}

void Digests(std::string* out, const ReportData& data) {
  SectionStart(out, "digests", "Digests",
               "The SHA-256 digest of every file, to compare a copy with the set described "
               "here.");
  Append(out, ScrollStart("table of the digests") +
                  "<table>\n<thead><tr><th scope=\"col\" class=\"text\">file</th><th "
                  "scope=\"col\" class=\"text\">SHA-256</th></tr></thead>\n<tbody>\n");
  for (const ReportDigest& d : data.digests)
    Append(out, "<tr>" + Cell(d.file, "text mono") + Cell(d.sha256, "text mono") + "</tr>\n");
  Append(out, "</tbody>\n</table>\n</div>\n");
}

void Viewer(std::string* out, const ReportData& data) {
  SectionStart(out, "viewer", "Case viewer",
               "A case's points in 3-D around their centroid; a square point has no mirror "
               "through the centroid in the set, and is listed with its coordinates and its "
               "place in the line.");
  Append(out, "<p>" + EscapeHtml(data.casesNote) +
                  " Any other case: open its test's file below; the page reads it here and "
                  "sends it nowhere.</p>\n");
  // Fixed markup without data: the viewer's block is hidden and its lists and facts are empty
  // until the script fills them. The script depends on these ids. The kit's count of unmatched
  // points and the page's own have separate fields, so the two can be compared.
  Append(out,
         "<noscript><p class=\"warn\">The viewer, the sort buttons and the strength matrix's "
         "filters need JavaScript, which is off: the tables and pictures above are whole "
         "without it.</p></noscript>\n"
         "<div class=\"viewer-js\" hidden>\n<div class=\"viewer-controls\">\n"
         "<label>Test <select id=\"viewer-test\"></select></label>\n"
         "<label>Case <select id=\"viewer-case\"></select></label>\n"
         "<button type=\"button\" id=\"viewer-zoom-in\" aria-label=\"zoom in\">+</button>\n"
         "<button type=\"button\" id=\"viewer-zoom-out\" aria-label=\"zoom out\">\u2212</button>\n"
         "<button type=\"button\" id=\"viewer-reset\">reset view</button>\n"
         "<label>Open a test's file <input type=\"file\" id=\"viewer-file\"></label>\n"
         "</div>\n<p class=\"keys\" id=\"viewer-keys\">Keys on the drawing (Tab to it): "
         "<kbd>\u2190</kbd> <kbd>\u2192</kbd> <kbd>\u2191</kbd> <kbd>\u2193</kbd> turn, "
         "<kbd>+</kbd> <kbd>\u2212</kbd> zoom, <kbd>0</kbd> or <kbd>Home</kbd> reset; with the "
         "mouse, drag to turn, and the wheel zooms once the drawing has the focus (a click "
         "on it).</p>\n<div class=\"viewer-body\">\n"
         "<canvas id=\"viewer-canvas\" width=\"720\" height=\"520\" tabindex=\"0\" "
         "role=\"img\" aria-label=\"the chosen case\"></canvas>\n"
         "<div>\n<dl id=\"viewer-facts\">\n"
         "<dt>n</dt><dd id=\"viewer-n\"></dd>\n"
         "<dt>answer</dt><dd id=\"viewer-answer\"></dd>\n"
         "<dt>points without a mirror (the kit)</dt><dd id=\"viewer-unmatched\"></dd>\n"
         "<dt>the same, counted by this page</dt><dd id=\"viewer-unmatched-page\"></dd>\n"
         "</dl>\n<p id=\"viewer-agree\" role=\"status\"></p>\n<p id=\"viewer-note\"></p>\n"
         "<ul class=\"legend\">\n"
         "<li><span class=\"dot\"></span> its mirror is in the set</li>\n"
         "<li><span class=\"square\"></span> no mirror</li>\n"
         "<li><span class=\"cross\">\u2295</span> the centroid</li>\n</ul>\n"
         "<h3 id=\"viewer-list-heading\">Points without a mirror</h3>\n"
         "<div class=\"scroll unmatched-box\" role=\"region\" tabindex=\"0\" "
         "aria-labelledby=\"viewer-list-heading\">\n<table id=\"viewer-unmatched-list\">\n"
         "<thead><tr><th scope=\"col\">point</th><th scope=\"col\">x</th><th scope=\"col\">y</th>"
         "<th scope=\"col\">z</th><th scope=\"col\">line</th><th scope=\"col\">column</th></tr>"
         "</thead>\n<tbody></tbody>\n</table>\n</div>\n"
         "</div>\n</div>\n</div>\n");
}

void CaseData(std::string* out, const ReportData& data) {
  // A script element of type application/json is not run by the browser; it only holds the text
  // for the page's script to read.
  Append(out, "<script type=\"application/json\" id=\"report-data\">{\"cases\":[");
  for (std::size_t i = 0; i < data.cases.size(); ++i) {
    const ReportCase& c = data.cases[i];
    int width = 2;
    // Packed in a statement of its own because it sets width, which the long expression below
    // reads; inside that expression the order of the two would not be fixed.
    std::string packed = PackedCoords(c.coords, &width);
    if (i > 0) Append(out, ",\n");
    // The coordinates are the one string not passed through JsonString: base64's digits, + / and =
    // need no escape in JSON or in the script element. The width w must travel with them, as the
    // packed bytes do not tell it, and n counts points, three coordinates each.
    Append(out, "{\"t\":" + JsonString(c.test) + ",\"i\":" + std::to_string(c.index) + ",\"y\":" +
                    (c.yes ? "true" : "false") + ",\"n\":" + std::to_string(c.coords.size() / 3) +
                    ",\"u\":" + std::to_string(c.unmatched) + ",\"note\":" + JsonString(c.note) +
                    ",\"w\":" + std::to_string(width) + ",\"p\":\"" + packed + "\"}");
  }
  Append(out, "]}</script>\n");
}

}  // namespace

// Counts the points p whose mirror 2c - p through the centroid c is not in the set. To stay in
// whole numbers it uses c = sum / n, so the mirror is (2 * sum - n * p) / n. For x = 0, 1, 2 the
// sum is 3 and the mirrors are 2, 1, 0, so none is unmatched; for 0, 1, 3 the sum is 4, and 0
// gives 8 / 3, not whole, so it has no mirror.
std::uint32_t CountUnmatched(std::span<const std::int32_t> coords) {
  const std::size_t n = coords.size() / 3;
  // An empty case has no centroid; going on would also mean dividing by a size of zero.
  if (n == 0) return 0;
  struct Hash {
    std::size_t operator()(const std::array<std::int64_t, 3>& p) const {
      return std::hash<std::int64_t>()(p[0] * 1000003 ^ p[1] * 10007 ^ p[2]);
    }
  };
  // Held in 64 bits although the input has 32, because a mirror can lie outside the 32-bit range;
  // narrowed, it could wrap round onto a point that is present. Equal points collapse to one
  // entry, yet the loop below still tests each of them.
  std::unordered_set<std::array<std::int64_t, 3>, Hash> present;
  std::int64_t sum[3] = {0, 0, 0};
  for (std::size_t i = 0; i < n; ++i) {
    for (int a = 0; a < 3; ++a) sum[a] += coords[3 * i + a];
    present.insert({coords[3 * i], coords[3 * i + 1], coords[3 * i + 2]});
  }
  const auto size = static_cast<std::int64_t>(n);
  std::uint32_t unmatched = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::array<std::int64_t, 3> mirror{};
    bool whole = true;
    for (int a = 0; a < 3; ++a) {
      std::int64_t numerator = 2 * sum[a] - size * coords[3 * i + a];
      // A remainder on any axis means that the mirror is not a lattice point and so cannot be in
      // the set. The quotient is then a truncated value, which is why whole is tested before the
      // lookup. A point on the centroid is its own mirror and counts as matched.
      whole = whole && numerator % size == 0;
      mirror[a] = numerator / size;
    }
    if (!whole || !present.count(mirror)) ++unmatched;
  }
  return unmatched;
}

std::string RenderReport(const ReportData& data) {
  // Built once and shared by the verdicts, the faults' lines and the statistics, so that all of
  // them use the same anchor numbers.
  const FaultPlaces places(data);
  // What a judge's view gives at its top: the kit, the day and the limits of the runs.
  std::string facts;
  if (!data.subtitle.empty())
    facts += "<p class=\"explain\">" + EscapeHtml(data.subtitle) + "</p>\n";
  std::string items;
  if (!data.version.empty())
    items += "<div><dt>nolpkit</dt><dd>" + EscapeHtml(data.version) + "</dd></div>";
  if (!data.made.empty()) items += "<div><dt>made</dt><dd>" + EscapeHtml(data.made) + "</dd></div>";
  // The limits belong to the strength runs, so they appear at the top only when those runs were
  // made and a limit is known.
  if (data.strength.present && data.strength.timeLimit > 0)
    items += "<div><dt>time limit</dt><dd>" + Seconds(data.strength.timeLimit) +
             " s</dd></div><div><dt>memory limit</dt><dd>" +
             std::to_string(data.strength.memoryMiB) + " MiB</dd></div>";
  if (!items.empty()) facts += "<dl class=\"facts\">" + items + "</dl>\n";

  std::string sections;
  Verdicts(&sections, data, places);
  Append(&sections, "</section>\n");
  // FaultLines opens no section when there are no faults; without this test a stray closing tag
  // would follow. The link in faultsLink depends on the same condition, so it does not lead to a
  // missing section.
  if (!places.faults().empty()) {
    FaultLines(&sections, places);
    Append(&sections, "</section>\n");
  }
  Statistics(&sections, data, places);
  Append(&sections, "</section>\n");
  Strength(&sections, data);
  Append(&sections, "</section>\n");
  ExtraTests(&sections, data);
  Append(&sections, "</section>\n");
  Digests(&sections, data);
  Append(&sections, "</section>\n");
  Viewer(&sections, data);
  Append(&sections, "</section>\n");
  std::string cases;
  CaseData(&cases, data);

  // The skeleton is page.html; each @NAME@ in it stands for a piece made here.
  const std::string title = EscapeHtml(data.title);
  const std::string faultsLink =
      places.faults().empty() ? "" : "<li><a href=\"#faults\">Lines of the faults</a></li>\n";
  // The pieces are views and own nothing, so the strings made here are named locals that live
  // until the page is put together; a temporary string in this table would dangle.
  const std::pair<std::string_view, std::string_view> pieces[] = {
      {"@TITLE@", title},
      {"@STYLE@", PageFile(pageStyle, pageStyleSize)},
      {"@FACTS@", facts},
      {"@FAULTS_LINK@", faultsLink},
      {"@SECTIONS@", sections},
      {"@DATA@", cases},
      {"@SCRIPT@", PageFile(pageScript, pageScriptSize)},
  };
  const std::string_view skeleton = PageFile(pageSkeleton, pageSkeletonSize);
  std::string out;
  // An estimate that spares most regrowth; the title, the facts and the link are not counted, and
  // the string grows if needed.
  out.reserve(skeleton.size() + sections.size() + cases.size() + pageStyleSize + pageScriptSize);
  std::size_t at = 0;
  // Walks only the skeleton and copies the pieces without looking into them. Thus an @media rule
  // in the style sheet, or a test named @DATA@, is not taken for a mark, which replacing in the
  // finished text could not ensure.
  while (at < skeleton.size()) {
    const std::size_t mark = skeleton.find('@', at);
    if (mark == std::string_view::npos) break;
    const auto piece = std::find_if(std::begin(pieces), std::end(pieces), [&](const auto& p) {
      return skeleton.compare(mark, p.first.size(), p.first) == 0;
    });
    out.append(skeleton.substr(at, mark - at));
    // An @ that begins none of the marks is ordinary text: it is copied, and the search goes on
    // one character later, so a real mark right after it is still found.
    if (piece == std::end(pieces)) {
      out += '@';
      at = mark + 1;
      continue;
    }
    out.append(piece->second);
    at = mark + piece->first.size();
  }
  // The rest after the last mark. The loop leaves at before this text when it finds no further @,
  // and at the end of the skeleton when a mark closes it.
  if (at < skeleton.size()) out.append(skeleton.substr(at));
  return out;
}

}  // namespace nolpkit
