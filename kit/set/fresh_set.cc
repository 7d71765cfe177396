#include "set/fresh_set.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <vector>

#include "base/program_run.h"
#include "set/set_files.h"

namespace nolpkit {

namespace fs = std::filesystem;

namespace {

bool Executable(const fs::path& path) {
  struct stat info;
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
    fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
    if (Executable(candidate)) return candidate;
    if (end == std::string::npos) return {};
    start = end + 1;
  }
}

// "; what it wrote:" and the generator's console output, ended by a line end.
std::string WhatItWrote(const std::string& output) {
  std::string text = "; what it wrote:\n" + output;
  if (output.back() != '\n') text += '\n';
  return text;
}

}  // namespace

bool FindGenerator(const fs::path& self, fs::path* generator, std::string* message) {
  const char* chosen = getenv("NOLPGEN");
  if (chosen != nullptr && *chosen != '\0') {
    fs::path path = chosen;
    if (path.native().find('/') == std::string::npos) path = SearchPath(chosen);
    // Made absolute here, once, from the folder the user named it in: the generator
    // runs in a private folder, where a relative name would name nothing.
    std::error_code ec;
    if (!path.empty() && Executable(path)) path = fs::absolute(path, ec);
    if (!path.empty() && Executable(path) && !ec) {
      *generator = path.lexically_normal();
      return true;
    }
    *message = std::string("NOLPGEN names ") + chosen + ", which is not an executable program";
    return false;
  }
  if (!self.empty()) {
    fs::path beside = self.parent_path() / "nolpgen";
    if (Executable(beside)) {
      *generator = beside;
      return true;
    }
  }
  fs::path onPath = SearchPath("nolpgen");
  std::error_code ec;
  if (!onPath.empty()) onPath = fs::absolute(onPath, ec);
  if (!onPath.empty() && !ec) {
    *generator = onPath.lexically_normal();
    return true;
  }
  *message = "no nolpgen beside nolpkit nor on PATH (NOLPGEN may name one)";
  return false;
}

bool MakeFreshSet(const fs::path& self, TempFolder* folder, fs::path* generator,
                  std::string* message, bool* ran) {
  if (ran != nullptr) *ran = false;
  if (!FindGenerator(self, generator, message) || !folder->Make(message)) return false;
  ProgramRun run;
  if (!RunProgram(*generator, folder->path(), &run, message)) return false;
  if (ran != nullptr) *ran = true;
  if (run.exitCode == 0) {
    // Success by its exit status alone is not enough: the 96 files must be there, and
    // what is missing is named without the private folder's path.
    std::vector<std::string> absent;
    for (int k = 1; k <= TestCount; ++k) {
      for (const std::string& name : {InputName(k), AnswerName(k)}) {
        std::error_code ec;
        if (!fs::is_regular_file(fs::symlink_status(folder->path() / name, ec)))
          absent.push_back(name);
      }
    }
    if (absent.empty()) return true;
    *message = generator->string() + " ended with exit status 0 but wrote ";
    if (absent.size() == 2 * static_cast<std::size_t>(TestCount)) {
      *message += "no files of the set";
    } else {
      *message += "no " + absent[0];
      if (absent.size() > 1)
        *message += " (nor " + std::to_string(absent.size() - 1) + " more of the set's files)";
    }
    if (!run.output.empty()) *message += WhatItWrote(run.output);
    return false;
  }
  *message = generator->string() +
             (run.signal != 0 ? " was ended by signal " + std::to_string(run.signal)
                              : " ended with exit status " + std::to_string(run.exitCode));
  *message += run.output.empty() ? " and wrote nothing" : WhatItWrote(run.output);
  return false;
}

}  // namespace nolpkit
