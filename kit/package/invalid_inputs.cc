// The faults, written once with "\n" for a line end; the package's own line end takes
// its place.
#include "package/invalid_inputs.h"

#include <algorithm>

namespace nolpkit {

namespace {

// A case line of n distinct points (i, -i, 2i).
std::string Points(int n) {
  // The points differ already in their first number, and none leaves the coordinate limits:
  // Points(1001) ends with "1000 -1000 2000". So the count is the only fault of points_1001.
  // Points(2) is "0 0 0 1 -1 2", with no blank at the end and no "-0", as the negation is done on
  // an int.
  std::string line;
  for (int i = 0; i < n; ++i)
    line +=
        (i ? " " : "") + std::to_string(i) + " " + std::to_string(-i) + " " + std::to_string(2 * i);
  return line;
}

// Each copy gets its line end, so the 101 lines of cases_101 agree with its T and only the limit
// on T is broken.
std::string Lines(const std::string& line, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += line + "\n";
  return all;
}

// Works on the string's whole length, so a NUL byte passes through like any other. Text must not
// hold CR LF already, or its ends would become CR CR LF.
std::string WithEnds(const std::string& text, bool crlf) {
  if (!crlf) return text;
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

std::vector<InvalidInput> InvalidInputs(bool crlf) {
  // The entries may stand in any order, as the sort below settles it. The NUL entry gives its
  // length, 9 bytes, because a plain literal would be cut at the NUL and lose both the fault and
  // the last line end.
  std::vector<InvalidInput> all = {
      {"empty_file", "", "an empty file: no number of cases"},
      {"cases_0", "0\n", "T = 0: at least 1 case"},
      {"cases_101", "101\n" + Lines("1 2 3", 101), "T = 101 cases, each valid: at most 100"},
      {"cases_leading_zero", "01\n1 2 3\n", "T written as 01: no leading zero"},
      {"cases_minus_zero", "-0\n1 2 3\n", "T written as -0: zero has no sign"},
      {"cases_two_numbers", "1 1\n1 2 3\n", "two integers on the first line"},
      {"cases_too_few", "3\n1 2 3\n4 5 6\n", "T = 3 but 2 case lines"},
      {"cases_too_many", "1\n1 2 3\n4 5 6\n", "T = 1 but 2 case lines"},
      {"case_empty", "2\n1 2 3\n\n4 5 6\n", "an empty line where a case should be"},
      {"coordinate_15001", "1\n1 15001 3\n", "a coordinate of 15001: at most 15000"},
      {"coordinate_minus_15001", "1\n-15001 1 3\n", "a coordinate of -15001: at least -15000"},
      {"coordinate_minus_zero", "1\n1 -0 3 4 5 6\n", "a coordinate written as -0"},
      {"coordinate_leading_zero", "1\n007 1 2\n", "a coordinate written as 007"},
      {"coordinate_plus_sign", "1\n1 +2 3\n", "a coordinate written as +2"},
      {"coordinate_decimal", "1\n1.0 2 3\n", "a coordinate written as 1.0"},
      {"coordinate_letter", "1\n1 2 x\n", "a letter for a coordinate"},
      {"integers_2", "1\n1 2\n", "a case of two integers: not a multiple of 3"},
      {"integers_4", "1\n1 2 3 4\n", "a case of four integers: not a multiple of 3"},
      {"points_1001", "1\n" + Points(1001) + "\n", "a case of 1001 distinct points: at most 1000"},
      {"point_twice", "1\n1 2 3 4 5 6 1 2 3\n", "a point given twice in a case"},
      {"point_twice_case_2", "2\n1 2 3\n-7 0 7 5 5 5 -7 0 7\n",
       "a point given twice in the second case"},
      {"blank_start", "1\n 1 2 3\n", "a blank at the start of a case line"},
      {"blank_end", "1\n1 2 3 \n", "a blank at the end of a case line"},
      {"blanks_two", "1\n1  2 3 4 5 6\n", "two blanks between two integers"},
      {"tab", "1\n1\t2 3\n", "a tab between two integers"},
      {"no_last_line_end", "1\n1 2 3", "the last line without its line end"},
      {"cut_short", "3\n1 2 3\n4 5", "the file ends in the middle of the second of 3 cases"},
      {"empty_line_at_end", "1\n1 2 3\n\n", "an empty line after the last case"},
      {"byte_order_mark",
       "\xEF\xBB\xBF"
       "1\n1 2 3\n",
       "a UTF-8 byte order mark before T"},
      {"end_of_file_mark", "1\n1 2 3\n\x1A", "an end-of-file mark (byte 26) after the last case"},
      {"nul_byte", std::string("1\n1 2 3\0\n", 9), "a NUL byte after a coordinate"},
      {"non_ascii", "1\n1 2 \xC3\xA9\n", "a letter beyond ASCII for a coordinate"},
  };
  // This must come before the line end fault is added below, since it would give line_feed_alone
  // the carriage returns it is meant to lack.
  for (InvalidInput& i : all) i.input = WithEnds(i.input, crlf);
  // The package's validator reads one kind of line end: the other is a fault too.
  if (crlf) {
    all.push_back({"line_feed_alone", "1\n1 2 3\n", "lines ended by a line feed alone"});
  } else {
    // This input brings its own carriage returns and is added in the form where WithEnds changes
    // nothing.
    all.push_back(
        {"carriage_return", "1\r\n1 2 3\r\n", "lines ended by a carriage return and a line feed"});
  }
  // Names compare byte by byte, '_' before the small letters, so case_empty comes before cases_0.
  // The names must be distinct, as std::sort promises no order between equal ones.
  std::sort(all.begin(), all.end(),
            [](const InvalidInput& a, const InvalidInput& b) { return a.name < b.name; });
  return all;
}

}  // namespace nolpkit
