// The package's layout in memory: the files of each format version, the keys of its
// problem.yaml, the uuid, the line ends, the samples as the kit's own validator and
// judge see them, and every content the format would not take.
#include "package/package_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "kit_support.h"
#include "package/invalid_inputs.h"

namespace {

using nolpkit::LayOutPackage;
using nolpkit::PackageContent;
using nolpkit::PackageFile;
using nolpkit::PackageFormat;

// The define line is what the layout rewrites for the line feed form, turning its 0 into 1. With
// crlf set the stub must come out byte for byte, and a source without that line is refused, so
// keep its text exact.
const char ValidatorStub[] = "// validator\n#define NOLP_VALIDATOR_LF_DEFAULT 0\nint main() {}\n";

// Builds the smallest content that each version accepts; the tests then change a field or two of
// it. The samples, the problem's name and the memory limit are left at PackageContent's defaults,
// which later expectations rely on ("Central symmetry", 1024 MiB), and no time limit or uuid is
// given.
PackageContent Small(PackageFormat format) {
  PackageContent c;
  c.format = format;
  // The " and " matters: legacy writes this as one author string, while the two later versions
  // split it into two entries under credits.
  c.metadata.author = "Ann Setter and Bo Tester";
  c.metadata.license = "cc by";
  c.setDigests = "digests of the set";
  // Inputs and answers carry CR LF here, so that the default layout has something to convert and
  // the crlf one something to keep.
  c.tests = {{"1\r\n1 2 3\r\n", "YES\r\n", "one point"},
             {"1\r\n0 0 0 1 1 1\r\n", "YES\r\n", "two"}};
  c.validatorSource = ValidatorStub;
  c.submissions = {{"accepted/sort.cc", "int main() {}\n"}, {"wrong_answer/lower.py", "pass\n"}};
  return c;
}

// Lays out content that is expected to be valid. A refusal is reported with its message but does
// not stop the test, so the checks after it may fail as well.
std::vector<PackageFile> Lay(const PackageContent& content) {
  std::vector<PackageFile> files;
  std::string message;
  EXPECT_TRUE(LayOutPackage(content, &files, &message)) << message;
  return files;
}

// Keeps the order of the files, so comparing the result with a list also checks the order in which
// the layout returns them.
std::vector<std::string> Paths(const std::vector<PackageFile>& files) {
  std::vector<std::string> paths;
  for (const PackageFile& f : files) paths.push_back(f.path);
  return paths;
}

// Returns a reference into files. With a temporary, as in Bytes(Lay(c), path), it holds only to
// the end of that full expression, so callers that keep the text copy it into a std::string.
const std::string& Bytes(const std::vector<PackageFile>& files, const std::string& path) {
  static const std::string none = "(no such file)";
  for (const PackageFile& f : files)
    if (f.path == path) return f.bytes;
  return none;
}

TEST(PackageLayout, EachVersionHasItsOwnFiles) {
  // Samples are numbered without padding, secret tests with two digits even when there are only
  // two of them. The list must stay in byte order of the paths, since the comparison is element by
  // element.
  const std::vector<std::string> legacy = {"data/sample/1.ans",
                                           "data/sample/1.desc",
                                           "data/sample/1.in",
                                           "data/sample/2.ans",
                                           "data/sample/2.desc",
                                           "data/sample/2.in",
                                           "data/secret/01.ans",
                                           "data/secret/01.desc",
                                           "data/secret/01.in",
                                           "data/secret/02.ans",
                                           "data/secret/02.desc",
                                           "data/secret/02.in",
                                           "input_validators/nolp/validator.cpp",
                                           "problem.yaml",
                                           "problem_statement/figure.pdf",
                                           "problem_statement/problem.en.tex",
                                           "submissions/accepted/sort.cc",
                                           "submissions/wrong_answer/lower.py"};
  EXPECT_EQ(Paths(Lay(Small(PackageFormat::Legacy))), legacy);
  // Against legacy, a test's description moves from .desc to .yaml, data/testdata.yaml appears,
  // and the statement is Markdown in another folder, with no figure file beside it.
  const std::vector<std::string> v2023 = {"data/sample/1.ans",
                                          "data/sample/1.in",
                                          "data/sample/1.yaml",
                                          "data/sample/2.ans",
                                          "data/sample/2.in",
                                          "data/sample/2.yaml",
                                          "data/secret/01.ans",
                                          "data/secret/01.in",
                                          "data/secret/01.yaml",
                                          "data/secret/02.ans",
                                          "data/secret/02.in",
                                          "data/secret/02.yaml",
                                          "data/testdata.yaml",
                                          "input_validators/nolp/validator.cpp",
                                          "problem.yaml",
                                          "statement/problem.en.md",
                                          "submissions/accepted/sort.cc",
                                          "submissions/wrong_answer/lower.py"};
  EXPECT_EQ(Paths(Lay(Small(PackageFormat::V2023_07))), v2023);
  // 2025-09: the output validator's arguments per group, the invalid inputs, LaTeX.
  std::vector<std::string> v2025 = {"data/sample/1.ans",
                                    "data/sample/1.in",
                                    "data/sample/1.yaml",
                                    "data/sample/2.ans",
                                    "data/sample/2.in",
                                    "data/sample/2.yaml",
                                    "data/sample/test_group.yaml",
                                    "data/secret/01.ans",
                                    "data/secret/01.in",
                                    "data/secret/01.yaml",
                                    "data/secret/02.ans",
                                    "data/secret/02.in",
                                    "data/secret/02.yaml",
                                    "data/secret/test_group.yaml",
                                    "input_validators/nolp/validator.cpp",
                                    "problem.yaml",
                                    "statement/figure.pdf",
                                    "statement/problem.en.tex",
                                    "submissions/accepted/sort.cc",
                                    "submissions/wrong_answer/lower.py"};
  // The names come from the kit's own list, so an invalid input added there needs no change here.
  // Each gives an input and a description, but no answer file.
  for (const nolpkit::InvalidInput& i : nolpkit::InvalidInputs(false)) {
    v2025.push_back("data/invalid_input/" + i.name + ".in");
    v2025.push_back("data/invalid_input/" + i.name + ".yaml");
  }
  // The invalid inputs were appended at the end, yet "data/invalid_input/" sorts before
  // "data/sample/"; without the sort the comparison would fail on order alone.
  std::sort(v2025.begin(), v2025.end());
  const std::vector<PackageFile> files2025 = Lay(Small(PackageFormat::V2025_09));
  EXPECT_EQ(Paths(files2025), v2025);
  for (const char* group : {"sample", "secret"})
    EXPECT_NE(Bytes(files2025, std::string("data/") + group + "/test_group.yaml")
                  .find("\noutput_validator_args: [case_sensitive]\n"),
              std::string::npos)
        << group;
  // The description itself contains a colon and a space, which YAML would not take in an unquoted
  // value, hence the quotes.
  EXPECT_EQ(Bytes(files2025, "data/invalid_input/cases_101.yaml"),
            "description: \"T = 101 cases, each valid: at most 100\"\n");
  // With a time limit, legacy adds DOMjudge's file; 2023-07 has it in problem.yaml.
  PackageContent timed = Small(PackageFormat::Legacy);
  timed.metadata.timeLimit = 3;
  EXPECT_EQ(Bytes(Lay(timed), ".timelimit"), "3\n");
  // Only the format changes, so the same limit of 3 has to move from the separate file into
  // problem.yaml.
  timed.format = PackageFormat::V2023_07;
  std::vector<PackageFile> files = Lay(timed);
  std::vector<std::string> paths = Paths(files);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), ".timelimit"), 0);
  EXPECT_NE(Bytes(files, "problem.yaml").find("\nlimits:\n  time_limit: 3\n"), std::string::npos);
  // More than 99 tests: three digits, so that names sort in the tests' order.
  PackageContent many = Small(PackageFormat::Legacy);
  // A copy, so that the value used to fill the vector does not refer to an element of the vector
  // being grown.
  const nolpkit::PackageTest first = many.tests[0];
  // The two tests stay and 118 copies of the first follow. With two-digit names, "100" would sort
  // between "10" and "11".
  many.tests.resize(120, first);
  paths = Paths(Lay(many));
  // This is the check that shows the padding: test 7 would be 07 at two digits. Number 120 below
  // has three digits either way and shows that the last test is there.
  EXPECT_TRUE(std::count(paths.begin(), paths.end(), "data/secret/007.in"));
  EXPECT_TRUE(std::count(paths.begin(), paths.end(), "data/secret/120.in"));
}

