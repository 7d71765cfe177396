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

// What the layer keeps of a file it opened by name, from its open to its close: the
// kind of file the open's fstat found, so that asking for it again makes no system
// call, and for a regular file opened for reading, a slot of bytes read ahead. A
// handle without a record (a standard handle, or one opened while every record was
// in use) is asked with fstat and read directly, as before.
struct OpenRecord {
  OsHandle handle;  // the handle, while `used`
  int32_t slot;     // the read-ahead slot in aheadSlots, -1 for none
  bool used;        // the record stands for an open handle
  bool charDevice;  // fstat at the open said S_ISCHR
};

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

OpenRecord openRecords[8];
AheadSlot aheadSlots[2];

OpenRecord* RecordOf(OsHandle handle) {
  for (OpenRecord& record : openRecords) {
    if (record.used && record.handle == handle) return &record;
  }
  return nullptr;
}

OpenRecord* FreeRecord() {
  for (OpenRecord& record : openRecords) {
    if (!record.used) return &record;
  }
  return nullptr;
}

// The index of a free slot, now taken and empty; -1 when every slot is in use.
int32_t TakeSlot() {
  for (int32_t i = 0; i < static_cast<int32_t>(sizeof aheadSlots / sizeof aheadSlots[0]); ++i) {
    AheadSlot& slot = aheadSlots[i];
    if (slot.used) continue;
    slot.used = true;
    slot.next = 0;
    slot.end = 0;
    return i;
  }
  return -1;
}

// Drops the bytes read ahead for `handle`, if any.
void DropAhead(OsHandle handle) {
  const OpenRecord* record = RecordOf(handle);
  if (record == nullptr || record->slot < 0) return;
  aheadSlots[record->slot].next = 0;
  aheadSlots[record->slot].end = 0;
}

// Records a handle just opened, of the kind `info` tells; nothing when every record
// is in use.
void RecordOpen(int fd, const struct stat& info, SysOpenKind kind) {
  OpenRecord* record = FreeRecord();
  if (record == nullptr) return;
  *record = {static_cast<OsHandle>(fd), -1, true, S_ISCHR(info.st_mode)};
  if (kind == SysOpenRead && S_ISREG(info.st_mode)) record->slot = TakeSlot();
}

void ForgetRecord(OsHandle handle) {
  OpenRecord* record = RecordOf(handle);
  if (record == nullptr) return;
  if (record->slot >= 0) aheadSlots[record->slot].used = false;
  record->used = false;
}

// One read of at most `count` bytes, EINTR retried; the errno is kept on failure.
bool ReadOnce(int fd, uint8_t* bytes, uint32_t count, uint32_t* done) {
  ssize_t got;
  do {
    got = sysCalls.read(fd, bytes, count);
  } while (got < 0 && errno == EINTR);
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

}  // namespace

