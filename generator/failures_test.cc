// Whole runs that fail for real: a disk that fills, a file-size limit, a console that
// refuses the marks, opens that the system refuses, a read that fails midway, and two
// processes in one folder. Every stopped run is held against one clean run: the files
// of the tests before the stop are whole, the file being written holds what had been
// transferred before the stop, and nothing of a later test exists.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "testing/test_support.h"

namespace {

using testsupport::AnswerName;
using testsupport::CheckReport;
using testsupport::Exists;
using testsupport::Finish;
using testsupport::InputName;
using testsupport::ReadWhole;
using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::Start;
using testsupport::Started;
using testsupport::TempFolder;
using testsupport::TwoDigits;

// The console of a run that stops during test k: the marks of the tests before it and
// the "-" of test k.
std::string Marks(int k) {
  std::string marks;
  for (int t = 1; t < k; ++t) marks += "-\b+";
  return marks + "-";
}

std::string CleanConsole() {
  std::string console;
  for (int t = 1; t <= 48; ++t) console += "-\b+";
  return console + "\r\nComplete\r\n";
}

// ---- Folders as a whole ----

// What one entry of a folder is: a file's bytes, a link's target, or a folder.
std::string Fingerprint(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return "";
  if (S_ISDIR(info.st_mode)) return "folder";
  if (S_ISFIFO(info.st_mode)) return "FIFO";
  if (S_ISLNK(info.st_mode)) {
    char target[4096];
    ssize_t length = readlink(path.c_str(), target, sizeof target);
    return "link to " + std::string(target, length > 0 ? static_cast<size_t>(length) : 0);
  }
  return "file " + ReadWhole(path);
}

std::string FileFingerprint(const std::string& bytes) {
  return "file " + bytes;
}

using Contents = std::map<std::string, std::string>;  // name: fingerprint

// The names in a folder; none when the folder does not exist.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

Contents FolderContents(const std::string& folder) {
  Contents contents;
  for (const std::string& name : Names(folder)) contents[name] = Fingerprint(folder + "/" + name);
  return contents;
}

std::string Describe(const Contents& contents, const std::string& name) {
  auto at = contents.find(name);
  if (at == contents.end()) return "nothing";
  if (at->second.rfind("file ", 0) != 0) return at->second;
  return "a file of " + std::to_string(at->second.size() - 5) + " bytes";
}

// One line for each name whose entry differs; "" when the folders agree.
std::string Differences(const Contents& expected, const Contents& found) {
  Contents names = expected;
  names.insert(found.begin(), found.end());
  std::string differences;
  for (const auto& [name, ignored] : names) {
    auto e = expected.find(name);
    auto f = found.find(name);
    bool same = e != expected.end() && f != found.end() && e->second == f->second;
    if (!same) {
      differences += name + ": expected " + Describe(expected, name) + ", found " +
                     Describe(found, name) + "\n";
    }
  }
  return differences;
}

// ---- The clean run ----

// One clean run, made once and shared by every test that compares with it.
struct CleanRun {
  TempFolder folder;
  RunResult run;
  Contents files;
  CleanRun() {
    run = RunProgram({NOLPGEN_PATH}, folder.path);
    files = FolderContents(folder.path);
  }
  std::string Bytes(const std::string& name) const {
    auto at = files.find(name);
    return at == files.end() ? "" : at->second.substr(5);
  }
};

// Its folder goes when the test program ends.
const CleanRun& Clean() {
  static CleanRun clean;
  EXPECT_EQ(clean.run.exitCode, 0);
  EXPECT_EQ(clean.files.size(), 96u);
  return clean;
}

// ---- Processes ----

// True when the process has ended; it is left to Finish to collect.
bool HasEnded(pid_t pid) {
  siginfo_t info;
  info.si_pid = 0;
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
         info.si_pid != 0;
}

// Waits until `path` exists or the process has ended; true when it exists.
bool AwaitFile(const std::string& path, pid_t pid) {
  while (!Exists(path) && !HasEnded(pid)) usleep(200);
  return Exists(path);
}

// Stops the process; false when it had ended instead.
bool StopProcess(pid_t pid) {
  kill(pid, SIGSTOP);
  siginfo_t info;
  info.si_code = 0;
  return waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WEXITED | WNOWAIT) == 0 &&
         info.si_code == CLD_STOPPED;
}

