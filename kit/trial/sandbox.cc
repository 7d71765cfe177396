// Runs of untrusted programs: bubblewrap's sandbox, the kit's own keeper inside it
// (rlimits, a reaper of every process, a status pipe of its own), a wall-clock watch
// from outside, and a kill of everything the run's user owns at the end.
#include "trial/sandbox.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <system_error>

namespace nolpkit {
namespace {

constexpr const char* SandboxPath = "/usr/local/bin:/usr/bin:/bin";
constexpr const char* SandboxFolder = "/solution";
constexpr const char* KeeperInSandbox = "/.nolpkit-keeper";  // the kit's executable
// Runs as root take a user id of their own, above those of accounts: RunUidBase +
// 256 * our pid + a count of our runs, so that no two live runs share one while a kit
// has fewer than 256 at once.
constexpr uid_t RunUidBase = 0x40000000;
constexpr uid_t RunsPerProcess = 256;

uid_t RunUid() {
  static std::atomic<std::uint32_t> count{0};
  return RunUidBase + static_cast<uid_t>(getpid()) * RunsPerProcess + count++ % RunsPerProcess;
}

// A descriptor closed when it goes.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Close(); }
  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

std::string Errno(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// The file name resolves against path as execvp would, done before fork: a child of a
// process with threads may only make system calls.
std::string Resolve(const std::string& name, const char* path) {
  if (name.find('/') != std::string::npos) return name;
  std::string dirs = path;
  std::size_t at = 0;
  while (at <= dirs.size()) {
    std::size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(at, end - at) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return name;
}

// A private copy of the input, so that the program holds no descriptor of the set's
// own file (one reopened through /proc/self/fd could be written).
bool CopyInput(const std::filesystem::path& input, Fd* copy, std::string* message) {
  Fd in(open(input.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) {
    *message = Errno(input.string());
    return false;
  }
  copy->fd = memfd_create("input", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (copy->fd < 0) {
    *message = Errno("memfd_create");
    return false;
  }
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = read(in.fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *message = Errno(input.string());
      return false;
    }
    if (got == 0) break;
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(copy->fd, buffer + done, got - done);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) {
        *message = Errno("input copy");
        return false;
      }
      done += put;
    }
  }
  fcntl(copy->fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL);
  lseek(copy->fd, 0, SEEK_SET);
  return true;
}

bool MakeWorkFolder(std::filesystem::path* folder, std::string* message) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/nolpkit-work-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    *message = Errno(pattern);
    return false;
  }
  *folder = pattern;
  return true;
}

// Without the sandbox: the files of the solution's folder copied into the run's working
// folder, readable (and the programs runnable) by the run's user.
bool CopyFolderFiles(const std::filesystem::path& folder, const std::filesystem::path& work,
                     std::string* message) {
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    auto status = it->symlink_status(ec);
    if (ec || !std::filesystem::is_regular_file(status)) continue;
    std::filesystem::path to = work / it->path().filename();
    if (!std::filesystem::copy_file(it->path(), to, ec)) break;
    bool exec =
        (status.permissions() & std::filesystem::perms::owner_exec) != std::filesystem::perms::none;
    std::filesystem::permissions(to, std::filesystem::perms(exec ? 0755 : 0644), ec);
    if (ec) break;
  }
  if (ec) {
    *message = folder.string() + ": " + ec.message();
    return false;
  }
  return true;
}

// The rlimits of a run, as the keeper's arguments and as setrlimit's values.
struct Rlimits {
  rlim_t cpuSoft, cpuHard, memory, stack, fileSize, processes;
};

// The stack's own limit: glibc takes it as each thread's stack size, so that the
// memory limit there would leave room for no thread.
constexpr std::uint64_t StackBytes = 64ull << 20;

// Under a control group the memory limit is the group's, for the whole run: no limit
// of address space per process then (threads and their arenas take much of it and
// little memory).
Rlimits LimitsOf(const SandboxLimits& limits, bool grouped) {
  Rlimits r;
  // Whole seconds past the limit: SIGXCPU comes only once the limit has been passed,
  // and the kill a second later.
  r.cpuSoft = static_cast<rlim_t>(std::floor(limits.cpuSeconds)) + 1;
  r.cpuHard = r.cpuSoft + 1;
  r.memory = grouped ? RLIM_INFINITY : limits.memoryBytes;
  r.stack = std::min(StackBytes, limits.memoryBytes);
  r.fileSize = limits.outputBytes + 1;  // one byte more tells an overflow
  r.processes = limits.processes;
  return r;
}

// What the keeper tells the kit at the end of a run.
struct KeeperReport {
  int status;                // the program's wait status
  std::uint64_t sumKib;      // the peaks of the run's processes, added up
  std::uint64_t largestKib;  // the largest of them
};

// The kit's own executable, open for bubblewrap to bind into the sandbox (it is the
// keeper there), wherever it lies.
int KitExecutable() {
  static const int fd = open("/proc/self/exe", O_PATH | O_CLOEXEC);
  return fd;
}

// The keeper's command line: the limits and then the program's.
void AddKeeper(const char* self, int statusFd, const Rlimits& r,
               const std::vector<std::string>& argv, std::vector<std::string>* a) {
  a->push_back(self);
  a->push_back(SandboxInitWord);
  for (std::uint64_t n : {std::uint64_t(statusFd), std::uint64_t(r.cpuSoft),
                          std::uint64_t(r.cpuHard), std::uint64_t(r.memory), std::uint64_t(r.stack),
                          std::uint64_t(r.fileSize), std::uint64_t(r.processes)})
    a->push_back(std::to_string(n));
  for (const std::string& w : argv) a->push_back(w);
}