OsHandle SysOpenFile(const char* name, SysOpenKind kind) {
  int flags = (kind == SysOpenRead ? O_RDONLY : O_WRONLY) | O_CLOEXEC | O_NOCTTY;
  if (kind == SysOpenMake) flags |= O_CREAT;
  int fd;
  do {
    fd = sysCalls.open(name, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // A file being made is missing only when its folder is, the current one
    // included once it has been removed.
    if (errno == ENOENT && kind == SysOpenMake) {
      sysLastError = SysPathNotFound;
    } else {
      sysLastError = errno == ENOENT ? MissingCode(name) : SysCodeOfErrno(errno, false);
    }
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
  RecordOpen(fd, info, kind);
  return static_cast<OsHandle>(fd);
}

bool SysReadFile(OsHandle handle, uint8_t* bytes, uint32_t count, uint32_t* done) {
  const OpenRecord* record = RecordOf(handle);
  if (record != nullptr && record->slot >= 0) {
    return ReadAhead(aheadSlots[record->slot], static_cast<int>(handle), bytes, count, done);
  }
  return ReadOnce(static_cast<int>(handle), bytes, count, done);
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
  DropAhead(handle);  // bytes read ahead lie before the new position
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

void SysCloseFile(OsHandle handle) {
  ForgetRecord(handle);
  RetryClose(static_cast<int>(handle));
}

bool SysIsCharDevice(OsHandle handle) {
  const OpenRecord* record = RecordOf(handle);
  if (record != nullptr) return record->charDevice;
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
//
// The five fault signals are caught on a stack of their own, so that even a stack
// overflow can be handled. The handler only turns the signal into the fault table's
// code and asks the filter; a redirected thread goes on in its resume routine on a
// second reserved stack, where the report is written as ordinary code. Every fault
// signal is blocked while the handler runs: a fault inside the handling itself takes
// the default action and ends the process instead of looping.

#include <sys/auxv.h>
#include <ucontext.h>

#if defined(__x86_64__)

namespace {

// The codes of the fault table (the exception codes of the system the program was
// first written for) that the signals translate to; two of them are not in the
// table, so the filter declines them.
constexpr uint32_t FaultBreakpoint = 0x80000003;  // not in the table
constexpr uint32_t FaultSingleStep = 0x80000004;
constexpr uint32_t FaultAccessViolation = 0xC0000005;
constexpr uint32_t FaultInPageError = 0xC0000006;
constexpr uint32_t FaultIllegalInstruction = 0xC000001D;
constexpr uint32_t FaultArrayBounds = 0xC000008C;
constexpr uint32_t FaultFloatDivideByZero = 0xC000008E;
constexpr uint32_t FaultFloatInexact = 0xC000008F;  // not in the table
constexpr uint32_t FaultFloatInvalid = 0xC0000090;
constexpr uint32_t FaultFloatOverflow = 0xC0000091;
constexpr uint32_t FaultFloatStackCheck = 0xC0000092;
constexpr uint32_t FaultFloatUnderflow = 0xC0000093;
constexpr uint32_t FaultIntDivideByZero = 0xC0000094;
constexpr uint32_t FaultIntOverflow = 0xC0000095;
constexpr uint32_t FaultPrivilegedInstruction = 0xC0000096;
constexpr uint32_t FaultStackOverflow = 0xC00000FD;

const int faultSignals[] = {SIGFPE, SIGSEGV, SIGBUS, SIGILL, SIGTRAP};

SysFaultFilter faultFilter = nullptr;  // the filter in force; nullptr: none

// The handler's stack must hold the saved thread state (several kilobytes with wide
// vector registers); the resume stack holds the report and the exit.
alignas(16) uint8_t faultHandlerStack[64 << 10];
alignas(16) uint8_t faultResumeStack[64 << 10];

// How far below the lowest address the stack may grow to an overflowing routine can
// reach: the guard gap the kernel keeps free below the stack.
constexpr uintptr_t FaultGuardSpan = 1u << 20;
// How close to the stack pointer an access must be to count as the stack's own.
constexpr uintptr_t FaultNearStackPointer = 64u << 10;

uintptr_t faultStackTop = 0;    // the end of the main stack's mapping; 0 until recorded
uintptr_t faultStackFloor = 0;  // the lowest address the stack may grow to; 0: no limit

uintptr_t PageRoundUp(uintptr_t address) {
  uintptr_t page = getauxval(AT_PAGESZ);
  if (page == 0) page = 4096;
  return (address + page - 1) & ~(page - 1);
}

// The stack limit counts from the end of the stack's mapping, which the kernel marks:
// the program's path name is the last thing on the stack, one pointer below that end.
// Where it cannot be had, the recorded high end of the stack stands in.
void RecordStackGrowth() {
  uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  const char* path = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  uintptr_t top = 0;
  if (path != nullptr) top = PageRoundUp(reinterpret_cast<uintptr_t>(path) + strlen(path) + 1);
  if (top <= here) top = SysStackHigh();
  faultStackTop = top;
  faultStackFloor = 0;
  struct rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < top) {
    faultStackFloor = PageRoundUp(top - static_cast<uintptr_t>(limit.rlim_cur));
  }
}

// A segmentation fault is a stack overflow when the access fell into the guard span
// below the lowest address the stack may grow to, or lay close to a stack pointer on
// the main stack: every address there is mapped or free for the stack to grow into,
// so a fault there means the stack could grow no further (with no limit set, it ran
// into another mapping).
bool IsStackOverflow(uintptr_t address, uintptr_t sp) {
  if (faultStackFloor != 0 && address < faultStackFloor &&
      faultStackFloor - address <= FaultGuardSpan) {
    return true;
  }
  bool spOnStack =
      sp <= faultStackTop && (faultStackFloor == 0 || sp + FaultGuardSpan >= faultStackFloor);
  return spOnStack && address < sp + FaultNearStackPointer && sp < address + FaultNearStackPointer;
}

// The general registers in the order the instruction encoding numbers them.
const int registerSlots[16] = {
    REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP, REG_RSI, REG_RDI,
    REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15,
};

uintptr_t Register(const greg_t* regs, uint32_t number) {
  return static_cast<uintptr_t>(regs[registerSlots[number & 15]]);
}

int32_t Displacement32(const uint8_t* at) {
  int32_t value;
  memcpy(&value, at, sizeof value);
  return value;
}

// The address of the memory operand of a ModRM byte with `mod` and `rm` (below 8);
// `at` points just past the ModRM byte, and nothing follows the operand.
uintptr_t MemoryOperand(const greg_t* regs, const uint8_t* at, uint32_t mod, uint32_t rm,
                        uint8_t rex) {
  if (rm == 5 && mod == 0) return reinterpret_cast<uintptr_t>(at + 4) + Displacement32(at);
  uintptr_t address = 0;
  bool baseless = false;
  if (rm == 4) {
    uint8_t sib = *at++;
    uint32_t index = ((sib >> 3) & 7) | (rex & 2) << 2;
    if (index != 4) address = Register(regs, index) << (sib >> 6);
    baseless = (sib & 7) == 5 && mod == 0;
    if (!baseless) address += Register(regs, (sib & 7) | (rex & 1) << 3);
  } else {
    address = Register(regs, rm | (rex & 1) << 3);
  }
  if (mod == 1) address += static_cast<uintptr_t>(static_cast<int8_t>(*at));
  if (mod == 2 || baseless) address += static_cast<uintptr_t>(Displacement32(at));
  return address;
}

// x86 raises one divide error both for a zero divisor and for a quotient that does
// not fit (INT_MIN / -1); the divisor of the faulting div or idiv tells them apart.
// The instruction has just read its operand, so reading it again is safe. An
// encoding not decoded here counts as a division by zero.
bool DivisorIsZero(const greg_t* regs) {
  const uint8_t* at = reinterpret_cast<const uint8_t*>(regs[REG_RIP]);
  uint32_t size = 4;
  uint8_t rex = 0;
  if (*at == 0x66) {
    size = 2;
    ++at;
  }
  if ((*at & 0xF0) == 0x40) {
    rex = *at++;
    if (rex & 8) size = 8;
  }
  if (*at == 0xF6) {
    size = 1;
  } else if (*at != 0xF7) {
    return true;
  }
  uint8_t modrm = at[1];
  at += 2;
  uint32_t mod = modrm >> 6;
  uint32_t rm = modrm & 7;
  if (((modrm >> 3) & 7) < 6) return true;  // neither div nor idiv
  uint64_t divisor = 0;
  if (mod != 3) {
    memcpy(&divisor, reinterpret_cast<const void*>(MemoryOperand(regs, at, mod, rm, rex)), size);
  } else if (size == 1 && rex == 0 && rm >= 4) {
    divisor = Register(regs, rm - 4) >> 8;  // ah, ch, dh, bh
  } else {
    divisor = Register(regs, rm | (rex & 1) << 3);
  }
  if (size < 8) divisor &= (uint64_t{1} << (8 * size)) - 1;
  return divisor == 0;
}

bool IsPrefix(uint8_t byte) {
  return (byte & 0xF0) == 0x40 || byte == 0x66 || byte == 0x67 || byte == 0xF0 || byte == 0xF2 ||
         byte == 0xF3 || byte == 0x26 || byte == 0x2E || byte == 0x36 || byte == 0x3E ||
         byte == 0x64 || byte == 0x65;
}

// The kernel's own SIGSEGV (a general-protection fault) comes from a privileged
// instruction such as hlt, or from an access to an address that cannot exist. The
// opcode tells which; the processor has fetched the instruction, so its bytes can
// be read.
bool IsPrivilegedInstruction(uintptr_t instruction) {
  if (instruction < 4096) return false;
  const uint8_t* at = reinterpret_cast<const uint8_t*>(instruction);
  for (int prefixes = 0; prefixes < 4 && IsPrefix(*at); ++prefixes) ++at;
  uint8_t op = at[0];
  if (op == 0xF4 || op == 0xFA || op == 0xFB) return true;  // hlt, cli, sti
  if ((op >= 0xE4 && op <= 0xE7) || (op >= 0xEC && op <= 0xEF) || (op >= 0x6C && op <= 0x6F)) {
    return true;  // in, out, ins, outs
  }
  if (op != 0x0F) return false;
  uint8_t op2 =
      at[1];  // clts, invd, wbinvd, mov to or from control and debug registers, wrmsr, rdmsr
  return op2 == 0x06 || op2 == 0x08 || op2 == 0x09 || (op2 >= 0x20 && op2 <= 0x23) || op2 == 0x30 ||
         op2 == 0x32;
}

// An invalid x87 operation that over- or underflowed the register stack carries the
// stack-fault bit beside the invalid-operation bit.
bool IsX87StackFault(const ucontext_t& state) {
  return state.uc_mcontext.fpregs != nullptr && (state.uc_mcontext.fpregs->swd & 0x41) == 0x41;
}

uint32_t ArithmeticFault(const siginfo_t& info, const ucontext_t& state) {
  switch (info.si_code) {
    case FPE_INTDIV:
      return DivisorIsZero(state.uc_mcontext.gregs) ? FaultIntDivideByZero : FaultIntOverflow;
    case FPE_INTOVF:
      return FaultIntOverflow;
    case FPE_FLTDIV:
      return FaultFloatDivideByZero;
    case FPE_FLTOVF:
      return FaultFloatOverflow;
    case FPE_FLTUND:
      return FaultFloatUnderflow;
    case FPE_FLTRES:
      return FaultFloatInexact;
    case FPE_FLTINV:
      return IsX87StackFault(state) ? FaultFloatStackCheck : FaultFloatInvalid;
    case FPE_FLTSUB:
      return FaultArrayBounds;
  }
  return 0;
}

// The fault table code of a signal the kernel raised; 0 when it has none.
uint32_t FaultCode(int signal, const siginfo_t& info, const ucontext_t& state) {
  const greg_t* regs = state.uc_mcontext.gregs;
  switch (signal) {
    case SIGFPE:
      return ArithmeticFault(info, state);
    case SIGSEGV:
      if (info.si_code == SI_KERNEL) {
        return IsPrivilegedInstruction(static_cast<uintptr_t>(regs[REG_RIP]))
                   ? FaultPrivilegedInstruction
                   : FaultAccessViolation;
      }
      return IsStackOverflow(reinterpret_cast<uintptr_t>(info.si_addr),
                             static_cast<uintptr_t>(regs[REG_RSP]))
                 ? FaultStackOverflow
                 : FaultAccessViolation;
    case SIGBUS:
      return FaultInPageError;
    case SIGILL:
      return info.si_code == ILL_PRVOPC || info.si_code == ILL_PRVREG ? FaultPrivilegedInstruction
                                                                      : FaultIllegalInstruction;
    case SIGTRAP:
      return info.si_code == TRAP_TRACE ? FaultSingleStep : FaultBreakpoint;
  }
  return 0;
}

void TakeDefaultAction(int signal) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

void FaultSignal(int signal, siginfo_t* info, void* context) {
  // The handler starts with the faulting thread's alignment-check flag: while it is
  // set, the first unaligned access in here (the dynamic linker's lookup of a symbol
  // has some) would fault again. The red zone is stepped over, as pushf writes there.
  asm volatile(
      "lea -128(%%rsp), %%rsp\n\t"
      "pushfq\n\t"
      "andq $-262145, (%%rsp)\n\t"  // ~0x40000, the AC flag
      "popfq\n\t"
      "lea 128(%%rsp), %%rsp"
      :
      :
      : "cc", "memory");
  SysFaultFilter filter = faultFilter;
  // A signal that another process sent (si_code <= 0) is no fault of this one.
  if (filter != nullptr && info->si_code > 0) {
    const ucontext_t& state = *static_cast<const ucontext_t*>(context);
    const greg_t* regs = state.uc_mcontext.gregs;
    SysFault fault;
    fault.code = FaultCode(signal, *info, state);
    fault.instruction = static_cast<uintptr_t>(regs[REG_RIP]);
    fault.frame = static_cast<uintptr_t>(regs[REG_RBP]);
    fault.dataAddress =
        signal == SIGSEGV || signal == SIGBUS ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
    fault.context = context;
    if (fault.code != 0 && filter(fault) == SysFaultContinue) return;
  }
  // Declined: raised again under the default action, which ends the process as soon
  // as the handler returns and the signal is no longer blocked.
  TakeDefaultAction(signal);
  raise(signal);
}

}  // namespace

void SysSetFaultFilter(SysFaultFilter filter) {
  faultFilter = filter;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  if (filter == nullptr) {
    action.sa_handler = SIG_DFL;
  } else {
    if (faultStackTop == 0) RecordStackGrowth();
    stack_t alternate;
    alternate.ss_sp = faultHandlerStack;
    alternate.ss_size = sizeof faultHandlerStack;
    alternate.ss_flags = 0;
    sigaltstack(&alternate, nullptr);
    action.sa_sigaction = FaultSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  }
  sigemptyset(&action.sa_mask);
  for (int signal : faultSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : faultSignals) sigaction(signal, &action, nullptr);
}

void SysRedirectFault(const SysFault& fault, void (*resume)()) {
  ucontext_t& state = *static_cast<ucontext_t*>(fault.context);
  greg_t* regs = state.uc_mcontext.gregs;
  // Entered as by a call with a return address of zero: the stack pointer 8 bytes
  // below a 16-byte boundary, and a zero frame pointer to end the frame chain.
  uintptr_t entry =
      reinterpret_cast<uintptr_t>(faultResumeStack + sizeof faultResumeStack) - sizeof(uintptr_t);
  *reinterpret_cast<uintptr_t*>(entry) = 0;
  regs[REG_RSP] = static_cast<greg_t>(entry);
  regs[REG_RBP] = 0;
  regs[REG_RIP] = reinterpret_cast<greg_t>(resume);
  // TF would trap again after one instruction and AC at the next unaligned access;
  // DF would run the string instructions of ordinary code backwards.
  regs[REG_EFL] &= ~static_cast<greg_t>(0x100 | 0x400 | 0x40000);
  // Pending x87 exceptions (their flags, stack fault, summary and busy bits) would
  // fault again at the next x87 instruction; so would SSE flags once unmasked.
  if (state.uc_mcontext.fpregs != nullptr) {
    state.uc_mcontext.fpregs->swd &= 0x7F00;
    state.uc_mcontext.fpregs->mxcsr &= ~0x3Fu;
  }
}

#else

// Elsewhere no fault is caught: the default action ends the process, and the
// program relies on no floating-point fault there.
void SysSetFaultFilter(SysFaultFilter) {}
void SysRedirectFault(const SysFault&, void (*)()) {}

#endif
