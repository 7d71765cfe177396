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
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <system_error>

#include "base/descriptor.h"
#include "base/messages.h"
#include "base/retry.h"
#include "base/temp_folder.h"

namespace nolpkit {
namespace {

constexpr const char* SandboxPath = "/usr/local/bin:/usr/bin:/bin";
constexpr const char* SandboxFolder = "/solution";
// The kind of the kit's private folders that runs of solutions use (TempFolderPattern),
// which a later kit tells as leftovers once their owner is gone.
constexpr const char* RunFolderKind = "nolpkit-run-";
constexpr const char* KeeperInSandbox = "/.nolpkit-keeper";  // the kit's executable
// Runs as root take a user id of their own, above those of accounts: RunUidBase +
// 256 * our pid + one of 256 ids, so that no two live runs (or kept sandboxes) share
// one while a kit has fewer than 256 at once.
constexpr uid_t RunUidBase = 0x40000000;
constexpr uid_t RunsPerProcess = 256;

// The ids are held while their run (or kept sandbox) lives, and taken in turn from
// where the last was taken, so that an id just given back is the last taken again.
std::atomic<bool> heldUids[RunsPerProcess];
std::atomic<std::uint32_t> nextUid{0};

// A free one of our ids, held until FreeRunUid; -1 when all are held.
int TakeRunUid() {
  for (uid_t tries = 0; tries < RunsPerProcess; ++tries) {
    std::uint32_t i = nextUid++ % RunsPerProcess;
    bool held = false;
    if (heldUids[i].compare_exchange_strong(held, true)) return static_cast<int>(i);
  }
  return -1;
}

void FreeRunUid(int slot) {
  if (slot >= 0) heldUids[slot] = false;
}

uid_t RunUidOf(int slot) {
  return RunUidBase + static_cast<uid_t>(getpid()) * RunsPerProcess + static_cast<uid_t>(slot);
}

// A run's id, held for as long as the object lives; 0 when we are not root.
struct RunUser {
  int slot = -1;
  uid_t uid = 0;
  RunUser() {
    if (geteuid() != 0) return;
    slot = TakeRunUid();
    // More than RunsPerProcess at once: an id in turn, as a kit of old took them.
    uid = RunUidOf(slot >= 0 ? slot : static_cast<int>(nextUid++ % RunsPerProcess));
  }
  RunUser(const RunUser&) = delete;
  RunUser& operator=(const RunUser&) = delete;
  ~RunUser() { FreeRunUid(slot); }
};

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

// Writes all of n bytes to fd; false with errno set when it cannot.
bool WriteAll(int fd, const char* bytes, std::size_t n) {
  for (std::size_t done = 0; done < n;) {
    ssize_t put = Retried([&] { return write(fd, bytes + done, n - done); });
    if (put < 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// A file in memory for a run's input, sealed once written and rewound.
bool SealedInput(Fd* copy, std::string* message) {
  copy->fd = memfd_create("input", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (copy->fd >= 0) return true;
  *message = ErrnoText("memfd_create", errno);
  return false;
}

void Seal(const Fd& copy) {
  fcntl(copy.fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL);
  lseek(copy.fd, 0, SEEK_SET);
}

// A private copy of the input, so that the program holds no descriptor of the set's
// own file (one reopened through /proc/self/fd could be written).
bool CopyInput(const std::filesystem::path& input, Fd* copy, std::string* message) {
  Fd in(open(input.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) {
    *message = ErrnoText(input, errno);
    return false;
  }
  if (!SealedInput(copy, message)) return false;
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = Retried([&] { return read(in.fd, buffer, sizeof buffer); });
    if (got < 0) {
      *message = ErrnoText(input, errno);
      return false;
    }
    if (got == 0) break;
    if (!WriteAll(copy->fd, buffer, static_cast<std::size_t>(got))) {
      *message = ErrnoText("input copy", errno);
      return false;
    }
  }
  Seal(*copy);
  return true;
}

// The input the job gives: a copy of its file, or its bytes.
bool InputOf(const SandboxJob& job, Fd* copy, std::string* message) {
  if (!job.inputBytes) return CopyInput(job.input, copy, message);
  if (!SealedInput(copy, message)) return false;
  if (!WriteAll(copy->fd, job.inputBytes->data(), job.inputBytes->size())) {
    *message = ErrnoText("input copy", errno);
    return false;
  }
  Seal(*copy);
  return true;
}

// A private folder of the kit's for a run; false with message "NAME: why" when it
// cannot be made.
bool MakeRunFolder(TempFolder* folder, std::string* message) {
  std::string tried;
  if (folder->MakeOfKind(RunFolderKind, &tried)) return true;
  *message = ErrnoText(tried, errno);
  return false;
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

// The limits of a run's program, set in the child that execs it: limits holds the
// processor time's soft and hard limit, then address space, stack, file size and
// processes; no core files. Ends the child (127) when one cannot be set.
void SetRunLimits(const std::uint64_t* limits) {
  struct rlimit cpu = {limits[0], limits[1]}, mem = {limits[2], limits[2]},
                stack = {limits[3], limits[3]}, file = {limits[4], limits[4]},
                procs = {limits[5], limits[5]}, core = {0, 0};
  if (setrlimit(RLIMIT_CPU, &cpu) != 0 || setrlimit(RLIMIT_AS, &mem) != 0 ||
      setrlimit(RLIMIT_STACK, &stack) != 0 || setrlimit(RLIMIT_FSIZE, &file) != 0 ||
      setrlimit(RLIMIT_NPROC, &procs) != 0 || setrlimit(RLIMIT_CORE, &core) != 0) {
    std::fprintf(stderr, "nolpkit: cannot set the run's limits: %s\n", std::strerror(errno));
    _exit(127);
  }
}

// What a keeper learns by reaping every process of a run.
struct Reaped {
  int status = 0;                // the program's wait status
  std::uint64_t sumKib = 0;      // the peaks of the run's processes, added up
  std::uint64_t largestKib = 0;  // the largest of them
  std::int64_t cpuMicros = 0;    // the processor time of all of them
};

// Reaps every process that comes to this subreaper until none is left: the program,
// and whatever it started that outlived its parent. The run lasts until then.
Reaped ReapAll(pid_t program) {
  Reaped reaped;
  for (;;) {
    int status = 0;
    struct rusage usage {};
    pid_t pid = Retried([&] { return wait4(-1, &status, 0, &usage); });
    if (pid < 0) break;
    std::uint64_t kib = static_cast<std::uint64_t>(usage.ru_maxrss);
    reaped.sumKib += kib;
    reaped.largestKib = std::max(reaped.largestKib, kib);
    reaped.cpuMicros += (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000ll +
                        usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    if (pid == program) reaped.status = status;
  }
  return reaped;
}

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
      *message = ErrnoText(it->path(), errno);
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
// With serve, the sandbox is a kept one: serve is its keeper's command line, and an
// mqueue of its own lets the keeper see what a run left there.
std::vector<std::string> BwrapArgs(const SandboxOptions& options, const SandboxJob& job,
                                   const FolderCopy& folder, int statusFd, bool grouped,
                                   const std::vector<std::string>* serve = nullptr) {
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
  a.push_back("--tmpfs");
  a.push_back("/dev/shm");
  if (serve)
    for (const char* w : {"--mqueue", "/dev/mqueue"}) a.push_back(w);
  for (const char* w : {"--remount-ro", "/dev", "--ro-bind-fd"}) a.push_back(w);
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
  if (serve) {
    a.insert(a.end(), serve->begin(), serve->end());
    return a;
  }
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
    memoryBytes_ = limits.memoryBytes;
    processes_ = limits.processes;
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
      return ReadFigure(memory_ + "/memory.oom_control", "oom_kill") - oomBefore_;
    return ReadFigure(memory_ + "/memory.events", "oom_kill") - oomBefore_;
  }
  // For a group kept from run to run (a kept sandbox's, cgroup v1, whose keeper is in
  // it and whose runs' processes join it as they are forked): the limits set again
  // where they changed, the figures begun again (processor time, peak and times the
  // limit was met from now, kills counted from here). False where that cannot be done.
  bool Begin(const SandboxLimits& limits) {
    if (kind_ != Accounting::CgroupV1 || !active()) return false;
    if (limits.memoryBytes != memoryBytes_ || limits.processes != processes_) {
      std::string bytes = std::to_string(limits.memoryBytes);
      if (!WriteText(memory_ + "/memory.limit_in_bytes", bytes) ||
          !WriteText(pids_ + "/pids.max", std::to_string(limits.processes + 8)))
        return false;
      WriteText(memory_ + "/memory.memsw.limit_in_bytes", bytes);
      memoryBytes_ = limits.memoryBytes;
      processes_ = limits.processes;
    }
    oomBefore_ = 0;
    oomBefore_ = OomKills();
    return WriteText(cpu_ + "/cpuacct.usage", "0") &&
           WriteText(memory_ + "/memory.max_usage_in_bytes", "0") &&
           WriteText(memory_ + "/memory.failcnt", "0");
  }
  // Times the memory limit was met (and memory reclaimed, or not).
  std::uint64_t LimitMet() const {
    if (kind_ == Accounting::CgroupV1) return ReadFigure(memory_ + "/memory.failcnt");
    return ReadFigure(memory_ + "/memory.events", "max");
  }
  // Kills every process in the group, again until none is left (a fork meanwhile).
  // spare, when given, is left (a kept sandbox's keeper, which is in its group).
  void KillAll(pid_t spare = 0) {
    if (!active()) return;
    if (!spare && kind_ == Accounting::CgroupV2 && WriteText(cpu_ + "/cgroup.kill", "1")) return;
    for (int round = 0; round < 100; ++round) {
      std::string text;
      if (!ReadText(pids_ + "/cgroup.procs", &text)) return;
      std::istringstream pids(text);
      bool any = false;
      for (pid_t pid; pids >> pid;)
        if (pid != spare) {
          kill(pid, SIGKILL);
          any = true;
        }
      if (!any) return;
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
  std::uint64_t memoryBytes_ = 0, processes_ = 0;  // the limits it was made with
  std::uint64_t oomBefore_ = 0;                    // kills before this run (Begin)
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

// Where the child stopped when it could not exec the program.
enum class ChildStage : int { User, Limits, Folder, Exec, Group, Streams };

// The words before the program's name in the kit's message for a child that stopped at
// stage.
const char* StageText(ChildStage stage) {
  switch (stage) {
    case ChildStage::User:
      return "cannot take the run's user id";
    case ChildStage::Limits:
      return "cannot set the limits";
    case ChildStage::Folder:
      return "cannot enter the working folder";
    case ChildStage::Exec:
      break;
    case ChildStage::Group:
      return "cannot join the run's control group for";
    case ChildStage::Streams:
      return "cannot give the standard streams to";
  }
  return "cannot run";
}

// What the child reports through its error pipe when it cannot exec.
struct ChildError {
  ChildStage stage;
  int error;
};

[[noreturn]] void ChildFail(int pipe, ChildStage stage) {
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
  if (dup2(p.input, 0) < 0 || dup2(p.output, 1) < 0 || dup2(p.error, 2) < 0)
    ChildFail(p.report, ChildStage::Streams);
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  // Before the change of user: the working folder is the run's own, but the folders
  // above it need not be open to the run's user.
  if (p.workFolder && chdir(p.workFolder) != 0) ChildFail(p.report, ChildStage::Folder);
  for (std::size_t i = 0; i < p.inheritedCount; ++i)
    if (fcntl(p.inherited[i], F_SETFD, 0) != 0) ChildFail(p.report, ChildStage::Exec);
  if (p.user != 0) {
    if (setgroups(0, nullptr) != 0 || setgid(p.user) != 0 || setuid(p.user) != 0)
      ChildFail(p.report, ChildStage::User);
  }
  // After the change of user, which clears it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() == 1) _exit(127);
  execve(p.program, p.argv, p.envp);
  ChildFail(p.report, ChildStage::Exec);
}

// Kills every process of the run's user: a process of that user may signal all of
// them, and kill(-1) reaches every one but itself.
void KillRunUser(uid_t uid) {
  pid_t killer = fork();
  if (killer == 0) {
    if (setgroups(0, nullptr) == 0 && setgid(uid) == 0 && setuid(uid) == 0) kill(-1, SIGKILL);
    _exit(0);
  }
  if (killer > 0) Retried([&] { return waitpid(killer, nullptr, 0); });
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
    if (fd < 0 || write(fd, "0", 1) != 1) ChildFail(p.report, ChildStage::Group);
    close(fd);
  }
  pid_t main = fork();
  if (main < 0) ChildFail(p.report, ChildStage::Exec);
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
    pid_t pid = Retried([&] { return waitpid(-1, &status, mainDone ? WNOHANG : 0); });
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
  r->timeLimitHit = r->wallKilled || PastProcessorTime(r->cpuSeconds, l) || r->signal == SIGXCPU;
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

namespace {

// The descriptors of one run: the program's input and output, and the pipes of its
// standard error, of the child's failure, of the keeper's report and of its status.
struct RunStreams {
  Fd input, output;
  Fd errorsRead, errorsWrite, reportRead, reportWrite, keeperRead, keeperWrite;
  Fd statusRead, statusWrite;
};

bool OpenPipe(Fd* read, Fd* write, std::string* message) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    *message = ErrnoText("pipe", errno);
    return false;
  }
  read->fd = ends[0];
  write->fd = ends[1];
  return true;
}

// The run's input and output, and the pipe of its standard error.
bool OpenData(const SandboxJob& job, RunStreams* s, std::string* message) {
  if (!InputOf(job, &s->input, message)) return false;
  s->output.fd =
      job.output.empty()
          ? memfd_create("output", MFD_CLOEXEC)
          : open(job.output.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (s->output.fd < 0) {
    *message = job.output.empty() ? ErrnoText("memfd_create", errno) : ErrnoText(job.output, errno);
    return false;
  }
  return OpenPipe(&s->errorsRead, &s->errorsWrite, message);
}

bool OpenStreams(const SandboxJob& job, RunStreams* s, std::string* message) {
  return OpenData(job, s, message) && OpenPipe(&s->reportRead, &s->reportWrite, message) &&
         OpenPipe(&s->keeperRead, &s->keeperWrite, message);
}

// What the first process is started with, and the words its plan points into.
struct Launch {
  std::vector<std::string> args, env;
  std::vector<int> inherited;
  std::string program;
  std::vector<char*> argv, envp;
  ChildPlan plan{};
};

// The command line, environment and plan of the run's first process: bubblewrap with
// the keeper inside, or the keeper alone.
bool PlanLaunch(const SandboxOptions& options, const SandboxJob& job, const FolderCopy& folder,
                const RunGroup& group, bool grouped, const std::filesystem::path& work,
                const RunStreams& s, uid_t user, Launch* l, std::string* message) {
  bool sandboxed = !options.unsafe;
  if (sandboxed) {
    if (KitExecutable() < 0) {
      *message = ErrnoText("/proc/self/exe", errno);
      return false;
    }
    l->args = BwrapArgs(options, job, folder, s.keeperWrite.fd, grouped);
  } else {
    AddKeeper("/proc/self/exe", s.keeperWrite.fd, LimitsOf(job.limits, grouped), job.argv,
              &l->args);
  }
  // What the first process passes on: the folder's files, the keeper's pipe and the
  // kit's executable.
  l->inherited = folder.fds;
  l->inherited.push_back(s.keeperWrite.fd);
  if (sandboxed) l->inherited.push_back(KitExecutable());
  l->env = {std::string("PATH=") + SandboxPath,
            "HOME=" + (sandboxed ? std::string("/tmp") : work.string())};
  if (!sandboxed) l->env.push_back("TMPDIR=" + work.string());  // a compiler's temporary files
  const char* hostPath = std::getenv("PATH");
  l->program = Resolve(l->args[0], sandboxed && hostPath ? hostPath : SandboxPath);
  l->argv = Pointers(l->args);
  l->envp = Pointers(l->env);
  l->plan = ChildPlan{s.input.fd,
                      s.output.fd,
                      s.errorsWrite.fd,
                      s.reportWrite.fd,
                      l->inherited.data(),
                      l->inherited.size(),
                      group.procs().data(),
                      group.procs().size(),
                      user,
                      work.empty() ? nullptr : work.c_str(),
                      l->program.c_str(),
                      l->argv.data(),
                      l->envp.data()};
  return true;
}

// Gets the run's folders ready: without the sandbox, the working folder owned by the
// run's user with the folder's files copied in; with it, the folder's files opened.
bool PrepareFolders(const SandboxOptions& options, const SandboxJob& job, TempFolder* work,
                    FolderCopy* folder, std::string* message) {
  if (options.unsafe) return MakeRunFolder(work, message);
  return job.folder.empty() || OpenFolderFiles(job.folder, folder, message);
}

bool ShareWorkFolder(const SandboxJob& job, const Launch& l, const std::filesystem::path& work,
                     std::string* message) {
  if (work.empty()) return true;
  if (l.plan.user != 0 && chown(work.c_str(), l.plan.user, l.plan.user) != 0) {
    *message = ErrnoText(work, errno);
    return false;
  }
  return job.folder.empty() || CopyFolderFiles(job.folder, work, message);
}

// A started run: its keeper, the program's pid (the group it leads) and the keeper's
// slot among the live ones.
struct Started {
  pid_t keeper = -1;
  pid_t main = -1;
  int slot = -1;
  std::chrono::steady_clock::time_point start;
};

// Forks the keeper and reads what it tells first: the program's pid, or the stage
// at which its child failed (then false with message set, the keeper reaped).
bool StartKeeper(const Launch& l, RunStreams* s, Started* run, std::string* message) {
  run->start = std::chrono::steady_clock::now();
  run->keeper = fork();
  if (run->keeper < 0) {
    *message = ErrnoText("fork", errno);
    return false;
  }
  if (run->keeper == 0) Keeper(l.plan, s->statusWrite.fd);
  run->slot = TakeSlot(run->keeper);
  // A stop that came as the run started: the run is killed with the others.
  if (runsStopped) kill(run->keeper, SIGKILL);
  s->errorsWrite.Close();
  s->reportWrite.Close();
  s->statusWrite.Close();
  s->keeperWrite.Close();
  pid_t main = -1;
  ssize_t got = Retried([&] { return read(s->statusRead.fd, &main, sizeof main); });
  run->main = got == sizeof main ? main : -1;
  if (run->slot >= 0 && run->main > 0) liveGroups[run->slot] = run->main;
  if (runsStopped && run->main > 0) kill(-run->main, SIGKILL);

  ChildError failure{};
  got = Retried([&] { return read(s->reportRead.fd, &failure, sizeof failure); });
  if (got != sizeof failure) return true;
  FreeSlot(run->slot);
  Retried([&] { return waitpid(run->keeper, nullptr, 0); });
  *message = ErrnoText(std::string(StageText(failure.stage)) + " " + l.program, failure.error);
  return false;
}

// Watches the run to its end, killing it at the wall-clock limit (or, with the group,
// past the processor time), and reaps the keeper; the program's report from the
// keeper inside (a keeper that could not tell was killed).
KeeperReport AwaitRun(const SandboxJob& job, const Started& run, const RunStreams& s,
                      RunGroup* group, std::ptrdiff_t keep, SandboxResult* result,
                      struct rusage* usage, bool* cpuKilled) {
  Fd pidfd(static_cast<int>(syscall(SYS_pidfd_open, run.keeper, 0)));
  const SandboxLimits& l = job.limits;
  double wall = WallClockLimit(l);
  if (Watch(run.keeper, pidfd.fd, s.errorsRead.fd, wall, keep, result, group, l.cpuSeconds,
            cpuKilled)) {
    // The program's group: bubblewrap and the sandbox with it, or the program and its
    // children; the keeper then reaps them and ends.
    result->wallKilled = true;
    if (run.main > 0) kill(-run.main, SIGKILL);
    group->KillAll();
    if (Watch(run.keeper, pidfd.fd, s.errorsRead.fd, 2, keep, result)) kill(run.keeper, SIGKILL);
  }
  // The keeper has ended, or been killed: its pid is not reused before it is reaped.
  FreeSlot(run.slot);
  int keeperStatus = 0;
  Retried([&] { return wait4(run.keeper, &keeperStatus, 0, usage); });
  result->wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - run.start).count();
  // The outer keeper's word is only that bubblewrap has ended; the program's own
  // status comes from the keeper that started it.
  int outerStatus = 0;
  Retried([&] { return read(s.statusRead.fd, &outerStatus, sizeof outerStatus); });
  KeeperReport report{SIGKILL, 0, 0};
  fcntl(s.keeperRead.fd, F_SETFL, O_NONBLOCK);
  KeeperReport told{};
  ssize_t got = Retried([&] { return read(s.keeperRead.fd, &told, sizeof told); });
  if (got == sizeof told) report = told;
  return report;
}

// The run's standard output: its length, and the file in memory handed on.
void TakeOutput(const SandboxJob& job, RunStreams* s, SandboxResult* result) {
  struct stat st {};
  if (fstat(s->output.fd, &st) == 0) result->outputBytes = static_cast<std::uint64_t>(st.st_size);
  if (!job.output.empty()) return;
  lseek(s->output.fd, 0, SEEK_SET);
  result->output = std::shared_ptr<int>(new int(s->output.fd), [](int* fd) {
    close(*fd);
    delete fd;
  });
  s->output.fd = -1;
}

// The group's figures, over every process of the run, in place of the keeper's.
void TakeGroupFigures(const SandboxLimits& l, RunGroup& group, bool cpuKilled,
                      SandboxResult* result) {
  result->cpuSeconds = group.CpuSeconds();
  result->peakKib = group.PeakBytes() / 1024;
  result->timeLimitHit = result->wallKilled || cpuKilled ||
                         PastProcessorTime(result->cpuSeconds, l) || result->signal == SIGXCPU;
  bool failed = !result->exited || result->exitCode != 0;
  result->memoryLimitHit =
      !result->timeLimitHit && (group.OomKills() > 0 || (failed && group.LimitMet() > 0));
}

}  // namespace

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
  RunStreams streams;
  if (!OpenStreams(job, &streams, message)) return false;
  TempFolder work;  // without the sandbox, the run's private working folder
  FolderCopy folder;
  if (!PrepareFolders(options, job, &work, &folder, message)) return false;
  RunGroup group;
  bool grouped = group.Make(job.limits);
  Launch launch;
  RunUser user;
  if (!PlanLaunch(options, job, folder, group, grouped, work.path(), streams, user.uid, &launch,
                  message) ||
      !ShareWorkFolder(job, launch, work.path(), message) ||
      !OpenPipe(&streams.statusRead, &streams.statusWrite, message))
    return false;
  Started run;
  if (!StartKeeper(launch, &streams, &run, message)) return false;

  std::ptrdiff_t keep = static_cast<std::ptrdiff_t>(job.limits.stderrKept);
  if (job.limits.stderrFromStart) keep = -keep;
  bool cpuKilled = false;
  struct rusage usage {};
  KeeperReport report = AwaitRun(job, run, streams, &group, keep, result, &usage, &cpuKilled);
  // Whatever may be left: the program's group, and as root every process of its user.
  if (run.main > 0) kill(-run.main, SIGKILL);
  if (launch.plan.user != 0) KillRunUser(launch.plan.user);
  DrainErrors(streams.errorsRead.fd, keep, result);
  TakeOutput(job, &streams, result);
  group.KillAll();
  Classify(job, report.status, usage, report, result);
  if (grouped) TakeGroupFigures(job.limits, group, cpuKilled, result);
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
  TempFolder scratchFolder;
  std::string message;
  if (!MakeRunFolder(&scratchFolder, &message)) {
    *why = message;
    return false;
  }
  const std::filesystem::path& scratch = scratchFolder.path();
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

// The kept sandbox. The kit talks to the keeper inside on a socket of packets: a request
// per run (the rlimits and the program's command line, with the run's input, output,
// standard error and a control socket of its own), a report per run. The program's
// process tells the kit on the control socket that it is there, the kernel adding its
// pid as the kit sees it, so that the kit puts it in the run's groups before it lets
// it go on to exec.
namespace {

// A request: the rlimits (processor soft and hard, address space, stack, file size,
// processes), then the program's words, each ended by a NUL.
struct KeptRequest {
  std::uint64_t limits[6];
  std::uint32_t words;
};

// What the keeper tells of a run once all its processes are gone.
struct KeptReport {
  int status;                // the program's wait status
  std::uint64_t sumKib;      // the peaks of the run's processes, added up
  std::uint64_t largestKib;  // the largest of them
  std::int64_t cpuMicros;    // the processor time of all of them
  int clean;                 // nothing left behind: the sandbox may serve the next run
};

constexpr int KeptFds = 4;  // input, output, standard error, the control socket
constexpr std::size_t KeptRequestMax = 1 << 16;
constexpr int KeptStartMs = 10000;  // for the keeper's first word, and the program's

bool SendWithFds(int socket, const void* data, std::size_t n, const int* fds, int count) {
  struct iovec io = {const_cast<void*>(data), n};
  alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int) * KeptFds)] = {};
  struct msghdr m {};
  m.msg_iov = &io;
  m.msg_iovlen = 1;
  if (count > 0) {
    m.msg_control = control;
    m.msg_controllen = CMSG_SPACE(sizeof(int) * count);
    struct cmsghdr* c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * count);
    std::memcpy(CMSG_DATA(c), fds, sizeof(int) * count);
  }
  return Retried([&] { return sendmsg(socket, &m, MSG_NOSIGNAL); }) == static_cast<ssize_t>(n);
}

// Waits up to ms for fd to be readable (or closed); false when the time ran out.
bool Readable(int fd, int ms) {
  struct pollfd p = {fd, POLLIN, 0};
  return Retried([&] { return poll(&p, 1, ms); }) > 0;
}

// The pid, as we see it, of the process that sent the one byte waiting on socket
// (SO_PASSCRED set on it); -1 when the other end has gone.
pid_t ReadSender(int socket) {
  char byte = 0;
  struct iovec io = {&byte, 1};
  alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(struct ucred))] = {};
  struct msghdr m {};
  m.msg_iov = &io;
  m.msg_iovlen = 1;
  m.msg_control = control;
  m.msg_controllen = sizeof control;
  if (Retried([&] { return recvmsg(socket, &m, MSG_CMSG_CLOEXEC); }) != 1) return -1;
  for (struct cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
      struct ucred who;
      std::memcpy(&who, CMSG_DATA(c), sizeof who);
      return who.pid;
    }
  return -1;
}

// The kept sandbox's outer process, a fork of the kit: it starts bubblewrap (the
// run's user's, as root), reaps what comes to it, and when the kit closes the life
// pipe (or is gone) kills the sandbox and every process of its user, then ends. It
// leaves no thread of the kit's behind it, so that nothing ties the sandbox to the
// thread that started it.
[[noreturn]] void KeptOuter(const ChildPlan& p, int statusPipe, int life) {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  pid_t main = fork();
  if (main < 0) ChildFail(p.report, ChildStage::Exec);
  if (main == 0) RunChild(p);
  int low = std::min(statusPipe, life), high = std::max(statusPipe, life);
  if (low > 3) close_range(3, low - 1, 0);
  close_range(low + 1, high - 1, 0);
  close_range(high + 1, ~0U, 0);
  ssize_t ignored = write(statusPipe, &main, sizeof main);
  (void)ignored;
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, main, 0));
  for (;;) {
    struct pollfd fds[2] = {{life, POLLIN, 0}, {pidfd, POLLIN, 0}};
    int ready = poll(fds, pidfd >= 0 ? 2 : 1, pidfd >= 0 ? -1 : 100);
    if (ready < 0 && errno != EINTR) break;
    if (fds[0].revents || (pidfd >= 0 && fds[1].revents)) break;
    siginfo_t info{};
    if (pidfd < 0 && waitid(P_PID, main, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == main)
      break;
  }
  kill(-main, SIGKILL);
  if (p.user != 0) KillRunUser(p.user);
  while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
  }
  _exit(0);
}

// The last lines of what bubblewrap said, for a sandbox that did not start.
std::string LastWords(int errors) {
  SandboxResult said;
  DrainErrors(errors, 4096, &said);
  std::string tail = said.stderrTail;
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r')) tail.pop_back();
  std::size_t line = tail.rfind('\n');
  if (line != std::string::npos) tail.erase(0, line + 1);
  return tail;
}

}  // namespace

