// nolpkit hack against the catalogue: every wrong solution is broken, each by a file
// that validate accepts and that, run alone through nolpkit run, rejects it; no
// accepted solution is broken. Minutes of processor time: labelled catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit_support.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> SolutionsIn(const char* folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(fs::path(NOLP_SOLUTIONS_DIR) / folder))
    found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  return found;
}

// The counterexample as a whole set: its input and answer as each of the 48 tests.
void SetOf(const fs::path& input, const fs::path& answer, const fs::path& set) {
  fs::create_directories(set);
  for (int k = 1; k <= 48; ++k) {
    fs::copy_file(input, set / ("nolp.i" + kittest::TwoDigits(k)));
    fs::copy_file(answer, set / ("nolp.o" + kittest::TwoDigits(k)));
  }
}

TEST(HackCatalogue, BreaksEveryWrongSolutionByAFileThatRejectsItAlone) {
  kittest::TempFolder folder;
  for (const fs::path& solution : SolutionsIn("wrong_answer")) {
    SCOPED_TRACE(solution.filename().string());
    const fs::path out = folder.path() / (solution.stem().string() + ".in");
    kittest::RunResult hack =
        kittest::Run({NOLPKIT_PATH, "hack", "--seconds", "60", "-o", out.string(), solution});
    ASSERT_EQ(hack.exitCode, 1) << hack.out << hack.err;
    EXPECT_NE(hack.out.find("counterexample by "), std::string::npos) << hack.out;
    const fs::path answer = folder.path() / (solution.stem().string() + ".ans");
    EXPECT_EQ(kittest::Run({NOLPKIT_PATH, "validate", out.string()}).exitCode, 42);
    kittest::RunResult judged = kittest::Run({NOLPKIT_PATH, "judge", out.string()});
    ASSERT_EQ(judged.exitCode, 0) << judged.err;
    std::string lf = kittest::ReadWhole(answer);
    lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
    EXPECT_EQ(judged.out, lf);
    const fs::path set = folder.path() / (solution.stem().string() + "-set");
    SetOf(out, answer, set);
    kittest::RunResult run = kittest::Run(
        {NOLPKIT_PATH, "run", "-C", set.string(), "--expect", "rejected", solution.string()});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  }
}

TEST(HackCatalogue, BreaksNoAcceptedSolution) {
  kittest::TempFolder folder;
  for (const fs::path& solution : SolutionsIn("accepted")) {
    SCOPED_TRACE(solution.filename().string());
    const fs::path out = folder.path() / "hack.in";
    kittest::RunResult hack =
        kittest::Run({NOLPKIT_PATH, "hack", "--seconds", "20", "-o", out.string(), solution});
    EXPECT_EQ(hack.exitCode, 0) << hack.out << hack.err;
    EXPECT_NE(hack.out.find("no counterexample in "), std::string::npos) << hack.out;
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
