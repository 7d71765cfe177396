// The setter's report page: one self-contained HTML file that shows the whole set at a
// glance (verdicts, statistics, the strength of the tests, the supplementary tests,
// digests, and a 3-D viewer of chosen cases). The page is drawn from a ReportData alone,
// so whatever gathers the figures fills the record and RenderReport does the rest.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/markup.h"

namespace nolpkit {

// A fault as the terminal tells it, "FILE:LINE:COLUMN: what" (or "FILE: what" for a
// file as a whole), with the line it points into, so that the page can show it.
struct ReportFault {
  std::string text;             // the whole message
  std::string file;             // FILE; empty when the message names none
  std::uint32_t line = 0;       // from 1; 0: the fault has no place
  std::uint32_t column = 0;     // from 1, in bytes
  std::string excerpt;          // the line about the column, at most some 100 bytes
  std::uint32_t excerptAt = 0;  // the column's byte in excerpt, from 0
  bool cutBefore = false;       // excerpt starts after the line's start
  bool cutAfter = false;        // excerpt ends before the line's end
};

// One verdict of a kit command on a set: "validate" of the set, "check" of the
// supplementary tests, and so on.
struct ReportVerdict {
  std::string command;              // validate, check, verify
  std::string subject;              // what it ran on: "the set", "the supplementary tests"
  bool passed = false;              // the command's verdict
  std::uint32_t good = 0;           // how many of the items passed
  std::uint32_t total = 0;          // how many items there were
  std::string unit;                 // what an item is: "files", "tests"
  std::string summary;              // the command's last line: "2 of 48 tests do not agree"
  std::vector<ReportFault> faults;  // every fault, in the order of the files
};

// A figure the generator publishes beside the one measured on the set in hand.
struct ReportFigure {
  std::string name;       // "cases", "YES answers", "MD5 of nolp.i01"
  std::string published;  // as the generator's documentation gives it
  std::string measured;   // as read off the set; the page marks the pair when they differ
  std::string leftOut;    // not empty: what could not be read, so the pair is not compared
};

// One row of the statistics table: the columns of stats --tsv.
struct ReportStatsRow {
  std::string test;  // k, or a name
  bool read = true;  // false: the test could not be read, fault says why
  ReportFault fault;
  std::uint32_t cases = 0;
  std::uint32_t leastN = 0;
  std::uint32_t mostN = 0;
  std::uint64_t points = 0;
  std::uint32_t yes = 0;
  std::uint32_t no = 0;
  std::uint64_t inputBytes = 0;
  std::uint64_t answerBytes = 0;
  std::int32_t leastCoordinate = 0;
  std::int32_t greatestCoordinate = 0;
};

// A picture drawn elsewhere by the kit. Its markup goes into the page as it is (an XML
// declaration in front is dropped), so it must come from the kit's own writer.
struct ReportChart {
  std::string title;
  std::string svg;
};

// How a verdict of the strength matrix counts, which gives its colour.
enum class ReportOutcome {
  Accepted,  // the solution passed the test
  Rejected,  // the test caught it
  Failed,    // the run itself failed (no verdict could be had)
};

// One run of the strength matrix, as strength --tsv gives it.
struct ReportRun {
  double seconds = 0;            // processor time
  std::uint64_t peakKib = 0;     // peak resident memory
  std::string detail;            // why, for any verdict but AC: "case 3: NO expected, YES given"
  std::uint32_t failedCase = 0;  // the case detail names, from 1; 0: none
};

// One verdict code of the strength matrix, as its legend explains it.
struct ReportVerdictCode {
  std::string code;     // the letters in the cells: "A", "WA", "TLE"
  std::string meaning;  // "accepted", "wrong answer"
  ReportOutcome outcome = ReportOutcome::Accepted;
};

// A solution of the catalogue.
struct ReportSolution {
  std::string name;
  std::string note;       // the mistake it makes, or "correct"
  bool correct = false;   // it should pass every test
  bool survivor = false;  // a wrong solution no test rejects
};

// The strength matrix: every test run against every solution of the catalogue.
struct ReportStrength {
  bool present = false;  // false: not run (--no-strength)
  std::vector<ReportVerdictCode> codes;
  std::vector<ReportSolution> solutions;
  std::vector<std::string> tests;  // the rows' names
  // Per test, true when every wrong solution it rejects is rejected by another test too.
  std::vector<bool> rejectsNothingAlone;
  // cells[test][solution]: a code of codes.
  std::vector<std::vector<std::string>> cells;
  // runs[test][solution]: its time, memory and detail; may be empty (codes alone).
  std::vector<std::vector<ReportRun>> runs;
  double timeLimit = 0;         // processor seconds per test; 0: not known
  std::uint64_t memoryMiB = 0;  // memory per run
  std::uint64_t outputMiB = 0;  // output per run
};

// One supplementary test.
struct ReportExtraTest {
  std::string name;
  std::uint32_t cases = 0;
  std::uint32_t leastN = 0;
  std::uint32_t mostN = 0;
  std::uint32_t yes = 0;
  std::string targets;  // the mistake it is there to catch
};

struct ReportDigest {
  std::string file;
  std::string sha256;  // 64 hexadecimal digits
};

// A case whose points the page embeds for its viewer.
struct ReportCase {
  std::string test;                  // the test's name: "nolp.i07", or a supplementary test's
  std::uint32_t index = 0;           // its number in the test, from 1
  bool yes = false;                  // its answer
  std::vector<std::int32_t> coords;  // x, y, z of each point in turn; n is a third of the size
  std::uint32_t unmatched = 0;       // points without a mirror, as CountUnmatched gives it
  std::string note;                  // why it was chosen: "first YES", "near miss"
};

// Everything the page shows.
struct ReportData {
  std::string title = "nolp test set";
  std::string subtitle;  // what made it: the kit's version, the folders
  std::string version;   // the kit's version
  std::string made;      // when: "2027-01-03 18:20 UTC"
  std::vector<ReportVerdict> verdicts;
  std::vector<ReportFigure> figures;
  std::vector<ReportStatsRow> stats;  // one row per test
  ReportStatsRow statsTotal;          // the totals row
  bool hasStatsTotal = false;
  std::string statsNote;  // which tests the totals and the picture leave out, and why
  std::vector<ReportChart> charts;
  ReportStrength strength;
  std::vector<ReportExtraTest> extraTests;
  std::vector<ReportDigest> digests;
  std::vector<ReportCase> cases;
  std::string casesNote;  // which cases are embedded, in a sentence
};

// The number of points of a case (coords as in ReportCase) whose mirror through the
// centroid is not a point of the case. The centroid is S/n for S the sum of the points,
// so the mirror q of p has n·q = 2S − n·p: it is computed in integers, and a point whose
// mirror has no integer coordinates has none.
std::uint32_t CountUnmatched(std::span<const std::int32_t> coords);

// The page: one HTML document with its style, script, pictures and data inline, which
// fetches nothing and opens from the file system.
std::string RenderReport(const ReportData& data);

}  // namespace nolpkit
