// The platform layer's files and descriptors on POSIX: the system-call table, the
// mapping of errno to system codes, and opening, reading, writing, seeking and
// closing by handle. Every call but close is made through SysRetried, so nothing
// above this layer ever sees EINTR.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/platform.h"

// ---- The system-call table ----

namespace {

int SysOpenCall(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}
int SysStatCall(const char* path, struct stat* info) {
  return ::stat(path, info);
}

}  // namespace

const SysCalls sysDefaultCalls = {
    SysOpenCall, ::read, ::write, ::lseek, ::close, ::fstat, SysStatCall, ::flock, ::ftruncate,
};

SysCalls sysCalls = sysDefaultCalls;

// ---- Error codes ----

namespace {

uint32_t sysLastError = 0;

// Keeps the system code of a failed call made with `error` in errno.
void KeepErrno(int error, bool reading) {
  sysLastError = SysCodeOfErrno(error, reading);
}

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

uint32_t SysLastError() {
  return sysLastError;
}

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
  if (SysRetried([&] { return sysCalls.stat(folder, &info); }) != 0) return SysPathNotFound;
  return S_ISDIR(info.st_mode) ? SysFileNotFound : SysPathNotFound;
}

// Linux releases the descriptor even when close fails, an interrupted close included,
// so a close is made once and never retried: a second try could only release a
// descriptor that another open has been given since. An interrupted close counts as
// done.
bool CloseOnce(int fd) {
  return sysCalls.close(fd) == 0 || errno == EINTR;
}

// Fails the open of `fd` with `code`: the descriptor is released first.
OsHandle RefuseOpen(int fd, uint32_t code) {
  CloseOnce(fd);
  sysLastError = code;
  return NoHandle;
}

// Takes the exclusive lock that stands for opening without sharing. A file system
// without locks lets the open go on without one.
bool LockWhole(int fd) {
  if (SysRetried([&] { return sysCalls.flock(fd, LOCK_EX | LOCK_NB); }) == 0) return true;
  if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return true;
  sysLastError = errno == EWOULDBLOCK ? SysSharingViolation : SysCodeOfErrno(errno, false);
  return false;
}

// What the layer keeps of a file it opened by name, from its open to its close: the
// kind of file the open's fstat found, so that asking for it again makes no system
// call, and for a regular file opened for reading, a slot of bytes read ahead. A
// handle without a record (a standard handle, or one opened while every record was
// in use) is asked with fstat and read directly, as before.
// A read-ahead slot: a regular file is read in reads of AheadBytes, and refills are
// served from them in the same order. Served bytes are always the next bytes of the
// file, so a refill sees what reads of its own size would have seen.
constexpr uint32_t AheadBytes = 64u << 10;

struct AheadSlot {
  bool used;                  // the slot belongs to an open record
  uint32_t next;              // the next byte to hand out
  uint32_t end;               // the end of the bytes read ahead
  uint8_t bytes[AheadBytes];  // the bytes read ahead
};

struct OpenRecord {
  OsHandle handle;   // the handle, while `used`
  AheadSlot* ahead;  // the read-ahead slot in aheadSlots, nullptr for none
  bool used;         // the record stands for an open handle
  bool charDevice;   // fstat at the open said S_ISCHR
};

OpenRecord openRecords[8];
AheadSlot aheadSlots[2];

// A refill asks for its handle's record twice (its kind, then its bytes read ahead),
// and the refills of a file follow each other, so the record found last is tried
// first.
OpenRecord* foundRecord = nullptr;

[[gnu::noinline]] OpenRecord* SearchRecord(OsHandle handle) {
  for (OpenRecord& record : openRecords) {
    if (record.used && record.handle == handle) {
      foundRecord = &record;
      return foundRecord;
    }
  }
  return nullptr;
}

// The record found last when it stands for `handle`, nullptr otherwise.
[[gnu::always_inline]] inline OpenRecord* FoundRecordOf(OsHandle handle) {
  OpenRecord* found = foundRecord;
  return found != nullptr && found->used && found->handle == handle ? found : nullptr;
}

[[gnu::always_inline]] inline OpenRecord* RecordOf(OsHandle handle) {
  if (OpenRecord* found = FoundRecordOf(handle)) return found;
  return SearchRecord(handle);
}

OpenRecord* FreeRecord() {
  for (OpenRecord& record : openRecords) {
    if (!record.used) return &record;
  }
  return nullptr;
}