TEST(PackageLayout, ProblemYamlHoldsTheKeysOfItsVersion) {
  PackageContent c = Small(PackageFormat::Legacy);
  c.metadata.source = "yes";  // a YAML boolean unless quoted
  c.metadata.rightsOwner = "The \"Setters\" \\ Co";
  // No uuid is given in the metadata, so the layout has to derive it from setDigests. The digests
  // stay the same below, and so does the uuid expected of the other versions.
  std::string uuid = nolpkit::PackageUuid(c.setDigests);
  std::string yaml = Bytes(Lay(c), "problem.yaml");
  // Each text is sought with a newline on both sides, so it must fill whole lines and start at the
  // margin. It also means that none of these keys can be the first line of the file.
  for (const std::string& line : std::vector<std::string>{
           "problem_format_version: legacy", "name: \"Central symmetry\"", "uuid: \"" + uuid + "\"",
           std::string("author: \"Ann Setter and Bo Tester\""), std::string("source: \"yes\""),
           std::string("license: \"cc by\""),
           std::string("rights_owner: \"The \\\"Setters\\\" \\\\ Co\""),
           std::string("validation: default"), std::string("validator_flags: case_sensitive")})
    EXPECT_NE(yaml.find("\n" + line + "\n"), std::string::npos) << line << "\n" << yaml;
  // The memory limit follows "limits:" directly, so this also shows that no time limit is written
  // when none is set.
  EXPECT_NE(yaml.find("\nlimits:\n  memory: 1024\n"), std::string::npos) << yaml;

  c.format = PackageFormat::V2023_07;
  std::vector<PackageFile> files = Lay(c);
  yaml = Bytes(files, "problem.yaml");
  // The version is written with "-draft" here, though the name that ParsePackageFormat takes is
  // plain "2023-07".
  for (const std::string& line : std::vector<std::string>{
           std::string("problem_format_version: 2023-07-draft"), "uuid: \"" + uuid + "\"",
           std::string("credits:\n  authors:\n  - \"Ann Setter\"\n  - \"Bo Tester\""),
           std::string("license: \"cc by\"")})
    EXPECT_NE(yaml.find("\n" + line + "\n"), std::string::npos) << line << "\n" << yaml;
  // No key of legacy's: the verifier refuses any key its version does not define.
  for (const char* key : {"\nauthor:", "\nvalidation:", "\nvalidator_flags:"})
    EXPECT_EQ(yaml.find(key), std::string::npos) << key;
  // The outer comparison with false turns the test round: it passes when the flags line is found.
  // The flag that legacy keeps in problem.yaml has its place in this file instead.
  EXPECT_EQ(Bytes(files, "data/testdata.yaml").find("\noutput_validator_flags: case_sensitive\n") ==
                std::string::npos,
            false);
  EXPECT_EQ(Bytes(files, "data/secret/01.yaml"), "description: \"one point\"\n");

  // The same content again, now with both limits set; the time limit has to come before the memory
  // limit under one "limits:" key.
  c.format = PackageFormat::V2025_09;
  c.metadata.timeLimit = 2;
  c.metadata.memoryMiB = 512;
  yaml = Bytes(Lay(c), "problem.yaml");
  for (const std::string& line : std::vector<std::string>{
           std::string("problem_format_version: 2025-09"), "uuid: \"" + uuid + "\"",
           std::string("credits:\n  authors:\n  - \"Ann Setter\"\n  - \"Bo Tester\""),
           std::string("limits:\n  time_limit: 2\n  memory: 512")})
    EXPECT_NE(yaml.find("\n" + line + "\n"), std::string::npos) << line << "\n" << yaml;
  // The newline before and the colon after each key keep "author:" from matching the indented
  // "authors:" under credits, which is meant to be there.
  for (const char* key : {"\nauthor:", "\nvalidation:", "\nvalidator_flags:"})
    EXPECT_EQ(yaml.find(key), std::string::npos) << key;
}

