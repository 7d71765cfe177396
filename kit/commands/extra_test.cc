// nolpkit extra as a command: the supplementary tests written whole into a new or empty
// folder (their bytes are pinned in extra_tests_test.cc), valid under the kit's own
// validator, and nothing written or left behind where it refuses.
#include "commands/extra.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "kit_support.h"
#include "set/extra_tests.h"
#include "set/set_files.h"

namespace {

namespace fs = std::filesystem;

// Lists only the folder's direct entries, by bare name. A set is used because directory_iterator
// gives no fixed order, so two listings compare equal whenever the same names are there.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// Builds the expected names while comparing each file's bytes, so the later comparison of whole
// sets catches a file too many as well as one missing.
TEST(ExtraTest, WritesEveryTestInBothForms) {
  for (bool lf : {false, true}) {
    kittest::TempFolder folder;
    const std::string out = folder / "extra";
    std::vector<std::string> argv = {NOLPKIT_PATH, "extra", out};
    if (lf) argv.push_back("--lf");
    auto run = kittest::Run(argv);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto tests = nolpkit::ExtraTests(lf);
    std::set<std::string> expected;
    std::vector<std::string> inputs = {NOLPKIT_PATH, "validate"};
    if (lf) inputs.push_back("--lf");
    for (std::size_t t = 0; t < tests.size(); ++t) {
      // Tests are numbered from 1 while t counts from 0: t = 0 goes with the description numbered
      // 1.
      const std::string d = nolpkit::ExtraDescriptionName(static_cast<int>(t) + 1);
      expected.insert({tests[t].inputName, tests[t].answerName, d});
      EXPECT_EQ(kittest::ReadWhole(out + "/" + tests[t].inputName), tests[t].input);
      EXPECT_EQ(kittest::ReadWhole(out + "/" + tests[t].answerName), tests[t].answer);
      // A test's description holds no line end of its own; the command adds LF or CR LF by the
      // form asked for.
      EXPECT_EQ(kittest::ReadWhole(out + "/" + d), tests[t].description + (lf ? "\n" : "\r\n"));
      inputs.push_back(out + "/" + tests[t].inputName);
    }
    EXPECT_EQ(Names(out), expected);
    // The private folder is made beside OUT, so one left behind would show here as a second name.
    EXPECT_EQ(Names(folder.path()), std::set<std::string>{"extra"});  // nothing beside it
    auto validate = kittest::Run(inputs);
    EXPECT_EQ(validate.exitCode, 42) << validate.out << validate.err;
  }
}

TEST(ExtraTest, TakesThePlaceOfAnEmptyFolder) {
  kittest::TempFolder folder;
  fs::create_directory(folder / "out");
  // The slash at the end is deliberate: RunExtra has to strip it before it can look at the folder
  // itself and its parent.
  auto run = kittest::Run({NOLPKIT_PATH, "extra", folder / "out/"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Names(folder / "out").size(), 3 * nolpkit::ExtraTests(false).size());
}

// Refused, with nothing changed and nothing left beside OUT.
TEST(ExtraTest, RefusesWhatIsNotNewOrEmpty) {
  // Status 1 stands for a place already taken, 2 for a parent folder that does not exist. The
  // function make is always given "out" under the temporary folder, even where the command is then
  // run on another path.
  const struct {
    const char* what;
    void (*make)(const fs::path& out);
    const char* out;  // under the folder
    int status;
  } cases[] = {
      {"a folder that holds a file",
       [](const fs::path& out) {
         fs::create_directory(out);
         kittest::WriteWhole(out / "extra.i01", "mine");
       },
       "out", 1},
      {"a file", [](const fs::path& out) { kittest::WriteWhole(out, "mine"); }, "out", 1},
      {"a link to an empty folder",
       [](const fs::path& out) {
         fs::create_directory(out.parent_path() / "target");
         // The target is relative to the link's own folder. CheckOut uses lstat, which sees the
         // link and not the empty folder behind it, hence the refusal.
         fs::create_directory_symlink("target", out);
       },
       "out", 1},
      {"a folder that is not there", [](const fs::path&) {}, "no/out", 2},
  };
  for (const auto& c : cases) {
    kittest::TempFolder folder;
    c.make(folder.path() / "out");
    // Taken after make has run, so that what the case itself put there counts as unchanged.
    const auto before = Names(folder.path());
    auto run = kittest::Run({NOLPKIT_PATH, "extra", folder / c.out});
    EXPECT_EQ(run.exitCode, c.status) << c.what << "\n" << run.err;
    EXPECT_NE(run.err.find("nolpkit extra: "), std::string::npos) << c.what << run.err;
    EXPECT_EQ(Names(folder.path()), before) << c.what;
    for (const std::string& mine : {folder / "out", folder / "out/extra.i01"}) {
      // Only the first two cases leave a regular file at one of these paths; elsewhere there is no
      // content to compare.
      if (fs::is_regular_file(mine)) {
        EXPECT_EQ(kittest::ReadWhole(mine), "mine") << c.what;
      }
    }
  }
}

}  // namespace
