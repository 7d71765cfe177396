/*
 * Finds the generator program and runs it in a fresh temporary folder. The search goes from the
 * environment's choice to the neighbour of self to PATH, and each candidate must pass the same
 * test of being an executable regular file. The run starts only after both the search and the
 * making of the folder succeed, and a failed run is turned into a message that carries the
 * program's own output.
 */
#include "fresh_set.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "program_run.h"

namespace nolpkit {

namespace fs = std::filesystem;

namespace {

// stat follows links, so a link to a program counts. The regular file test is needed because
// access with X_OK also accepts a folder that may be entered.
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
    // An empty entry means the current folder: "/a::/b" gives "/a", then "." and then "/b". The
    // last entry has no colon after it, so npos takes the rest.
    std::string folder = folders.substr(start, end == std::string::npos ? end : end - start);
    fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
    if (Executable(candidate)) return candidate;
    if (end == std::string::npos) return {};
    start = end + 1;
  }
}

}  // namespace

bool FindGenerator(const fs::path& self, fs::path* generator, std::string* message) {
  const char* chosen = getenv("NOLPGEN");
  if (chosen != nullptr && *chosen != '\0') {
    fs::path path = chosen;
    if (path.native().find('/') == std::string::npos) path = SearchPath(chosen);
    // SearchPath answers an empty path when it finds nothing. A wrong NOLPGEN ends the search
    // here, so another generator never quietly takes its place.
    if (!path.empty() && Executable(path)) {
      *generator = path;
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
  if (!onPath.empty()) {
    *generator = onPath;
    return true;
  }
  *message = "no nolpgen beside nolpkit nor on PATH (NOLPGEN may name one)";
  return false;
}

bool MakeFreshSet(const fs::path& self, TempFolder* folder, fs::path* generator,
                  std::string* message) {
  if (!FindGenerator(self, generator, message) || !folder->Make(message)) return false;
  ProgramRun run;
  if (!RunProgram(*generator, folder->path(), &run, message)) return false;
  // A run ended by a signal has exitCode -1, so this one test covers both kinds of failure.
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

}  // namespace nolpkit
