// The strict reader of input files: every fault it names, at its line and column,
// whatever the seams between reads; the real set; the stand-alone program.
#include "set/validator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit_support.h"
#include "set/set_files.h"

namespace {

using nolpkit::InputStats;
using nolpkit::ValidateInputBytes;
using nolpkit::ValidateInputFile;

// Read whole, a byte at a time, and in pieces that put seams everywhere else;
// the verdict and the message must be the same for every one.
const std::size_t pieces[] = {0, 1, 2, 3, 5, 8, 64};

// What one reading gave. A Verdict that nothing has filled in counts as a rejection, since valid
// starts as false.
struct Verdict {
  bool valid = false;
  std::string message;
};

// Runs the in-memory reader once and gathers its result and its message. Each call starts with an
// empty message, so text from one piece size cannot pass for the answer of the next. stats goes
// through as it is, and null is fine for callers that want only the verdict.
Verdict Validate(const std::string& bytes, bool lf, std::size_t piece,
                 InputStats* stats = nullptr) {
  Verdict v;
  v.valid = ValidateInputBytes(bytes, lf, piece, stats, &v.message);
  return v;
}

// Returns an empty string when times is zero or less. The tables below use it for a number of
// 100000 digits and for a file of 100 equal cases.
std::string Repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// A case line of n distinct points (i, -i, 2i), without its line end.
std::string Points(int n) {
  // Points differ because x is i itself. For 1000 points the coordinates run from -999 to 1998,
  // well inside -15000 to 15000, so a long line can break the limit on points without breaking the
  // one on coordinates. The first point comes out as "0 0 0": the negation is done on an int, so
  // no "-0" appears, which the reader would refuse.
  std::string line;
  for (int i = 0; i < n; ++i) {
    // The blank goes before each point but the first, so the line neither starts nor ends with
    // one; either would be a fault of its own.
    line +=
        (i ? " " : "") + std::to_string(i) + " " + std::to_string(-i) + " " + std::to_string(2 * i);
  }
  return line;
}

// Reads each faulty input once for each entry of pieces and compares the whole message, so a line
// or column that drifts at a seam fails as surely as a wrong verdict. Lines and columns count from
// 1, and columns count bytes.
TEST(Validator, NamesEveryFaultAtItsLineAndColumn) {
  // lf comes last and has a default, so that only the rows read with line feeds alone have to name
  // it.
  struct Case {
    const char* fault;
    std::string input;
    std::string message;
    bool lf = false;
  };
  // One point above the limit of 1000, with nothing else wrong on the line.
  const std::string over1000 = "1\r\n" + Points(1001) + "\r\n";
  // The fault belongs at the first digit of point 1001. The text of Points(1000) is also the
  // beginning of Points(1001), so its size is the column of the last digit of point 1000; one
  // further is the blank, and two further is the digit wanted.
  const std::string column1000 = std::to_string(Points(1000).size() + 2);
  // A number out of range or not in shortest form is placed at its first character, a sign without
  // a digit at the byte after the sign, and a bad count of integers just past the last one: "1 2 3
  // 4" has 7 bytes, hence column 8. Numbers of many digits are quoted by their first seven
  // characters. Inputs holding a NUL byte pass their length, as the string would otherwise end
  // there, and the literals after \xEF and \xBF are split so that the digit 1 is not taken into
  // the hex escape.
  const Case cases[] = {
      {"an empty file", "", "-:1:1: expected the number of cases, found the end of the file"},
      {"a blank before T", " 1\r\n1 1 1\r\n", "-:1:1: a blank at the start of the line"},
      {"a plus sign", "+1\r\n1 1 1\r\n", "-:1:1: expected the number of cases, found \"+\""},
      {"T with a leading zero", "01\r\n1 1 1\r\n",
       "-:1:1: expected the number of cases in shortest form, found \"01\" (a leading zero)"},
      {"T of -0", "-0\r\n",
       "-:1:1: expected the number of cases in shortest form, found \"-0\" (zero has no sign)"},
      {"T of 0", "0\r\n", "-:1:1: expected the number of cases from 1 to 100, found \"0\""},
      {"T of 101", "101\r\n", "-:1:1: expected the number of cases from 1 to 100, found \"101\""},
      {"T of many digits", "123456789012\r\n",
       "-:1:1: expected the number of cases from 1 to 100, found \"1234567...\""},
      {"a sign alone", "-\r\n", "-:1:2: expected a digit after \"-\", found a carriage return"},
      {"a second number on the first line", "1 1\r\n1 1 1\r\n",
       "-:1:2: expected the line end after the number of cases, found a blank"},
      {"a line feed alone", "1\n1 1 1\n", "-:1:2: a line feed without a carriage return"},
      {"a carriage return alone", "1\r1 1 1\r\n", "-:1:2: a carriage return without a line feed"},
      {"CR LF where LF alone is expected", "1\r\n1 1 1\r\n",
       "-:1:2: expected a line feed alone (line ends --lf), found a carriage return", true},
      {"no line end at the end", "1\r\n1 2 3", "-:2:6: the last line has no line end"},
      // A file cut short in the middle of a line says so.
      {"cut in the first line", "1", "-:1:2: the file ends in the middle of its first line"},
      {"cut after a number of a case", "2\r\n1 2 3",
       "-:2:6: the file ends in the middle of case 1 of 2"},
      {"cut after a blank", "1\r\n1 2 ", "-:2:5: the file ends in the middle of case 1 of 1"},
      {"cut after a sign", "1\r\n1 2 -", "-:2:6: the file ends in the middle of case 1 of 1"},
      {"cut after a whole point", "2\r\n1 2 3 4",
       "-:2:8: the file ends in the middle of case 1 of 2"},
      {"the last case, not a multiple of 3", "1\r\n1 2 3 4",
       "-:2:8: case 1 holds 4 integers, not a multiple of 3"},
      {"a UTF-8 byte order mark",
       "\xEF\xBB\xBF"
       "1\r\n1 2 3\r\n",
       "-:1:1: a UTF-8 byte order mark (bytes EF BB BF) at the start of the file"},
      {"a byte order mark's first byte alone",
       "\xEF"
       "1\r\n1 2 3\r\n",
       "-:1:1: expected the number of cases, found byte 239"},
      {"too few cases", "3\r\n1 2 3\r\n4 5 6\r\n", "-:4:1: the file ends after 2 of 3 cases"},
      {"an empty case line", "2\r\n1 2 3\r\n\r\n4 5 6\r\n",
       "-:3:1: expected case 2, found an empty line"},
      {"a blank at the start of a case", "1\r\n 1 2 3\r\n",
       "-:2:1: a blank at the start of the line"},
      {"two blanks", "1\r\n1  2 3 4 5 6\r\n", "-:2:3: expected a coordinate, found a second blank"},
      {"a blank at the end", "1\r\n1 2 3 \r\n", "-:2:6: a blank at the end of the line"},
      {"a tab", "1\r\n1\t2 3\r\n",
       "-:2:2: expected a blank or the line end after a coordinate, found byte 9"},
      {"a letter", "1\r\nx 2 3 4 5 6\r\n", "-:2:1: expected a coordinate, found \"x\""},
      {"a letter at the end", "1\r\n1 2 x\r\n", "-:2:5: expected a coordinate, found \"x\""},
      {"a byte beyond ASCII", "1\r\n1 2 \xC3\xA9 4 5 6\r\n",
       "-:2:5: expected a coordinate, found byte 195"},
      {"a NUL byte for a coordinate", std::string("1\r\n\0 2 3 4 5 6\r\n", 16),
       "-:2:1: expected a coordinate, found byte 0"},
      {"a NUL byte", std::string("1\r\n1 2 3\0\r\n", 11),
       "-:2:6: expected a blank or the line end after a coordinate, found byte 0"},
      {"a coordinate of 150000", "1\r\n150000 1 2\r\n",
       "-:2:1: expected a coordinate from -15000 to 15000, found \"150000\""},
      {"a coordinate of 15001", "1\r\n1 15001 3\r\n",
       "-:2:3: expected a coordinate from -15000 to 15000, found \"15001\""},
      {"a coordinate of -15001", "1\r\n-15001 1 3\r\n",
       "-:2:1: expected a coordinate from -15000 to 15000, found \"-15001\""},
      {"a coordinate of endless digits", "1\r\n1 2 " + Repeat("9", 100000) + "\r\n",
       "-:2:5: expected a coordinate from -15000 to 15000, found \"9999999...\""},
      {"a coordinate with a leading zero", "1\r\n007 1 2\r\n",
       "-:2:1: expected a coordinate in shortest form, found \"007\" (a leading zero)"},
      {"a coordinate of -01", "1\r\n-01 1 3 4 5 6\r\n",
       "-:2:1: expected a coordinate in shortest form, found \"-01\" (a leading zero)"},
      {"a sign and a blank", "1\r\n1 - 2 3 4 5 6\r\n",
       "-:2:4: expected a digit after \"-\", found a blank"},
      {"a coordinate of -0", "1\r\n1 -0 3 4 5 6\r\n",
       "-:2:3: expected a coordinate in shortest form, found \"-0\" (zero has no sign)"},
      {"a plus-signed coordinate", "1\r\n1 +2 3 4 5 6\r\n",
       "-:2:3: expected a coordinate, found \"+\""},
      {"a count of integers not a multiple of 3", "1\r\n1 2 3 4\r\n",
       "-:2:8: case 1 holds 4 integers, not a multiple of 3"},
      {"1001 points", over1000, "-:2:" + column1000 + ": case 1 has more than 1000 points"},
      {"a point twice", "1\r\n1 2 3 4 5 6 1 2 3\r\n", "-:2:13: point 3 equals point 1 (1 2 3)"},
      {"a point twice in the second case", "2\r\n1 2 3\r\n-7 0 7 5 5 5 -7 0 7\r\n",
       "-:3:14: point 3 equals point 1 (-7 0 7)"},
      {"an empty line at the end", "1\r\n1 2 3\r\n\r\n", "-:3:1: an empty line after case 1"},
      {"an empty line at the end, --lf", "1\n1 2 3\n\n", "-:3:1: an empty line after case 1", true},
      {"an empty case line, --lf", "2\n\n1 2 3\n", "-:2:1: expected case 1, found an empty line",
       true},
      {"CR LF on a case line, --lf", "1\n1 2 3\r\n",
       "-:2:6: expected a line feed alone (line ends --lf), found a carriage return", true},
      {"an end-of-file mark", "1\r\n1 2 3\r\n\x1A",
       "-:3:1: an end-of-file mark (byte 26) after case 1"},
      {"a case too many", "1\r\n1 2 3\r\n4 5 6\r\n",
       "-:3:1: expected the end of the file after case 1, found \"4\""},
  };
  // Failures here do not stop the loops, so one run shows which rows and which piece sizes
  // disagree.
  for (const Case& c : cases) {
    for (std::size_t piece : pieces) {
      Verdict v = Validate(c.input, c.lf, piece);
      EXPECT_FALSE(v.valid) << c.fault << ", piece " << piece;
      EXPECT_EQ(v.message, c.message) << c.fault << ", piece " << piece;
    }
  }
}

// Goes up to the limits from the valid side and checks that the stats are the same whatever the
// piece size.
TEST(Validator, AcceptsTheLimitsAndTellsWhatTheFileHolds) {
  // After lf come the expected stats, in this order: number of cases, least and greatest n, least
  // and greatest coordinate.
  struct Case {
    const char* what;
    std::string input;
    bool lf;
    std::uint32_t cases, minPoints, maxPoints;
    std::int32_t minCoord, maxCoord;
  };
  // The greatest T allowed, with the same point in each case: a repeated point is a fault only
  // within one case.
  const std::string hundred = "100\r\n" + Repeat("0 0 0\r\n", 100);
  // In the row of line feeds, case 1 has one point and case 2 has two, so n runs from 1 to 2 and
  // the coordinates from -4 to 9. The last row has the three orders of 1 1 2 as its points, which
  // a check for repeats must tell apart by whole points and not by their numbers or sums.
  const Case cases[] = {
      {"one point", "1\r\n5 -5 0\r\n", false, 1, 1, 1, -5, 5},
      {"the extreme coordinates", "2\r\n-15000 15000 0\r\n15000 -15000 -15000 0 0 0\r\n", false, 2,
       1, 2, -15000, 15000},
      {"100 cases", hundred, false, 100, 1, 1, 0, 0},
      {"1000 points", "1\r\n" + Points(1000) + "\r\n", false, 1, 1000, 1000, -999, 1998},
      {"line feeds with --lf", "2\n1 2 3\n-4 5 6 7 8 9\n", true, 2, 1, 2, -4, 9},
      {"equal coordinates in different points", "1\r\n1 1 2 1 2 1 2 1 1\r\n", false, 1, 3, 3, 1, 2},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : pieces) {
      // Fresh for each reading, so that no value left by an earlier piece size can satisfy the
      // checks.
      InputStats stats;
      Verdict v = Validate(c.input, c.lf, piece, &stats);
      // Stops the test on a rejection, because the stats are promised only for a valid input.
      ASSERT_TRUE(v.valid) << c.what << ", piece " << piece << ": " << v.message;
      EXPECT_EQ(stats.cases, c.cases) << c.what;
      EXPECT_EQ(stats.minPoints, c.minPoints) << c.what;
      EXPECT_EQ(stats.maxPoints, c.maxPoints) << c.what;
      EXPECT_EQ(stats.minCoord, c.minCoord) << c.what;
      EXPECT_EQ(stats.maxCoord, c.maxCoord) << c.what;
      // Line ends count too, so this is the full length of the input and not just of its numbers.
      EXPECT_EQ(stats.bytes, c.input.size()) << c.what;
      EXPECT_EQ(stats.n.size(), c.cases) << c.what;
    }
  }
}