// What a contestant needs to know is in the statement of every version: both limits,
// how long lines and files get, the figure.
TEST(PackageLayout, StatementGivesTheLimitsTheSizesAndTheFigure) {
  // The third field is a text to look for in the statement. The Markdown version has no
  // illustration command, so its row looks for the Limits heading instead.
  const struct {
    PackageFormat format;
    const char* statement;
    const char* figure;
  } versions[] = {
      {PackageFormat::Legacy, "problem_statement/problem.en.tex",
       "\\illustration{0.45}{figure.pdf}"},
      {PackageFormat::V2023_07, "statement/problem.en.md", "## Limits"},
      {PackageFormat::V2025_09, "statement/problem.en.tex", "\\illustration{0.45}{figure.pdf}"},
  };
  for (const auto& v : versions) {
    PackageContent c = Small(v.format);
    c.metadata.timeLimit = 3;
    // In line feed form this is 2 bytes for "1" and its line end and 10 for the nine digits and
    // theirs, so 12 bytes with a longest line of 9. The layout accepts it, so it does not check
    // that a test's input is valid.
    c.tests[1].input = "1\r\n" + std::string(9, '7') + "\r\n";  // not valid, but long
    const std::string text = Bytes(Lay(c), v.statement);
    // The largest file is 100 cases of 20,999 characters and a line feed, 2,100,000 bytes, plus 4
    // for the first line "100": 2,100,004. The newline inside the text about the longest line is
    // where the statement wraps, so rewrapping that sentence breaks this check.
    for (const char* said :
         {"The time limit is 3 seconds for each test file, the memory limit 1024 MiB.",
          "up to 20,999 characters", "a file up to 2,100,004 bytes",
          "longest line has 9 characters\nand the largest file 12 bytes", v.figure,
          "the mean is $(2, 0, \\frac{1}{4})$"})
      EXPECT_NE(text.find(said), std::string::npos) << said << "\n" << text;
  }
  PackageContent c = Small(PackageFormat::V2025_09);
  c.crlf = true;
  const std::string text = Bytes(Lay(c), "statement/problem.en.tex");
  // Without a time limit the sentence starts with the memory limit, rather than naming a time
  // limit that was never set.
  EXPECT_NE(text.find("The memory limit is 1024 MiB."), std::string::npos) << text;
  // CR LF adds a byte to each of the 101 lines: 2,100,004 + 101 = 2,100,105.
  EXPECT_NE(text.find("a file up to 2,100,105 bytes"), std::string::npos) << text;
  EXPECT_NE(text.find("\\begin{Input}"), std::string::npos) << text;
}