namespace {

// The launch of a kept sandbox for the files of folder, its keeper told the socket
// inside and whether to count the keys of user; the standard streams are the caller's.
void PlanKept(const SandboxOptions& options, const std::filesystem::path& folderPath,
              const SandboxLimits& limits, const FolderCopy& folder, int inside, uid_t user,
              Launch* l) {
  SandboxJob job;
  job.folder = folderPath;
  job.limits = limits;
  const std::vector<std::string> serve = {KeeperInSandbox, SandboxServeWord, std::to_string(inside),
                                          user != 0 ? "1" : "0"};
  l->args = BwrapArgs(options, job, folder, -1, false, &serve);
  l->inherited = folder.fds;
  l->inherited.push_back(inside);
  l->inherited.push_back(KitExecutable());
  l->env = {std::string("PATH=") + SandboxPath, "HOME=/tmp"};
  const char* hostPath = std::getenv("PATH");
  l->program = Resolve(l->args[0], hostPath ? hostPath : SandboxPath);
  l->argv = Pointers(l->args);
  l->envp = Pointers(l->env);
  l->plan = ChildPlan{-1,
                      -1,
                      -1,
                      -1,
                      l->inherited.data(),
                      l->inherited.size(),
                      nullptr,
                      0,
                      user,
                      nullptr,
                      l->program.c_str(),
                      l->argv.data(),
                      l->envp.data()};
}

// A group made with limits, keeper in it; null when it cannot be had.
std::shared_ptr<RunGroup> GroupOf(pid_t keeper, const SandboxLimits& limits) {
  auto group = std::make_shared<RunGroup>();
  bool joined = group->Make(limits);
  for (const char* procs : group->procs())
    joined = joined && WriteText(procs, std::to_string(keeper));
  return joined ? group : nullptr;
}

}  // namespace

