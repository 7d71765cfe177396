// The one way the kit retries a system call that a signal broke off.
#pragma once

#include <cerrno>

namespace nolpkit {

// f() again for as long as it fails with EINTR; what the last call returned. Only
// system calls and no allocation, so that a child between fork and exec may use it.
template <class F>
auto Retried(F f) {
  auto result = f();
  while (result == -1 && errno == EINTR) result = f();
  return result;
}

}  // namespace nolpkit
