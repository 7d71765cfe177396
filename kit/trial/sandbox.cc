// Runs of untrusted programs: bubblewrap's sandbox, rlimits set inside it by prlimit,
// a wall-clock watch from outside, and a kill of everything the run's user owns at the
// end.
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
#include <system_error>

namespace nolpkit {
namespace {

constexpr const char* SandboxPath = "/usr/local/bin:/usr/bin:/bin";
constexpr const char* SandboxFolder = "/solution";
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

// The rlimits of a run, as prlimit's options and as setrlimit's values.
struct Rlimits {
  rlim_t cpuSoft, cpuHard, memory, fileSize, processes;
};

Rlimits LimitsOf(const SandboxLimits& limits) {
  Rlimits r;
  // Whole seconds past the limit: SIGXCPU comes only once the limit has been passed,
  // and the kill a second later.
  r.cpuSoft = static_cast<rlim_t>(std::floor(limits.cpuSeconds)) + 1;
  r.cpuHard = r.cpuSoft + 1;
  r.memory = limits.memoryBytes;
  r.fileSize = limits.outputBytes + 1;  // one byte more tells an overflow
  r.processes = limits.processes;
  return r;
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

// bwrap's command line for job; prlimit sets the limits inside, below bubblewrap's own
// processes, so that the limit on processes counts those of the sandbox's user
// namespace alone.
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

std::vector<std::string> BwrapArgs(const SandboxOptions& options, const SandboxJob& job,
                                   const FolderCopy& folder) {
  Rlimits r = LimitsOf(job.limits);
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
  for (const char* w : {"--proc", "/proc", "--dev", "/dev", "--size"}) a.push_back(w);
  a.push_back(std::to_string(job.limits.tmpBytes));
  for (const char* w : {"--tmpfs", "/tmp"}) a.push_back(w);
  if (!job.folder.empty()) {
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
  for (const char* w : {"--chdir", "/tmp", "--", "prlimit"}) a.push_back(w);
  a.push_back("--cpu=" + std::to_string(r.cpuSoft) + ":" + std::to_string(r.cpuHard));
  a.push_back("--as=" + std::to_string(r.memory));
  a.push_back("--stack=" + std::to_string(r.memory));
  a.push_back("--fsize=" + std::to_string(r.fileSize));
  a.push_back("--nproc=" + std::to_string(r.processes));
  a.push_back("--core=0");
  a.push_back("--");
  for (const std::string& w : job.argv) a.push_back(w);
  return a;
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
  uid_t user;      // the run's user id, 0: keep ours
  bool setLimits;  // without bubblewrap: the limits are set here
  Rlimits limits;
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
  if (p.setLimits) {
    struct rlimit cpu = {p.limits.cpuSoft, p.limits.cpuHard};
    struct rlimit mem = {p.limits.memory, p.limits.memory};
    struct rlimit file = {p.limits.fileSize, p.limits.fileSize};
    struct rlimit procs = {p.limits.processes, p.limits.processes};
    struct rlimit core = {0, 0};
    if (setrlimit(RLIMIT_CPU, &cpu) != 0 || setrlimit(RLIMIT_AS, &mem) != 0 ||
        setrlimit(RLIMIT_STACK, &mem) != 0 || setrlimit(RLIMIT_FSIZE, &file) != 0 ||
        setrlimit(RLIMIT_NPROC, &procs) != 0 || setrlimit(RLIMIT_CORE, &core) != 0)
      ChildFail(p.report, 1);
  }
  execve(p.program, p.argv, p.envp);
  // Without the sandbox the program is a copy the kit has just written: a child that
  // another of the kit's threads forked meanwhile holds it open for writing until that
  // child execs, a moment later.
  for (int tries = 0; errno == ETXTBSY && tries < 200; ++tries) {
    struct timespec pause = {0, 5'000'000};
    nanosleep(&pause, nullptr);
    execve(p.program, p.argv, p.envp);
  }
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

void KeepTail(std::string* tail, const char* bytes, std::size_t n, std::size_t keep) {
  tail->append(bytes, n);
  if (tail->size() > 2 * keep) tail->erase(0, tail->size() - keep);
}

bool Contains(const std::string& text, const char* what) {
  return text.find(what) != std::string::npos;
}

// Reads standard error and watches the child and the clock until the child ends or
// the wall-clock limit comes; true when the limit came first.
bool Watch(pid_t child, int pidfd, int errors, double wallSeconds, std::size_t keep,
           SandboxResult* result) {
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
    int ready = poll(fds, errorsOpen ? 2 : 1, timeout);
    if (ready < 0 && errno != EINTR) return false;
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

void DrainErrors(int errors, std::size_t keep, SandboxResult* result) {
  fcntl(errors, F_SETFL, fcntl(errors, F_GETFL) | O_NONBLOCK);
  char buffer[1 << 14];
  for (;;) {
    ssize_t got = read(errors, buffer, sizeof buffer);
    if (got <= 0) break;
    result->stderrBytes += got;
    KeepTail(&result->stderrTail, buffer, got, keep);
  }
}

void Classify(const SandboxJob& job, bool sandboxed, int status, const struct rusage& usage,
              SandboxResult* r) {
  const SandboxLimits& l = job.limits;
  if (WIFEXITED(status)) {
    int code = WEXITSTATUS(status);
    // bubblewrap reports a signal that ended the program as 128 + its number.
    if (sandboxed && code > 128 && code <= 128 + 64) {
      r->signal = code - 128;
    } else {
      r->exited = true;
      r->exitCode = code;
    }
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
  const std::string& e = r->stderrTail;
  r->memoryLimitHit =
      failed && !r->timeLimitHit &&
      (Contains(e, "std::bad_alloc") || Contains(e, "MemoryError") ||
       Contains(e, "Cannot allocate memory") || r->peakKib * 1024 >= l.memoryBytes / 10 * 9);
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

bool RunSandboxed(const SandboxOptions& options, const SandboxJob& job, SandboxResult* result,
                  std::string* message) {
  *result = SandboxResult();
  if (job.argv.empty()) {
    *message = "no program to run";
    return false;
  }
  Fd input;
  if (!CopyInput(job.input, &input, message)) return false;
  Fd output(open(job.output.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (output.fd < 0) {
    *message = Errno(job.output.string());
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
  std::vector<std::string> args = sandboxed ? BwrapArgs(options, job, folder) : job.argv;
  std::vector<std::string> env = {std::string("PATH=") + SandboxPath,
                                  "HOME=" + (sandboxed ? std::string("/tmp") : work.string())};
  const char* hostPath = std::getenv("PATH");
  std::string program = Resolve(args[0], sandboxed && hostPath ? hostPath : SandboxPath);
  std::vector<char*> argv = Pointers(args), envp = Pointers(env);
  ChildPlan plan{input.fd,
                 output.fd,
                 errorsWrite.fd,
                 reportWrite.fd,
                 folder.fds.data(),
                 folder.fds.size(),
                 root ? RunUid() : 0,
                 !sandboxed,
                 LimitsOf(job.limits),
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
  errorsWrite.Close();
  reportWrite.Close();
  statusWrite.Close();
  Fd pidfd(static_cast<int>(syscall(SYS_pidfd_open, keeper, 0)));
  pid_t main = -1;
  ssize_t got;
  do got = read(statusRead.fd, &main, sizeof main);
  while (got < 0 && errno == EINTR);
  if (got != sizeof main) main = -1;

  ChildError failure{};
  do got = read(reportRead.fd, &failure, sizeof failure);
  while (got < 0 && errno == EINTR);
  if (got == sizeof failure) {
    while (waitpid(keeper, nullptr, 0) < 0 && errno == EINTR) {
    }
    static const char* stages[] = {"cannot take the run's user id", "cannot set the limits",
                                   "cannot enter the working folder", "cannot run"};
    errno = failure.error;
    *message = Errno(std::string(stages[failure.stage]) + " " + program);
    return false;
  }

  double wall = job.limits.wallSeconds > 0 ? job.limits.wallSeconds : 2 * job.limits.cpuSeconds + 1;
  if (Watch(keeper, pidfd.fd, errorsRead.fd, wall, job.limits.stderrKept, result)) {
    // The program's group: bubblewrap and the sandbox with it, or the program and its
    // children; the keeper then reaps them and ends.
    result->wallKilled = true;
    if (main > 0) kill(-main, SIGKILL);
    if (Watch(keeper, pidfd.fd, errorsRead.fd, 2, job.limits.stderrKept, result))
      kill(keeper, SIGKILL);
  }
  int keeperStatus = 0;
  struct rusage usage {};
  while (wait4(keeper, &keeperStatus, 0, &usage) < 0 && errno == EINTR) {
  }
  result->wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  int status = 0;
  do got = read(statusRead.fd, &status, sizeof status);
  while (got < 0 && errno == EINTR);
  if (got != sizeof status) status = SIGKILL;  // the keeper itself was killed
  // Whatever may be left: the program's group, and as root every process of its user.
  if (main > 0) kill(-main, SIGKILL);
  if (plan.user != 0) KillRunUser(plan.user);
  DrainErrors(errorsRead.fd, job.limits.stderrKept, result);
  struct stat st {};
  if (fstat(output.fd, &st) == 0) result->outputBytes = static_cast<std::uint64_t>(st.st_size);
  Classify(job, sandboxed, status, usage, result);
  return true;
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

}  // namespace nolpkit
