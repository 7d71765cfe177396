// The supplementary tests: a small second set, apart from the 48 that nolpgen writes,
// built from classes of mistakes that the 48 let through (symmetric projections on any
// small direction, packed keys and weak hashes, the arithmetic at the bounds, centres
// off the lattice, the reading of long lines, partial checks, near misses of every
// single fault) and reaching the task's bounds, which the 48 never do.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace nolpkit {

// One supplementary test: its two files' names and bytes, and what it is for.
struct ExtraTest {
  std::string inputName;    // "extra.i01"
  std::string answerName;   // "extra.o01"
  std::string input;        // in the format of the 48
  std::string answer;       // one line YES or NO per case, from the kit's judge
  std::string description;  // one line: "classes: CLASS, ...; what the test targets"
};

// The classes of mistakes a description names, in its order: the names between
// "classes: " and the first ';' (none when it does not start so). The tests use these:
// reading, bounds, near-misses, odd-n, centres, ties, partial-checks, directions,
// planes, distances, centroid, coordinates, keys, hashes, overflow, float-ties.
std::vector<std::string> ExtraClasses(std::string_view description);

// The supplementary tests, in order. The same bytes on every run, machine and compiler:
// a fixed seed, a small integer generator of its own, integer arithmetic only. Lines end
// in CR LF, or in LF alone when lf.
std::vector<ExtraTest> ExtraTests(bool lf);

// Writes every file of the supplementary tests into folder by WriteNewFile: for each
// test its input, its answer and its description (ExtraDescriptionName, one line ended
// as the tests' lines). False with message set when one cannot be written.
bool WriteExtraTests(const std::filesystem::path& folder, bool lf, std::string* message);

}  // namespace nolpkit
