// Solutions made ready to run: what language a file is in, its copy in a private
// folder, and the compile of a source in a sandbox of its own under the compile's
// limits (a compile error recorded, never a failure of the kit).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "trial/run_cache.h"
#include "trial/sandbox.h"
#include "trial/solution_run.h"
#include "trial/verdicts.h"

namespace nolpkit {

inline constexpr std::size_t CompilerKept = 1 << 16;  // bytes of the compiler's messages kept
// The first line of a compile error's messages when a limit stopped the compile.
inline constexpr const char* CompileStopped = "compile stopped by the ";
inline constexpr int CompilerLinesShown = 8;

enum class Language { Executable, Cpp, C, Python };

// A solution made ready to run.
struct Solution {
  std::filesystem::path path;
  std::string name;  // as given
  Language language = Language::Executable;
  Expect expect = Expect::None;
  std::filesystem::path folder;  // its private folder, bound into the sandbox
  std::vector<std::string> argv;
  bool compileError = false;
  std::string compilerLines;  // the compiler's first lines, for CE
  std::string failure;        // could not be prepared at all: why
  std::string identity;       // what the program run is, for the cache's keys (with a cache)
  std::vector<Cell> cells;    // one per test
};

// The limits of a compile.
struct CompilePlan {
  SandboxLimits limits;
};

// The compile's limits as the options give them.
CompilePlan CompilePlanOf(const RunOptions& options);

// The language of the file at path by its name (an executable when none fits); false
// with message set when it is no file, or neither a source nor an executable.
bool LanguageOf(const std::filesystem::path& path, Language* language, std::string* message);

// Copies the solution into its folder and compiles it there; the folder then holds all
// the run needs. False only where the kit itself failed (failure set); a compile error
// is recorded in the solution. With cache, a compile made before is taken from it (the
// program's bytes checked by their digest), a new one is stored unless a limit stopped
// it, and s->identity is set.
bool Prepare(Solution* s, const SandboxOptions& sandbox, const CompilePlan& plan,
             TrialCache* cache = nullptr);

}  // namespace nolpkit
