/*
 * Writes files and prepares folders through POSIX calls, each function reporting failure as false
 * plus a message. ReplaceFile rests on WriteNewFile, which creates its target exclusively, and
 * then renames the result into place. MakeStagingFolder stands apart: filling and renaming its
 * folder is left to the caller.
 */
#include "safe_write.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "descriptor.h"
#include "messages.h"

namespace nolpkit {

namespace fs = std::filesystem;

bool WriteNewFile(const fs::path& path, std::string_view bytes, std::string* message) {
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
    // write may take fewer bytes than asked, so the rest goes round again.
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  // Closed by hand, since some file systems report a failed write only here.
  int closed = close(fd.fd);
  fd.fd = -1;
  if (closed != 0) {
    *message = ErrnoText(path, errno);
    return false;
  }
  return true;
}

bool ReplaceFile(const fs::path& path, std::string_view bytes, std::string* message) {
  fs::path partial = path;
  partial += ".partial";
  std::error_code ec;
  // A .partial left by an interrupted run would make O_EXCL refuse the new one.
  fs::remove(partial, ec);
  if (!WriteNewFile(partial, bytes, message)) return false;
  fs::rename(partial, path, ec);
  if (ec) {
    *message = PathError(path, ec);
    fs::remove(partial, ec);
    return false;
  }
  return true;
}

bool MakeStagingFolder(const fs::path& out, fs::path* staging, std::string* message) {
  fs::path parent = out.parent_path();
  if (parent.empty()) parent = ".";
  std::string pattern = (parent / ("." + out.filename().string() + ".partial-XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) {
    *message = parent.string() + ": " + std::strerror(errno) + " (making the package's folder)";
    return false;
  }
  *staging = name.data();
  // mkdtemp makes it for its owner alone; the folder is an ordinary one.
  mode_t mask = umask(0);
  // umask can be read only by setting it, so the old value goes straight back; 022 gives 0755.
  umask(mask);
  chmod(name.data(), 0777 & ~mask);
  return true;
}

}  // namespace nolpkit