TEST(PackageLayout, UuidIsTheSetsOwn) {
  std::string uuid = nolpkit::PackageUuid("digests");
  // xxxxxxxx-xxxx-8xxx-Vxxx-xxxxxxxxxxxx: version 8, variant 10 (V one of 8, 9, a, b).
  ASSERT_EQ(uuid.size(), 36u) << uuid;
  // The dashes split the 32 hexadecimal digits into groups of 8, 4, 4, 4 and 12, which with 4
  // dashes makes 36 characters. Capitals fail, in line with the refusal of a given uuid in
  // capitals.
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = uuid[i];
    EXPECT_TRUE(dash ? c == '-' : (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))
        << uuid << " at " << i;
  }
  // Index 14 is the first digit after the second dash. The size asserted above keeps this index
  // and 19 within the string.
  EXPECT_EQ(uuid[14], '8') << uuid;
  EXPECT_NE(std::string("89ab").find(uuid[19]), std::string::npos) << uuid;
  // The uuid must depend on the digests alone: equal text gives an equal uuid, and one more
  // character gives another. Anything random or taken from the clock would break the first check.
  EXPECT_EQ(nolpkit::PackageUuid("digests"), uuid);
  EXPECT_NE(nolpkit::PackageUuid("digests."), uuid);
  // The same set keeps its uuid in every version; one the setter gives is taken as it is.
  for (PackageFormat f : {PackageFormat::Legacy, PackageFormat::V2023_07, PackageFormat::V2025_09})
    EXPECT_NE(Bytes(Lay(Small(f)), "problem.yaml")
                  .find("uuid: \"" + nolpkit::PackageUuid("digests of the set") + "\"\n"),
              std::string::npos);
  // The third group of this uuid starts with 4, not 8, so a given uuid is not held to the version
  // that PackageUuid makes.
  PackageContent given = Small(PackageFormat::V2025_09);
  given.metadata.uuid = "0bf1d986-afc4-4475-a696-3bfca6276b12";
  EXPECT_NE(Bytes(Lay(given), "problem.yaml").find("uuid: \"" + given.metadata.uuid + "\"\n"),
            std::string::npos);
}

