// nolpkit hack as a command, on small programs of its own: a counterexample found,
// shrunk and written with its answer, the same whatever -j, and the exit statuses.
// The catalogue's solutions are hacked in kit/trial/hack_catalogue_test.cc.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "kit_support.h"

namespace {

namespace fs = std::filesystem;

// A program that answers YES to every case: wrong on the first set that is not
// symmetric (three points at least).
fs::path AlwaysYes(const fs::path& folder) {
  fs::path program = folder / "always_yes";
  kittest::WriteWhole(program,
                      "#!/bin/sh\nread t\ni=0\nwhile [ $i -lt ${t%?} ]; do echo YES; "
                      "i=$((i+1)); done\n");
  chmod(program.c_str(), 0755);
  return program;
}

TEST(Hack, WritesAShrunkCounterexampleWithItsAnswerTheSameWhateverJ) {
  kittest::TempFolder folder;
  fs::path program = AlwaysYes(folder.path());
  std::string files[2];
  for (int j : {1, 3}) {
    fs::path out = folder.path() / ("j" + std::to_string(j) + ".in");
    kittest::RunResult r = kittest::Run(
        {NOLPKIT_PATH, "hack", "-j", std::to_string(j), "-o", out.string(), program.string()});
    ASSERT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("counterexample by tiny"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("shrunk to 1 case, 3 points"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the solution answers YES, the judge says NO"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;  // no status line on a pipe
    EXPECT_EQ(kittest::Run({NOLPKIT_PATH, "validate", out.string()}).exitCode, 42);
    EXPECT_EQ(kittest::ReadWhole(folder.path() / ("j" + std::to_string(j) + ".ans")), "NO\r\n");
    files[j == 1 ? 0 : 1] = kittest::ReadWhole(out);
  }
  EXPECT_EQ(files[0], files[1]);
}

TEST(Hack, ExitStatuses) {
  kittest::TempFolder folder;
  fs::path program = AlwaysYes(folder.path());
  // None found in the time: 0, and nothing written.
  kittest::RunResult none =
      kittest::Run({NOLPKIT_PATH, "hack", "--seconds", "0", program.string()}, folder.path());
  EXPECT_EQ(none.exitCode, 0) << none.err;
  EXPECT_NE(none.out.find("no counterexample in "), std::string::npos) << none.out;
  EXPECT_FALSE(fs::exists(folder.path() / "hack.in"));
  // A compile error is an error, named.
  fs::path broken = folder.path() / "broken.cpp";
  kittest::WriteWhole(broken, "int main( {\n");
  kittest::RunResult ce = kittest::Run({NOLPKIT_PATH, "hack", broken.string()}, folder.path());
  EXPECT_EQ(ce.exitCode, 2);
  EXPECT_NE(ce.err.find("compile error"), std::string::npos) << ce.err;
  // A place that may not be written: refused before the search.
  fs::create_directory(folder.path() / "taken.in");
  kittest::RunResult taken = kittest::Run(
      {NOLPKIT_PATH, "hack", "-o", (folder.path() / "taken.in").string(), program.string()});
  EXPECT_EQ(taken.exitCode, 2);
  EXPECT_TRUE(fs::is_directory(folder.path() / "taken.in"));
  EXPECT_EQ(kittest::Run({NOLPKIT_PATH, "hack", "--seconds", "-1", program.string()}).exitCode, 2);
  EXPECT_EQ(kittest::Run({NOLPKIT_PATH, "hack", (folder.path() / "missing").string()}).exitCode, 2);
}

}  // namespace
