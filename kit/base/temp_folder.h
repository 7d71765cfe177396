// A private temporary folder that goes again with everything in it.
#pragma once

#include <filesystem>
#include <string>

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
  // Removes it now; true when it is gone.
  bool Remove();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace nolpkit
