// The kit under faults: a FIFO where a file of the set should be, signals while the
// generator (and what it started) runs, a relative NOLPGEN, the private folders of a
// killed run, two runs at once, and too few descriptors. Each command ends promptly,
// with the status the manual gives, leaving only what it found and whole results.
//
// NOLPKIT_UNDER_TEST, when set, names the nolpkit these tests run in place of the one
// built beside them (to see an older build fail them).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "kit_support.h"

namespace {

namespace fs = std::filesystem;
using Folder = kittest::TempFolder;
using Clock = std::chrono::steady_clock;

std::string Kit() {
  const char* chosen = getenv("NOLPKIT_UNDER_TEST");
  return chosen != nullptr && *chosen != '\0' ? chosen : NOLPKIT_PATH;
}

// The command line, quoted for the shell, under a limit of wall time: a command that
// waits for ever is killed and fails its test rather than hanging the suite.
std::string Limited(const std::string& command, int seconds = 20) {
  return "timeout -s KILL " + std::to_string(seconds) + " " + command;
}

// A copy of the set in folder with test 7's file `name` (nolp.i07 or nolp.o07) a FIFO.
void SetWithFifo(const fs::path& folder, const std::string& name) {
  fs::create_directory(folder);
  kittest::CopySet(folder);
  fs::remove(folder / name);
  ASSERT_EQ(mkfifo((folder / name).c_str(), 0644), 0);
}

// The state letter of process pid in /proc (R, S, Z, ...); 'X' when there is none.
char ProcessState(pid_t pid) {
  const std::string stat = kittest::ReadWhole("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? 'X' : stat[close + 2];
}

bool Ended(pid_t pid) {
  const char state = ProcessState(pid);
  return state == 'X' || state == 'Z';  // a zombie nobody reaps here has ended too
}

// Every command that reads the set refuses the FIFO by its name and kind, at once,
// with the status of a file that cannot be read, and writes nothing.
TEST(Faults, AFifoWhereAFileOfTheSetShouldBeIsRefusedByEveryCommand) {
  Folder work;
  SetWithFifo(work.path() / "in", "nolp.i07");
  SetWithFifo(work.path() / "out", "nolp.o07");
  struct Case {
    const char* folder;  // in: the input is the FIFO; out: the answer file
    const char* command;
  };
  const Case cases[] = {
      {"in", "validate in/nolp.i07"},
      {"in", "judge in/nolp.i07"},
      {"in", "check in"},
      {"out", "check out"},
      {"in", "stats in"},
      {"out", "stats out"},
      {"in", "report page.html -C in --no-strength"},
      {"out", "report page.html -C out --no-strength"},
      {"in", "verify in"},
      {"out", "verify out"},
      {"in", "export package -C in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    fs::create_directory(work.path() / "tmp");
    auto r = kittest::RunShell("TMPDIR=tmp " + Limited(Kit() + " " + c.command), work.path());
    EXPECT_EQ(r.exitCode, 2) << r.err;
    const std::string fifo =
        std::string(c.folder) + (c.folder[0] == 'i' ? "/nolp.i07" : "/nolp.o07");
    EXPECT_NE(r.err.find(fifo + ": a FIFO, which nolpkit does not read"), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(work.path() / "page.html"));
    EXPECT_FALSE(fs::exists(work.path() / "package"));
    EXPECT_TRUE(fs::is_empty(work.path() / "tmp"));
    fs::remove_all(work.path() / "tmp");
  }
}

// verify stopped by each signal while its generator runs and has started a process of
// its own that holds the pipe: it ends at once by that signal, the generator and what
// it started end with it, and the private folder goes.
TEST(Faults, VerifyEndsPromptlyOnASignalWhateverTheGeneratorStarted) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    Folder work;
    fs::create_directory(work.path() / "tmp");
    const fs::path generator = work.path() / "generator";
    ASSERT_TRUE(kittest::WriteWhole(
        generator, "#!/bin/sh\nsleep 300 &\necho $! > " + (work / "started") + "\nsleep 300\n"));
    fs::permissions(generator, fs::perms::owner_all);
    pid_t child = kittest::StartQuietly({Kit(), "verify", kittest::TestSet().string()},
                                        {{"TMPDIR", work / "tmp"}, {"NOLPGEN", generator}});
    const auto start = Clock::now();
    while (!fs::exists(work.path() / "started") && Clock::now() - start < std::chrono::seconds(10))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(child, signal);
    const auto sent = Clock::now();
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 &&
           Clock::now() - sent < std::chrono::seconds(10))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ADD_FAILURE() << "still running 10 s after the signal";
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    const pid_t started = std::atoi(kittest::ReadWhole(work / "started").c_str());
    ASSERT_GT(started, 0);
    for (int i = 0; i < 100 && !Ended(started); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(Ended(started)) << "the generator's own process outlived verify";
    if (!Ended(started)) kill(started, SIGKILL);
    EXPECT_TRUE(fs::is_empty(work.path() / "tmp"));
  }
}

// NOLPGEN named relative to the folder the kit was started in is that program, though
// it runs in a private folder.
TEST(Faults, ARelativeNolpgenNamesTheProgramFromWhereTheKitStarted) {
  Folder work;
  fs::create_directory(work.path() / "bin");
  fs::create_symlink(NOLPGEN_PATH, work.path() / "bin" / "nolpgen");
  const std::string set = kittest::TestSet().string();
  for (const std::string& command : {"verify " + set, "report page.html --no-strength -C " + set}) {
    SCOPED_TRACE(command);
    auto r =
        kittest::RunShell("NOLPGEN=bin/nolpgen " + Limited(Kit() + " " + command), work.path());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("No such file"), std::string::npos) << r.err;
  }
}