struct KeptSandbox::Live {
  pid_t outer = -1;  // KeptOuter, our child
  pid_t main = -1;   // bubblewrap, leading its process group
  int slot = -1;
  pid_t keeper = -1;  // the keeper inside, as we see it
  Fd socket;          // to the keeper inside
  Fd errors;          // bubblewrap's and the keeper's standard error
  Fd life;            // closed: the sandbox ends
  RunUser user;       // its own, held while it lives, run as root
  // The control group the keeper is in, which every run's processes join as they are
  // forked: made once, its figures begun again for each run (cgroup v1). Without it,
  // each run gets a group of its own, which its program's process is put in.
  std::shared_ptr<RunGroup> group;
};

KeptSandbox::KeptSandbox(const SandboxOptions& options, const std::filesystem::path& folder)
    : options_(options), folder_(folder) {}

KeptSandbox::~KeptSandbox() {
  End();
}

void KeptSandbox::End() {
  if (!live_) return;
  live_->life.Close();
  live_->socket.Close();
  if (live_->outer > 0) Retried([&] { return waitpid(live_->outer, nullptr, 0); });
  FreeSlot(live_->slot);
  live_.reset();
}

bool KeptSandbox::Start(const SandboxLimits& limits, std::string* message) {
  FolderCopy folder;
  if (!folder_.empty() && !OpenFolderFiles(folder_, &folder, message)) return false;
  if (KitExecutable() < 0) {
    *message = ErrnoText("/proc/self/exe", errno);
    return false;
  }
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    *message = ErrnoText("socketpair", errno);
    return false;
  }
  auto live = std::make_unique<Live>();
  live->socket.fd = ends[0];
  int on = 1;  // the keeper's first word tells its pid
  setsockopt(live->socket.fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
  Fd inside(ends[1]), errorsWrite, report, reportWrite, status, statusWrite, lifeRead;
  Fd nothingIn(open("/dev/null", O_RDONLY | O_CLOEXEC));
  Fd nothingOut(open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (!OpenPipe(&live->errors, &errorsWrite, message) ||
      !OpenPipe(&report, &reportWrite, message) || !OpenPipe(&status, &statusWrite, message) ||
      !OpenPipe(&lifeRead, &live->life, message))
    return false;
  Launch l;
  PlanKept(options_, folder_, limits, folder, inside.fd, live->user.uid, &l);
  l.plan.input = nothingIn.fd;
  l.plan.output = nothingOut.fd;
  l.plan.error = errorsWrite.fd;
  l.plan.report = reportWrite.fd;
  live->outer = fork();
  if (live->outer < 0) {
    *message = ErrnoText("fork", errno);
    return false;
  }
  if (live->outer == 0) KeptOuter(l.plan, statusWrite.fd, lifeRead.fd);
  live->slot = TakeSlot(live->outer);
  if (runsStopped) kill(live->outer, SIGKILL);
  for (Fd* f : {&inside, &errorsWrite, &reportWrite, &statusWrite, &lifeRead}) f->Close();
  pid_t main = -1;
  if (Retried([&] { return read(status.fd, &main, sizeof main); }) == sizeof main)
    live->main = main;
  if (live->slot >= 0 && live->main > 0) liveGroups[live->slot] = live->main;
  live_ = std::move(live);
  ChildError failure{};
  if (Retried([&] { return read(report.fd, &failure, sizeof failure); }) == sizeof failure) {
    *message = ErrnoText(std::string(StageText(failure.stage)) + " " + l.program, failure.error);
    End();
    return false;
  }
  pid_t keeper = Readable(live_->socket.fd, KeptStartMs) ? ReadSender(live_->socket.fd) : -1;
  if (keeper <= 0) {
    std::string why = LastWords(live_->errors.fd);
    *message = BwrapProgram(options_) + " did not start a kept sandbox" +
               (why.empty() ? std::string() : ": " + why);
    End();
    return false;
  }
  ++starts_;
  live_->keeper = keeper;
  // Joining a group is costly (the kernel waits on every cgroup's users): once here, in
  // place of once a run.
  if (!ownGroups_ && Cgroups().kind == Accounting::CgroupV1) {
    live_->group = GroupOf(keeper, limits);
    ownGroups_ = !live_->group;
  }
  return true;
}

namespace {

// The request of job for the keeper; false when it does not fit in one.
bool KeptRequestOf(const SandboxJob& job, bool grouped, std::string* bytes) {
  Rlimits r = LimitsOf(job.limits, grouped);
  KeptRequest q{{r.cpuSoft, r.cpuHard, r.memory, r.stack, r.fileSize, r.processes},
                static_cast<std::uint32_t>(job.argv.size())};
  bytes->assign(reinterpret_cast<const char*>(&q), sizeof q);
  for (const std::string& w : job.argv) {
    if (w.find('\0') != std::string::npos) return false;
    bytes->append(w.c_str(), w.size() + 1);
  }
  return bytes->size() <= KeptRequestMax;
}

// Waits for the keeper's report of the run begun at start, reading standard error and
// watching the wall clock (and, with the group, the processor time); false when the
// report did not come: the wall clock met (wallKilled set) or the keeper gone.
bool AwaitKept(int socket, int errors, const SandboxLimits& l, std::ptrdiff_t keep,
               std::chrono::steady_clock::time_point start, RunGroup* group, pid_t keeper,
               bool* cpuKilled, SandboxResult* result, KeptReport* report) {
  double wall = WallClockLimit(l);
  auto deadline = start + std::chrono::microseconds(static_cast<std::int64_t>(wall * 1e6));
  bool errorsOpen = true;
  char buffer[1 << 14];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left < 0) {
      result->wallKilled = true;
      return false;
    }
    struct pollfd fds[2] = {{socket, POLLIN, 0}, {errors, POLLIN, 0}};
    int timeout = static_cast<int>(left) + 1;
    if (group->active()) timeout = std::min(timeout, PollMs);
    int ready = poll(fds, errorsOpen ? 2 : 1, timeout);
    if (ready < 0 && errno != EINTR) return false;
    if (group->active() && !*cpuKilled && PastProcessorTime(group->CpuSeconds(), l)) {
      *cpuKilled = true;
      group->KillAll(keeper);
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
    if (fds[0].revents) {
      ssize_t got = Retried([&] { return recv(socket, report, sizeof *report, 0); });
      return got == sizeof *report;
    }
  }
}

// Hands the request to the keeper with the run's streams and a control socket, puts
// the program's process in join (when given) and lets it go on: program set to its
// pid, joined to whether it went on, start to when. False with message when the keeper
// could not be told.
bool StartKept(int socket, const std::string& request, const RunGroup* join, RunStreams* s,
               pid_t* program, bool* joined, std::chrono::steady_clock::time_point* start,
               std::string* message) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    *message = ErrnoText("socketpair", errno);
    return false;
  }
  Fd control(ends[0]), controlInside(ends[1]);
  int on = 1;
  setsockopt(control.fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
  const int fds[KeptFds] = {s->input.fd, s->output.fd, s->errorsWrite.fd, controlInside.fd};
  if (!SendWithFds(socket, request.data(), request.size(), fds, KeptFds)) {
    *message = ErrnoText("the kept sandbox", errno);
    return false;
  }
  s->errorsWrite.Close();
  controlInside.Close();
  // The program's process, in its groups before it may exec.
  *program = Readable(control.fd, KeptStartMs) ? ReadSender(control.fd) : -1;
  *joined = *program > 0;
  if (*joined && join)
    for (const char* procs : join->procs())
      *joined = *joined && WriteText(procs, std::to_string(*program));
  const char go = *joined ? 'g' : 'n';
  *start = std::chrono::steady_clock::now();
  if (Retried([&] { return send(control.fd, &go, 1, MSG_NOSIGNAL); }) != 1) *joined = false;
  return true;
}