TEST(PackageLayout, LineFeedsByDefaultCrLfKept) {
  PackageContent c = Small(PackageFormat::Legacy);
  std::vector<PackageFile> files = Lay(c);
  EXPECT_EQ(Bytes(files, "data/secret/02.in"), "1\n0 0 0 1 1 1\n");
  EXPECT_EQ(Bytes(files, "data/secret/02.ans"), "YES\n");
  EXPECT_EQ(Bytes(files, "data/sample/2.ans"), "YES\nNO\n");
  // The 0 in the stub has become 1, so the packaged validator's default agrees with the line feeds
  // of the data written beside it.
  EXPECT_EQ(Bytes(files, "input_validators/nolp/validator.cpp"),
            "// validator\n#define NOLP_VALIDATOR_LF_DEFAULT 1\nint main() {}\n");
  EXPECT_NE(Bytes(files, "problem_statement/problem.en.tex").find("ends with a line feed,"),
            std::string::npos);
  // The same content with the one switch turned: data, sample answers, validator and the
  // statement's wording must change together, or the package would contradict itself.
  c.crlf = true;
  files = Lay(c);
  EXPECT_EQ(Bytes(files, "data/secret/02.in"), c.tests[1].input);
  EXPECT_EQ(Bytes(files, "data/sample/2.ans"), "YES\r\nNO\r\n");
  EXPECT_EQ(Bytes(files, "input_validators/nolp/validator.cpp"), ValidatorStub);
  EXPECT_NE(Bytes(files, "problem_statement/problem.en.tex")
                .find("ends with a carriage return and a line feed,"),
            std::string::npos);
}

// The notes explain the kit's own samples, and are left out with any others.
TEST(PackageLayout, NotesOnlyForTheKitsSamples) {
  for (PackageFormat format :
       {PackageFormat::Legacy, PackageFormat::V2023_07, PackageFormat::V2025_09}) {
    PackageContent c = Small(format);
    const std::string statement = format == PackageFormat::Legacy
                                      ? "problem_statement/problem.en.tex"
                                  : format == PackageFormat::V2023_07 ? "statement/problem.en.md"
                                                                      : "statement/problem.en.tex";
    EXPECT_NE(Bytes(Lay(c), statement).find("In the first sample"), std::string::npos);
    // One sample fewer is enough to make the list differ from the kit's own, and so to drop the
    // notes for the sample that remains too.
    c.samples.pop_back();
    std::string text = Bytes(Lay(c), statement);
    EXPECT_EQ(text.find("sample,"), std::string::npos) << text;
    // Leaving out the notes must not cost the file its final newline.
    EXPECT_EQ(text.back(), '\n');
  }
}

TEST(PackageLayout, NameThatLatexMustEscapeIsAlsoGivenPlain) {
  PackageContent c = Small(PackageFormat::Legacy);
  std::string tex = Bytes(Lay(c), "problem_statement/problem.en.tex");
  // rfind with position 0 matches only at the very start, so this is a "starts with" check.
  // Nothing in this name needs escaping, and the file opens with the command itself, without the
  // comment line expected below.
  EXPECT_EQ(tex.rfind("\\problemname{Central symmetry}\n", 0), 0u) << tex;
  // Has %, &, _, { and }, which LaTeX treats specially. The plain form must come first, as a
  // comment line, and the escaped one in the command after it.
  c.metadata.name = "50% & more_{x}";
  tex = Bytes(Lay(c), "problem_statement/problem.en.tex");
  EXPECT_EQ(
      tex.rfind("%% plainproblemname: 50% & more_{x}\n\\problemname{50\\% \\& more\\_\\{x\\}}\n",
                0),
      0u)
      << tex;
}