void AddSystemBinds(std::vector<std::string>* args) {
  auto add = [args](std::initializer_list<const char*> words) {
    for (const char* w : words) args->push_back(w);
  };
  add({"--ro-bind", "/usr", "/usr"});
  for (const char* top : {"/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"}) {
    std::error_code ec;
    auto status = std::filesystem::symlink_status(top, ec);
    if (ec || !std::filesystem::exists(status)) continue;
    if (std::filesystem::is_symlink(status)) {
      args->push_back("--symlink");
      args->push_back(std::filesystem::read_symlink(top, ec).string());
      args->push_back(top);
    } else {
      add({"--ro-bind", top, top});
    }
  }
  // What the dynamic linker and the alternatives' links need, and no more of /etc.
  for (const char* file : {"/etc/ld.so.cache", "/etc/ld.so.conf", "/etc/ld.so.conf.d",
                           "/etc/alternatives", "/etc/localtime"}) {
    add({"--ro-bind-try", file, file});
  }
}

// The files of the solution's folder, each open for bubblewrap to copy into /solution
// of the sandbox: the run's user need not reach the folder by its path, which a private
// TMPDIR (a folder for its owner alone) would stand in the way of.
struct FolderCopy {
  std::vector<std::string> names;
  std::vector<int> fds;
  std::vector<bool> executable;
  std::uint64_t bytes = 0;  // their sizes' sum
  FolderCopy() = default;
  FolderCopy(const FolderCopy&) = delete;
  FolderCopy& operator=(const FolderCopy&) = delete;
  ~FolderCopy() {
    for (int fd : fds) close(fd);
  }
};

bool OpenFolderFiles(const std::filesystem::path& folder, FolderCopy* copy, std::string* message) {
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    auto status = it->symlink_status(ec);
    if (ec || !std::filesystem::is_regular_file(status)) continue;
    int fd = open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      *message = Errno(it->path().string());
      return false;
    }
    copy->fds.push_back(fd);
    copy->bytes += std::filesystem::file_size(it->path(), ec);
    copy->names.push_back(it->path().filename().string());
    copy->executable.push_back((status.permissions() & std::filesystem::perms::owner_exec) !=
                               std::filesystem::perms::none);
  }
  if (ec) {
    *message = folder.string() + ": " + ec.message();
    return false;
  }
  return true;
}

// bwrap's command line for job; the keeper sets the limits inside, below bubblewrap's
// own processes, so that the limit on processes counts those of the sandbox's user
// namespace alone.
std::vector<std::string> BwrapArgs(const SandboxOptions& options, const SandboxJob& job,
                                   const FolderCopy& folder, int statusFd, bool grouped) {
  Rlimits r = LimitsOf(job.limits, grouped);
  std::vector<std::string> a = {BwrapProgram(options),
                                "--unshare-all",
                                "--unshare-user",
                                "--disable-userns",
                                "--die-with-parent",
                                "--new-session",
                                "--clearenv",
                                "--setenv",
                                "PATH",
                                SandboxPath,
                                "--setenv",
                                "HOME",
                                "/tmp"};
  AddSystemBinds(&a);
  // /dev's own tmpfs has no size: /dev/shm gets one of its own, and /dev is then
  // made read-only (its devices still work), as / is at the end.
  for (const char* w : {"--proc", "/proc", "--dev", "/dev", "--size"}) a.push_back(w);
  a.push_back(std::to_string(job.limits.tmpBytes));
  for (const char* w : {"--tmpfs", "/tmp", "--size"}) a.push_back(w);
  a.push_back(std::to_string(job.limits.tmpBytes));
  for (const char* w : {"--tmpfs", "/dev/shm", "--remount-ro", "/dev", "--ro-bind-fd"})
    a.push_back(w);
  a.push_back(std::to_string(KitExecutable()));
  a.push_back(KeeperInSandbox);
  if (!job.folder.empty() && job.filesInWork) {
    for (std::size_t i = 0; i < folder.fds.size(); ++i) {
      for (const char* w : {"--perms", folder.executable[i] ? "0755" : "0644", "--file"})
        a.push_back(w);
      a.push_back(std::to_string(folder.fds[i]));
      a.push_back("/tmp/" + folder.names[i]);
    }
  } else if (!job.folder.empty()) {
    // A tmpfs of its own, so that it can be made read-only once the files are in it.
    a.push_back("--size");
    a.push_back(std::to_string(folder.bytes + (1 << 20)));
    for (const char* w : {"--perms", "0755", "--tmpfs", SandboxFolder}) a.push_back(w);
    for (std::size_t i = 0; i < folder.fds.size(); ++i) {
      for (const char* w : {"--perms", folder.executable[i] ? "0555" : "0444", "--file"})
        a.push_back(w);
      a.push_back(std::to_string(folder.fds[i]));
      a.push_back(std::string(SandboxFolder) + "/" + folder.names[i]);
    }
    for (const char* w : {"--remount-ro", SandboxFolder}) a.push_back(w);
  }
  for (const char* w : {"--remount-ro", "/", "--chdir", "/tmp", "--"}) a.push_back(w);
  AddKeeper(KeeperInSandbox, statusFd, r, job.argv, &a);
  return a;
}

// The run's accounting. Where the kit may make control groups (as root, mostly), each
// run gets one (in cgroup v1 one per controller: cpuacct, memory, pids), which all its
// processes join: the processor time of all of them, their memory with the pages of
// the files they write in memory, and their count, each bound for the whole run.
// Elsewhere the keeper's own figures serve: the processor time of every process it
// reaped, and their peaks added up.
enum class Accounting { Keeper, CgroupV1, CgroupV2 };

struct CgroupBase {
  Accounting kind = Accounting::Keeper;
  std::string cpu, memory, pids;  // the folders new groups go in (v2: one for all)
};