// A free slot, now taken and empty; nullptr when every slot is in use.
AheadSlot* TakeSlot() {
  for (AheadSlot& slot : aheadSlots) {
    if (slot.used) continue;
    slot.used = true;
    slot.next = 0;
    slot.end = 0;
    return &slot;
  }
  return nullptr;
}

// Drops the bytes read ahead for `handle`, if any.
void DropAhead(OsHandle handle) {
  const OpenRecord* record = RecordOf(handle);
  if (record == nullptr || record->ahead == nullptr) return;
  record->ahead->next = 0;
  record->ahead->end = 0;
}

// Records a handle just opened, of the kind `info` tells; nothing when every record
// is in use.
void RecordOpen(int fd, const struct stat& info, SysOpenKind kind) {
  OpenRecord* record = FreeRecord();
  if (record == nullptr) return;
  *record = {static_cast<OsHandle>(fd), nullptr, true, S_ISCHR(info.st_mode)};
  if (kind == SysOpenRead && S_ISREG(info.st_mode)) record->ahead = TakeSlot();
}

void ForgetRecord(OsHandle handle) {
  OpenRecord* record = RecordOf(handle);
  if (record == nullptr) return;
  if (record->ahead != nullptr) record->ahead->used = false;
  record->used = false;
}

// One read of at most `count` bytes, EINTR retried; the errno is kept on failure.
bool ReadOnce(int fd, uint8_t* bytes, uint32_t count, uint32_t* done) {
  ssize_t got = SysRetried([&] { return sysCalls.read(fd, bytes, count); });
  if (got < 0) {
    *done = 0;
    KeepErrno(errno, true);
    return false;
  }
  *done = static_cast<uint32_t>(got);
  return true;
}

// A read served from the slot: when it is empty, one read of AheadBytes fills it
// first (a failed read or the end of the data is the refill's own result then).
bool ReadAhead(AheadSlot& slot, int fd, uint8_t* bytes, uint32_t count, uint32_t* done) {
  if (slot.next == slot.end) {
    uint32_t got = 0;
    bool read = ReadOnce(fd, slot.bytes, AheadBytes, &got);
    slot.next = 0;
    slot.end = got;
    if (!read || got == 0) {
      *done = 0;
      return read;
    }
  }
  uint32_t served = slot.end - slot.next < count ? slot.end - slot.next : count;
  memcpy(bytes, slot.bytes + slot.next, served);
  slot.next += served;
  *done = served;
  return true;
}

// A FIFO or a socket under a file's name: no file at all to the original system, and
// an open of one would wait for a process at its other end, which may never come.
bool IsPipeLike(mode_t mode) {
  return S_ISFIFO(mode) || S_ISSOCK(mode);
}

}  // namespace

OsHandle SysOpenFile(const char* name, SysOpenKind kind) {
  int flags = (kind == SysOpenRead ? O_RDONLY : O_WRONLY) | O_CLOEXEC | O_NOCTTY;
  if (kind == SysOpenMake) flags |= O_CREAT;
  // Opened without waiting for the other end of a FIFO: an open of one would wait
  // for a process at that end, which may never come.
  int fd = SysRetried([&] { return sysCalls.open(name, flags | O_NONBLOCK, 0666); });
  if (fd < 0) {
    // A file being made is missing only when its folder is, the current one
    // included once it has been removed.
    struct stat named;
    if (errno == ENOENT && kind == SysOpenMake) {
      sysLastError = SysPathNotFound;
    } else if (errno == ENXIO && SysRetried([&] { return sysCalls.stat(name, &named); }) == 0 &&
               IsPipeLike(named.st_mode)) {
      // A FIFO that nothing reads: as the FIFO below.
      sysLastError = SysAccessDenied;
    } else {
      sysLastError = errno == ENOENT ? MissingCode(name) : SysCodeOfErrno(errno, false);
    }
    return NoHandle;
  }
  struct stat info;
  if (SysRetried([&] { return sysCalls.fstat(fd, &info); }) != 0) {
    return RefuseOpen(fd, SysCodeOfErrno(errno, false));
  }
  // A device is opened again as a wait-all descriptor, so that its transfers wait as
  // on the original system; a disk file knows no difference.
  if (S_ISCHR(info.st_mode)) {
    CloseOnce(fd);
    fd = SysRetried([&] { return sysCalls.open(name, flags, 0666); });
    if (fd < 0) {
      sysLastError = SysCodeOfErrno(errno, false);
      return NoHandle;
    }
    if (SysRetried([&] { return sysCalls.fstat(fd, &info); }) != 0) {
      return RefuseOpen(fd, SysCodeOfErrno(errno, false));
    }
  }
  // A folder is no file: refused as the original system refuses it. So is a FIFO,
  // which no name of a file could stand for there.
  if (S_ISDIR(info.st_mode) || IsPipeLike(info.st_mode)) return RefuseOpen(fd, SysAccessDenied);
  if (!LockWhole(fd)) return RefuseOpen(fd, sysLastError);
  if (kind == SysOpenMake && S_ISREG(info.st_mode) && info.st_size != 0 &&
      SysRetried([&] { return sysCalls.ftruncate(fd, 0); }) != 0) {
    return RefuseOpen(fd, SysCodeOfErrno(errno, false));
  }
  RecordOpen(fd, info, kind);
  return static_cast<OsHandle>(fd);
}