// Every sample is valid and answered as the kit's own validator and judge have it, in
// the package's line feed form.
TEST(PackageLayout, SamplesAreValidAndAnswered) {
  std::vector<PackageFile> files = Lay(Small(PackageFormat::Legacy));
  kittest::TempFolder work;
  for (const char* sample : {"1", "2"}) {
    std::string in = work / (std::string(sample) + ".in");
    // Stops the test if the file cannot be written, since the runs below would then say nothing
    // about the sample.
    ASSERT_TRUE(
        kittest::WriteWhole(in, Bytes(files, std::string("data/sample/") + sample + ".in")));
    // The sample was laid out without crlf, so both commands need --lf to read it. Exit code 42 is
    // the problem package format's sign for an accepted input.
    auto valid = kittest::Run({NOLPKIT_PATH, "validate", "--lf", in});
    EXPECT_EQ(valid.exitCode, 42) << valid.out << valid.err;
    auto judged = kittest::Run({NOLPKIT_PATH, "judge", "--lf", in});
    EXPECT_EQ(judged.out, Bytes(files, std::string("data/sample/") + sample + ".ans"))
        << judged.err;
    // Each sample has to hold both answers, so a program that prints the same word for every case
    // fails on either one.
    std::string answers = judged.out;
    EXPECT_NE(answers.find("YES"), std::string::npos);
    EXPECT_NE(answers.find("NO"), std::string::npos);
  }
}

TEST(PackageLayout, RefusesWhatTheFormatDoesNotTake) {
  // A case changes valid content in one respect and gives a part of the message expected. The
  // change is a plain function pointer, so a lambda that captures something would not compile
  // here.
  struct Case {
    const char* what;
    void (*change)(PackageContent*);
    const char* says;
  };
  // Among the bad texts, \xc3 wants a continuation byte and gets "(", \xc0\xaf spells "/" in two
  // bytes where one is due, \xc2\x85 is the control character U+0085, and \xe2\x82 lacks its third
  // byte. Each path case expects the message to quote the path.
  const Case cases[] = {
      {"license", [](PackageContent* c) { c->metadata.license = "gpl"; }, "none of the format's"},
      {"public domain owner",
       [](PackageContent* c) {
         // The license alone would be accepted, as the end of this test shows; it is the rights
         // owner set with it that causes the refusal.
         c->metadata.license = "public domain";
         c->metadata.rightsOwner = "Me";
       },
       "no rights owner"},
      {"nobody credited", [](PackageContent* c) { c->metadata.author = ""; },
       "needs an author, a source or a rights owner"},
      {"blank name", [](PackageContent* c) { c->metadata.name = "  "; }, "name is empty"},
      {"two lines", [](PackageContent* c) { c->metadata.name = "a\nb"; }, "the name holds"},
      {"no UTF-8", [](PackageContent* c) { c->metadata.source = "\xc3("; }, "the source holds"},
      {"overlong UTF-8", [](PackageContent* c) { c->metadata.author = "\xc0\xaf"; },
       "the author holds"},
      {"C1 control", [](PackageContent* c) { c->metadata.rightsOwner = "a\xc2\x85"; },
       "the rights owner holds"},
      {"cut UTF-8", [](PackageContent* c) { c->metadata.author = "x\xe2\x82"; },
       "the author holds"},
      {"time limit", [](PackageContent* c) { c->metadata.timeLimit = 0; }, "1 s at least"},
      {"memory limit", [](PackageContent* c) { c->metadata.memoryMiB = 0; }, "1 MiB at least"},
      {"uuid in capitals",
       [](PackageContent* c) { c->metadata.uuid = "0BF1D986-AFC4-4475-A696-3BFCA6276B12"; },
       "is not of the form"},
      {"uuid short", [](PackageContent* c) { c->metadata.uuid = "0bf1d986-afc4-4475-a696"; },
       "is not of the form"},
      {"description", [](PackageContent* c) { c->tests[1].description = "a\tb"; }, "secret test 2"},
      {"no tests", [](PackageContent* c) { c->tests.clear(); }, "no tests"},
      {"folder", [](PackageContent* c) { c->submissions[0].path = "partially_accepted/a.cc"; },
       "partially_accepted/a.cc"},
      {"climbs out", [](PackageContent* c) { c->submissions[0].path = "accepted/../x.cc"; },
       "accepted/../x.cc"},
      {"hidden", [](PackageContent* c) { c->submissions[0].path = "accepted/.a.cc"; },
       "accepted/.a.cc"},
      {"no name", [](PackageContent* c) { c->submissions[0].path = "accepted"; }, "\"accepted\""},
      {"twice", [](PackageContent* c) { c->submissions[1].path = "accepted/sort.cc"; },
       "given twice"},
      {"validator", [](PackageContent* c) { c->validatorSource = "int main() {}\n"; },
       "NOLP_VALIDATOR_LF_DEFAULT 0"},
  };
  for (const Case& k : cases) {
    // Fresh content for each case, so that one change cannot hide or cause the refusal of the
    // next.
    PackageContent c = Small(PackageFormat::V2023_07);
    k.change(&c);
    // One entry put in beforehand shows whether a refusal leaves the caller's list alone: files
    // added to it or a cleared list would change the size checked below.
    std::vector<PackageFile> files = {{"kept", "", 0644}};
    std::string message;
    EXPECT_FALSE(LayOutPackage(c, &files, &message)) << k.what;
    EXPECT_NE(message.find(k.says), std::string::npos) << k.what << ": " << message;
    EXPECT_EQ(files.size(), 1u) << k.what;
  }
  // What the format does take: an unknown license with nobody credited, UTF-8 beyond
  // ASCII, a public domain problem with no rights owner.
  PackageContent c = Small(PackageFormat::Legacy);
  c.metadata.license = "unknown";
  c.metadata.author = "";
  // The bytes are a two-byte letter, U+00E4, and a four-byte character, U+1F642. A hex escape
  // takes in every hex digit that follows, so a letter from a to f must not come directly after
  // one.
  c.metadata.name = "Centralsymmetrie \xc3\xa4 \xf0\x9f\x99\x82";
  Lay(c);
  // The author is still empty from above, so this also shows that a public domain problem may
  // credit nobody.
  c.metadata.license = "public domain";
  Lay(c);
}