bool ReadText(const std::string& path, std::string* text) {
  Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.fd < 0) return false;
  text->clear();
  char buffer[4096];
  for (ssize_t got; (got = read(fd.fd, buffer, sizeof buffer)) > 0;) text->append(buffer, got);
  return true;
}

bool WriteText(const std::string& path, const std::string& text) {
  Fd fd(open(path.c_str(), O_WRONLY | O_CLOEXEC));
  return fd.fd >= 0 && write(fd.fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// The number after "key " in a file of such lines (cpu.stat, memory.events,
// memory.oom_control), or the file's whole text as a number when key is empty.
std::uint64_t ReadFigure(const std::string& path, const char* key = "") {
  std::string text;
  if (!ReadText(path, &text)) return 0;
  std::size_t at = 0;
  if (*key) {
    std::string k = std::string(key) + " ";
    for (at = 0; at < text.size(); at = text.find('\n', at) + 1) {
      if (text.compare(at, k.size(), k) == 0) break;
      if (text.find('\n', at) == std::string::npos) return 0;
    }
    at += k.size();
  }
  return std::strtoull(text.c_str() + at, nullptr, 10);
}

// Whether a group can be made under base (and removed again).
bool CanMakeGroup(const std::string& base, const char* needed) {
  std::string probe = base + "/nolpkit-probe-" + std::to_string(getpid());
  if (mkdir(probe.c_str(), 0755) != 0) return false;
  bool ok = access((probe + "/" + needed).c_str(), W_OK) == 0;
  rmdir(probe.c_str());
  return ok;
}

// The empty groups a kit left behind when it was killed (nolpkit-PID-N of a PID that
// is gone): rmdir removes a group only when no process is in it.
void RemoveStaleGroups(const std::string& base) {
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(base, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.rfind("nolpkit-", 0) != 0) continue;
    pid_t pid = static_cast<pid_t>(std::strtol(name.c_str() + 8, nullptr, 10));
    if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) rmdir(it->path().c_str());
  }
}

CgroupBase FindCgroups() {
  CgroupBase b;
  std::string text;
  if (geteuid() != 0 || !ReadText("/proc/self/cgroup", &text)) return b;
  std::istringstream lines(text);
  std::string unified;
  std::map<std::string, std::string> v1;  // controller -> our group's path
  for (std::string line; std::getline(lines, line);) {
    std::size_t a = line.find(':'), z = line.find(':', a + 1);
    if (a == std::string::npos || z == std::string::npos) continue;
    std::string controllers = line.substr(a + 1, z - a - 1), path = line.substr(z + 1);
    if (controllers.empty()) unified = path;
    std::istringstream names(controllers);
    for (std::string name; std::getline(names, name, ',');) v1[name] = path;
  }
  if (v1.count("cpuacct") && v1.count("memory") && v1.count("pids")) {
    b.cpu = "/sys/fs/cgroup/cpuacct" + v1["cpuacct"];
    b.memory = "/sys/fs/cgroup/memory" + v1["memory"];
    b.pids = "/sys/fs/cgroup/pids" + v1["pids"];
    if (CanMakeGroup(b.cpu, "cpuacct.usage") && CanMakeGroup(b.memory, "memory.limit_in_bytes") &&
        CanMakeGroup(b.pids, "pids.max")) {
      b.kind = Accounting::CgroupV1;
      for (const std::string* d : {&b.cpu, &b.memory, &b.pids}) RemoveStaleGroups(*d);
      return b;
    }
  }
  // cgroup v2 where our group hands memory and pids down to groups below it.
  std::string base = "/sys/fs/cgroup" + (unified == "/" ? std::string() : unified);
  std::string control;
  if (!unified.empty() && access("/sys/fs/cgroup/cgroup.controllers", R_OK) == 0 &&
      ReadText(base + "/cgroup.subtree_control", &control) &&
      control.find("memory") != std::string::npos && control.find("pids") != std::string::npos &&
      CanMakeGroup(base, "memory.max")) {
    b.kind = Accounting::CgroupV2;
    b.cpu = b.memory = b.pids = base;
    RemoveStaleGroups(base);
  }
  return b;
}

const CgroupBase& Cgroups() {
  static const CgroupBase base = FindCgroups();
  return base;
}

// One run's groups: made with its limits, joined by its keeper, read at the end and
// removed.
class RunGroup {
 public:
  RunGroup() = default;
  RunGroup(const RunGroup&) = delete;
  RunGroup& operator=(const RunGroup&) = delete;
  ~RunGroup() { Remove(); }

  // False (and no group) where groups cannot be made.
  bool Make(const SandboxLimits& limits) {
    const CgroupBase& b = Cgroups();
    kind_ = b.kind;
    if (kind_ == Accounting::Keeper) return false;
    static std::atomic<std::uint32_t> count{0};
    std::string name = "/nolpkit-" + std::to_string(getpid()) + "-" + std::to_string(count++);
    // bubblewrap's own processes and the keepers run in the group too.
    std::string processes = std::to_string(limits.processes + 8);
    if (kind_ == Accounting::CgroupV1) {
      cpu_ = b.cpu + name;
      memory_ = b.memory + name;
      pids_ = b.pids + name;
      for (const std::string* d : {&cpu_, &memory_, &pids_}) {
        if (mkdir(d->c_str(), 0755) != 0) return Fail();
        made_.push_back(*d);
      }
      std::string bytes = std::to_string(limits.memoryBytes);
      if (!WriteText(memory_ + "/memory.limit_in_bytes", bytes) ||
          !WriteText(pids_ + "/pids.max", processes))
        return Fail();
      WriteText(memory_ + "/memory.memsw.limit_in_bytes", bytes);  // where swap is counted
      procs_ = {cpu_ + "/cgroup.procs", memory_ + "/cgroup.procs", pids_ + "/cgroup.procs"};
    } else {
      cpu_ = memory_ = pids_ = b.cpu + name;
      if (mkdir(cpu_.c_str(), 0755) != 0) return Fail();
      made_.push_back(cpu_);
      if (!WriteText(memory_ + "/memory.max", std::to_string(limits.memoryBytes)) ||
          !WriteText(pids_ + "/pids.max", processes))
        return Fail();
      WriteText(memory_ + "/memory.swap.max", "0");
      procs_ = {cpu_ + "/cgroup.procs"};
    }
    for (const std::string& p : procs_) procsNames_.push_back(p.c_str());
    return true;
  }
  bool active() const { return !made_.empty(); }
  // The files the keeper writes "0" to, to join (made before fork: a child of a process
  // with threads may only make system calls).
  const std::vector<const char*>& procs() const { return procsNames_; }

