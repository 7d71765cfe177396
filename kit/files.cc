/*
 * Gives the kit's commands their work on files and programs: comparing and writing files, private
 * temporary folders, finding the generator and running it, and passing signals on. MakeFreshSet
 * joins most of it: it finds the generator, makes a TempFolder and runs the program there through
 * RunProgram. RunProgram and the signal handler share the running child's pid, so a signal caught
 * while a SignalGuard lives reaches that child too. Functions that can fail mostly return false
 * and put the reason in message.
 */
#include "kit/files.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "kit/commands.h"

namespace nolpkit {

namespace fs = std::filesystem;

namespace {

// Reads until buffer is full or the file ends; the count read, -1 on an error.
ssize_t ReadFull(int fd, char* buffer, std::size_t size) {
  // One read may return less than asked before the end of the file, so it is repeated. A count
  // below size therefore means the file has ended, which CompareFiles relies on.
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = read(fd, buffer + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

std::string ErrnoText(const fs::path& path, int error) {
  return path.string() + ": " + std::strerror(error);
}

// A file descriptor closed when it goes.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  // Not copyable, because two owners would close the same descriptor number twice.
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

bool RequireFolder(const char* subcommand, const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return true;
  // ec is set when the path could not be examined; something there that is not a folder leaves it
  // clear, hence the fixed text.
  std::fprintf(stderr, "nolpkit %s: %s: %s\n", subcommand, dir.c_str(),
               ec ? ec.message().c_str() : "not a folder");
  return false;
}

// Reads both files in equal chunks and stops at the first byte that differs or where one file
// ends. The result is true whenever both could be read; whether they agree is in difference->same.
// On false, difference is left untouched.
bool CompareFiles(const fs::path& first, const fs::path& second, Difference* difference,
                  std::string* message) {
  Fd a(open(first.c_str(), O_RDONLY | O_CLOEXEC));
  if (a.fd < 0) {
    *message = ErrnoText(first, errno);
    return false;
  }
  Fd b(open(second.c_str(), O_RDONLY | O_CLOEXEC));
  if (b.fd < 0) {
    *message = ErrnoText(second, errno);
    return false;
  }
  constexpr std::size_t Chunk = 1 << 16;
  std::vector<char> bufferA(Chunk), bufferB(Chunk);
  Difference d;
  std::uint64_t lineStart = 0;  // offset of the first byte of d.line
  for (;;) {
    ssize_t gotA = ReadFull(a.fd, bufferA.data(), Chunk);
    if (gotA < 0) {
      *message = ErrnoText(first, errno);
      return false;
    }
    ssize_t gotB = ReadFull(b.fd, bufferB.data(), Chunk);
    if (gotB < 0) {
      *message = ErrnoText(second, errno);
      return false;
    }
    // Only the bytes both chunks hold can be compared; the buffers may still carry older bytes
    // past them.
    std::size_t common = static_cast<std::size_t>(std::min(gotA, gotB));
    auto [endA, endB] = std::mismatch(bufferA.begin(), bufferA.begin() + common, bufferB.begin());
    std::size_t same = static_cast<std::size_t>(endA - bufferA.begin());
    // Line and column of the first byte past the part that agrees.
    for (std::size_t i = 0; i < same; ++i) {
      if (bufferA[i] == '\n') {
        ++d.line;
        // For "ab\ncd" against "ab\ncx" four bytes agree. The line feed at i = 2 raises the line
        // by one and sets lineStart to 3; offset becomes 4, so the column is 4 - 3 + 1 = 2.
        lineStart = d.offset + i + 1;
      }
    }
    d.offset += same;
    // Unequal counts with an equal common part mean the shorter file ended here, and its side is
    // reported as -1.
    if (same < common || gotA != gotB) {
      d.same = false;
      d.column = d.offset - lineStart + 1;
      // The cast to unsigned char keeps a byte 0xff at 255, apart from the -1 that ShowByte prints
      // as end of file.
      d.first = same < static_cast<std::size_t>(gotA) ? static_cast<unsigned char>(*endA) : -1;
      d.second = same < static_cast<std::size_t>(gotB) ? static_cast<unsigned char>(*endB) : -1;
      break;
    }
    // The counts are equal here, so files whose size is a multiple of Chunk take one more round,
    // which reads nothing from either.
    if (gotA == 0) break;  // both ended together
  }
  if (d.same) d.column = d.offset - lineStart + 1;
  *difference = d;
  return true;
}

std::string ShowByte(int byte) {
  switch (byte) {
    case -1:
      return "end of file";
    case '\r':
      return "\\r";
    case '\n':
      return "\\n";
    case '\t':
      return "\\t";
    default:
      break;
  }
  if (byte >= 0x20 && byte < 0x7f) return std::string("'") + static_cast<char>(byte) + "'";
  static const char hex[] = "0123456789abcdef";
  // Two hex digits, high half first: 27 gives 27 >> 4 = 1 and 27 & 15 = 11, so \x1b.
  return std::string("\\x") + hex[byte >> 4] + hex[byte & 15];
}

// Drops the folder of an earlier call first. An empty TMPDIR counts as unset.
bool TempFolder::Make(std::string* message) {
  Remove();
  const char* base = getenv("TMPDIR");
  std::string pattern = (base != nullptr && *base != '\0') ? base : "/tmp";
  pattern += "/nolpkit.XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable buffer ending in a null byte.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) {
    *message = ErrnoText(pattern, errno) + " (making a private folder)";
    return false;
  }
  path_ = name.data();
  return true;
}

bool TempFolder::Remove() {
  if (path_.empty()) return true;
  std::error_code ec;
  fs::remove_all(path_, ec);
  // path_ is kept on failure, so a later call can try again.
  if (ec) return false;
  path_.clear();
  return true;
}

namespace {

// Written by the handler and read by ordinary code, hence volatile and sig_atomic_t.
volatile sig_atomic_t pendingSignal = 0;
volatile pid_t runningChild = 0;
constexpr std::array<int, 3> guardedSignals = {SIGINT, SIGHUP, SIGTERM};
struct sigaction previousActions[guardedSignals.size()];
int guardDepth = 0;

extern "C" void PassSignalOn(int signal) {
  pendingSignal = signal;
  pid_t child = runningChild;
  // The test matters because kill with pid 0 would signal the whole process group.
  if (child > 0) kill(child, signal);
}

}  // namespace

SignalGuard::SignalGuard() {
  // Only the outermost guard installs the handler. A nested one would save PassSignalOn as the
  // previous action, and the old actions would be lost.
  if (guardDepth++ > 0) return;
  struct sigaction action {};
  action.sa_handler = PassSignalOn;
  sigemptyset(&action.sa_mask);
  // Lets an interrupted read or waitpid resume after the handler instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < guardedSignals.size(); ++i)
    sigaction(guardedSignals[i], &action, &previousActions[i]);
}

SignalGuard::~SignalGuard() {
  if (--guardDepth > 0) return;
  for (std::size_t i = 0; i < guardedSignals.size(); ++i)
    sigaction(guardedSignals[i], &previousActions[i], nullptr);
}

int PendingSignal() {
  return pendingSignal;
}

// Ends the process by the signal itself, so that its parent sees a death by signal and not a plain
// exit. That needs the default action back and the signal unblocked. The _exit is a fallback, 130
// for SIGINT (128 + 2).
void RaisePendingSignal() {
  int signal = pendingSignal != 0 ? pendingSignal : SIGTERM;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);
}

bool RunProgram(const fs::path& program, const fs::path& folder, ProgramRun* run,
                std::string* message, std::size_t outputLimit) {
  *run = ProgramRun{};
  int output[2];
  // Both ends close on exec, so a program that starts leaves this pipe empty and the parent reads
  // end of file; a failed start leaves an errno in it.
  int failure[2];  // the child's errno when it cannot start the program
  if (pipe2(output, O_CLOEXEC) != 0 || pipe2(failure, O_CLOEXEC) != 0) {
    *message = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  // Built before the fork, since the child must not allocate memory.
  std::string programName = program.string();
  std::string folderName = folder.string();
  pid_t child = fork();
  if (child < 0) {
    *message = std::string("fork: ") + std::strerror(errno);
    for (int fd : {output[0], output[1], failure[0], failure[1]}) close(fd);
    return false;
  }
  if (child == 0) {
    // Only async-signal-safe calls between fork and exec.
    int error = 0;
    int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0 || dup2(input, 0) < 0 || dup2(output[1], 1) < 0) error = errno;
    // Comes before execv, so a relative program path is looked up from folder.
    if (error == 0 && chdir(folderName.c_str()) != 0) error = errno;
    if (error == 0) {
      char* const argv[] = {programName.data(), nullptr};
      execv(programName.c_str(), argv);
      error = errno;
    }
    ssize_t ignored = write(failure[1], &error, sizeof error);
    (void)ignored;
    // Not exit, which would run the parent's exit handlers and flush its copied stdio buffers a
    // second time.
    _exit(127);
  }
  runningChild = child;
  // While the parent held the write ends open, its reads would never meet end of file.
  close(output[1]);
  close(failure[1]);
  std::array<char, 4096> chunk;
  ssize_t got;
  while ((got = read(output[0], chunk.data(), chunk.size())) != 0) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Output past the limit is still read but dropped, so the child does not block on a full pipe.
    // With a limit of 10, 8 bytes held and 5 read, room is 2 and 2 are kept.
    std::size_t room = outputLimit - std::min(outputLimit, run->output.size());
    run->output.append(chunk.data(), std::min(room, static_cast<std::size_t>(got)));
  }
  close(output[0]);
  int error = 0;
  ssize_t failed;
  do failed = read(failure[0], &error, sizeof error);
  while (failed < 0 && errno == EINTR);
  close(failure[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Once the child is reaped its pid may be given to another process, which the handler must not
  // signal.
  runningChild = 0;
  if (failed == static_cast<ssize_t>(sizeof error)) {
    *message = ErrnoText(program, error);
    return false;
  }
  run->started = true;
  if (WIFEXITED(status)) run->exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run->signal = WTERMSIG(status);
  return true;
}

namespace {

bool Executable(const fs::path& path) {
  struct stat info;
  // The regular-file test is needed because a folder can pass X_OK as well.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The first executable name in the folders of PATH; empty when there is none.
fs::path SearchPath(const std::string& name) {
  const char* path = getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    std::size_t end = folders.find(':', start);
    std::string folder = folders.substr(start, end == std::string::npos ? end : end - start);
    // An empty entry in PATH means the current folder: "/bin::/opt" tries /bin, then ., then /opt.
    fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
    if (Executable(candidate)) return candidate;
    if (end == std::string::npos) return {};
    start = end + 1;
  }
}

}  // namespace

// Tries NOLPGEN, then the folder nolpkit is in, then PATH. A NOLPGEN that is set but unusable is
// an error and not a reason to try the others, so a different generator is never run silently.
bool FindGenerator(fs::path* generator, std::string* message) {
  const char* chosen = getenv("NOLPGEN");
  if (chosen != nullptr && *chosen != '\0') {
    fs::path path = chosen;
    // A name without a slash is searched on PATH, as a shell would do.
    if (path.native().find('/') == std::string::npos) path = SearchPath(chosen);
    if (!path.empty() && Executable(path)) {
      *generator = path;
      return true;
    }
    *message = std::string("NOLPGEN names ") + chosen + ", which is not an executable program";
    return false;
  }
  if (!selfPath.empty()) {
    fs::path beside = selfPath.parent_path() / "nolpgen";
    if (Executable(beside)) {
      *generator = beside;
      return true;
    }
  }
  fs::path onPath = SearchPath("nolpgen");
  if (!onPath.empty()) {
    *generator = onPath;
    return true;
  }
  *message = "no nolpgen beside nolpkit nor on PATH (NOLPGEN may name one)";
  return false;
}

bool MakeFreshSet(TempFolder* folder, fs::path* generator, std::string* message) {
  // The generator is looked for first, so no folder is made when there is none.
  if (!FindGenerator(generator, message) || !folder->Make(message)) return false;
  ProgramRun run;
  if (!RunProgram(*generator, folder->path(), &run, message)) return false;
  if (run.exitCode == 0) return true;
  *message = generator->string() +
             (run.signal != 0 ? " was ended by signal " + std::to_string(run.signal)
                              : " ended with exit status " + std::to_string(run.exitCode));
  if (run.output.empty()) {
    *message += " and wrote nothing";
  } else {
    *message += "; what it wrote:\n" + run.output;
    if (run.output.back() != '\n') *message += '\n';
  }
  return false;
}

bool WriteNewFile(const fs::path& path, std::string_view bytes, std::string* message) {
  // O_EXCL makes the open fail if anything has that name already, even a dangling symbolic link,
  // so nothing is overwritten.
  Fd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (fd.fd < 0) {
    *message = ErrnoText(path, errno);
    return false;
  }
  while (!bytes.empty()) {
    ssize_t put = write(fd.fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      *message = ErrnoText(path, errno);
      return false;
    }
    // A write may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  // Closed by hand because close can report a write error that came late. Setting fd to -1 keeps
  // the destructor from closing the number again.
  int closed = close(fd.fd);
  fd.fd = -1;
  if (closed != 0) {
    *message = ErrnoText(path, errno);
    return false;
  }
  return true;
}

std::string PathError(const fs::path& path, const std::error_code& ec) {
  return path.string() + ": " + ec.message();
}

std::string WithThousands(std::int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: 22111 has 5 digits, so at i =
    // 2 three are left, giving 22,111.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

}  // namespace nolpkit
