/*
 * Opens and reads files by path, refusing what is not a regular file. The type is checked on the
 * open descriptor, not the path, so the check and the reads that follow concern the same file.
 */
#include "base/read_open.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/descriptor.h"
#include "base/messages.h"
#include "base/retry.h"

namespace nolpkit {

const char* KindOfFile(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a regular file";
}

int OpenRegularForReading(const std::filesystem::path& path, std::string* message) {
  // O_NONBLOCK keeps the open of a FIFO without a writer from waiting; it is cleared again once
  // the file proves regular.
  const int fd =
      Retried([&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY); });
  if (fd < 0) {
    *message = ErrnoText(path, errno);
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    *message = ErrnoText(path, errno);
    close(fd);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    *message = path.string() + ": " + KindOfFile(info.st_mode) + ", which nolpkit does not read";
    close(fd);
    // Set after close, which may change errno itself.
    errno = EINVAL;
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool SomethingAt(const std::filesystem::path& path) {
  struct stat info;
  // lstat does not follow links, so a dangling one counts as something; so does a path that fails
  // for a reason other than ENOENT.
  return lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

bool ReadRegularFile(const std::filesystem::path& path, std::size_t limit, std::string* bytes,
                     std::string* message) {
  Fd fd(OpenRegularForReading(path, message));
  if (fd.fd < 0) return false;
  bytes->clear();
  char buffer[1 << 16];
  while (bytes->size() <= limit) {
    // Reads up to one byte past limit, so that a larger file shows in the size: with limit 7, a
    // file of 9 bytes yields 8.
    const std::size_t want = std::min(sizeof buffer, limit + 1 - bytes->size());
    const ssize_t got = Retried([&] { return read(fd.fd, buffer, want); });
    if (got < 0) {
      *message = ErrnoText(path, errno);
      return false;
    }
    if (got == 0) break;
    bytes->append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

}  // namespace nolpkit