  double CpuSeconds() const {
    if (kind_ == Accounting::CgroupV1) return ReadFigure(cpu_ + "/cpuacct.usage") / 1e9;
    return ReadFigure(cpu_ + "/cpu.stat", "usage_usec") / 1e6;
  }
  std::uint64_t PeakBytes() const {
    if (kind_ == Accounting::CgroupV1) return ReadFigure(memory_ + "/memory.max_usage_in_bytes");
    return ReadFigure(memory_ + "/memory.peak");
  }
  // Processes of the run the kernel killed for want of memory.
  std::uint64_t OomKills() const {
    if (kind_ == Accounting::CgroupV1)
      return ReadFigure(memory_ + "/memory.oom_control", "oom_kill");
    return ReadFigure(memory_ + "/memory.events", "oom_kill");
  }
  // Times the memory limit was met (and memory reclaimed, or not).
  std::uint64_t LimitMet() const {
    if (kind_ == Accounting::CgroupV1) return ReadFigure(memory_ + "/memory.failcnt");
    return ReadFigure(memory_ + "/memory.events", "max");
  }
  // Kills every process in the group, again until none is left (a fork meanwhile).
  void KillAll() {
    if (!active()) return;
    if (kind_ == Accounting::CgroupV2 && WriteText(cpu_ + "/cgroup.kill", "1")) return;
    for (int round = 0; round < 100; ++round) {
      std::string text;
      if (!ReadText(pids_ + "/cgroup.procs", &text) || text.empty()) return;
      std::istringstream pids(text);
      for (pid_t pid; pids >> pid;) kill(pid, SIGKILL);
      usleep(1000);
    }
  }

 private:
  bool Fail() {
    Remove();
    return false;
  }
  void Remove() {
    KillAll();
    for (const std::string& d : made_) {
      // The last processes may still be on their way out.
      for (int tries = 0; rmdir(d.c_str()) != 0 && errno == EBUSY && tries < 200; ++tries)
        usleep(1000);
    }
    made_.clear();
  }
  Accounting kind_ = Accounting::Keeper;
  std::string cpu_, memory_, pids_;
  std::vector<std::string> made_, procs_;
  std::vector<const char*> procsNames_;
};

// The runs under way, for StopRuns to kill from a signal handler: each slot holds a
// keeper's pid and its program's process group (bubblewrap's, or the inner keeper's
// without the sandbox); 0 where free.
constexpr int LiveSlots = 1024;
std::atomic<pid_t> liveKeepers[LiveSlots];
std::atomic<pid_t> liveGroups[LiveSlots];
std::atomic<bool> runsStopped{false};

int TakeSlot(pid_t keeper) {
  for (int i = 0; i < LiveSlots; ++i) {
    pid_t none = 0;
    if (liveKeepers[i].compare_exchange_strong(none, keeper)) return i;
  }
  return -1;  // more runs than slots: that one is only ended by its own limits
}

void FreeSlot(int slot) {
  if (slot < 0) return;
  liveGroups[slot] = 0;
  liveKeepers[slot] = 0;
}

// What the child reports through its error pipe when it cannot exec.
struct ChildError {
  int stage;  // 0 uid, 1 limits, 2 folder, 3 exec
  int error;
};

[[noreturn]] void ChildFail(int pipe, int stage) {
  ChildError e{stage, errno};
  ssize_t ignored = write(pipe, &e, sizeof e);
  (void)ignored;
  _exit(127);
}

// Everything the child does between fork and exec: system calls only.
struct ChildPlan {
  int input, output, error, report;
  const int* inherited;  // descriptors bubblewrap is given (the folder's files)
  std::size_t inheritedCount;
  const char* const* groups;  // the run's groups' cgroup.procs, joined by the keeper
  std::size_t groupCount;
  uid_t user;              // the run's user id, 0: keep ours
  const char* workFolder;  // chdir there, or null
  const char* program;
  char* const* argv;
  char* const* envp;
};

[[noreturn]] void RunChild(const ChildPlan& p) {
  setpgid(0, 0);
  if (dup2(p.input, 0) < 0 || dup2(p.output, 1) < 0 || dup2(p.error, 2) < 0) ChildFail(p.report, 3);
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  // Before the change of user: the working folder is the run's own, but the folders
  // above it need not be open to the run's user.
  if (p.workFolder && chdir(p.workFolder) != 0) ChildFail(p.report, 2);
  for (std::size_t i = 0; i < p.inheritedCount; ++i)
    if (fcntl(p.inherited[i], F_SETFD, 0) != 0) ChildFail(p.report, 3);
  if (p.user != 0) {
    if (setgroups(0, nullptr) != 0 || setgid(p.user) != 0 || setuid(p.user) != 0)
      ChildFail(p.report, 0);
  }
  // After the change of user, which clears it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() == 1) _exit(127);
  execve(p.program, p.argv, p.envp);
  ChildFail(p.report, 3);
}

