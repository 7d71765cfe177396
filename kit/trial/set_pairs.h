// The tests that solutions are tried on: the 48 of a set, in order, then the
// supplementary tests of another folder, each under its own file name.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "trial/solution_run.h"

namespace nolpkit {

// The 48 tests of dir (nolp.i01 with nolp.o01, ...), then, when extra is not empty,
// every supplementary test of extra (extra.i01 with extra.o01, ...). False with message
// "PATH: why" when a file is not there or not a regular file, or when extra holds no
// supplementary test.
bool SetTestPairs(const std::filesystem::path& dir, const std::filesystem::path& extra,
                  std::vector<TestPair>* tests, std::string* message);

}  // namespace nolpkit
