// The supplementary test made of kept counterexamples (nolpkit hack's files): every
// case of every NAME.in of a folder, sorted by name, in one more test after the kit's
// own, its answer from the kit's judge and its description naming the files.
#pragma once

#include <filesystem>
#include <string>

#include "set/extra_tests.h"

namespace nolpkit {

// What the description of that test starts with.
inline constexpr const char* HacksDescriptionStart = "hacks: ";

// The test of the counterexamples in dir (each a valid input; CR LF or LF alone), as
// supplementary test number (its names extra.iNN ...), its lines ended in CR LF or in
// LF alone when lf. False with message when dir cannot be read, holds no NAME.in, a
// file is not valid, or there are more than 100 cases in all.
bool HacksTest(const std::filesystem::path& dir, int number, bool lf, ExtraTest* test,
               std::string* message);

// Whether supplementary test number of folder is such a test and holds to its rule: its
// description of that form, its input valid and its answer the kit's judge's, line ends
// alike. False with why when it does not (or is no such test: why then empty).
bool HoldsHacksTest(const std::filesystem::path& folder, int number, std::string* why);

}  // namespace nolpkit