TEST(PackageLayout, TimeLimitFollowsTheVersionsRule) {
  struct Case {
    double slowest;
    PackageFormat format;
    int limit;
  };
  // The limits fit five times the slowest run for legacy and twice for the others, rounded up to
  // whole seconds and at least 1. Legacy: 0.2 gives exactly 1 and stays, 0.21 gives 1.05 and
  // becomes 2. 2023-07: 0.51 gives 1.02 and becomes 2, 3.2 gives 6.4 and becomes 7.
  const Case cases[] = {{0.03, PackageFormat::Legacy, 1},   {0.2, PackageFormat::Legacy, 1},
                        {0.21, PackageFormat::Legacy, 2},   {1.0, PackageFormat::Legacy, 5},
                        {0.03, PackageFormat::V2023_07, 1}, {0.5, PackageFormat::V2023_07, 1},
                        {0.51, PackageFormat::V2023_07, 2}, {3.2, PackageFormat::V2023_07, 7},
                        {0.5, PackageFormat::V2025_09, 1},  {0.51, PackageFormat::V2025_09, 2}};
  for (const Case& k : cases)
    EXPECT_EQ(nolpkit::PackageTimeLimit(k.slowest, k.format), k.limit)
        << k.slowest << " " << nolpkit::PackageFormatName(k.format);
}

TEST(PackageLayout, FormatNames) {
  // Starts at a value other than the first one parsed, so the check after it shows that the parser
  // really wrote its result.
  PackageFormat f = PackageFormat::Legacy;
  EXPECT_TRUE(nolpkit::ParsePackageFormat("2023-07", &f));
  EXPECT_EQ(f, PackageFormat::V2023_07);
  EXPECT_TRUE(nolpkit::ParsePackageFormat("legacy", &f));
  EXPECT_EQ(f, PackageFormat::Legacy);
  EXPECT_TRUE(nolpkit::ParsePackageFormat("2025-09", &f));
  EXPECT_EQ(f, PackageFormat::V2025_09);
  EXPECT_STREQ(nolpkit::PackageFormatName(f), "2025-09");
  // Names must match exactly, capitals included. "2023-07-draft" is refused although problem.yaml
  // carries it, because it is the format's version string and not a name the kit takes.
  for (const char* bad : {"legacy-icpc", "2023-07-draft", "", "Legacy", "2025-09-draft"})
    EXPECT_FALSE(nolpkit::ParsePackageFormat(bad, &f)) << bad;
}

}  // namespace