// The real set: every file valid; n, points and bytes as the files hold them.
TEST(Validator, AcceptsTheRealSet) {
  std::uint64_t cases = 0;
  std::uint64_t bytes = 0;
  for (int k = 1; k <= nolpkit::TestCount; ++k) {
    const auto name = kittest::TestSet() / nolpkit::InputName(k);
    InputStats stats;
    std::string message;
    // Starts as false so that the check below shows the reader setting it.
    bool readable = false;
    // lf is false, so the files of the set must have CR LF line ends to pass.
    ASSERT_TRUE(ValidateInputFile(name, false, &stats, &message, &readable)) << message;
    EXPECT_TRUE(readable);
    EXPECT_EQ(stats.bytes, std::filesystem::file_size(name));
    std::uint64_t points = 0;
    // Adds up the list of n on its own, to hold it against the total that the reader kept.
    for (std::uint32_t n : stats.n) points += n;
    EXPECT_EQ(points, stats.points);
    cases += stats.cases;
    bytes += stats.bytes;
  }
  // Totals over the whole set, from file 1 to file TestCount. A set with other contents needs new
  // numbers here.
  EXPECT_EQ(cases, 3656u);
  EXPECT_EQ(bytes, 46995520u);
}

// A fault deep in a real file, far beyond the first read, is placed where it is: its
// line counted from the line feeds before it, its column from the last of them.
TEST(Validator, PlacesAFaultDeepInARealFile) {
  // Kept unchanged, so that each round damages a fresh copy and the file has just one fault at a
  // time.
  const std::string original = kittest::ReadWhole(kittest::TestSet() / "nolp.i30");
  kittest::TempFolder folder;
  // The offsets lie on both sides of the 64 KiB mark, in the middle, and on the last digit of the
  // file, which has only CR LF after it. An offset that falls on a blank, a sign or a line end
  // moves back to the nearest digit.
  for (std::size_t at :
       {std::size_t{65535}, std::size_t{65536}, original.size() / 2, original.size() - 3}) {
    while (original[at] < '0' || original[at] > '9') --at;
    std::string bytes = original;
    bytes[at] = 'x';
    const std::string name = folder / "nolp.i30";
    ASSERT_TRUE(kittest::WriteWhole(name, bytes));
    const std::size_t lineStart = bytes.rfind('\n', at) + 1;
    const std::string where =
        name + ":" +
        std::to_string(1 + std::count(bytes.begin(), bytes.begin() + lineStart, '\n')) + ":" +
        std::to_string(at - lineStart + 1) + ": ";
    std::string message;
    bool readable = false;
    EXPECT_FALSE(ValidateInputFile(name, false, nullptr, &message, &readable));
    // A file that opens but breaks the format is still readable; false is kept for files that
    // cannot be read.
    EXPECT_TRUE(readable);
    // Only the place is compared. The words after it depend on whether the x stands at the start
    // of a number, after its sign or after another digit.
    EXPECT_EQ(message.substr(0, where.size()), where) << "offset " << at << ": " << message;
  }
}

