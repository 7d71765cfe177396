// Helpers of the kit's tests: temporary folders, programs run as real subprocesses,
// and the real test set, written once by nolpgen and shared; whole files as every
// test reads and writes them (test_support.h). Standard library and POSIX only: the
// kit's tests see nothing of the program's own code.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "test_support.h"

namespace kittest {

namespace fs = std::filesystem;

// A fresh folder under the temporary folder, removed again with all it holds.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "nolpkit_test.XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// Every kit test program has a cache of its own (XDG_CACHE_HOME, which the kits it
// starts inherit), empty at its start and removed at its end: no test writes into the
// user's cache, and no result one test program cached answers for another.
class PrivateCache {
 public:
  PrivateCache() : owner_(getpid()) {
    std::string pattern = (fs::temp_directory_path() / "nolpkit_test_cache.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    setenv("XDG_CACHE_HOME", pattern.c_str(), 1);
  }
  // Removed by the test program alone, never by a child forked from it.
  ~PrivateCache() {
    std::error_code ignored;
    if (!path_.empty() && getpid() == owner_) fs::remove_all(path_, ignored);
  }
  PrivateCache(const PrivateCache&) = delete;
  PrivateCache& operator=(const PrivateCache&) = delete;
  const fs::path& path() const { return path_; }

 private:
  pid_t owner_;
  fs::path path_;
};
inline PrivateCache privateCache;

using testsupport::ReadWhole;
using testsupport::TwoDigits;
using testsupport::WriteWhole;

struct RunResult {
  int exitCode = -1;  // -1 when a signal ended it
  int signal = 0;
  std::string out;
  std::string err;
};

// Runs argv in folder with standard input from input ("" for /dev/null); what it
// writes to standard output and standard error is kept in files of a private folder,
// so that neither can fill a pipe and stall it. With cpuSeconds, under that limit of
// processor time (the kernel sends SIGXCPU, then SIGKILL a second later).
inline RunResult Run(const std::vector<std::string>& argv, const fs::path& folder = ".",
                     const std::string& input = "", int cpuSeconds = 0) {
  TempFolder capture;
  const std::string outName = capture / "out";
  const std::string errName = capture / "err";
  const std::string inName = input.empty() ? "/dev/null" : input;
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    if (cpuSeconds > 0) {
      rlimit cpu{static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds) + 1};
      setrlimit(RLIMIT_CPU, &cpu);
    }
    int in = open(inName.c_str(), O_RDONLY);
    int out = open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int err = open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  RunResult result;
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return result;
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.out = ReadWhole(outName);
  result.err = ReadWhole(errName);
  return result;
}

// True when some process's command line holds marker: what a test looks for to see
// that nothing of a run outlived it.
inline bool ProcessWith(const std::string& marker) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (ReadWhole(entry.path() / "cmdline").find(marker) != std::string::npos) return true;
  }
  return false;
}

// A shell command line, for pipes.
inline RunResult RunShell(const std::string& command, const fs::path& folder = ".") {
  return Run({"/bin/sh", "-c", command}, folder);
}

// A judging system's own tool that a test runs (problemtools' verifyproblem, BAPCtools'
// bt), found as its user has it: where the environment variable names it, else on PATH.
struct Tool {
  fs::path path;          // empty when there is none
  std::string problem;    // why there is none, for the test's message
  bool misnamed = false;  // the variable names no program: a fault of the setting, not a skip
};

inline bool IsProgram(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && access(path.c_str(), X_OK) == 0;
}

inline Tool FindTool(const std::string& variable, const std::string& program) {
  Tool tool;
  if (const char* named = getenv(variable.c_str()); named != nullptr && *named != '\0') {
    if (IsProgram(named)) {
      tool.path = named;
    } else {
      tool.misnamed = true;
      tool.problem = variable + "=" + named + " names no executable program";
    }
    return tool;
  }
  const char* path = getenv("PATH");
  std::string folders = path != nullptr ? path : "";
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t colon = folders.find(':', start);
    if (colon == std::string::npos) colon = folders.size();
    const fs::path candidate = fs::path(folders.substr(start, colon - start)) / program;
    if (colon > start && IsProgram(candidate)) {
      tool.path = candidate;
      return tool;
    }
    start = colon + 1;
  }
  tool.problem =
      program + " is not on PATH and " + variable + " names none: nothing to run it with";
  return tool;
}

// The folder of the real test set. ctest writes it once before the kit's tests (the
// fixture kit_set); a test program started by hand writes it itself when missing.
inline const fs::path& TestSet() {
  static const fs::path folder = [] {
    fs::path set = NOLP_KIT_SET_DIR;
    if (!fs::exists(set / "nolp.o48")) {
      fs::create_directories(set);
      Run({NOLPGEN_PATH}, set);
    }
    return set;
  }();
  return folder;
}

// A private copy of the set that a test may change: links to the input files (never
// written) and copies of the answer files.
inline void CopySet(const fs::path& to) {
  for (int k = 1; k <= 48; ++k) {
    fs::create_symlink(TestSet() / ("nolp.i" + TwoDigits(k)), to / ("nolp.i" + TwoDigits(k)));
    fs::copy_file(TestSet() / ("nolp.o" + TwoDigits(k)), to / ("nolp.o" + TwoDigits(k)));
  }
}

// Built under AddressSanitizer or UBSan, whose run-time takes address space,
// descriptors and threads of its own: limits set for a test measure the sanitizer too.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
inline constexpr bool Sanitized = true;
#else
inline constexpr bool Sanitized = false;
#endif
#else
inline constexpr bool Sanitized = false;
#endif

// A listening TCP socket on the loopback, at a port the system chose: the descriptor
// (-1 when none could be made) and the port.
struct Listener {
  int fd = -1;
  int port = 0;
};

inline Listener ListenOnLoopback() {
  Listener l;
  l.fd = socket(AF_INET, SOCK_STREAM, 0);
  if (l.fd < 0) return l;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(l.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(l.fd, 4) != 0 ||
      getsockname(l.fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(l.fd);
    l.fd = -1;
    return l;
  }
  l.port = ntohs(address.sin_port);
  return l;
}

// Starts argv (argv[0] a path) with its standard streams on /dev/null and the
// variables of env set; the child's pid, for the test to signal and wait for.
inline pid_t StartQuietly(std::vector<std::string> argv,
                          const std::vector<std::pair<std::string, std::string>>& env) {
  pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return child;
}

}  // namespace kittest
