// The one rule by which the kit writes files: new files, regular files that are none
// of the inputs, nothing else; and a failed write leaves nothing behind. Then the rule
// through stats --svg, the subcommand that replaces a file the user names.
#include "base/safe_write.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "kit_support.h"

namespace {

namespace fs = std::filesystem;
using Folder = kittest::TempFolder;

bool ReplaceFileForTest(const fs::path& path, const std::vector<fs::path>& inputs,
                        std::string* message) {
  return nolpkit::ReplaceFile(path, "picture", inputs, message);
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplaceFile, WritesNewAndRegularFilesOnlyAndNeverAnInput) {
  Folder folder;
  const fs::path dir = folder.path();
  ASSERT_TRUE(kittest::WriteWhole(dir / "input", "read"));
  ASSERT_TRUE(kittest::WriteWhole(dir / "old", "old"));
  ASSERT_TRUE(kittest::WriteWhole(dir / "target", "target"));
  fs::create_hard_link(dir / "input", dir / "hard");
  fs::create_symlink(dir / "target", dir / "link");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  fs::create_directory(dir / "folder");
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
  const std::vector<fs::path> inputs = {dir / "input", dir / "missing-input"};
  struct Case {
    const char* name;
    bool written;
    const char* why;  // in the message when refused
  } cases[] = {
      {"new", true, ""},
      {"old", true, ""},
      {"input", false, "a file this command reads"},
      {"./folder/../input", false, "a file this command reads"},
      {"hard", false, "a file this command reads"},           // the input under another name
      {"missing-input", false, "a file this command reads"},  // a name of the set, gone
      {"link", false, "a symbolic link"},
      {"dangling", false, "a symbolic link"},
      {"folder", false, "a folder"},
      {"pipe", false, "a pipe"},
  };
  for (const Case& c : cases) {
    std::string message;
    const fs::path path = dir / c.name;
    EXPECT_EQ(ReplaceFileForTest(path, inputs, &message), c.written) << c.name << ": " << message;
    if (c.written) {
      EXPECT_EQ(kittest::ReadWhole(path), "picture") << c.name;
    } else {
      EXPECT_NE(message.find(c.why), std::string::npos) << c.name << ": " << message;
    }
  }
  EXPECT_EQ(kittest::ReadWhole(dir / "input"), "read");
  EXPECT_EQ(kittest::ReadWhole(dir / "target"), "target");
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"dangling", "folder", "hard", "input", "link",
                                                  "new", "old", "pipe", "target"}));
  // An ordinary file's permissions, whatever the temporary file was made with.
  EXPECT_EQ(fs::status(dir / "new").permissions(), fs::status(dir / "input").permissions());
}

// A write that fails part way (the file size limit, which holds for root too) leaves
// neither a temporary file nor a file cut short, and the old file as it was.
TEST(ReplaceFile, AFailedWriteLeavesNothingBehind) {
  Folder folder;
  const fs::path dir = folder.path();
  ASSERT_TRUE(kittest::WriteWhole(dir / "old", "old"));
  pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4, 4};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string message;
    const std::string big(1000, 'x');
    bool replaced = nolpkit::ReplaceFile(dir / "old", big, {}, &message);
    bool made = nolpkit::WriteNewFile(dir / "new", big, &message);
    _exit(replaced || made ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write past the limit passed";
  EXPECT_EQ(Names(dir), std::vector<std::string>{"old"});
  EXPECT_EQ(kittest::ReadWhole(dir / "old"), "old");
}

