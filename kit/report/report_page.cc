// The report page. The HTML is written here piece by piece, every text escaped; the
// style sheet and the script are page.css and page.js, built into nolpkit; the cases of the viewer
// travel as JSON in a data block, their coordinates packed little-endian in base64 (two bytes each
// while every coordinate fits, four otherwise) so that a page of some hundred thousand points stays
// under a megabyte or two.
#include "report/report_page.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <unordered_set>

#include "report/page_files.h"

namespace nolpkit {

namespace {

void Append(std::string* out, std::string_view a) {
  out->append(a);
}

std::string Thousands(std::uint64_t n, bool negative = false) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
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
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Base64(const std::string& bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                 static_cast<unsigned char>(bytes[i + 1]) << 8 |
                 static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += digits[(v >> shift) & 63];
  }
  std::size_t rest = bytes.size() - i;
  if (rest > 0) {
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
  bool narrow = std::all_of(coords.begin(), coords.end(),
                            [](std::int32_t v) { return v >= -32768 && v <= 32767; });
  *width = narrow ? 2 : 4;
  std::string bytes;
  bytes.reserve(coords.size() * *width);
  for (std::int32_t v : coords) {
    auto u = static_cast<std::uint32_t>(v);
    for (int b = 0; b < *width; ++b) bytes += static_cast<char>((u >> (8 * b)) & 0xff);
  }
  return Base64(bytes);
}

std::string Cell(std::string_view text, std::string_view cls = {}) {
  std::string out = cls.empty() ? "<td>" : "<td class=\"" + std::string(cls) + "\">";
  return out + EscapeHtml(text) + "</td>";
}

std::string NumberCell(std::int64_t v) {
  return "<td data-v=\"" + std::to_string(v) + "\">" + Signed(v) + "</td>";
}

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

void Verdicts(std::string* out, const ReportData& data) {
  SectionStart(out, "verdicts", "Verdicts",
               "What validate, check and verify said of the set and of the supplementary tests, "
               "and the generator's published figures beside the ones measured here.");
  Append(out,
         "<table>\n<thead><tr><th class=\"text\">command</th><th class=\"text\">run on</th>"
         "<th class=\"text\">verdict</th><th>passed</th><th class=\"text\">first fault</th>"
         "</tr></thead>\n<tbody>\n");
  for (const ReportVerdict& v : data.verdicts) {
    Append(out, "<tr>" + Cell(v.command, "text") + Cell(v.subject, "text"));
    Append(out, v.passed ? "<td class=\"text pass\">\u2713 pass</td>"
                         : "<td class=\"text fail\">\u2717 FAIL</td>");
    Append(out, Cell(Thousands(v.good) + " of " + Thousands(v.total) + " " + v.unit));
    Append(out, Cell(v.detail.empty() ? "\u2014" : v.detail, "text mono") + "</tr>\n");
  }
  Append(out, "</tbody>\n</table>\n");
  if (data.figures.empty()) return;
  Append(out,
         "<h3>Published and measured</h3>\n<table>\n<thead><tr><th class=\"text\">figure</th>"
         "<th>published</th><th>measured</th><th class=\"text\">agree</th></tr></thead>\n"
         "<tbody>\n");
  for (const ReportFigure& f : data.figures) {
    bool same = f.published == f.measured;
    Append(out,
           "<tr>" + Cell(f.name, "text") + Cell(f.published, "mono") + Cell(f.measured, "mono"));
    Append(out, same ? "<td class=\"text pass\">\u2713 yes</td>"
                     : "<td class=\"text fail\">\u2717 DIFFERENT</td>");
    Append(out, "</tr>\n");
  }
  Append(out, "</tbody>\n</table>\n");
}

std::string StatsCells(const ReportStatsRow& r) {
  return NumberCell(r.cases) + NumberCell(r.leastN) + NumberCell(r.mostN) +
         NumberCell(static_cast<std::int64_t>(r.points)) + NumberCell(r.yes) + NumberCell(r.no) +
         NumberCell(static_cast<std::int64_t>(r.inputBytes)) +
         NumberCell(static_cast<std::int64_t>(r.answerBytes)) + NumberCell(r.leastCoordinate) +
         NumberCell(r.greatestCoordinate);
}

// An SVG picture without the XML declaration a file of its own would begin with.
std::string_view InlineSvg(std::string_view svg) {
  std::size_t start = svg.find("<svg");
  return start == std::string_view::npos ? svg : svg.substr(start);
}

void Statistics(std::string* out, const ReportData& data) {
  SectionStart(out, "stats", "Statistics",
               "What each test holds, as nolpkit stats gives it: sort by any column with its "
               "heading's button (click, or Enter when it has the focus).");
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
  Append(out, "<div class=\"scroll\">\n<table class=\"sortable\" id=\"stats-table\">\n<thead><tr>");
  for (const char* head : heads) {
    Append(out, "<th scope=\"col\" aria-sort=\"none\"><button type=\"button\">");
    Append(out, head);
    Append(out, "</button></th>");
  }
  Append(out, "</tr></thead>\n<tbody>\n");
  for (const ReportStatsRow& r : data.stats) {
    Append(out, "<tr><th scope=\"row\" data-v=\"" + EscapeHtml(r.test) + "\">" +
                    EscapeHtml(r.test) + "</th>" + StatsCells(r) + "</tr>\n");
  }
  Append(out, "</tbody>\n");
  if (data.hasStatsTotal) {
    Append(out, "<tfoot><tr><th scope=\"row\">" + EscapeHtml(data.statsTotal.test) + "</th>" +
                    StatsCells(data.statsTotal) + "</tr></tfoot>\n");
  }
  Append(out,
         "</table>\n</div>\n<p id=\"stats-table-status\" role=\"status\" class=\"explain\">"
         "</p>\n");
  for (const ReportChart& chart : data.charts) {
    Append(out, "<figure>\n");
    Append(out, InlineSvg(chart.svg));
    Append(out, "\n<figcaption>" + EscapeHtml(chart.title) + "</figcaption>\n</figure>\n");
  }
}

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

ReportOutcome OutcomeOf(const ReportStrength& s, const std::string& code) {
  const ReportVerdictCode* c = FindCode(s, code);
  return c ? c->outcome : ReportOutcome::Failed;
}

void Strength(std::string* out, const ReportData& data) {
  const ReportStrength& s = data.strength;
  SectionStart(out, "strength", "Strength of the tests",
               "Every test run against every solution of the catalogue: which mistakes each "
               "test catches, which wrong solutions survive them all.");
  if (!s.present) {
    Append(out, "<p>Not run for this page (made with --no-strength).</p>\n");
    return;
  }
  Append(out, "<ul class=\"legend\">\n");
  for (const ReportVerdictCode& c : s.codes) {
    Append(out, "<li><span class=\"swatch " + std::string(OutcomeClass(c.outcome)) + "\">" +
                    EscapeHtml(c.code) + "</span>" + EscapeHtml(c.meaning) + "</li>\n");
  }
  Append(out,
         "<li><span class=\"mark\">\u2605 survives</span> a wrong solution no test rejects</li>\n"
         "<li><span class=\"mark\">\u25cb alone: none</span> a test that rejects nothing no other "
         "test rejects</li>\n</ul>\n");
  Append(out,
         "<div class=\"scroll\">\n<table class=\"matrix\">\n<thead><tr><th scope=\"col\" "
         "class=\"text\">test</th>");
  for (const ReportSolution& sol : s.solutions) {
    std::string cls = sol.survivor ? "solution survivor" : "solution";
    Append(out, "<th scope=\"col\" class=\"" + cls + "\">" + EscapeHtml(sol.name));
    if (sol.survivor) Append(out, "<span class=\"mark\"> \u2605 survives</span>");
    Append(out, "<small>" + EscapeHtml(sol.correct ? "correct" : sol.note) + "</small></th>");
  }
  Append(out, "</tr></thead>\n<tbody>\n");
  std::vector<std::uint32_t> caught(s.solutions.size(), 0);
  for (std::size_t t = 0; t < s.tests.size(); ++t) {
    bool lone = t < s.rejectsNothingAlone.size() && s.rejectsNothingAlone[t];
    Append(out, "<tr><th scope=\"row\" class=\"text\">" + EscapeHtml(s.tests[t]));
    if (lone) Append(out, " <span class=\"mark\">\u25cb alone: none</span>");
    Append(out, "</th>");
    for (std::size_t j = 0; j < s.solutions.size(); ++j) {
      std::string code = t < s.cells.size() && j < s.cells[t].size() ? s.cells[t][j] : "?";
      ReportOutcome outcome = OutcomeOf(s, code);
      if (outcome == ReportOutcome::Rejected) ++caught[j];
      const ReportVerdictCode* c = FindCode(s, code);
      std::string title = EscapeHtml(s.tests[t] + ", " + s.solutions[j].name + ": " +
                                     (c ? c->meaning : std::string("unknown verdict")));
      Append(out, "<td class=\"" + std::string(OutcomeClass(outcome)) + "\" title=\"" + title +
                      "\">" + EscapeHtml(code) + "</td>");
    }
    Append(out, "</tr>\n");
  }
  Append(out, "</tbody>\n<tfoot><tr><th scope=\"row\" class=\"text\">tests that reject it</th>");
  for (std::uint32_t c : caught) Append(out, "<td>" + std::to_string(c) + "</td>");
  Append(out, "</tr></tfoot>\n</table>\n</div>\n");
}

void ExtraTests(std::string* out, const ReportData& data) {
  SectionStart(out, "extra", "Supplementary tests",
               "The hand-made tests beside the generated set, and the mistake each is there to "
               "catch.");
  if (data.extraTests.empty()) {
    Append(out, "<p>None were given.</p>\n");
    return;
  }
  Append(out,
         "<table>\n<thead><tr><th class=\"text\">test</th><th>T</th><th>n</th><th>YES</th>"
         "<th class=\"text\">targets</th></tr></thead>\n<tbody>\n");
  for (const ReportExtraTest& e : data.extraTests) {
    std::string range = e.leastN == e.mostN ? Thousands(e.leastN)
                                            : Thousands(e.leastN) + "\u2013" + Thousands(e.mostN);
    Append(out, "<tr>" + Cell(e.name, "text mono") + Cell(Thousands(e.cases)) + Cell(range) +
                    Cell(Thousands(e.yes)) + Cell(e.targets, "text") + "</tr>\n");
  }
  Append(out, "</tbody>\n</table>\n");
}

void Digests(std::string* out, const ReportData& data) {
  SectionStart(out, "digests", "Digests",
               "The SHA-256 digest of every file, to compare a copy with the set described "
               "here.");
  Append(out,
         "<div class=\"scroll\">\n<table>\n<thead><tr><th class=\"text\">file</th>"
         "<th class=\"text\">SHA-256</th></tr></thead>\n<tbody>\n");
  for (const ReportDigest& d : data.digests)
    Append(out, "<tr>" + Cell(d.file, "text mono") + Cell(d.sha256, "text mono") + "</tr>\n");
  Append(out, "</tbody>\n</table>\n</div>\n");
}

void Viewer(std::string* out, const ReportData& data) {
  SectionStart(out, "viewer", "Case viewer",
               "A case's points in 3-D around their centroid: drag (or the arrow keys on the "
               "drawing) to turn it, the wheel or the buttons to zoom; a square point has no "
               "mirror through the centroid in the set.");
  Append(out, "<p>" + EscapeHtml(data.casesNote) + "</p>\n");
  Append(out,
         "<noscript><p>The viewer needs JavaScript.</p></noscript>\n"
         "<div class=\"viewer-controls\">\n"
         "<label>Test <select id=\"viewer-test\"></select></label>\n"
         "<label>Case <select id=\"viewer-case\"></select></label>\n"
         "<button type=\"button\" id=\"viewer-zoom-in\" aria-label=\"zoom in\">+</button>\n"
         "<button type=\"button\" id=\"viewer-zoom-out\" aria-label=\"zoom out\">\u2212</button>\n"
         "<button type=\"button\" id=\"viewer-reset\">reset view</button>\n"
         "</div>\n<div class=\"viewer-body\">\n"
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
         "</div>\n</div>\n");
}

void CaseData(std::string* out, const ReportData& data) {
  Append(out, "<script type=\"application/json\" id=\"report-data\">{\"cases\":[");
  for (std::size_t i = 0; i < data.cases.size(); ++i) {
    const ReportCase& c = data.cases[i];
    int width = 2;
    std::string packed = PackedCoords(c.coords, &width);
    if (i > 0) Append(out, ",\n");
    Append(out, "{\"t\":" + JsonString(c.test) + ",\"i\":" + std::to_string(c.index) + ",\"y\":" +
                    (c.yes ? "true" : "false") + ",\"n\":" + std::to_string(c.coords.size() / 3) +
                    ",\"u\":" + std::to_string(c.unmatched) + ",\"note\":" + JsonString(c.note) +
                    ",\"w\":" + std::to_string(width) + ",\"p\":\"" + packed + "\"}");
  }
  Append(out, "]}</script>\n");
}

}  // namespace

std::uint32_t CountUnmatched(std::span<const std::int32_t> coords) {
  const std::size_t n = coords.size() / 3;
  if (n == 0) return 0;
  struct Hash {
    std::size_t operator()(const std::array<std::int64_t, 3>& p) const {
      return std::hash<std::int64_t>()(p[0] * 1000003 ^ p[1] * 10007 ^ p[2]);
    }
  };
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
      whole = whole && numerator % size == 0;
      mirror[a] = numerator / size;
    }
    if (!whole || !present.count(mirror)) ++unmatched;
  }
  return unmatched;
}