// ---- What the machine allows ----

bool IsRoot() {
  return geteuid() == 0;
}

// Mounts made here live in a mount namespace of this process alone, so none outlives
// it. False where that is not allowed.
bool PrivateMounts() {
  static int allowed = -1;
  if (allowed < 0) {
    allowed = IsRoot() && unshare(CLONE_NEWNS) == 0 &&
              mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  }
  return allowed == 1;
}

// A folder prepared for one failing run, and what is undone after it.
struct Scene {
  TempFolder temp;
  std::string folder;  // where the program runs and what is looked at afterwards
  std::vector<std::string> argv = {NOLPGEN_PATH};
  Contents setUp;  // what the set-up made, as it must stay
  std::vector<std::function<void()>> undo;
  Scene() : folder(temp.path) {}
  ~Scene() {
    for (auto step = undo.rbegin(); step != undo.rend(); ++step) (*step)();
  }
  std::string operator/(const std::string& name) const { return folder + "/" + name; }
  // Notes what the set-up made, once it has made it.
  void Keep(const std::string& name) { setUp[name] = Fingerprint(*this / name); }
};

void MakeFile(const std::string& path, const std::string& text, mode_t mode = 0666) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
}

// Each set-up gives "" when its run can be made here, otherwise why not.
using SetUp = std::function<std::string(Scene&)>;

