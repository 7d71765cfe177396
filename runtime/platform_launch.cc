// The platform layer's process on POSIX: what is prepared at launch (signals that
// would kill a refused write, the standard descriptors, the floating-point unit),
// the main thread's stack that the report's frame walk stays inside, the load
// address report addresses count from, and the exit.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/platform.h"

namespace {

uintptr_t stackLow = 0;
uintptr_t stackHigh = 0;

// Records the main thread's stack from where the process stands now: upward to the
// end of its mapping (the arguments and environment lie there, a few pages at most),
// downward as far as the stack limit lets it grow.
void RecordStack() {
  uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  struct rlimit limit;
  uintptr_t size = 8u << 20;
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    size = static_cast<uintptr_t>(limit.rlim_cur);
  }
  stackHigh = here + (1u << 20);
  stackLow = here > size ? here - size : 0;
}

// A standard descriptor that the process was started without is taken by a
// descriptor on which every read and write fails as on a closed one. Otherwise the
// first file opened by name would get its number, pass for a standard handle, and
// never be closed, keeping its lock for the rest of the run.
void HoldClosedStdHandles() {
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat info;
    if (sysCalls.fstat(fd, &info) == 0 || errno != EBADF) continue;
    int held = sysCalls.open("/", O_PATH, 0);
    if (held < 0 || held == fd) continue;
    int result;
    do {
      result = sysCalls.close(held);
    } while (result != 0 && errno == EINTR);
  }
}

}  // namespace

void SysPrepareProcess() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  HoldClosedStdHandles();
  RecordStack();
}

uintptr_t SysStackLow() {
  return stackLow;
}
uintptr_t SysStackHigh() {
  return stackHigh;
}

extern "C" char __executable_start;

uintptr_t SysImageBase() {
  return reinterpret_cast<uintptr_t>(&__executable_start);
}

void SysLoadFloatSetting() {
#if defined(__i386__) || defined(__x86_64__)
  const uint16_t controlWord = 0x1332;
  asm volatile("fninit\n\tfldcw %0" : : "m"(controlWord));
#endif
}

void SysExit(uint32_t code) {
  _exit(static_cast<int>(code & 0xFF));
}