std::string RenderReport(const ReportData& data) {
  std::string out;
  Append(&out,
         "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:\">\n<title>");
  Append(&out, EscapeHtml(data.title) + "</title>\n<style>\n");
  Append(&out, PageFile(pageStyle, pageStyleSize));
  Append(&out, "</style>\n</head>\n<body>\n<header>\n<h1>" + EscapeHtml(data.title) + "</h1>\n");
  if (!data.subtitle.empty())
    Append(&out, "<p class=\"explain\">" + EscapeHtml(data.subtitle) + "</p>\n");
  Append(&out,
         "<nav aria-label=\"sections\"><ul>\n<li><a href=\"#verdicts\">Verdicts</a></li>\n"
         "<li><a href=\"#stats\">Statistics</a></li>\n<li><a href=\"#strength\">Strength</a></li>\n"
         "<li><a href=\"#extra\">Supplementary tests</a></li>\n"
         "<li><a href=\"#digests\">Digests</a></li>\n<li><a href=\"#viewer\">Case viewer</a></li>\n"
         "</ul></nav>\n</header>\n<main>\n");
  Verdicts(&out, data);
  Append(&out, "</section>\n");
  Statistics(&out, data);
  Append(&out, "</section>\n");
  Strength(&out, data);
  Append(&out, "</section>\n");
  ExtraTests(&out, data);
  Append(&out, "</section>\n");
  Digests(&out, data);
  Append(&out, "</section>\n");
  Viewer(&out, data);
  Append(&out, "</section>\n</main>\n");
  CaseData(&out, data);
  Append(&out, "<script>\n");
  Append(&out, PageFile(pageScript, pageScriptSize));
  Append(&out, "</script>\n</body>\n</html>\n");
  return out;
}

}  // namespace nolpkit
