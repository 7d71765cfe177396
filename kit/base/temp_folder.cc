#include "base/temp_folder.h"

#include <errno.h>
#include <stdlib.h>

#include <vector>

#include "base/messages.h"

namespace nolpkit {

namespace fs = std::filesystem;

bool TempFolder::Make(std::string* message) {
  Remove();
  const char* base = getenv("TMPDIR");
  std::string pattern = (base != nullptr && *base != '\0') ? base : "/tmp";
  pattern += "/nolpkit.XXXXXX";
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
  if (ec) return false;
  path_.clear();
  return true;
}

}  // namespace nolpkit