namespace {

[[gnu::noinline]] bool ReadFileInFull(OsHandle handle, uint8_t* bytes, uint32_t count,
                                      uint32_t* done) {
  const OpenRecord* record = RecordOf(handle);
  if (record != nullptr && record->ahead != nullptr) {
    return ReadAhead(*record->ahead, static_cast<int>(handle), bytes, count, done);
  }
  return ReadOnce(static_cast<int>(handle), bytes, count, done);
}

// The write that failed once, made again while a signal interrupts it.
[[gnu::noinline]] bool WriteFileAgain(OsHandle handle, const uint8_t* bytes, uint32_t count,
                                      uint32_t* done) {
  ssize_t put = -1;
  if (errno == EINTR) {
    put = SysRetried([&] { return sysCalls.write(static_cast<int>(handle), bytes, count); });
  }
  if (put < 0) {
    *done = 0;
    KeepErrno(errno, false);
    return false;
  }
  *done = static_cast<uint32_t>(put);
  return true;
}

}  // namespace

bool SysReadFile(OsHandle handle, uint8_t* bytes, uint32_t count, uint32_t* done) {
  // Nearly every read is a refill of the file read last, served whole from the
  // bytes read ahead; anything else takes every step.
  const OpenRecord* record = FoundRecordOf(handle);
  if (record != nullptr && record->ahead != nullptr) {
    AheadSlot& slot = *record->ahead;
    // At least `count` bytes and at least one: count - 1 wraps to the most for 0.
    if (slot.end - slot.next > count - 1) {
      memcpy(bytes, slot.bytes + slot.next, count);
      slot.next += count;
      *done = count;
      return true;
    }
  }
  return ReadFileInFull(handle, bytes, count, done);
}

bool SysWriteFile(OsHandle handle, const uint8_t* bytes, uint32_t count, uint32_t* done) {
  const ssize_t put = sysCalls.write(static_cast<int>(handle), bytes, count);
  if (put < 0) return WriteFileAgain(handle, bytes, count, done);
  *done = static_cast<uint32_t>(put);
  return true;
}

bool SysSeekEnd(OsHandle handle) {
  DropAhead(handle);  // bytes read ahead lie before the new position
  if (SysRetried([&] { return sysCalls.lseek(static_cast<int>(handle), 0, SEEK_END); }) < 0) {
    KeepErrno(errno, false);
    return false;
  }
  return true;
}

bool SysCloseFile(OsHandle handle) {
  ForgetRecord(handle);
  if (CloseOnce(static_cast<int>(handle))) return true;
  KeepErrno(errno, false);
  return false;
}

namespace {

[[gnu::noinline]] bool IsCharDeviceInFull(OsHandle handle) {
  const OpenRecord* record = SearchRecord(handle);
  if (record != nullptr) return record->charDevice;
  struct stat info;
  return SysRetried([&] { return sysCalls.fstat(static_cast<int>(handle), &info); }) == 0 &&
         S_ISCHR(info.st_mode);
}

}  // namespace

bool SysIsCharDevice(OsHandle handle) {
  if (const OpenRecord* found = FoundRecordOf(handle)) return found->charDevice;
  return IsCharDeviceInFull(handle);
}

OsHandle SysStdHandle(uint32_t which) {
  return which;
}
