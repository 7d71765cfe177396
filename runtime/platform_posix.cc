// The platform layer on POSIX. Every system call goes through `sysCalls`; EINTR is
// retried here, so nothing above this file ever sees it.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/platform.h"

// ---- The system-call table ----

namespace {

int SysOpenCall(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int SysStatCall(const char* path, struct stat* info) { return ::stat(path, info); }

}  // namespace

const SysCalls sysDefaultCalls = {
    SysOpenCall, ::read, ::write, ::lseek, ::close, ::fstat, SysStatCall, ::flock, ::ftruncate,
};

SysCalls sysCalls = sysDefaultCalls;

// ---- Error codes ----

namespace {

uint32_t sysLastError = 0;

// Keeps the system code of a failed call made with `error` in errno.
void KeepErrno(int error, bool reading) { sysLastError = SysCodeOfErrno(error, reading); }

struct ErrnoRow {
  int error;
  uint32_t code;
};

// errno values to system codes. Every code stays below 256, as a POSIX exit status
// carries only 8 bits. ENOENT is refined by the caller (a missing directory).
const ErrnoRow errnoRows[] = {
    {ENOENT, SysFileNotFound},
    {ENOTDIR, SysPathNotFound},
    {EMFILE, SysTooManyOpenFiles},
    {ENFILE, SysTooManyOpenFiles},
    {EACCES, SysAccessDenied},
    {EPERM, SysAccessDenied},
    {EISDIR, SysAccessDenied},
    {EBADF, SysInvalidHandle},
    {ENOMEM, SysNotEnoughMemory},
    {EXDEV, SysNotSameDevice},
    {EROFS, SysWriteProtect},
    {ENXIO, SysNotReady},
    {ENODEV, SysNotReady},
    {EWOULDBLOCK, SysSharingViolation},
    {ETXTBSY, SysSharingViolation},
    {EEXIST, SysFileExists},
    {EINVAL, SysInvalidParameter},
    {EPIPE, SysBrokenPipe},
    {ENOSPC, SysDiskFull},
    {EDQUOT, SysDiskFull},
    {ELOOP, SysInvalidName},
    {EBUSY, SysBusy},
    {ENAMETOOLONG, SysFilenameTooLong},
    {EFBIG, SysFileTooLarge},
    {EOVERFLOW, SysFileTooLarge},
};

}  // namespace

uint32_t SysLastError() { return sysLastError; }

uint32_t SysCodeOfErrno(int error, bool reading) {
  if (error == EIO) return reading ? SysReadFault : SysWriteFault;
  for (const ErrnoRow& row : errnoRows) {
    if (row.error == error) return row.code;
  }
  return SysGeneralFailure;
}

// ---- Files ----

namespace {

// ENOENT means a missing directory on the path when the folder part of the name is
// not there; a name without a folder is looked up in the current directory.
uint32_t MissingCode(const char* name) {
  const char* slash = strrchr(name, '/');
  if (slash == nullptr || slash == name) return SysFileNotFound;
  char folder[256];
  size_t length = static_cast<size_t>(slash - name);
  if (length >= sizeof folder) return SysFileNotFound;
  memcpy(folder, name, length);
  folder[length] = 0;
  struct stat info;
  int result;
  do {
    result = sysCalls.stat(folder, &info);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return SysPathNotFound;
  return S_ISDIR(info.st_mode) ? SysFileNotFound : SysPathNotFound;
}

int RetryClose(int fd) {
  int result;
  do {
    result = sysCalls.close(fd);
  } while (result != 0 && errno == EINTR);
  return result;
}

// Fails the open of `fd` with `code`: the descriptor is released first.
OsHandle RefuseOpen(int fd, uint32_t code) {
  RetryClose(fd);
  sysLastError = code;
  return NoHandle;
}

// Takes the exclusive lock that stands for opening without sharing. A file system
// without locks lets the open go on without one.
bool LockWhole(int fd) {
  int result;
  do {
    result = sysCalls.flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return true;
  if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return true;
  sysLastError = errno == EWOULDBLOCK ? SysSharingViolation : SysCodeOfErrno(errno, false);
  return false;
}

}  // namespace

OsHandle SysOpenFile(const char* name, SysOpenKind kind) {
  int flags = (kind == SysOpenRead ? O_RDONLY : O_WRONLY) | O_CLOEXEC | O_NOCTTY;
  if (kind == SysOpenMake) flags |= O_CREAT;
  int fd;
  do {
    fd = sysCalls.open(name, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    sysLastError = errno == ENOENT ? MissingCode(name) : SysCodeOfErrno(errno, false);
    return NoHandle;
  }
  struct stat info;
  int result;
  do {
    result = sysCalls.fstat(fd, &info);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return RefuseOpen(fd, SysCodeOfErrno(errno, false));
  // A folder is no file: refused as the original system refuses it.
  if (S_ISDIR(info.st_mode)) return RefuseOpen(fd, SysAccessDenied);
  if (!LockWhole(fd)) return RefuseOpen(fd, sysLastError);
  if (kind == SysOpenMake && S_ISREG(info.st_mode) && info.st_size != 0) {
    do {
      result = sysCalls.ftruncate(fd, 0);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return RefuseOpen(fd, SysCodeOfErrno(errno, false));
  }
  return static_cast<OsHandle>(fd);
}

bool SysReadFile(OsHandle handle, uint8_t* bytes, uint32_t count, uint32_t* done) {
  ssize_t got;
  do {
    got = sysCalls.read(static_cast<int>(handle), bytes, count);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    *done = 0;
    KeepErrno(errno, true);
    return false;
  }
  *done = static_cast<uint32_t>(got);
  return true;
}

bool SysWriteFile(OsHandle handle, const uint8_t* bytes, uint32_t count, uint32_t* done) {
  ssize_t put;
  do {
    put = sysCalls.write(static_cast<int>(handle), bytes, count);
  } while (put < 0 && errno == EINTR);
  if (put < 0) {
    *done = 0;
    KeepErrno(errno, false);
    return false;
  }
  *done = static_cast<uint32_t>(put);
  return true;
}

bool SysSeekEnd(OsHandle handle) {
  off_t at;
  do {
    at = sysCalls.lseek(static_cast<int>(handle), 0, SEEK_END);
  } while (at < 0 && errno == EINTR);
  if (at < 0) {
    KeepErrno(errno, false);
    return false;
  }
  return true;
}

void SysCloseFile(OsHandle handle) { RetryClose(static_cast<int>(handle)); }

bool SysIsCharDevice(OsHandle handle) {
  struct stat info;
  int result;
  do {
    result = sysCalls.fstat(static_cast<int>(handle), &info);
  } while (result != 0 && errno == EINTR);
  return result == 0 && S_ISCHR(info.st_mode);
}

OsHandle SysStdHandle(uint32_t which) { return which; }

void SysExit(uint32_t code) { _exit(static_cast<int>(code & 0xFF)); }

// ---- The process ----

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

}  // namespace

// A standard descriptor that the process was started without is taken by a
// descriptor on which every read and write fails as on a closed one. Otherwise the
// first file opened by name would get its number, pass for a standard handle, and
// never be closed, keeping its lock for the rest of the run.
void HoldClosedStdHandles() {
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat info;
    if (sysCalls.fstat(fd, &info) == 0 || errno != EBADF) continue;
    int held = sysCalls.open("/", O_PATH, 0);
    if (held >= 0 && held != fd) RetryClose(held);
  }
}

void SysPrepareProcess() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  HoldClosedStdHandles();
  RecordStack();
}

uintptr_t SysStackLow() { return stackLow; }
uintptr_t SysStackHigh() { return stackHigh; }

extern "C" char __executable_start;

uintptr_t SysImageBase() { return reinterpret_cast<uintptr_t>(&__executable_start); }

void SysLoadFloatSetting() {
#if defined(__i386__) || defined(__x86_64__)
  const uint16_t controlWord = 0x1332;
  asm volatile("fninit\n\tfldcw %0" : : "m"(controlWord));
#endif
}

// ---- Processor faults ----