// Kills every process of the run's user: a process of that user may signal all of
// them, and kill(-1) reaches every one but itself.
void KillRunUser(uid_t uid) {
  pid_t killer = fork();
  if (killer == 0) {
    if (setgroups(0, nullptr) == 0 && setgid(uid) == 0 && setuid(uid) == 0) kill(-1, SIGKILL);
    _exit(0);
  }
  if (killer > 0) {
    while (waitpid(killer, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

// The run's first process: a subreaper that starts the program (or bubblewrap) and
// reaps every process of the run that is orphaned on the way, bubblewrap's own among
// them, so that all their processor time adds up in its own children's usage, which
// the kit reads from wait4. It tells the kit the program's pid at the start and the
// program's wait status at the end; whatever outlives the program it kills.
[[noreturn]] void Keeper(const ChildPlan& p, int statusPipe) {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  for (std::size_t i = 0; i < p.groupCount; ++i) {
    int fd = open(p.groups[i], O_WRONLY | O_CLOEXEC);
    if (fd < 0 || write(fd, "0", 1) != 1) ChildFail(p.report, 4);
    close(fd);
  }
  pid_t main = fork();
  if (main < 0) ChildFail(p.report, 3);
  if (main == 0) RunChild(p);
  // Only the status pipe stays: descriptors of other runs, inherited from the kit's
  // other threads, would keep their pipes open for as long as this run lasts.
  if (statusPipe > 3) close_range(3, statusPipe - 1, 0);
  close_range(statusPipe + 1, ~0U, 0);
  ssize_t ignored = write(statusPipe, &main, sizeof main);
  int mainStatus = 0;
  bool mainDone = false;
  for (int waits = 0;;) {
    int status = 0;
    pid_t pid = waitpid(-1, &status, mainDone ? WNOHANG : 0);
    if (pid < 0 && errno == EINTR) continue;
    if (pid < 0) break;  // no child left
    if (pid == 0) {
      if (++waits > 1000) break;  // a second for the last ones to die
      usleep(1000);
      continue;
    }
    if (pid == main) {
      mainStatus = status;
      mainDone = true;
      kill(-main, SIGKILL);
      if (p.user != 0) KillRunUser(p.user);
    }
  }
  ignored = write(statusPipe, &mainStatus, sizeof mainStatus);
  (void)ignored;
  _exit(0);
}

// keep is the count of bytes to keep, at the end of standard error; negative, at its start.
void KeepTail(std::string* tail, const char* bytes, std::size_t n, std::ptrdiff_t keep) {
  if (keep < 0) {
    std::size_t room = static_cast<std::size_t>(-keep);
    if (tail->size() < room) tail->append(bytes, std::min(n, room - tail->size()));
    return;
  }
  tail->append(bytes, n);
  if (tail->size() > 2 * static_cast<std::size_t>(keep)) tail->erase(0, tail->size() - keep);
}

// Reads standard error and watches the child and the clock until the child ends or
// the wall-clock limit comes; true when the limit came first.
// With group active, the run's processor time is looked at every PollMs too, and the
// whole group killed once it passes cpuLimit (cpuKilled then set).
constexpr int PollMs = 20;

bool Watch(pid_t child, int pidfd, int errors, double wallSeconds, std::ptrdiff_t keep,
           SandboxResult* result, RunGroup* group = nullptr, double cpuLimit = 0,
           bool* cpuKilled = nullptr) {
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::microseconds(static_cast<std::int64_t>(wallSeconds * 1e6));
  bool errorsOpen = true;
  char buffer[1 << 14];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left < 0) return true;
    struct pollfd fds[2] = {{pidfd, POLLIN, 0}, {errors, POLLIN, 0}};
    int timeout = static_cast<int>(left) + 1;
    if (pidfd < 0) timeout = std::min(timeout, 5);  // no pidfd: look now and then
    if (group && group->active()) timeout = std::min(timeout, PollMs);
    int ready = poll(fds, errorsOpen ? 2 : 1, timeout);
    if (ready < 0 && errno != EINTR) return false;
    if (group && group->active() && !*cpuKilled && group->CpuSeconds() > cpuLimit) {
      *cpuKilled = true;
      group->KillAll();
    }
    if (errorsOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
      ssize_t got = read(errors, buffer, sizeof buffer);
      if (got > 0) {
        result->stderrBytes += got;
        KeepTail(&result->stderrTail, buffer, got, keep);
      } else if (got == 0) {
        errorsOpen = false;
      }
    }
    if (pidfd >= 0) {
      if (fds[0].revents & POLLIN) return false;
    } else {
      siginfo_t info{};
      if (waitid(P_PID, child, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child)
        return false;
    }
  }
}

void DrainErrors(int errors, std::ptrdiff_t keep, SandboxResult* result) {
  fcntl(errors, F_SETFL, fcntl(errors, F_GETFL) | O_NONBLOCK);
  char buffer[1 << 14];
  for (;;) {
    ssize_t got = read(errors, buffer, sizeof buffer);
    if (got <= 0) break;
    result->stderrBytes += got;
    KeepTail(&result->stderrTail, buffer, got, keep);
  }
}

void Classify(const SandboxJob& job, int status, const struct rusage& usage,
              const KeeperReport& report, SandboxResult* r) {
  const SandboxLimits& l = job.limits;
  if (WIFEXITED(status)) {
    r->exited = true;
    r->exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    r->signal = WTERMSIG(status);
  }
  r->cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                  usage.ru_stime.tv_usec / 1e6;
  r->peakKib = static_cast<std::uint64_t>(usage.ru_maxrss);
  if (r->stderrTail.size() > l.stderrKept)
    r->stderrTail.erase(0, r->stderrTail.size() - l.stderrKept);
  r->timeLimitHit = r->wallKilled || r->cpuSeconds > l.cpuSeconds || r->signal == SIGXCPU;
  r->outputLimitHit = r->outputBytes > l.outputBytes || r->signal == SIGXFSZ;
  bool failed = !r->exited || r->exitCode != 0;
  // As measured, never as standard error tells: the run's processes' peaks added up
  // past the limit, or one that failed near it (the limit is each process's address
  // space, which an allocation meets before its resident size does).
  r->peakKib = std::max<std::uint64_t>(r->peakKib, report.largestKib);
  r->memoryLimitHit = !r->timeLimitHit && (report.sumKib * 1024 > l.memoryBytes ||
                                           (failed && r->peakKib * 1024 >= l.memoryBytes / 10 * 9));
}

std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> p;
  for (std::string& w : words) p.push_back(w.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace

std::string BwrapProgram(const SandboxOptions& options) {
  if (!options.bwrap.empty()) return options.bwrap;
  const char* env = std::getenv("NOLPKIT_BWRAP");
  return env && *env ? env : "bwrap";
}

std::string SolutionFolderSeenAs(const SandboxOptions& options,
                                 const std::filesystem::path& folder) {
  (void)folder;
  // Without the sandbox the folder's files are copied into the run's working folder,
  // which the program is started in, and named through /proc/self/cwd: the kernel
  // follows that link without a walk down the folders above, which the run's user may
  // not be allowed (a private TMPDIR), and programs that make a name absolute by the
  // working folder's path (python3 does) get one they can open.
  return options.unsafe ? "/proc/self/cwd" : SandboxFolder;
}

bool ShareWithRuns(const std::filesystem::path& folder, std::string* message) {
  std::error_code ec;
  std::filesystem::permissions(folder, std::filesystem::perms(0711), ec);
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_symlink()) continue;
    auto perms = it->status().permissions();
    bool exec = (perms & std::filesystem::perms::owner_exec) != std::filesystem::perms::none;
    std::filesystem::permissions(it->path(), std::filesystem::perms(exec ? 0755 : 0644), ec);
  }
  if (ec) {
    *message = folder.string() + ": " + ec.message();
    return false;
  }
  return true;
}

std::string SignalName(int signal) {
  static const struct {
    int number;
    const char* name;
  } names[] = {{SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"},
               {SIGILL, "SIGILL"},   {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"},
               {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},   {SIGKILL, "SIGKILL"},
               {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
               {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"},
               {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"}, {SIGSYS, "SIGSYS"}};
  for (const auto& n : names)
    if (n.number == signal) return n.name;
  return "signal " + std::to_string(signal);
}

void StopRuns() {
  runsStopped = true;
  for (int i = 0; i < LiveSlots; ++i) {
    pid_t group = liveGroups[i], keeper = liveKeepers[i];
    if (group > 0) kill(-group, SIGKILL);
    if (keeper > 0) kill(keeper, SIGKILL);
  }
}

bool RunsStopped() {
  return runsStopped;
}

bool RunSandboxed(const SandboxOptions& options, const SandboxJob& job, SandboxResult* result,
                  std::string* message) {
  *result = SandboxResult();
  if (runsStopped) {
    *message = "the runs were stopped";
    return false;
  }
  if (job.argv.empty()) {
    *message = "no program to run";
    return false;
  }
  Fd input;
  if (!CopyInput(job.input, &input, message)) return false;
  Fd output(job.output.empty() ? memfd_create("output", MFD_CLOEXEC)
                               : open(job.output.c_str(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (output.fd < 0) {
    *message = job.output.empty() ? Errno("memfd_create") : Errno(job.output.string());
    return false;
  }
  int errorPipe[2], reportPipe[2];
  if (pipe2(errorPipe, O_CLOEXEC) != 0) {
    *message = Errno("pipe");
    return false;
  }
  Fd errorsRead(errorPipe[0]), errorsWrite(errorPipe[1]);
  if (pipe2(reportPipe, O_CLOEXEC) != 0) {
    *message = Errno("pipe");
    return false;
  }
  Fd reportRead(reportPipe[0]), reportWrite(reportPipe[1]);
  int keeperPipe[2];
  if (pipe2(keeperPipe, O_CLOEXEC) != 0) {
    *message = Errno("pipe");
    return false;
  }
  Fd keeperRead(keeperPipe[0]), keeperWrite(keeperPipe[1]);

  bool root = geteuid() == 0;
  bool sandboxed = !options.unsafe;
  std::filesystem::path work;  // without the sandbox, a private working folder
  if (!sandboxed) {
    if (!MakeWorkFolder(&work, message)) return false;
  }
  struct WorkGuard {
    std::filesystem::path& path;
    ~WorkGuard() {
      std::error_code ec;
      if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
  } workGuard{work};

  FolderCopy folder;
  if (sandboxed && !job.folder.empty() && !OpenFolderFiles(job.folder, &folder, message))
    return false;
  RunGroup group;
  bool grouped = group.Make(job.limits);
  std::vector<std::string> args;
  if (sandboxed) {
    if (KitExecutable() < 0) {
      *message = Errno("/proc/self/exe");
      return false;
    }
    args = BwrapArgs(options, job, folder, keeperWrite.fd, grouped);
  } else {
    AddKeeper("/proc/self/exe", keeperWrite.fd, LimitsOf(job.limits, grouped), job.argv, &args);
  }
  // What the first process passes on: the folder's files, the keeper's pipe and the
  // kit's executable.
  std::vector<int> inherited = folder.fds;
  inherited.push_back(keeperWrite.fd);
  if (sandboxed) inherited.push_back(KitExecutable());
  std::vector<std::string> env = {std::string("PATH=") + SandboxPath,
                                  "HOME=" + (sandboxed ? std::string("/tmp") : work.string())};
  if (!sandboxed) env.push_back("TMPDIR=" + work.string());  // a compiler's temporary files
  const char* hostPath = std::getenv("PATH");
  std::string program = Resolve(args[0], sandboxed && hostPath ? hostPath : SandboxPath);
  std::vector<char*> argv = Pointers(args), envp = Pointers(env);
  ChildPlan plan{input.fd,
                 output.fd,
                 errorsWrite.fd,
                 reportWrite.fd,
                 inherited.data(),
                 inherited.size(),
                 group.procs().data(),
                 group.procs().size(),
                 root ? RunUid() : 0,
                 work.empty() ? nullptr : work.c_str(),
                 program.c_str(),
                 argv.data(),
                 envp.data()};

  if (plan.user != 0 && !work.empty() && chown(work.c_str(), plan.user, plan.user) != 0) {
    *message = Errno(work.string());
    return false;
  }
  if (!sandboxed && !job.folder.empty() && !CopyFolderFiles(job.folder, work, message))
    return false;
  int statusPipe[2];
  if (pipe2(statusPipe, O_CLOEXEC) != 0) {
    *message = Errno("pipe");
    return false;
  }
  Fd statusRead(statusPipe[0]), statusWrite(statusPipe[1]);
  auto start = std::chrono::steady_clock::now();
  pid_t keeper = fork();
  if (keeper < 0) {
    *message = Errno("fork");
    return false;
  }
  if (keeper == 0) Keeper(plan, statusWrite.fd);
  int slot = TakeSlot(keeper);
  // A stop that came as the run started: the run is killed with the others.
  if (runsStopped) kill(keeper, SIGKILL);
  errorsWrite.Close();
  reportWrite.Close();
  statusWrite.Close();
  keeperWrite.Close();
  Fd pidfd(static_cast<int>(syscall(SYS_pidfd_open, keeper, 0)));
  pid_t main = -1;
  ssize_t got;
  do got = read(statusRead.fd, &main, sizeof main);
  while (got < 0 && errno == EINTR);
  if (got != sizeof main) main = -1;
  if (slot >= 0 && main > 0) liveGroups[slot] = main;
  if (runsStopped && main > 0) kill(-main, SIGKILL);

  ChildError failure{};
  do got = read(reportRead.fd, &failure, sizeof failure);
  while (got < 0 && errno == EINTR);
  if (got == sizeof failure) {
    FreeSlot(slot);
    while (waitpid(keeper, nullptr, 0) < 0 && errno == EINTR) {
    }
    static const char* stages[] = {"cannot take the run's user id", "cannot set the limits",
                                   "cannot enter the working folder", "cannot run",
                                   "cannot join the run's control group for"};
    errno = failure.error;
    *message = Errno(std::string(stages[failure.stage]) + " " + program);
    return false;
  }

  std::ptrdiff_t keep = static_cast<std::ptrdiff_t>(job.limits.stderrKept);
  if (job.limits.stderrFromStart) keep = -keep;
  double wall = job.limits.wallSeconds > 0 ? job.limits.wallSeconds : 2 * job.limits.cpuSeconds + 1;
  bool cpuKilled = false;
  if (Watch(keeper, pidfd.fd, errorsRead.fd, wall, keep, result, &group, job.limits.cpuSeconds,
            &cpuKilled)) {
    // The program's group: bubblewrap and the sandbox with it, or the program and its
    // children; the keeper then reaps them and ends.
    result->wallKilled = true;
    if (main > 0) kill(-main, SIGKILL);
    group.KillAll();
    if (Watch(keeper, pidfd.fd, errorsRead.fd, 2, keep, result)) kill(keeper, SIGKILL);
  }
  // The keeper has ended, or been killed: its pid is not reused before it is reaped.
  FreeSlot(slot);
  int keeperStatus = 0;
  struct rusage usage {};
  while (wait4(keeper, &keeperStatus, 0, &usage) < 0 && errno == EINTR) {
  }
  result->wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The outer keeper's word is only that bubblewrap has ended; the program's own
  // status comes from the keeper that started it.
  int outerStatus = 0;
  do got = read(statusRead.fd, &outerStatus, sizeof outerStatus);
  while (got < 0 && errno == EINTR);
  KeeperReport report{SIGKILL, 0, 0};  // a keeper that could not tell was killed
  fcntl(keeperRead.fd, F_SETFL, O_NONBLOCK);
  KeeperReport told{};
  do got = read(keeperRead.fd, &told, sizeof told);
  while (got < 0 && errno == EINTR);
  if (got == sizeof told) report = told;
  int status = report.status;
  // Whatever may be left: the program's group, and as root every process of its user.
  if (main > 0) kill(-main, SIGKILL);
  if (plan.user != 0) KillRunUser(plan.user);
  DrainErrors(errorsRead.fd, keep, result);
  struct stat st {};
  if (fstat(output.fd, &st) == 0) result->outputBytes = static_cast<std::uint64_t>(st.st_size);
  if (job.output.empty()) {
    lseek(output.fd, 0, SEEK_SET);
    result->output = std::shared_ptr<int>(new int(output.fd), [](int* fd) {
      close(*fd);
      delete fd;
    });
    output.fd = -1;
  }
  group.KillAll();
  Classify(job, status, usage, report, result);
  if (grouped) {
    // The group's figures, over every process of the run.
    const SandboxLimits& l = job.limits;
    result->cpuSeconds = group.CpuSeconds();
    result->peakKib = group.PeakBytes() / 1024;
    result->timeLimitHit = result->wallKilled || cpuKilled || result->cpuSeconds > l.cpuSeconds ||
                           result->signal == SIGXCPU;
    bool failed = !result->exited || result->exitCode != 0;
    result->memoryLimitHit =
        !result->timeLimitHit && (group.OomKills() > 0 || (failed && group.LimitMet() > 0));
  }
  return true;
}

std::string SandboxAccounting() {
  switch (Cgroups().kind) {
    case Accounting::CgroupV1:
      return "a control group per run (cgroup v1: cpuacct, memory, pids): processor time, "
             "memory and processes of all its processes";
    case Accounting::CgroupV2:
      return "a control group per run (cgroup v2): processor time, memory and processes of "
             "all its processes";
    case Accounting::Keeper:
      break;
  }
  return "the keeper's figures (no control group may be made here): processor time of "
         "every process, their peaks added up, limits per process";
}

bool SandboxAvailable(const SandboxOptions& options, std::string* why,
                      const std::filesystem::path& folder) {
  if (options.unsafe) return true;
  std::error_code ec;
  std::filesystem::path scratch;
  std::string message;
  if (!MakeWorkFolder(&scratch, &message)) {
    *why = message;
    return false;
  }
  struct Guard {
    std::filesystem::path& p;
    ~Guard() {
      std::error_code e;
      std::filesystem::remove_all(p, e);
    }
  } guard{scratch};
  { Fd empty(open((scratch / "input").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)); }
  SandboxJob job;
  job.folder = folder;
  job.argv = {"sh", "-c", "echo sandboxed"};
  job.input = scratch / "input";
  job.output = scratch / "output";
  job.limits.cpuSeconds = 5;
  job.limits.wallSeconds = 10;
  SandboxResult result;
  if (!RunSandboxed(options, job, &result, &message)) {
    *why = message;
    return false;
  }
  std::string said;
  {
    Fd out(open(job.output.c_str(), O_RDONLY | O_CLOEXEC));
    char buffer[64];
    ssize_t n = out.fd >= 0 ? read(out.fd, buffer, sizeof buffer) : -1;
    if (n > 0) said.assign(buffer, n);
  }
  if (result.exited && result.exitCode == 0 && said == "sandboxed\n") return true;
  std::string tail = result.stderrTail;
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r')) tail.pop_back();
  std::size_t line = tail.rfind('\n');
  if (line != std::string::npos) tail.erase(0, line + 1);
  *why = BwrapProgram(options) + " did not start a sandbox (" +
         (result.exited ? "exit status " + std::to_string(result.exitCode)
                        : SignalName(result.signal)) +
         (tail.empty() ? std::string(")") : "): " + tail);
  return false;
}

namespace {

int SandboxInit(int argc, char** argv) {
  // nolpkit --nolpkit-sandbox-init FD CPU-SOFT CPU-HARD AS STACK FSIZE NPROC PROGRAM ARGS...
  constexpr int First = 9;
  if (argc <= First) return 127;
  std::uint64_t n[7];
  for (int i = 0; i < 7; ++i) n[i] = std::strtoull(argv[2 + i], nullptr, 10);
  int statusFd = static_cast<int>(n[0]);
  fcntl(statusFd, F_SETFD, FD_CLOEXEC);
  // No process of the run may reach the status pipe through /proc, nor trace the keeper.
  prctl(PR_SET_DUMPABLE, 0);
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  pid_t program = fork();
  if (program < 0) return 127;
  if (program == 0) {
    struct rlimit cpu = {n[1], n[2]}, mem = {n[3], n[3]}, stack = {n[4], n[4]}, file = {n[5], n[5]},
                  procs = {n[6], n[6]}, core = {0, 0};
    if (setrlimit(RLIMIT_CPU, &cpu) != 0 || setrlimit(RLIMIT_AS, &mem) != 0 ||
        setrlimit(RLIMIT_STACK, &stack) != 0 || setrlimit(RLIMIT_FSIZE, &file) != 0 ||
        setrlimit(RLIMIT_NPROC, &procs) != 0 || setrlimit(RLIMIT_CORE, &core) != 0) {
      std::fprintf(stderr, "nolpkit: cannot set the run's limits: %s\n", std::strerror(errno));
      _exit(127);
    }
    signal(SIGPIPE, SIG_DFL);
    execvp(argv[First], argv + First);
    // Without the sandbox the program is a copy the kit has just written: a child that
    // another of the kit's threads forked meanwhile holds it open for writing until that
    // child execs, a moment later.
    for (int tries = 0; errno == ETXTBSY && tries < 200; ++tries) {
      struct timespec pause = {0, 5'000'000};
      nanosleep(&pause, nullptr);
      execvp(argv[First], argv + First);
    }
    std::fprintf(stderr, "nolpkit: cannot run %s: %s\n", argv[First], std::strerror(errno));
    _exit(127);
  }
  // Every process of the run comes here in the end: the program, and whatever it
  // started that outlived its parent. The run lasts until the last of them is gone.
  KeeperReport report{0, 0, 0};
  for (;;) {
    int status = 0;
    struct rusage usage {};
    pid_t pid = wait4(-1, &status, 0, &usage);
    if (pid < 0 && errno == EINTR) continue;
    if (pid < 0) break;
    std::uint64_t kib = static_cast<std::uint64_t>(usage.ru_maxrss);
    report.sumKib += kib;
    report.largestKib = std::max(report.largestKib, kib);
    if (pid == program) report.status = status;
  }
  ssize_t put;
  do put = write(statusFd, &report, sizeof report);
  while (put < 0 && errno == EINTR);
  return 0;
}

// glibc hands a constructor the command line: the keeper's work is done before any of
// the program's own starts, in nolpkit and in the tests alike.
__attribute__((constructor)) void KeeperBeforeMain(int argc, char** argv, char**) {
  if (argc > 1 && std::strcmp(argv[1], SandboxInitWord) == 0) _exit(SandboxInit(argc, argv));
}

}  // namespace

}  // namespace nolpkit