TEST(StatsSvg, NeverReplacesAFileOfTheSetNorOneThatIsNotRegular) {
  Folder set;
  kittest::CopySet(set.path());
  const std::string answers = kittest::ReadWhole(set / "nolp.o01");
  fs::create_directory(set.path() / "sub");
  ASSERT_EQ(mkfifo((set.path() / "pipe").c_str(), 0644), 0);
  for (const std::string svg :
       {"nolp.o01", "nolp.i01", "./nolp.o01", "sub/../nolp.o01", "pipe", "sub", "/dev/null"}) {
    auto run = kittest::Run({NOLPKIT_PATH, "stats", ".", "--svg", svg}, set.path());
    EXPECT_EQ(run.exitCode, 2) << svg << ": " << run.err;
    EXPECT_NE(run.err.find("nolpkit stats: " + svg + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
  }
  EXPECT_EQ(kittest::ReadWhole(set / "nolp.o01"), answers);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(Names(set.path()).size(), 98u);  // the set, sub and pipe: nothing more
  auto drawn = kittest::Run({NOLPKIT_PATH, "stats", ".", "--svg", "set.svg"}, set.path());
  EXPECT_EQ(drawn.exitCode, 0) << drawn.err;
  EXPECT_EQ(Names(set.path()).size(), 99u);
}

// A whole folder takes its place only where nothing stands or an empty folder; what
// another run put there meanwhile is refused as taken (1) and left as it was.
TEST(PlaceFolder, TakesOnlyAFreePlaceOrAnEmptyFolder) {
  struct Case {
    const char* what;
    void (*make)(const fs::path& out);
    nolpkit::Claim status;
  };
  using nolpkit::Claim;
  const Case cases[] = {
      {"nothing there", [](const fs::path&) {}, Claim::Made},
      {"an empty folder", [](const fs::path& out) { fs::create_directory(out); }, Claim::Made},
      {"a folder another run filled",
       [](const fs::path& out) {
         fs::create_directory(out);
         kittest::WriteWhole(out / "extra.i01", "theirs");
       },
       Claim::Taken},
      {"a file", [](const fs::path& out) { kittest::WriteWhole(out, "theirs"); }, Claim::Taken},
      {"a link to nowhere", [](const fs::path& out) { fs::create_symlink("nowhere", out); },
       Claim::Taken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder folder;
    const fs::path out = folder.path() / "out";
    c.make(out);
    fs::path staging;
    std::string message;
    ASSERT_TRUE(nolpkit::MakeStagingFolder(out, &staging, &message)) << message;
    ASSERT_TRUE(kittest::WriteWhole(staging / "extra.i01", "ours"));
    EXPECT_EQ(nolpkit::PlaceFolder(staging, out, &message), c.status) << message;
    if (c.status == Claim::Made) {
      EXPECT_EQ(kittest::ReadWhole(out / "extra.i01"), "ours");
      EXPECT_FALSE(fs::exists(staging));
    } else {
      EXPECT_EQ(message, out.string() + ": exists and is not an empty folder");
      EXPECT_EQ(kittest::ReadWhole(staging / "extra.i01"), "ours") << "left to the caller";
      if (fs::is_directory(fs::symlink_status(out)))
        EXPECT_EQ(kittest::ReadWhole(out / "extra.i01"), "theirs");
      else if (fs::is_regular_file(fs::symlink_status(out)))
        EXPECT_EQ(kittest::ReadWhole(out), "theirs");
      else
        EXPECT_TRUE(fs::is_symlink(out));
    }
  }
}

// A file that must be new is claimed by a link, which fails where anything stands; the
// claim is taken back only while the place is still the file this run made.
TEST(ClaimPlace, NeverTakesNorRemovesAnotherRunsFile) {
  Folder folder;
  const fs::path ours = folder.path() / "ours";
  const fs::path place = folder.path() / "nolp.zip";
  ASSERT_TRUE(kittest::WriteWhole(ours, "ours"));
  std::string message;
  EXPECT_EQ(nolpkit::ClaimPlace(ours, place, &message), nolpkit::Claim::Made) << message;
  EXPECT_EQ(kittest::ReadWhole(place), "ours");
  EXPECT_EQ(nolpkit::ClaimPlace(ours, place, &message), nolpkit::Claim::Taken);
  EXPECT_EQ(message, place.string() + ": exists");
  EXPECT_TRUE(nolpkit::UnclaimPlace(ours, place));
  EXPECT_FALSE(fs::exists(place));
  // Another run's archive at the place: not claimed, not removed.
  ASSERT_TRUE(kittest::WriteWhole(place, "theirs"));
  EXPECT_EQ(nolpkit::ClaimPlace(ours, place, &message), nolpkit::Claim::Taken);
  EXPECT_TRUE(nolpkit::UnclaimPlace(ours, place));
  EXPECT_EQ(kittest::ReadWhole(place), "theirs");
}

}  // namespace