// The result of a kept run from the keeper's report, and from group's figures when it
// had one.
void KeptEnding(const SandboxJob& job, const KeptReport& report, RunGroup* group, bool cpuKilled,
                SandboxResult* result) {
  struct rusage usage {};
  usage.ru_utime.tv_sec = static_cast<time_t>(report.cpuMicros / 1000000);
  usage.ru_utime.tv_usec = static_cast<suseconds_t>(report.cpuMicros % 1000000);
  usage.ru_maxrss = static_cast<long>(report.largestKib);
  Classify(job, report.status, usage, KeeperReport{report.status, report.sumKib, report.largestKib},
           result);
  if (group) TakeGroupFigures(job.limits, *group, cpuKilled, result);
}

}  // namespace

bool KeptSandbox::Run(const SandboxJob& job, SandboxResult* result, std::string* message) {
  if (runsStopped) {
    *message = "the runs were stopped";
    return false;
  }
  if (options_.unsafe || fallback_ || job.filesInWork || job.folder != folder_)
    return RunSandboxed(options_, job, result, message);
  // Between runs the keeper says nothing: a socket that can be read has lost it.
  if (live_ && Readable(live_->socket.fd, 0)) End();
  if (!live_ && !Start(job.limits, message)) {
    // Where a kept sandbox cannot be had, runs are made one sandbox each.
    fallback_ = true;
    return RunSandboxed(options_, job, result, message);
  }
  std::shared_ptr<RunGroup> kept = live_->group;
  if (kept && !kept->Begin(job.limits)) {
    // A group that cannot begin again: a group for each run from now on.
    ownGroups_ = true;
    kept.reset();
    End();
    if (!Start(job.limits, message)) {
      fallback_ = true;
      return RunSandboxed(options_, job, result, message);
    }
  }
  *result = SandboxResult();
  if (job.argv.empty()) {
    *message = "no program to run";
    return false;
  }
  RunStreams s;
  if (!OpenData(job, &s, message)) return false;
  RunGroup own;
  RunGroup& group = kept ? *kept : own;
  bool grouped = kept || own.Make(job.limits);
  std::string request;
  if (!KeptRequestOf(job, grouped, &request)) return RunSandboxed(options_, job, result, message);
  pid_t program = -1;
  bool joined = false;
  auto start = std::chrono::steady_clock::now();
  if (!StartKept(live_->socket.fd, request, grouped && !kept ? &group : nullptr, &s, &program,
                 &joined, &start, message)) {
    End();  // the keeper is gone: the next run starts a sandbox again
    return false;
  }
  std::ptrdiff_t keep = static_cast<std::ptrdiff_t>(job.limits.stderrKept);
  if (job.limits.stderrFromStart) keep = -keep;
  bool cpuKilled = false;
  KeptReport report{SIGKILL, 0, 0, 0, 0};
  if (!AwaitKept(live_->socket.fd, s.errorsRead.fd, job.limits, keep, start, &group,
                 kept ? live_->keeper : 0, &cpuKilled, result, &report)) {
    report = KeptReport{SIGKILL, 0, 0, 0, 0};
    group.KillAll();
    End();  // and with it every process of the run
  }
  result->wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!joined) {
    if (!report.clean) End();
    *message = program > 0 ? "cannot join the run's control group for " + job.argv[0]
                           : "the kept sandbox did not start " + job.argv[0];
    return false;
  }
  DrainErrors(s.errorsRead.fd, keep, result);
  TakeOutput(job, &s, result);
  if (!kept) group.KillAll();  // a kept group holds the keeper: it killed the run's own
  KeptEnding(job, report, grouped ? &group : nullptr, cpuKilled, result);
  if (!report.clean) End();
  return true;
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
    SetRunLimits(n + 1);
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
  const Reaped reaped = ReapAll(program);
  KeeperReport report{reaped.status, reaped.sumKib, reaped.largestKib};
  Retried([&] { return write(statusFd, &report, sizeof report); });
  return 0;
}