// This process's start time, as the kit names its private folders with it.
std::string StartTime(pid_t pid) {
  const std::string stat = kittest::ReadWhole("/proc/" + std::to_string(pid) + "/stat");
  std::size_t at = stat.rfind(')');
  for (int field = 2; at != std::string::npos && field < 22; ++field) at = stat.find(' ', at + 1);
  return at == std::string::npos ? "" : stat.substr(at + 1, stat.find(' ', at + 1) - at - 1);
}

// The private folders of runs that no longer run are noted once each, with their size,
// and left where they are; those of a live run and names not of the kit's form are not.
TEST(Faults, APrivateFolderLeftByARunThatIsGoneIsNotedWithItsSize) {
  Folder work;
  const fs::path tmp = work.path() / "tmp";
  fs::create_directory(tmp);
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string dead = std::to_string(gone) + "-12345";
  const std::string live = std::to_string(getpid()) + "-" + StartTime(getpid());
  const std::vector<std::string> noted = {"nolpkit." + dead + ".aB3dE6",
                                          "nolpkit-run-" + dead + ".Zy9xW8"};
  const std::vector<std::string> quiet = {"nolpkit." + live + ".qwerty", "nolpkit.Ab12Cd",
                                          "nolpkit-run-Ab12Cd", "other." + dead + ".aB3dE6"};
  for (const std::vector<std::string>* names : {&noted, &quiet}) {
    for (const std::string& name : *names) {
      fs::create_directories(tmp / name / "inner");
      ASSERT_TRUE(kittest::WriteWhole(tmp / name / "inner" / "file", std::string(1500, 'x')));
    }
  }
  auto r = kittest::RunShell(
      "TMPDIR=tmp " + Limited(Kit() + " verify " + kittest::TestSet().string()), work.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  for (const std::string& name : noted) {
    const std::string note = "tmp/" + name + " (1,500 bytes)";
    const std::size_t at = r.err.find(note);
    EXPECT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(note, at + 1), std::string::npos) << "noted once: " << r.err;
    EXPECT_TRUE(fs::exists(tmp / name / "inner" / "file")) << "removed what it did not make";
  }
  for (const std::string& name : quiet) {
    EXPECT_EQ(r.err.find(name), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(tmp / name / "inner" / "file"));
  }
}

// The exit statuses the manual gives, where a fault made them go astray: an error of
// input or output is 2, never a verdict; a place taken by another run at once is the
// refusal of a place that is taken, 1, with the winner's result left whole.
TEST(Faults, ExitStatusesAsTheManualGivesThem) {
  Folder work;
  const std::string kit = Limited(Kit());
  const std::string set = kittest::TestSet().string();
  struct Case {
    const char* what;
    std::string command;
    int status;
    const char* said;
  };
  SetWithFifo(work.path() / "fifo", "nolp.o07");
  const Case cases[] = {
      // Standard input, output and error and three descriptors more: the generator's two
      // pipes find no room (nor, at times, the tests read side by side).
      {"report with six descriptors",
       Limited("sh -c 'exec 3>&- 4>&- 5>&-; ulimit -n 6; exec " + Kit() +
               " report p.html --no-strength -C " + set + "'"),
       2, "Too many open files; nothing written"},
      {"report of a set with a FIFO", kit + " report p.html --no-strength -C fifo", 2,
       "fifo/nolp.o07: a FIFO"},
      {"extra into a folder that is not empty", kit + " extra fifo", 1,
       "fifo: exists and is not an empty folder; nothing written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The sanitizers' run-time takes descriptors of its own, and a thread it cannot start
    // ends the program by its own report: under them the limit measures the sanitizer.
    if (kittest::Sanitized && c.what == std::string("report with six descriptors")) continue;
    auto r = kittest::RunShell(c.command, work.path());
    EXPECT_EQ(r.exitCode, c.status) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(work.path() / "p.html"));
  }
  // Two extra runs into the same new folder at once, five times: one writes it, the
  // other is refused as for a folder that is not empty.
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(work.path() / "o");
    fs::remove(work.path() / "p.html");
    auto r = kittest::RunShell("(" + kit + " extra o >/dev/null 2>a.err; echo $? >a.rc) & (" + kit +
                                   " extra o >/dev/null 2>b.err; echo $? >b.rc) & wait; " +
                                   "cat a.rc b.rc | sort | tr -d '\\n'",
                               work.path());
    EXPECT_EQ(r.out, "01") << kittest::ReadWhole(work / "a.err")
                           << kittest::ReadWhole(work / "b.err");
    EXPECT_EQ(std::distance(fs::directory_iterator(work.path() / "o"), fs::directory_iterator()),
              3 * 14);  // input, answer and description of each of the 14
  }
  // Two pages into the same new file at once: one is written, the other refused as an
  // OUT that may not be written, its page not put over the first.
  fs::remove(work.path() / "p.html");
  const std::string page = kit + " report p.html --no-strength -C " + set;
  auto r = kittest::RunShell("(" + page + " >/dev/null 2>a.err; echo $? >a.rc) & (" + page +
                                 " >/dev/null 2>b.err; echo $? >b.rc) & wait; " +
                                 "cat a.rc b.rc | sort | tr -d '\\n'",
                             work.path());
  EXPECT_EQ(r.out, "02") << kittest::ReadWhole(work / "a.err")
                         << kittest::ReadWhole(work / "b.err");
  EXPECT_NE((kittest::ReadWhole(work / "a.err") + kittest::ReadWhole(work / "b.err"))
                .find("p.html: written by another run meanwhile"),
            std::string::npos);
}

}  // namespace
