// Helpers shared by the tests: temporary folders, whole files, and programs run as
// real subprocesses with their standard output captured. Standard library and POSIX
// only, so that the kit's tests share them too (testing/kit_support.h); what touches
// the run-time's state is in testing/channel_state.h.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under /tmp, removed again with everything in it.
struct TempFolder {
  std::string path;
  TempFolder() {
    char pattern[] = "/tmp/nolp_test.XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempFolder() {
    std::string command = "rm -rf '" + path + "'";
    if (system(command.c_str()) != 0) {
    }
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

inline std::string ReadWhole(const std::string& name, bool* exists = nullptr) {
  std::string text;
  int fd = open(name.c_str(), O_RDONLY);
  if (exists != nullptr) *exists = fd >= 0;
  if (fd < 0) return text;
  char chunk[65536];
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(got));
  close(fd);
  return text;
}

// Writes `text` as the whole of the file `name`; false when it cannot.
inline bool WriteWhole(const std::string& name, const std::string& text) {
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool whole = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return close(fd) == 0 && whole;
}

inline bool Exists(const std::string& name) {
  return access(name.c_str(), F_OK) == 0;
}

// The test number k in two digits, and the names of its input and answer files.
inline std::string TwoDigits(int k) {
  return (k < 10 ? "0" : "") + std::to_string(k);
}
inline std::string InputName(int k) {
  return "nolp.i" + TwoDigits(k);
}
inline std::string AnswerName(int k) {
  return "nolp.o" + TwoDigits(k);
}

struct RunResult {
  int exitCode = -1;  // the exit status, -1 when the process was killed
  int signal = 0;     // the signal that killed it, 0 when it exited
  std::string out;    // everything it wrote to standard output
};

// A program started with standard output on a pipe (or on `output` when it is not
// -1) and standard input on /dev/null; Finish collects it. One that a failed
// assertion leaves behind, perhaps stopped, is killed.
struct Started {
  pid_t pid = -1;
  int out = -1;  // the reading end of its standard output; -1 when it has none here
  Started() = default;
  Started(const Started&) = delete;
  ~Started() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (out >= 0) close(out);
  }
};

inline void Start(Started& started, const std::vector<std::string>& argv, const std::string& folder,
                  int output = -1) {
  int fds[2] = {-1, -1};
  if (output < 0 && pipe2(fds, O_CLOEXEC) != 0) return;
  started.pid = fork();
  if (started.pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    int input = open("/dev/null", O_RDONLY);
    dup2(input, 0);
    dup2(output >= 0 ? output : fds[1], 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    signal(SIGPIPE, SIG_DFL);
    execv(args[0], args.data());
    _exit(127);
  }
  if (output < 0) {
    close(fds[1]);
    started.out = fds[0];
  }
}

inline RunResult Finish(Started& started) {
  RunResult result;
  char chunk[4096];
  ssize_t got;
  while (started.out >= 0 && (got = read(started.out, chunk, sizeof chunk)) > 0) {
    result.out.append(chunk, static_cast<size_t>(got));
  }
  if (started.out >= 0) close(started.out);
  started.out = -1;
  int status = 0;
  waitpid(started.pid, &status, 0);
  started.pid = -1;
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

// Runs `argv` in `folder` with standard output on a pipe (or on the file
// `outputFile`, when given) and standard input on /dev/null; gives its exit and
// what it wrote. Run "/bin/sh", "-c", ... for limits set with ulimit.
inline RunResult RunProgram(const std::vector<std::string>& argv, const std::string& folder,
                            const std::string& outputFile = "") {
  int output = -1;
  if (!outputFile.empty())
    output = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  Started started;
  Start(started, argv, folder, output);
  if (output >= 0) close(output);
  RunResult result = Finish(started);
  if (!outputFile.empty()) result.out = ReadWhole(outputFile);
  return result;
}

// The lines of a text whose lines end in CR LF; false in `clean` when a line end
// is anything else.
inline std::vector<std::string> CrLfLines(const std::string& text, bool* clean) {
  std::vector<std::string> lines;
  *clean = true;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      *clean = false;
      lines.push_back(text.substr(start));
      break;
    }
    std::string line = text.substr(start, end - start);
    if (line.find('\n') != std::string::npos) *clean = false;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

// True when `line` is a report line of the given head: "Runtime error N at 0x" or
// "  0x", followed by exactly eight upper-case hexadecimal digits.
inline bool HexLine(const std::string& line, const std::string& head) {
  if (line.size() != head.size() + 8 || line.compare(0, head.size(), head) != 0) return false;
  for (size_t i = head.size(); i < line.size(); ++i) {
    char c = line[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// Checks a whole report of error `code` with `frames` backtrace lines; gives "" when
// it is right, otherwise what is wrong.
inline std::string CheckReport(const std::string& report, int code, size_t frames) {
  bool clean = false;
  std::vector<std::string> lines = CrLfLines(report, &clean);
  if (!clean) return "line ends other than CR LF";
  if (lines.size() != frames + 3)
    return "expected " + std::to_string(frames + 3) + " lines, got " +
           std::to_string(lines.size()) + ": " + report;
  if (!HexLine(lines[0], "Runtime error " + std::to_string(code) + " at 0x"))
    return "first line: " + lines[0];
  if (lines[1] != "  0x" + lines[0].substr(lines[0].size() - 8)) return "second line: " + lines[1];
  for (size_t i = 2; i < 2 + frames; ++i) {
    if (!HexLine(lines[i], "  0x")) return "frame line: " + lines[i];
  }
  if (!lines.back().empty()) return "no empty last line";
  return "";
}

// What is missing for addr2line to turn addresses of `program` into source lines:
// "" when nothing is, otherwise addr2line itself or the line table that a build
// without -g (a plain Release build) leaves out.
inline std::string MissingLineTable(const std::string& program) {
  if (system("command -v addr2line >/dev/null 2>&1") != 0) return "no addr2line";
  std::string command = "readelf -S '" + program + "' 2>/dev/null | grep -q '\\.debug_line'";
  if (system(command.c_str()) != 0) {
    return program + " has no line table (built without -g) for addr2line to read";
  }
  return "";
}

}  // namespace testsupport