// What a run may leave in a kept sandbox: files in its writable folders (and their
// modes), IPC objects, keys. The keeper compares each run's end with the sandbox's start.
struct Traces {
  std::uint64_t modes[3] = {};
  long keys = 0;      // our user's, where it is the sandbox's alone
  long linked = 0;    // the size of our keyrings
  bool left = false;  // a file, an IPC object, or a folder or keyring it could not look into
  bool operator==(const Traces& o) const {
    return !left && !o.left && keys == o.keys && linked == o.linked &&
           std::equal(modes, modes + 3, o.modes);
  }
};

constexpr const char* WritableFolders[3] = {"/tmp", "/dev/shm", "/dev/mqueue"};

// The keys of our user, from /proc/key-users ("  UID: USAGE NKEYS/NIKEYS ..."): every
// key a run makes counts there, whatever it was linked to and whoever may read it.
long KeyCount() {
  std::string text;
  if (!ReadText("/proc/key-users", &text)) return 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    unsigned long uid = 0, usage = 0;
    long keys = 0;
    if (std::sscanf(line.c_str(), " %lu: %lu %ld", &uid, &usage, &keys) == 3 && uid == getuid())
      return keys;
  }
  return 0;
}

// Whether the folder holds nothing but "." and "..".
bool Empty(const char* path) {
  Fd folder(open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.fd < 0) return false;
  alignas(8) char buffer[4096];
  for (;;) {
    long got = syscall(SYS_getdents64, folder.fd, buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) return true;
    for (long at = 0; at < got;) {
      // struct linux_dirent64: inode, offset, record length, type, name.
      unsigned short length;
      std::memcpy(&length, buffer + at + 16, sizeof length);
      const char* name = buffer + at + 19;
      if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) return false;
      at += length;
    }
  }
}