// Exit 42 means that all inputs are valid, 43 that one is not, and 2 that a file could not be read
// or an option is unknown. Valid files print nothing, so only the bad one shows up among several.
TEST(ValidateCommand, ExitsAndReportsAsSettersToolsDo) {
  kittest::TempFolder folder;
  ASSERT_TRUE(kittest::WriteWhole(folder / "good", "1\r\n1 2 3\r\n"));
  ASSERT_TRUE(kittest::WriteWhole(folder / "bad", "1\r\n1 2 3 \r\n"));
  ASSERT_TRUE(kittest::WriteWhole(folder / "lf", "1\n1 2 3\n"));
  // input names a file of the folder to put on standard input, which the command reads when it has
  // no arguments or gets "-". The advice about converted line ends is expected for a named file,
  // but not for standard input.
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int exit;
    std::string err;
  } cases[] = {
      {{"good"}, "", 42, ""},
      {{"good", "bad", "good"}, "", 43, "bad:2:6: a blank at the end of the line\n"},
      {{"--lf", "lf"}, "", 42, ""},
      {{"lf"},
       "",
       43,
       "lf:1:2: a line feed without a carriage return\nnolpkit validate: lf looks converted to "
       "line feed line ends (each CR LF turned into LF, as dos2unix or a Git setting does): "
       "nolpkit validate --lf reads it as it is; running nolpgen again writes the originals\n"},
      {{}, "good", 42, ""},
      {{}, "bad", 43, "-:2:6: a blank at the end of the line\n"},
      {{"-"}, "lf", 43, "-:1:2: a line feed without a carriage return\n"},
      {{"good", "missing"}, "", 2, "missing: No such file or directory\n"},
      {{"--no-such-option"}, "", 2, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {NOLPKIT_PATH, "validate"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // Runs inside the folder, so the messages hold the short names just as they were passed.
    kittest::RunResult run =
        kittest::Run(argv, folder.path(), c.input.empty() ? "" : folder / c.input);
    std::string shown = c.args.empty() ? "(stdin)" : c.args[0];
    EXPECT_EQ(run.exitCode, c.exit) << shown << ": " << run.err;
    // The row with exit 2 and no text leaves the wording open. For exits 42 and 43 an empty err is
    // a demand that nothing be printed.
    if (c.exit != 2 || !c.err.empty()) {
      EXPECT_EQ(run.err, c.err) << shown;
    }
  }
}

// Input that never ends, or a line of endless bytes, is given up at its first fault:
// the reader stops reading and its memory stays small.
TEST(ValidateCommand, StopsAtTheFirstFaultOfEndlessInput) {
  // source is a shell command that writes without end. The row of sevens shows that a repeated
  // point is found as it arrives: point 1 fills columns 1 to 5, point 2 starts at column 7, and no
  // line end ever comes.
  struct Case {
    const char* source;
    const char* err;
  } cases[] = {
      {"yes", "-:1:1: expected the number of cases, found \"y\""},
      {"yes '1 2 3'", "-:1:2: expected the line end after the number of cases, found a blank"},
      {"(printf '1\\r\\n'; yes 7 | tr '\\n' ' ')", "-:2:7: point 2 equals point 1 (7 7 7)"},
      {"(printf '1\\r\\n1 '; yes '' | tr '\\n' ' ')",
       "-:2:3: expected a coordinate, found a second blank"},
      {"(printf '2\\r\\n'; cat /dev/zero)", "-:2:1: expected a coordinate, found byte 0"},
  };
  // A sanitized build reserves more address space than the limit allows.
  for (const Case& c : cases) {
    // The limit is in KiB, so 64 MiB of address space: a reader that stored the endless line would
    // run out of it. The order of the redirections matters: standard error is first joined to the
    // captured output, and only then is standard output thrown away. Once the validator exits, the
    // writer's pipe breaks and the command can end.
    std::string command = std::string(kittest::Sanitized ? "" : "ulimit -v 65536; ") + c.source +
                          " | " + NOLPKIT_PATH + " validate 2>&1 >/dev/null";
    kittest::RunResult run = kittest::RunShell(command);
    EXPECT_EQ(run.out, std::string(c.err) + "\n") << c.source;
  }
}

// A fault is told as soon as its bytes have come, not when a whole chunk has: here
// the writer keeps the pipe open until the validator has finished (or 20 s have
// passed, which it notes).
TEST(ValidateCommand, ToldAFaultWhileThePipeStaysOpen) {
  kittest::TempFolder folder;
  // The writer sends no line end after the x, then looks for the file done up to 400 times, 0.05 s
  // apart. The other side saves the exit code straight after the validator, before touch can
  // replace it, and then creates done.
  const std::string command =
      "{ printf '2\\r\\n1 2 x'; i=0; while [ ! -e done ] && [ $i -lt 400 ]; do sleep 0.05; "
      "i=$((i+1)); done; [ -e done ] || echo waited >note; } | { " +
      std::string(NOLPKIT_PATH) + " validate 2>err; echo $? >status; touch done; }";
  kittest::RunShell(command, folder.path());
  EXPECT_EQ(kittest::ReadWhole(folder / "err"), "-:2:5: expected a coordinate, found \"x\"\n");
  EXPECT_EQ(kittest::ReadWhole(folder / "status"), "43\n");
  // The check that matters most here: a validator that waited for more bytes would still give the
  // right message and exit code once the writer gave up, and only the note would tell.
  EXPECT_FALSE(std::filesystem::exists(folder / "note")) << "the validator waited for the end";
}

// The validator on its own, as a judging host builds it from its one source.
TEST(StandAloneValidator, ReadsStandardInputAndExits42Or43) {
  // Both files hold the same two cases and differ only in their line ends, so a change of verdict
  // comes from the program and its flags alone.
  kittest::TempFolder folder;
  ASSERT_TRUE(kittest::WriteWhole(folder / "crlf", "2\r\n1 2 3\r\n0 0 0 1 1 1\r\n"));
  ASSERT_TRUE(kittest::WriteWhole(folder / "lf", "2\n1 2 3\n0 0 0 1 1 1\n"));
  // The program takes its input from standard input only, so a file name or "-" counts as a stray
  // argument.
  struct Case {
    const char* program;
    std::vector<std::string> flags;
    const char* input;
    int exit;
    const char* said;  // with exit 2: what the message names
  } cases[] = {
      {NOLP_VALIDATOR_PATH, {}, "crlf", 42, ""},
      {NOLP_VALIDATOR_PATH, {}, "lf", 43, ""},
      {NOLP_VALIDATOR_PATH, {"--lf"}, "lf", 42, ""},
      {NOLP_VALIDATOR_PATH, {"--lf"}, "crlf", 43, ""},
      // An option it does not know, or a stray argument, is the caller's mistake.
      {NOLP_VALIDATOR_PATH, {"--some-flag", "7"}, "crlf", 2, "unknown option --some-flag"},
      {NOLP_VALIDATOR_PATH, {"--bogus"}, "crlf", 2, "unknown option --bogus"},
      {NOLP_VALIDATOR_PATH, {"nolp.i01"}, "crlf", 2, "unexpected argument nolp.i01"},
      {NOLP_VALIDATOR_PATH, {"-"}, "crlf", 2, "unexpected argument -"},
      {NOLP_VALIDATOR_PATH, {"--lf", "x"}, "lf", 2, "unexpected argument x"},
      {NOLP_VALIDATOR_LF_PATH, {}, "lf", 42, ""},
      {NOLP_VALIDATOR_LF_PATH, {}, "crlf", 43, ""},
      {NOLP_VALIDATOR_LF_PATH, {"--crlf"}, "crlf", 42, ""},
      // The default output validator's flags, which judging systems may pass to an
      // input validator too: taken, and they change no verdict.
      {NOLP_VALIDATOR_PATH, {"case_sensitive"}, "crlf", 42, ""},
      {NOLP_VALIDATOR_PATH, {"case_sensitive"}, "lf", 43, ""},
      {NOLP_VALIDATOR_PATH,
       {"space_change_sensitive", "float_tolerance", "1e-6", "case_sensitive"},
       "crlf",
       42,
       ""},
      {NOLP_VALIDATOR_LF_PATH,
       {"float_relative_tolerance", "-.5", "float_absolute_tolerance", "2.E+3"},
       "lf",
       42,
       ""},
      {NOLP_VALIDATOR_PATH, {"float_tolerance"}, "crlf", 2, "float_tolerance needs a number"},
      {NOLP_VALIDATOR_PATH,
       {"float_absolute_tolerance", "1e"},
       "crlf",
       2,
       "float_absolute_tolerance needs a number after it, found 1e"},
      {NOLP_VALIDATOR_PATH, {"float_tolerance", "case_sensitive"}, "crlf", 2, "needs a number"},
      {NOLP_VALIDATOR_PATH,
       {"case_sensitive", "Case_sensitive"},
       "crlf",
       2,
       "unexpected argument Case_sensitive"},
      {NOLP_VALIDATOR_PATH,
       {"case_sensitive=1"},
       "crlf",
       2,
       "unexpected argument case_sensitive=1"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {c.program};
    argv.insert(argv.end(), c.flags.begin(), c.flags.end());
    kittest::RunResult run = kittest::Run(argv, folder.path(), folder / c.input);
    EXPECT_EQ(run.exitCode, c.exit) << c.program << " " << c.input << " " << c.flags.size();
    // Standard error must be empty for a valid input and must say something for the other two
    // exits.
    EXPECT_EQ(run.err.empty(), c.exit == 42) << run.err;
    if (c.exit == 2) {
      // Looks for a part of the message, so the text around it may change freely.
      EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
  }
  // A whole file of the real set through standard input, where the rows above use only tiny ones.
  kittest::RunResult real = kittest::Run({NOLP_VALIDATOR_PATH}, folder.path(),
                                         (kittest::TestSet() / "nolp.i48").string());
  EXPECT_EQ(real.exitCode, 42) << real.err;
}

}  // namespace
