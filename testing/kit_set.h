// Support for the kit's tests: one real test set made by nolpgen once per test
// program, private folders, whole files, and nolpkit run as a real subprocess with its
// exit status and both outputs kept. It includes nothing of the program's own code.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace kittest {

namespace fs = std::filesystem;

// A fresh folder under $TMPDIR or /tmp, removed with everything in it.
class Folder {
 public:
  Folder() {
    const char* base = getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/nolpkit_test.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) != nullptr) path_ = name.data();
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

inline std::string ReadWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool WriteWhole(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

// What a program run by Launch did.
struct Outcome {
  int status = -1;  // exit status; 128 + signal when a signal ended it; -1 not started
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs argv[0] (a path) with the rest as its arguments, in folder, with the extra
// environment settings NAME=VALUE given; standard input on /dev/null.
inline Outcome Launch(const std::vector<std::string>& argv, const fs::path& folder = ".",
                      const std::vector<std::string>& environment = {}) {
  Outcome outcome;
  Folder scratch;
  fs::path outFile = scratch / "out";
  fs::path errFile = scratch / "err";
  pid_t child = fork();
  if (child < 0) return outcome;
  if (child == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(folder.c_str()) != 0)
      _exit(126);
    for (const std::string& setting : environment) {
      std::size_t equals = setting.find('=');
      setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.out = ReadWhole(outFile);
  outcome.err = ReadWhole(errFile);
  return outcome;
}

// The test set of one nolpgen run, made the first time it is asked for and shared by
// every test of the program; the tests only read it.
inline const fs::path& SharedSet() {
  static Folder folder;
  static bool made = [] {
    Outcome run = Launch({NOLPGEN_PATH}, folder.path());
    return run.status == 0;
  }();
  static const fs::path none;
  return made ? folder.path() : none;
}

// The 96 file names of a set.
inline std::vector<std::string> SetNames() {
  std::vector<std::string> names;
  for (int k = 1; k <= 48; ++k) {
    std::string number = std::to_string(100 + k).substr(1);
    names.push_back("nolp.i" + number);
    names.push_back("nolp.o" + number);
  }
  return names;
}

// A copy of the shared set in folder, for a test that changes it.
inline bool CopySet(const fs::path& folder) {
  std::error_code ec;
  for (const std::string& name : SetNames()) {
    fs::copy_file(SharedSet() / name, folder / name, ec);
    if (ec) return false;
  }
  return true;
}

// Every regular file under root, as paths relative to it, sorted.
inline std::vector<std::string> FilesUnder(const fs::path& root) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).string());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace kittest