// The keys linked in our session, user and user-session keyrings (4 bytes each), -1
// when one cannot be read.
long LinkedKeys() {
  long all = 0;
  for (long ring : {-3L /* session */, -4L /* user */, -5L /* user session */}) {
    long bytes = syscall(SYS_keyctl, 11 /* KEYCTL_READ */, ring, nullptr, 0);
    if (bytes < 0) return -1;
    all += bytes;
  }
  return all;
}

// countKeys: our user is the sandbox's alone (a run as root), so that its count of keys
// tells every key a run made.
Traces LookAround(bool countKeys) {
  Traces t;
  for (int i = 0; i < 3; ++i) {
    struct stat st {};
    if (stat(WritableFolders[i], &st) != 0) {
      t.left = true;
      continue;
    }
    t.modes[i] = (std::uint64_t(st.st_uid) << 32) | st.st_mode;
    if (!Empty(WritableFolders[i])) t.left = true;
  }
  for (const char* ipc : {"/proc/sysvipc/shm", "/proc/sysvipc/msg", "/proc/sysvipc/sem"}) {
    std::string text;
    if (ReadText(ipc, &text) && std::count(text.begin(), text.end(), '\n') > 1) t.left = true;
  }
  t.linked = LinkedKeys();
  if (t.linked < 0) t.left = true;
  if (countKeys) t.keys = KeyCount();
  return t;
}