std::string MountTmpfs(Scene& scene, size_t pages) {
  if (!PrivateMounts()) return "mounting needs root and a mount namespace";
  std::string options = "nr_blocks=" + std::to_string(pages) + ",mode=0777";
  if (mount("tmpfs", scene.folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    return "tmpfs cannot be mounted";
  }
  std::string at = scene.folder;
  scene.undo.push_back([at] { umount2(at.c_str(), MNT_DETACH); });
  return "";
}

std::string MountReadOnly(Scene& scene) {
  if (!PrivateMounts()) return "mounting needs root and a mount namespace";
  const char* at = scene.folder.c_str();
  if (mount(at, at, nullptr, MS_BIND, nullptr) != 0) return "no bind mount";
  std::string folder = scene.folder;
  scene.undo.push_back([folder] { umount2(folder.c_str(), MNT_DETACH); });
  if (mount(nullptr, at, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    return "no read-only remount";
  }
  return "";
}

// The program run as the unprivileged user nobody.
std::string AsNobody(Scene& scene, mode_t folderMode) {
  const passwd* nobody = getpwnam("nobody");
  if (!IsRoot() || nobody == nullptr || access("/usr/bin/setpriv", X_OK) != 0) {
    return "dropping privileges needs root, setpriv and the user nobody";
  }
  std::vector<std::string> asNobody = {
      "/usr/bin/setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
      "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"};
  std::vector<std::string> reach = asNobody;
  reach.insert(reach.end(), {"/bin/sh", "-c", "test -x " NOLPGEN_PATH});
  if (RunProgram(reach, "/").exitCode != 0) return "nobody cannot reach the program";
  chmod(scene.folder.c_str(), folderMode);
  scene.argv = asNobody;
  scene.argv.push_back(NOLPGEN_PATH);
  return "";
}

std::string FileSizeLimit(Scene& scene, size_t bytes) {
  if (access("/usr/bin/prlimit", X_OK) != 0) return "no prlimit";
  scene.argv = {"/usr/bin/prlimit", "--fsize=" + std::to_string(bytes), "--", NOLPGEN_PATH};
  return "";
}

// Another process (this one) holds `name` open and locked, with a text of its own.
std::string HoldLocked(Scene& scene, const std::string& name) {
  MakeFile(scene / name, "held elsewhere\r\n");
  int fd = open((scene / name).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) return "no lock on " + name;
  scene.undo.push_back([fd] { close(fd); });
  scene.Keep(name);
  return "";
}

// ---- A stopped run of the program ----

enum Holds {
  Nothing,    // the file does not exist
  Whole,      // the bytes of the clean run
  Prefix,     // the first `length` bytes of the clean run
  Transfers,  // the same, in whole 256-byte transfers
  AsSetUp,    // left exactly as the set-up made it
};

struct Stop {
  int code;             // the run-time error and exit code
  int test;             // the test during which the run stopped
  size_t frames;        // the report's backtrace lines: 1 from the main program, 2 from the judge
  Holds input;          // what the input file of that test holds
  Holds answer;         // what its answer file holds
  size_t length = 0;    // Prefix and Transfers: how many bytes
  bool console = true;  // false: the console refused the report too, there is none to read
};

// The folder as a run stopped by `stop` leaves it.
Contents StoppedContents(const Stop& stop, const Contents& setUp) {
  const CleanRun& clean = Clean();
  Contents expected;
  for (int t = 1; t < stop.test; ++t) {
    expected[InputName(t)] = clean.files.at(InputName(t));
    expected[AnswerName(t)] = clean.files.at(AnswerName(t));
  }
  std::pair<std::string, Holds> last[] = {{InputName(stop.test), stop.input},
                                          {AnswerName(stop.test), stop.answer}};
  for (const auto& [name, holds] : last) {
    std::string bytes = clean.Bytes(name);
    if (holds == Whole) expected[name] = FileFingerprint(bytes);
    if (holds == AsSetUp) expected[name] = setUp.at(name);
    if (holds == Prefix || holds == Transfers) {
      EXPECT_LT(stop.length, bytes.size()) << name << ": a prefix, shorter than the whole";
      if (holds == Transfers) {
        EXPECT_EQ(stop.length % 256, 0u) << name;
      }
      expected[name] = FileFingerprint(bytes.substr(0, stop.length));
    }
  }
  return expected;
}

void ExpectStopped(const Stop& stop, const RunResult& run, const Scene& scene) {
  EXPECT_EQ(run.signal, 0) << "killed";
  EXPECT_EQ(run.exitCode, stop.code) << run.out;
  if (stop.console) {
    std::string marks = Marks(stop.test);
    EXPECT_EQ(run.out.substr(0, marks.size()), marks);
    EXPECT_EQ(
        CheckReport(run.out.substr(std::min(marks.size(), run.out.size())), stop.code, stop.frames),
        "");
  }
  EXPECT_EQ(Differences(StoppedContents(stop, scene.setUp), FolderContents(scene.folder)), "");
}

struct FailingRun {
  const char* name;
  SetUp setUp;
  Stop stop;
};

// Runs every row that can run here; skips the test when none could.
void RunRows(const std::vector<FailingRun>& rows) {
  int ran = 0;
  std::string skipped;
  for (const FailingRun& row : rows) {
    SCOPED_TRACE(row.name);
    Scene scene;
    std::string cannot = row.setUp ? row.setUp(scene) : "";
    if (!cannot.empty()) {
      skipped += std::string(row.name) + ": " + cannot + "\n";
      continue;
    }
    ++ran;
    ExpectStopped(row.stop, RunProgram(scene.argv, scene.folder), scene);
  }
  if (!skipped.empty()) printf("not run here:\n%s", skipped.c_str());
  if (ran == 0) GTEST_SKIP() << skipped;
}

size_t Pages(const std::string& bytes) {
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return (bytes.size() + page - 1) / page;
}

// A file system of a few pages fills at a chosen transfer: tmpfs counts whole pages,
// and a page is a whole number of transfers, so the file that finds no room holds
// whole transfers. A file-size limit cuts a transfer short and refuses the rest of it.
// Both stop inside a case writer, or in the judge.
TEST(FailingRun, StopsAtTheTransferThatFindsNoRoom) {
  const CleanRun& clean = Clean();
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size_t firstFour = 0;
  for (int t = 1; t <= 4; ++t) {
    firstFour += Pages(clean.Bytes(InputName(t))) + Pages(clean.Bytes(AnswerName(t)));
  }
  size_t input5 = Pages(clean.Bytes(InputName(5)));
  std::vector<FailingRun> rows = {
      {"a disk that fills while nolp.i05 is written",
       [=](Scene& s) { return MountTmpfs(s, firstFour + 20); },
       {101, 5, 2, Transfers, Nothing, 20 * page}},
      {"a disk that fills when the judge writes out nolp.o05",
       [=](Scene& s) { return MountTmpfs(s, firstFour + input5); },
       {101, 5, 2, Whole, Transfers, 0}},
      // 1000 bytes end inside the fourth transfer.
      {"a file-size limit of 1000 bytes",
       [](Scene& s) { return FileSizeLimit(s, 1000); },
       {101, 1, 2, Prefix, Nothing, 1000}},
      // nolp.i07 is the first input file longer than this.
      {"a file-size limit of 300000 bytes",
       [](Scene& s) { return FileSizeLimit(s, 300000); },
       {101, 7, 2, Prefix, Nothing, 300000}},
  };
  RunRows(rows);
}

TEST(FailingRun, StopsAtAnOpenThatIsRefused) {
  std::string longName(300, 'x');  // longer than a name may be on any file system here
  std::vector<FailingRun> rows = {
      {"a folder named nolp.i05",
       [](Scene& s) {
         mkdir((s / "nolp.i05").c_str(), 0777);
         s.Keep("nolp.i05");
         return "";
       },
       {5, 5, 1, AsSetUp, Nothing}},
      {"a folder named nolp.o03",
       [](Scene& s) {
         mkdir((s / "nolp.o03").c_str(), 0777);
         s.Keep("nolp.o03");
         return "";
       },
       {5, 3, 2, Whole, AsSetUp}},
      // Refused at once as the folder is, with nothing at its other end or something
      // there: the run never waits on it.
      {"a FIFO named nolp.i04",
       [](Scene& s) {
         mkfifo((s / "nolp.i04").c_str(), 0666);
         s.Keep("nolp.i04");
         return "";
       },
       {5, 4, 1, AsSetUp, Nothing}},
      {"nolp.i02 a link to a name too long",
       [=](Scene& s) {
         symlink(longName.c_str(), (s / "nolp.i02").c_str());
         s.Keep("nolp.i02");
         return "";
       },
       {206, 2, 1, AsSetUp, Nothing}},
      {"nolp.o03 held open and locked by another process",
       [](Scene& s) { return HoldLocked(s, "nolp.o03"); },
       {5, 3, 2, Whole, AsSetUp}},
      {"a read-only file system", MountReadOnly, {150, 1, 1, Nothing, Nothing}},
      // 0, 1 and 2 are open: the judge's input file takes 3, and its answer file
      // finds no number left.
      {"a limit of four open files",
       [](Scene& s) {
         s.argv = {"/bin/sh", "-c", "exec 3>&- 4>&-; ulimit -n 4 && exec " NOLPGEN_PATH};
         return "";
       },
       {4, 1, 2, Whole, Nothing}},
      {"a folder that nobody may write",
       [](Scene& s) { return AsNobody(s, 0755); },
       {5, 1, 1, Nothing, Nothing}},
      {"nolp.o02 that nobody may write",
       [](Scene& s) {
         MakeFile(s / "nolp.o02", "not for nobody\r\n", 0644);
         s.Keep("nolp.o02");
         return AsNobody(s, 0777);
       },
       {5, 2, 2, Whole, AsSetUp}},
      {"a working folder that has been removed",
       [](Scene& s) {
         s.folder = s.temp / "removed";
         mkdir(s.folder.c_str(), 0777);
         s.argv = {"/bin/sh", "-c", "rmdir ../removed && exec " NOLPGEN_PATH};
         return "";
       },
       {3, 1, 1, Nothing, Nothing}},
  };
  RunRows(rows);
}

// The marks go to a console that refuses them; the report then finds it refusing too,
// and the exit code is still the number of the refused mark. The program is never
// ended by SIGPIPE or by any other signal.
TEST(FailingRun, StopsWhenTheConsoleRefusesAMark) {
  std::vector<FailingRun> rows = {
      {"standard output on /dev/full",
       [](Scene& s) {
         s.argv = {"/bin/sh", "-c", "exec " NOLPGEN_PATH " >/dev/full"};
         return "";
       },
       {101, 1, 1, Nothing, Nothing, 0, false}},
      {"standard output closed",
       [](Scene& s) {
         s.argv = {"/bin/sh", "-c", "exec " NOLPGEN_PATH " >&-"};
         return "";
       },
       {101, 1, 1, Nothing, Nothing, 0, false}},
  };
  RunRows(rows);

  // A pipe that has lost its reader before the first mark.
  Scene scene;
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  close(fds[0]);
  Started started;
  Start(started, {NOLPGEN_PATH}, scene.folder, fds[1]);
  close(fds[1]);
  ExpectStopped({101, 1, 1, Nothing, Nothing, 0, false}, Finish(started), scene);
}

// The reader goes away once test 3 has begun its answers: the run stops at the next
// mark, which comes only between tests, so every file there is whole.
TEST(FailingRun, StopsWhenTheConsoleReaderGoesAwayMidway) {
  Clean();
  Scene scene;
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  Started started;
  Start(started, {NOLPGEN_PATH}, scene.folder, fds[1]);
  close(fds[1]);
  ASSERT_TRUE(AwaitFile(scene / "nolp.o03", started.pid));
  // Stopped while the reader goes, so the run cannot end meanwhile.
  ASSERT_TRUE(StopProcess(started.pid)) << "the run ended before its reader went away";
  close(fds[0]);
  kill(started.pid, SIGCONT);
  RunResult run = Finish(started);
  EXPECT_EQ(run.signal, 0) << "killed";
  EXPECT_EQ(run.exitCode, 101);
  Contents found = FolderContents(scene.folder);
  int whole = static_cast<int>(found.size() / 2);
  EXPECT_GE(whole, 3);
  EXPECT_LT(whole, 48);
  EXPECT_EQ(Differences(StoppedContents({101, whole + 1, 1, Nothing, Nothing}, {}), found), "");
}

// ---- The judge on its own ----

struct JudgeRun {
  const char* name;
  const char* suffix;
  SetUp setUp;
  int code;
};

// Its refusals come from the judge: the report has two backtrace lines, and the folder
// is left as it was set up.
TEST(JudgeProbe, StopsAtAnOpenThatIsRefused) {
  const char* oneCase = "1\r\n1 1 1\r\n";
  std::vector<JudgeRun> rows = {
      {"a folder on the input's path missing", ".i/x", nullptr, 3},
      {"a file on the input's path", ".i/x",
       [=](Scene& s) {
         MakeFile(s / "nolp.i", oneCase);
         s.Keep("nolp.i");
         return "";
       },
       3},
      {"a folder on the answer's path missing", ".i/x",
       [=](Scene& s) {
         mkdir((s / "nolp.i").c_str(), 0777);
         MakeFile(s / "nolp.i/x", oneCase);
         s.Keep("nolp.i");
         s.setUp["nolp.i/x"] = Fingerprint(s / "nolp.i/x");
         return "";
       },
       3},
      {"the answer's folder read-only", ".i01",
       [=](Scene& s) {
         MakeFile(s / "nolp.i01", oneCase);
         s.Keep("nolp.i01");
         return MountReadOnly(s);
       },
       150},
  };
  int ran = 0;
  for (const JudgeRun& row : rows) {
    SCOPED_TRACE(row.name);
    Scene scene;
    std::string cannot = row.setUp ? row.setUp(scene) : "";
    if (!cannot.empty()) {
      printf("not run here: %s: %s\n", row.name, cannot.c_str());
      continue;
    }
    ++ran;
    RunResult run = RunProgram({NOLP_JUDGE_PROBE_PATH, row.suffix}, scene.folder);
    EXPECT_EQ(run.exitCode, row.code) << run.out;
    EXPECT_EQ(CheckReport(run.out, row.code, 2), "");
    Contents found = FolderContents(scene.folder);
    if (Exists(scene / "nolp.i/x")) found["nolp.i/x"] = Fingerprint(scene / "nolp.i/x");
    EXPECT_EQ(Differences(scene.setUp, found), "");
  }
  EXPECT_GT(ran, 0);
}

// The input file is a terminal; once the judge has read the first 60 cases and waits
// for more, the other end of the terminal goes away and the waiting read fails with
// EIO. The answers transferred before (one transfer of 256 bytes) stay.
TEST(JudgeProbe, StopsAtAReadThatFailsMidway) {
  Scene scene;
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string terminal = ptsname(master);
  int held = open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  termios raw;
  ASSERT_EQ(tcgetattr(held, &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(held, TCSANOW, &raw), 0);
  ASSERT_EQ(symlink(terminal.c_str(), (scene / "nolp.i01").c_str()), 0);
  scene.Keep("nolp.i01");

  Started judge;
  Start(judge, {NOLP_JUDGE_PROBE_PATH, ".i01"}, scene.folder);
  std::string proc = "/proc/" + std::to_string(judge.pid);
  // Whether the judge waits in a read (system call 0) of a descriptor that leads to the
  // terminal; `absent` is set where this system does not show it.
  auto readsTerminal = [&](bool* absent) {
    bool shown = false;
    std::string call = ReadWhole(proc + "/syscall", &shown);
    if (!shown) *absent = true;
    if (call.rfind("0 0x", 0) != 0) return false;
    int fd = static_cast<int>(strtol(call.c_str() + 4, nullptr, 16));
    char target[4096];
    std::string link = proc + "/fd/" + std::to_string(fd);
    ssize_t length = readlink(link.c_str(), target, sizeof target);
    return length > 0 && std::string(target, static_cast<size_t>(length)) == terminal;
  };
  // The bytes the judge has taken in by read so far. The terminal's own count of what
  // waits to be read is no witness: bytes still on their way from the other end are not
  // in it, and closing that end then drops them inside a number.
  auto bytesRead = [&] {
    bool shown = false;
    std::string io = ReadWhole(proc + "/io", &shown);
    size_t at = io.find("rchar: ");
    return shown && at != std::string::npos ? strtoll(io.c_str() + at + 7, nullptr, 10) : -1LL;
  };
  bool absent = false;
  while (!readsTerminal(&absent) && !absent && !HasEnded(judge.pid)) usleep(200);
  long long before = bytesRead();
  if (absent || before < 0) {
    close(master);
    close(held);
    Finish(judge);
    GTEST_SKIP() << "no /proc/PID/syscall or /proc/PID/io here to see the judge wait";
  }
  std::string cases = "100\r\n";
  for (int c = 0; c < 60; ++c) cases += "1 2 3 -1 -2 -3\r\n";
  ASSERT_EQ(write(master, cases.data(), cases.size()), static_cast<ssize_t>(cases.size()));
  // Waits until the judge has read every byte written and waits for more.
  bool waiting = false;
  while (!waiting && !HasEnded(judge.pid)) {
    waiting =
        bytesRead() - before >= static_cast<long long>(cases.size()) && readsTerminal(&absent);
    if (!waiting) usleep(200);
  }
  ASSERT_TRUE(waiting) << "the judge ended before it read the terminal dry";
  close(master);
  RunResult run = Finish(judge);
  close(held);
  EXPECT_EQ(run.exitCode, 161) << run.out;
  EXPECT_EQ(CheckReport(run.out, 161, 2), "");
  std::string answers;
  for (int c = 0; c < 60; ++c) answers += "YES\r\n";
  Contents expected = scene.setUp;
  expected["nolp.o01"] = FileFingerprint(answers.substr(0, 256));
  EXPECT_EQ(Differences(expected, FolderContents(scene.folder)), "");
}

// ---- Two processes in one folder ----

// The names in `folder` that another process holds locked.
std::vector<std::string> HeldFiles(const std::string& folder) {
  std::vector<std::string> held;
  for (const std::string& name : Names(folder)) {
    int fd = open((folder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) held.push_back(name);
    close(fd);
  }
  return held;
}

// A run is stopped while it holds a file of test k: writing its input file, or in the
// judge, holding the input and the answer file (or the answer file alone, between the
// judge's two closes). A judge on that test and a second run in the same folder are
// both refused with 5 at a held file and change nothing; the first run then goes on
// and writes the whole test set.
TEST(TwoProcesses, ShareNoFileAndEmptyNothing) {
  const CleanRun& clean = Clean();
  for (const char* awaited : {"nolp.i03", "nolp.o05"}) {
    SCOPED_TRACE(std::string("stopped once it has made ") + awaited);
    Scene scene;
    Started first;
    Start(first, {NOLPGEN_PATH}, scene.folder);
    ASSERT_TRUE(AwaitFile(scene / awaited, first.pid));
    std::vector<std::string> held;
    // Between two files it holds none: it goes on a little and is stopped again.
    for (int attempt = 0; attempt < 10000 && held.empty(); ++attempt) {
      ASSERT_TRUE(StopProcess(first.pid)) << "the first run ended before it was seen holding";
      held = HeldFiles(scene.folder);
      if (held.empty()) {
        kill(first.pid, SIGCONT);
        sched_yield();
      }
    }
    ASSERT_FALSE(held.empty());
    int k = atoi(held[0].c_str() + 6);
    ASSERT_GE(k, atoi(awaited + 6));
    for (const std::string& name : held) EXPECT_EQ(atoi(name.c_str() + 6), k) << name;
    Contents before = FolderContents(scene.folder);

    RunResult judge = RunProgram({NOLP_JUDGE_PROBE_PATH, ".i" + TwoDigits(k)}, scene.folder);
    EXPECT_EQ(judge.exitCode, 5);
    EXPECT_EQ(CheckReport(judge.out, 5, 2), "");
    EXPECT_EQ(Differences(before, FolderContents(scene.folder)), "") << "after the judge";

    // The second run rewrites tests 1 to k-1 with the same bytes and stops at test k:
    // at the open of its input file in the main program while the first run holds
    // that file, or, where the first run's judge has closed the input already and
    // holds only the answer file, in its own judge, at the open of the answer file,
    // after writing the input file again with the same bytes.
    const bool inputHeld =
        std::find(held.begin(), held.end(), "nolp.i" + TwoDigits(k)) != held.end();
    RunResult second = RunProgram({NOLPGEN_PATH}, scene.folder);
    std::string marks = Marks(k);
    EXPECT_EQ(second.exitCode, 5);
    EXPECT_EQ(second.out.substr(0, marks.size()), marks);
    EXPECT_EQ(CheckReport(second.out.substr(std::min(marks.size(), second.out.size())), 5,
                          inputHeld ? 1 : 2),
              "")
        << "held: " << held[0] << (held.size() > 1 ? " and more" : "");
    EXPECT_EQ(Differences(before, FolderContents(scene.folder)), "") << "after the second run";

    kill(first.pid, SIGCONT);
    RunResult run = Finish(first);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, CleanConsole());
    EXPECT_EQ(Differences(clean.files, FolderContents(scene.folder)), "") << "after the first run";
  }
}

}  // namespace
