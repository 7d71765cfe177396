// A private temporary folder that goes again with everything in it, and the leftovers
// of the kit's own such folders that a killed run could not remove.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace nolpkit {

// A private folder made with mkdtemp under $TMPDIR (or /tmp when it is unset), removed
// with everything in it when the object goes.
class TempFolder {
 public:
  TempFolder() = default;
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() { Remove(); }
  // Makes the folder; false with message set when it cannot.
  bool Make(std::string* message);
  // Makes it from TempFolderPattern(kind); false with errno set when it cannot, the
  // name last tried (the pattern as mkdtemp left it) in *tried.
  bool MakeOfKind(const std::string& kind, std::string* tried);
  // Removes it now; true when it is gone.
  bool Remove();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The mkdtemp pattern of a private folder of the kit under $TMPDIR (or /tmp):
// "TMPDIR/KINDPID-START.XXXXXX", kind "nolpkit." (a fresh run's, TempFolder's) or
// "nolpkit-run-" (the solutions' runs), PID and START this process's id and start
// time, so that a later run tells a folder whose owner no longer runs. The first call
// in a process notes on standard error, once, such leftovers (NoteLeftovers).
std::string TempFolderPattern(const std::string& kind);

// A private folder of the kit left by a process that no longer runs.
struct Leftover {
  std::filesystem::path path;
  std::uintmax_t bytes = 0;  // what its files hold
};

// The leftovers in folder: the names TempFolderPattern makes whose owner (the pid, with
// the same start time) is gone, sorted. Only looked at, never removed.
std::vector<Leftover> FindLeftovers(const std::filesystem::path& folder);

// "nolpkit: note: PATH (N bytes) ..., left by a run that ended without removing it
// ...", a line for each, or "" when there are none.
std::string LeftoversText(const std::vector<Leftover>& leftovers);

}  // namespace nolpkit