// The program's process of a kept run: it tells the kit it is there and waits to be
// let go (once in the run's groups), then takes its streams and limits and execs.
[[noreturn]] void KeptProgram(const KeptRequest& q, char** argv, const int* fds) {
  char byte = 'r';
  if (write(fds[3], &byte, 1) != 1 || read(fds[3], &byte, 1) != 1 || byte != 'g') _exit(127);
  if (dup2(fds[0], 0) < 0 || dup2(fds[1], 1) < 0 || dup2(fds[2], 2) < 0) _exit(127);
  close_range(3, ~0U, 0);
  SetRunLimits(q.limits);
  signal(SIGPIPE, SIG_DFL);
  if (chdir("/tmp") != 0) _exit(127);
  execvp(argv[0], argv);
  std::fprintf(stderr, "nolpkit: cannot run %s: %s\n", argv[0], std::strerror(errno));
  _exit(127);
}

// One run of a kept sandbox: the program started, every process of the run reaped
// (it lasts until the last is gone, as a run of its own sandbox does), and what it
// left looked for.
KeptReport ServeRun(const KeptRequest& q, char** argv, const int* fds, const Traces& start,
                    bool countKeys) {
  KeptReport report{0, 0, 0, 0, 0};
  pid_t program = fork();
  if (program == 0) KeptProgram(q, argv, fds);
  for (int i = 0; i < KeptFds; ++i) close(fds[i]);
  if (program < 0) {
    report.status = 127 << 8;
    return report;
  }
  const Reaped reaped = ReapAll(program);
  report.status = reaped.status;
  report.sumKib = reaped.sumKib;
  report.largestKib = reaped.largestKib;
  report.cpuMicros = reaped.cpuMicros;
  // None is left: they all came here (we are their subreaper) and were reaped.
  kill(-1, SIGKILL);
  report.clean = LookAround(countKeys) == start;
  return report;
}

