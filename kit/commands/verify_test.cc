// nolpkit verify against the real set: identical, changed in one byte, short, missing;
// and a generator that fails. Its private folder must be gone after every run.
#include <gtest/gtest.h>

#include "kit_support.h"

namespace {

using Folder = kittest::TempFolder;

// Runs program verify dir with the settings NAME=VALUE added to its environment and a
// private TMPDIR, so that what it leaves there is seen.
kittest::RunResult Verify(const kittest::fs::path& dir, const Folder& tmp,
                          std::vector<std::string> settings = {},
                          const std::string& program = NOLPKIT_PATH) {
  std::vector<std::string> argv = {"/usr/bin/env", "TMPDIR=" + tmp.path().string()};
  argv.insert(argv.end(), settings.begin(), settings.end());
  argv.insert(argv.end(), {program, "verify", dir.string()});
  return kittest::Run(argv);
}

TEST(Verify, AcceptsTheRealSetAndLeavesNothingBehind) {
  ASSERT_FALSE(kittest::TestSet().empty());
  Folder tmp;
  auto run = Verify(kittest::TestSet(), tmp);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("all 96 files"), std::string::npos) << run.out;
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

TEST(Verify, NamesEachDifferenceWithItsLineAndColumn) {
  Folder set;
  kittest::CopySet(set.path());
  // nolp.i07: the first byte of line 3 raised by one (a digit or a minus sign turns
  // into another byte). nolp.o03: its last line end cut off. nolp.o12: gone.
  std::string input = kittest::ReadWhole(set / "nolp.i07");
  std::filesystem::remove(set / "nolp.i07");  // a link to the shared set
  std::size_t line3 = input.find('\n', input.find('\n') + 1) + 1;
  input[line3] = static_cast<char>(input[line3] + 1);
  ASSERT_TRUE(kittest::WriteWhole(set / "nolp.i07", input));
  std::string answers = kittest::ReadWhole(set / "nolp.o03");
  std::size_t lines = static_cast<std::size_t>(std::count(answers.begin(), answers.end(), '\n'));
  ASSERT_TRUE(kittest::WriteWhole(set / "nolp.o03", answers.substr(0, answers.size() - 2)));
  std::filesystem::remove(set / "nolp.o12");

  Folder tmp;
  auto run = Verify(set.path(), tmp);
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  const std::string dir = set.path().string() + "/";
  for (const std::string& expected :
       {dir + "nolp.i07:3:1: differs: the file has ",
        dir + "nolp.o03:" + std::to_string(lines) + ":4: the file ends here",
        dir + "nolp.o12: missing", std::string("93 of 96 files identical, 2 differ, 1 missing")})
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

TEST(Verify, ShowsAFailingGeneratorsReportAndRemovesItsFolder) {
  Folder bin;
  // A generator that writes a file into its folder, reports and fails.
  ASSERT_TRUE(kittest::WriteWhole(
      bin / "nolpgen", "#!/bin/sh\n: > nolp.i01\necho 'Run-time error 101'\nexit 101\n"));
  std::filesystem::permissions(bin / "nolpgen", std::filesystem::perms::owner_all);
  Folder tmp;
  auto run = Verify(kittest::TestSet(), tmp, {"NOLPGEN=" + (bin / "nolpgen")});
  EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
  EXPECT_NE(run.err.find("exit status 101"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Run-time error 101"), std::string::npos) << run.err;
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

TEST(Verify, FindsTheGeneratorOnPathWhenNoneIsBeside) {
  // A copy of nolpkit alone in a folder, nolpgen's folder on PATH.
  Folder bin;
  std::filesystem::copy_file(NOLPKIT_PATH, bin / "nolpkit");
  std::filesystem::permissions(bin / "nolpkit", std::filesystem::perms::owner_all);
  std::string path = std::filesystem::path(NOLPGEN_PATH).parent_path().string() + ":/usr/bin:/bin";
  Folder tmp;
  auto run = Verify(kittest::TestSet(), tmp, {"PATH=" + path}, bin / "nolpkit");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(NOLPGEN_PATH), std::string::npos) << run.out;
  auto none = Verify(kittest::TestSet(), tmp, {"PATH=/usr/bin:/bin"}, bin / "nolpkit");
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_NE(none.err.find("no nolpgen"), std::string::npos) << none.err;
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

}  // namespace

namespace {

// Names that are not of the set are a note, not a fault; a symbolic link to nothing is
// missing as a file that is not there.
TEST(Verify, NotesStrayNamesAndTakesADanglingLinkForAMissingFile) {
  Folder set;
  kittest::CopySet(set.path());
  ASSERT_TRUE(kittest::WriteWhole(set / "nolp.i49", "1\r\n1 2 3\r\n"));
  ASSERT_TRUE(kittest::WriteWhole(set / "notes.txt", "to do\n"));
  std::filesystem::create_directory(set.path() / "old");
  Folder tmp;
  auto run = Verify(set.path(), tmp);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("all 96 files"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("verify: note: " + set.path().string() +
                         " also holds 3 names not of the set: nolp.i49, notes.txt, old/\n"),
            std::string::npos)
      << run.out;

  std::filesystem::remove(set / "nolp.o12");
  std::filesystem::create_symlink(set / "nowhere", set / "nolp.o12");
  std::filesystem::remove(set / "nolp.o13");
  run = Verify(set.path(), tmp);
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("nolp.o12: missing (a symbolic link to nothing)\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("nolp.o13: missing\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("94 of 96 files identical, 0 differ, 2 missing"), std::string::npos)
      << run.out;
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

// A folder that holds no set, empty or not, gets one line from each subcommand that
// reads a set, with the status it had before.
TEST(NoSet, IsOneLineFromEverySubcommand) {
  Folder empty;
  Folder other;
  ASSERT_TRUE(kittest::WriteWhole(other / "notes.txt", "to do\n"));
  ASSERT_TRUE(kittest::WriteWhole(other / "nolp.i49", "1\r\n1 2 3\r\n"));
  struct Case {
    std::vector<std::string> args;
    int exit;
  } cases[] = {
      {{"check"}, 1}, {{"verify"}, 1}, {{"stats"}, 2}, {{"export", "../out", "-C", "."}, 1}};
  for (const Folder* folder : {&empty, &other}) {
    for (const Case& c : cases) {
      std::vector<std::string> argv = {NOLPKIT_PATH};
      argv.insert(argv.end(), c.args.begin(), c.args.end());
      if (c.args.size() == 1) argv.push_back(folder->path().string());
      auto run = kittest::Run(argv, folder->path());
      const std::string where =
          c.args.size() == 1 ? folder->path().string() : std::string("the current folder");
      EXPECT_EQ(run.exitCode, c.exit) << c.args[0] << ": " << run.out << run.err;
      EXPECT_EQ(run.out, "") << c.args[0];
      EXPECT_EQ(run.err.rfind("nolpkit " + c.args[0] + ": " + where +
                                  " holds no nolp test set (not one of nolp.i01 to nolp.i48 and "
                                  "nolp.o01 to nolp.o48)",
                              0),
                0u)
          << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
  }
}

}  // namespace

namespace {

// A generator that exits 0 but does not write the set: the files it left out are
// named, the private folder is not, and the folder goes.
TEST(Verify, SaysWhatAGeneratorThatEndedWellDidNotWrite) {
  Folder bin;
  ASSERT_TRUE(kittest::WriteWhole(bin / "nothing", "#!/bin/sh\nexit 0\n"));
  ASSERT_TRUE(kittest::WriteWhole(bin / "one", "#!/bin/sh\necho done\n: > nolp.i01\n"));
  for (const char* name : {"nothing", "one"})
    std::filesystem::permissions(bin / name, std::filesystem::perms::owner_all);
  struct Case {
    const char* generator;
    std::string said;
  } cases[] = {
      {"nothing", "ended with exit status 0 but wrote no files of the set\n"},
      {"one",
       "ended with exit status 0 but wrote no nolp.o01 (nor 94 more of the set's files); "
       "what it wrote:\ndone\n"},
  };
  for (const Case& c : cases) {
    for (const char* subcommand : {"verify", "export"}) {
      Folder tmp;
      Folder out;
      std::vector<std::string> argv = {"/usr/bin/env", "TMPDIR=" + tmp.path().string(),
                                       "NOLPGEN=" + (bin / c.generator), NOLPKIT_PATH, subcommand};
      if (std::string(subcommand) == "export") argv.insert(argv.end(), {out / "pkg", "-C"});
      argv.push_back(kittest::TestSet().string());
      auto run = kittest::Run(argv);
      SCOPED_TRACE(std::string(subcommand) + " " + c.generator);
      EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
      EXPECT_NE(run.err.find("nolpkit " + std::string(subcommand) + ": " + (bin / c.generator) +
                             " " + c.said),
                std::string::npos)
          << run.err;
      EXPECT_EQ(run.err.find(tmp.path().string()), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find("nolpkit."), std::string::npos) << run.err;
      EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
      EXPECT_TRUE(std::filesystem::is_empty(out.path()));
    }
  }
}

}  // namespace

namespace {

// The supplementary tests written afresh and compared byte for byte, in either form of
// line ends; a changed byte, a missing file and one test too many are each told.
TEST(Verify, ComparesTheSupplementaryTestsWithAFreshWriting) {
  Folder folder;
  Folder tmp;
  auto verify = [&](const std::string& extra) {
    return kittest::Run({"/usr/bin/env", "TMPDIR=" + tmp.path().string(), NOLPKIT_PATH, "verify",
                         kittest::TestSet().string(), "--extra", extra});
  };
  const std::string crlf = folder / "crlf";
  ASSERT_EQ(kittest::Run({NOLPKIT_PATH, "extra", crlf}).exitCode, 0);
  auto run = verify(crlf);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("supplementary files of " + crlf + " are identical"), std::string::npos)
      << run.out;

  // The LF form, damaged: only the damage is told.
  const std::string lf = folder / "lf";
  ASSERT_EQ(kittest::Run({NOLPKIT_PATH, "extra", lf, "--lf"}).exitCode, 0);
  std::string o02 = kittest::ReadWhole(lf + "/extra.o02");
  o02[0] = 'N';
  ASSERT_TRUE(kittest::WriteWhole(lf + "/extra.o02", o02));
  std::filesystem::remove(lf + "/extra.d04");
  ASSERT_TRUE(kittest::WriteWhole(lf + "/extra.i99", "1\n0 0 0\n"));
  ASSERT_TRUE(kittest::WriteWhole(lf + "/extra.i15", "1\n0 0 0\n"));
  run = verify(lf);
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  const int files = 3 * 14;
  for (const std::string& said :
       {lf + "/extra.o02:1:1: differs: the file has 'N', the kit wrote 'Y'",
        lf + "/extra.d04: missing", lf + "/extra.i15: not a supplementary test",
        "verify: " + std::to_string(files - 2) + " of " + std::to_string(files) +
            " supplementary files identical, 1 differ, 1 missing",
        std::string("all 96 files")})
    EXPECT_NE(run.out.find(said), std::string::npos) << said << "\n" << run.out;
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

}  // namespace
