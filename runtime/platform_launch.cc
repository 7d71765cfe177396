// The platform layer's process on POSIX: what is prepared at launch (signals that
// would kill a refused write, the standard descriptors, the floating-point unit),
// the main thread's stack (the report's frame walk stays inside it, the fault
// handling tells a stack overflow by it), the load address report addresses count
// from, and the exit.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/platform.h"

namespace {

uintptr_t stackLow = 0;
uintptr_t stackHigh = 0;
bool stackFound = false;

uintptr_t PageRoundUp(uintptr_t address) {
  uintptr_t page = getauxval(AT_PAGESZ);
  if (page == 0) page = 4096;
  return (address + page - 1) & ~(page - 1);
}

// The kernel marks the end of the main stack's mapping: the program's path name is
// the last thing on the stack, one pointer below that end. The stack limit counts
// from there. A path that does not lie above this frame is no such mark.
void FindStack() {
  stackFound = true;
  uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  const char* path = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (path == nullptr) return;
  uintptr_t top = PageRoundUp(reinterpret_cast<uintptr_t>(path) + strlen(path) + 1);
  if (top <= here) return;
  stackHigh = top;
  struct rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < top) {
    stackLow = PageRoundUp(top - static_cast<uintptr_t>(limit.rlim_cur));
  }
}

// A standard descriptor that the process was started without is taken by a
// descriptor on which every read and write fails as on a closed one. Otherwise the
// first file opened by name would get its number, pass for a standard handle, and
// never be closed, keeping its lock for the rest of the run.
void HoldClosedStdHandles() {
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat info;
    if (SysRetried([&] { return sysCalls.fstat(fd, &info); }) == 0 || errno != EBADF) continue;
    int held = SysRetried([] { return sysCalls.open("/", O_PATH, 0); });
    if (held < 0 || held == fd) continue;
    sysCalls.close(held);  // made once: Linux releases the descriptor whatever close says
  }
}

}  // namespace

void SysPrepareProcess() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  HoldClosedStdHandles();
  if (!stackFound) FindStack();
}

uintptr_t SysStackLow() {
  if (!stackFound) FindStack();
  return stackLow;
}
uintptr_t SysStackHigh() {
  if (!stackFound) FindStack();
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