// The keeper of a kept sandbox: a run for each request on the socket, until the kit
// closes it.
int SandboxServe(int argc, char** argv) {
  // nolpkit --nolpkit-sandbox-serve SOCKET COUNT-KEYS
  if (argc != 4) return 127;
  const bool countKeys = std::strcmp(argv[3], "1") == 0;
  int socket = static_cast<int>(std::strtol(argv[2], nullptr, 10));
  fcntl(socket, F_SETFD, FD_CLOEXEC);
  prctl(PR_SET_DUMPABLE, 0);
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  // A session keyring of the sandbox's own, which every run's keys would count against.
  syscall(SYS_keyctl, 1 /* KEYCTL_JOIN_SESSION_KEYRING */, nullptr);
  const Traces start = LookAround(countKeys);
  if (send(socket, "h", 1, MSG_NOSIGNAL) != 1) return 127;
  std::vector<char> buffer(KeptRequestMax + 1);
  for (;;) {
    int fds[KeptFds];
    struct iovec io = {buffer.data(), KeptRequestMax};
    alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof fds)] = {};
    struct msghdr m {};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    ssize_t n = Retried([&] { return recvmsg(socket, &m, MSG_CMSG_CLOEXEC); });
    struct cmsghdr* c = n > 0 ? CMSG_FIRSTHDR(&m) : nullptr;
    if (!c || c->cmsg_type != SCM_RIGHTS || c->cmsg_len != CMSG_LEN(sizeof fds) ||
        n < static_cast<ssize_t>(sizeof(KeptRequest)))
      break;
    std::memcpy(fds, CMSG_DATA(c), sizeof fds);
    KeptRequest q;
    std::memcpy(&q, buffer.data(), sizeof q);
    buffer[static_cast<std::size_t>(n)] = '\0';
    std::vector<char*> words;
    for (char* at = buffer.data() + sizeof q; words.size() < q.words && at < buffer.data() + n;
         at += std::strlen(at) + 1)
      words.push_back(at);
    if (words.size() != q.words || words.empty()) break;
    words.push_back(nullptr);
    KeptReport report = ServeRun(q, words.data(), fds, start, countKeys);
    if (send(socket, &report, sizeof report, MSG_NOSIGNAL) != sizeof report) break;
  }
  kill(-1, SIGKILL);
  return 0;
}

// glibc hands a constructor the command line: the keeper's work is done before any of
// the program's own starts, in nolpkit and in the tests alike. The first priority a
// program may take: before every static object's constructor too (a test program's
// own would make a folder in the sandbox's /tmp, which a kept sandbox's keeper would
// take for a run's leftover).
__attribute__((constructor(101))) void KeeperBeforeMain(int argc, char** argv, char**) {
  if (argc > 1 && std::strcmp(argv[1], SandboxInitWord) == 0) _exit(SandboxInit(argc, argv));
  if (argc > 1 && std::strcmp(argv[1], SandboxServeWord) == 0) _exit(SandboxServe(argc, argv));
}

}  // namespace

}  // namespace nolpkit
