// The invalid inputs that a 2025-09 package ships, each refused by the validator a
// judging host compiles, for its own fault: the message it gives is the one for what
// the description says, so that no input is refused for an earlier mistake.
#include "package/invalid_inputs.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "kit_support.h"

namespace {

// What the validator says of each, at its line and column.
const std::map<std::string, std::string> Said = {
    {"blank_end", "-:2:6: a blank at the end of the line"},
    {"blank_start", "-:2:1: a blank at the start of the line"},
    {"blanks_two", "-:2:3: expected a coordinate, found a second blank"},
    {"byte_order_mark", "-:1:1: a UTF-8 byte order mark (bytes EF BB BF) at the start of the file"},
    {"case_empty", "-:3:1: expected case 2, found an empty line"},
    {"cases_0", "-:1:1: expected the number of cases from 1 to 100, found \"0\""},
    {"cases_101", "-:1:1: expected the number of cases from 1 to 100, found \"101\""},
    {"cases_leading_zero",
     "-:1:1: expected the number of cases in shortest form, found \"01\" (a leading zero)"},
    {"cases_minus_zero",
     "-:1:1: expected the number of cases in shortest form, found \"-0\" (zero has no sign)"},
    {"cases_too_few", "-:4:1: the file ends after 2 of 3 cases"},
    {"cases_too_many", "-:3:1: expected the end of the file after case 1, found \"4\""},
    {"cases_two_numbers", "-:1:2: expected the line end after the number of cases, found a blank"},
    {"coordinate_15001", "-:2:3: expected a coordinate from -15000 to 15000, found \"15001\""},
    {"coordinate_decimal",
     "-:2:2: expected a blank or the line end after a coordinate, found \".\""},
    {"coordinate_leading_zero",
     "-:2:1: expected a coordinate in shortest form, found \"007\" (a leading zero)"},
    {"coordinate_letter", "-:2:5: expected a coordinate, found \"x\""},
    {"coordinate_minus_15001",
     "-:2:1: expected a coordinate from -15000 to 15000, found \"-15001\""},
    {"coordinate_minus_zero",
     "-:2:3: expected a coordinate in shortest form, found \"-0\" (zero has no sign)"},
    {"coordinate_plus_sign", "-:2:3: expected a coordinate, found \"+\""},
    {"cut_short", "-:3:4: the file ends in the middle of case 2 of 3"},
    {"empty_file", "-:1:1: expected the number of cases, found the end of the file"},
    {"empty_line_at_end", "-:3:1: an empty line after case 1"},
    {"end_of_file_mark", "-:3:1: an end-of-file mark (byte 26) after case 1"},
    {"integers_2", "-:2:4: case 1 holds 2 integers, not a multiple of 3"},
    {"integers_4", "-:2:8: case 1 holds 4 integers, not a multiple of 3"},
    {"no_last_line_end", "-:2:6: the last line has no line end"},
    {"non_ascii", "-:2:5: expected a coordinate, found byte 195"},
    {"nul_byte", "-:2:6: expected a blank or the line end after a coordinate, found byte 0"},
    {"point_twice", "-:2:13: point 3 equals point 1 (1 2 3)"},
    {"point_twice_case_2", "-:3:14: point 3 equals point 1 (-7 0 7)"},
    {"points_1001", ": case 1 has more than 1000 points"},
    {"tab", "-:2:2: expected a blank or the line end after a coordinate, found byte 9"},
};

// Runs both forms of the list through the validator built for that form and looks up the expected
// message by the input's name. One table serves both forms, because an added carriage return
// stands after the last character of its line and moves no earlier column. In point_twice the line
// is "1 2 3 4 5 6 1 2 3", whose third point starts at column 13, hence 2:13.
TEST(InvalidInputs, EachIsRefusedForItsOwnFault) {
  kittest::TempFolder folder;
  for (const bool crlf : {false, true}) {
    const char* validator = crlf ? NOLP_VALIDATOR_PATH : NOLP_VALIDATOR_LF_PATH;
    // Starts empty for each form, since both forms share most names. Its final size is held
    // against the table, which catches a message whose input has gone from the list.
    std::set<std::string> names;
    for (const nolpkit::InvalidInput& i : nolpkit::InvalidInputs(crlf)) {
      SCOPED_TRACE(i.name + (crlf ? " (CR LF)" : " (LF)"));
      // insert answers false in second for a name already there, so a duplicate fails here.
      EXPECT_TRUE(names.insert(i.name).second);
      EXPECT_FALSE(i.description.empty());
      EXPECT_EQ(i.description.find('\n'), std::string::npos);
      // The ending keeps the two forms of one input apart in the shared folder.
      const std::string file = folder / (i.name + (crlf ? ".crlf" : ".lf"));
      ASSERT_TRUE(kittest::WriteWhole(file, i.input));
      kittest::RunResult run = kittest::Run({validator}, folder.path(), file);
      // The status must be exactly 43: a validator that crashes or ends with another failure
      // status does not count as refusing the input.
      EXPECT_EQ(run.exitCode, 43) << run.err;
      std::string said;
      // These two names have no entry in the table, as each exists in one form only. In "1\n" the
      // line feed is itself column 2, where the carriage return was due.
      if (i.name == "line_feed_alone") said = "-:1:2: a line feed without a carriage return";
      // Here the first line is "1\r\n", so the carriage return is what stands at column 2.
      if (i.name == "carriage_return")
        said = "-:1:2: expected a line feed alone (line ends --lf), found a carriage return";
      // count comes first because at throws for a name without an entry, which would hide the
      // clearer failure below.
      if (Said.count(i.name)) said = Said.at(i.name);
      // An input added to the list without a message stops the test here. With said left empty,
      // the search below would be for a bare line feed, which nearly any error output contains.
      ASSERT_FALSE(said.empty()) << "no message known for it";
      // The added line feed makes the message reach the end of its line, so "found byte 9" is not
      // met by "found byte 95". The start is left free, which lets the entry for points_1001 go
      // without a line and column.
      EXPECT_NE(run.err.find(said + "\n"), std::string::npos) << run.err;
    }
    // Every fault of the list is in each form, with the one line end fault of its own.
    EXPECT_EQ(names.size(), Said.size() + 1);
  }
}

}  // namespace
