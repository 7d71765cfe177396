// A file descriptor closed when it goes.
#pragma once

#include <unistd.h>

namespace nolpkit {

struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Close(); }
  // Closes it now; the object then holds none.
  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

}  // namespace nolpkit
