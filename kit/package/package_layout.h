// The files of a problem package for the test set, in the Kattis problem package
// format: the `legacy` version (Kattis and DOMjudge import it), the `2023-07` draft
// (problemtools reads it) or the finished `2025-09` one (BAPCtools reads it), laid out
// in memory so that whoever writes them (a folder, a zip) adds nothing of its own.
// Pure functions: nothing here reads or writes a file.
//
//   problem.yaml                       metadata, the uuid, the limits
//   .timelimit                         legacy with a time limit: DOMjudge's seconds
//   problem_statement/problem.en.tex   legacy: the statement, LaTeX, and its figure.pdf
//   statement/problem.en.md            2023-07: the statement, Markdown, without the figure
//   statement/problem.en.tex           2025-09: the statement, LaTeX, and figure.pdf
//   data/testdata.yaml                 2023-07: the output validator's flag
//   data/sample/1.in 1.ans 1.desc ...  the samples (later versions: 1.yaml for the description)
//   data/secret/01.in 01.ans 01.desc   the tests, numbered from 01 (later versions: 01.yaml)
//   data/{sample,secret}/test_group.yaml  2025-09: the output validator's arguments
//   data/invalid_input/NAME.in NAME.yaml  2025-09: inputs the validator must reject
//   input_validators/nolp/validator.cpp
//   submissions/accepted/... wrong_answer/... time_limit_exceeded/... run_time_error/...
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nolpkit {

enum class PackageFormat {
  Legacy,    // "legacy": problem_statement/, validator_flags, .desc
  V2023_07,  // "2023-07": statement/ in Markdown, limits.time_limit, per-test .yaml
  V2025_09,  // "2025-09": statement/ in LaTeX, test_group.yaml, data/invalid_input/
};

// "legacy", "2023-07" or "2025-09" (as --format spells them); false for anything else.
bool ParsePackageFormat(std::string_view text, PackageFormat* format);
const char* PackageFormatName(PackageFormat format);

// The license keys the format allows, "unknown" first.
const std::vector<std::string>& PackageLicenses();

struct PackageMetadata {
  std::string name = "Central symmetry";
  std::string author;  // several as "A, B and C"; empty: none
  std::string source;  // empty: none
  std::string license = "unknown";
  std::string rightsOwner;       // empty: none
  std::optional<int> timeLimit;  // whole seconds; none: the judging system computes it
  int memoryMiB = 1024;          // the memory limit
  std::string uuid;              // empty: made from the set's digests (PackageUuid)
};

// One test: its files' bytes as the generator writes them (CR LF line ends), and a line
// of text on what it is for.
struct PackageTest {
  std::string input;
  std::string answer;
  std::string description;
};

// The samples: two small tests, each with a YES and a NO case, with CR LF line ends as
// the generator writes its tests.
std::vector<PackageTest> PackageSamples();

// A submission: its path under submissions/ ("accepted/sort.cc"), and its source.
struct PackageSubmission {
  std::string path;
  std::string source;
};

struct PackageContent {
  PackageFormat format = PackageFormat::Legacy;
  PackageMetadata metadata;
  // The bytes that name the set, e.g. the SHA-256 of each of its 96 files in order: the
  // package's uuid is made from them (unless metadata.uuid is given), so that the same
  // set keeps the same uuid in every version and with any choice of supplementary
  // tests, and a judging system updates the problem it already holds.
  std::string setDigests;
  // data/secret/01, 02, ...: the 48 tests, then the supplementary ones.
  std::vector<PackageTest> tests;
  // data/sample/1, 2, ...
  std::vector<PackageTest> samples = PackageSamples();
  // Line feed line ends for the tests, the samples and the validator's default, as the
  // format asks; crlf keeps the bytes as they are, with a validator that reads CR LF.
  bool crlf = false;
  // kit/set/validator.cc, as the package carries it.
  std::string validatorSource;
  std::vector<PackageSubmission> submissions;
};

struct PackageFile {
  std::string path;  // relative to the package's folder, '/' between the names
  std::string bytes;
  unsigned mode = 0644;
};

// The package's files, sorted by path (SHA256SUMS is the writer's). False, with message
// saying why and files untouched, when the content cannot make a package that the format
// allows: a license it does not know, a rights owner under `public domain`, no author,
// source or rights owner under a license that needs one, metadata text with a control
// character or a byte that is no UTF-8, a uuid not of the 8-4-4-4-12 form of
// lower-case hex digits, a time limit below 1 second, a memory limit below 1 MiB, no tests, a
// description of more than one line, a submission outside the format's folders or with a
// name the format does not allow, a validator source without its line-end switch.
bool LayOutPackage(const PackageContent& content, std::vector<PackageFile>* files,
                   std::string* message);

// The uuid made from the set's digests: the first 16 bytes of the SHA-256 of a fixed
// prefix and the digests, marked as version 8 (a name-based uuid of the caller's own
// hash) and variant 10, in the 8-4-4-4-12 form of lower-case hex digits.
std::string PackageUuid(std::string_view setDigests);

// The time limit that the format's own rule gives when the slowest accepted submission
// took slowest seconds: the whole seconds from slowest times the version's multiplier
// (legacy: time_multiplier 5; later versions: ac_to_time_limit 2), rounded up, at least 1. A
// limit written to .timelimit or limits.time_limit from it agrees with what Kattis
// computes from the same runs.
int PackageTimeLimit(double slowest, PackageFormat format);

// SHA-256 of bytes, in lower-case hex; empty if OpenSSL fails.
std::string Sha256Hex(std::string_view bytes);

}  // namespace nolpkit
