// The platform layer: the few operating-system services the run-time needs, in the
// shape the channels and the error frame expect of them. Three POSIX sources stand
// behind this header, one job each: files and descriptors (platform_files.cc), the
// process with its launch and stack (platform_launch.cc), and processor faults
// (platform_faults.cc). Only the channels and the error frame call it.
//
// Every system call goes through `sysCalls`, a table of function pointers that a
// test may replace to fail a chosen call with a chosen errno.
#pragma once

#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

struct stat;

// A handle is 32 bits wide. On POSIX it holds a file descriptor; every descriptor
// but -1 is valid, 0 included.
using OsHandle = uint32_t;
constexpr OsHandle NoHandle = 0xFFFFFFFFu;

// The system calls, replaceable as a whole or one by one. Each slot has the
// signature of the call it stands for.
struct SysCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* bytes, size_t count);
  ssize_t (*write)(int fd, const void* bytes, size_t count);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*close)(int fd);
  int (*fstat)(int fd, struct stat* info);
  int (*stat)(const char* path, struct stat* info);
  int (*flock)(int fd, int operation);
  int (*ftruncate)(int fd, off_t length);
};

// The table in force; starts as `sysDefaultCalls`.
extern SysCalls sysCalls;
// The real system calls.
extern const SysCalls sysDefaultCalls;

// Makes `call` (a call of `sysCalls` that fails with -1 and errno) again for as long
// as a signal interrupts it, and gives its last result: nothing above this layer
// ever sees EINTR. Every call of the layer that may be retried goes through here;
// close never does, as Linux releases the descriptor even when close is interrupted.
template <typename Call>
auto SysRetried(Call call) -> decltype(call()) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

// How a file is opened by name.
enum SysOpenKind : uint32_t {
  SysOpenRead,      // an existing file, for reading
  SysOpenMake,      // made, or emptied when it exists, for writing
  SysOpenExisting,  // an existing file, for writing (the caller then seeks to its end)
};

// System codes, the numbers the rest of the run-time works with (the same as the
// error numbers of the system the program was first written for).
enum SysCode : uint32_t {
  SysFileNotFound = 2,
  SysPathNotFound = 3,
  SysTooManyOpenFiles = 4,
  SysAccessDenied = 5,
  SysInvalidHandle = 6,
  SysNotEnoughMemory = 8,
  SysNotSameDevice = 17,
  SysWriteProtect = 19,
  SysNotReady = 21,
  SysWriteFault = 29,
  SysReadFault = 30,
  SysGeneralFailure = 31,
  SysSharingViolation = 32,
  SysFileExists = 80,
  SysInvalidParameter = 87,
  SysBrokenPipe = 109,
  SysDiskFull = 112,
  SysInvalidName = 123,
  SysBusy = 170,
  SysFilenameTooLong = 206,
  SysFileTooLarge = 223,
};

// The system code of the last call of this layer that failed; left alone by calls
// that succeed.
uint32_t SysLastError();

// Turns an errno of a call made `reading` (or not) into a system code. Exposed for
// its test; the layer's own calls use it.
uint32_t SysCodeOfErrno(int error, bool reading);

// Opens `name` as `kind` asks. Every file opened by name holds an exclusive advisory
// lock while it is open: a file that another process holds locked is refused with
// SysSharingViolation and is not emptied. A file is emptied only once the lock is
// held. A directory is refused with SysAccessDenied. Gives NoHandle on failure.
OsHandle SysOpenFile(const char* name, SysOpenKind kind);

// One read of at most `count` bytes into `bytes`; true with the count in `done`
// (0 at the end of the data), or false with the system code kept.
bool SysReadFile(OsHandle handle, uint8_t* bytes, uint32_t count, uint32_t* done);

// One write of at most `count` bytes; true with the count taken in `done`, or false
// with the system code kept.
bool SysWriteFile(OsHandle handle, const uint8_t* bytes, uint32_t count, uint32_t* done);

// Moves to the end of the file; false with the system code kept.
bool SysSeekEnd(OsHandle handle);

// Releases the handle, whatever the system answers. False, with the system code kept
// (an I/O error counting as one while writing), when the system reports a failure:
// where file systems with quotas and network file systems report a write that failed
// late. An interrupted close has released the handle too and counts as done.
bool SysCloseFile(OsHandle handle);

// True when the handle is a character device: a terminal, /dev/null, /dev/full.
bool SysIsCharDevice(OsHandle handle);

// The three standard handles: 0 input, 1 output, 2 error.
OsHandle SysStdHandle(uint32_t which);

// Ends the process at once with `code` (only its low 8 bits reach a POSIX parent).
[[noreturn]] void SysExit(uint32_t code);

// Prepares the process at launch: SIGPIPE and SIGXFSZ are ignored, so a write to a
// pipe whose reader has gone, or past the file-size limit, is a refused write.
void SysPrepareProcess();

// Resets the floating-point unit and loads the program's control word: a 64-bit
// significand, rounding to nearest, faults on invalid operation, division by zero
// and overflow. Nothing on a processor without an x87 unit.
void SysLoadFloatSetting();

// ---- Processor faults ----

// The codes of the fault table (the exception codes of the system the program was
// first written for). The signals translate to all but the denormal operand, which
// no signal reports; a breakpoint and an inexact result are not in the table, so the
// filter declines them.
constexpr uint32_t FaultBreakpoint = 0x80000003;  // not in the table
constexpr uint32_t FaultSingleStep = 0x80000004;
constexpr uint32_t FaultAccessViolation = 0xC0000005;
constexpr uint32_t FaultInPageError = 0xC0000006;
constexpr uint32_t FaultIllegalInstruction = 0xC000001D;
constexpr uint32_t FaultArrayBounds = 0xC000008C;
constexpr uint32_t FaultFloatDenormal = 0xC000008D;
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

// A processor fault as the layer hands it to the filter: the code of the fault
// table (the exception codes of the system the program was first written for), the
// faulting instruction, the frame of the faulting routine and the faulting
// thread's saved state.
struct SysFault {
  uint32_t code;          // fault table code, e.g. 0xC0000094 for integer division by zero
  uintptr_t instruction;  // address of the faulting instruction
  uintptr_t frame;        // frame pointer of the routine that faulted
  void* context;          // the saved thread state, for SysRedirectFault
};

// What a filter answers.
enum SysFaultAnswer : uint32_t {
  SysFaultDecline,   // not ours: the system's default action ends the process
  SysFaultContinue,  // the filter redirected the thread; resume it
};

using SysFaultFilter = SysFaultAnswer (*)(const SysFault& fault);

// Installs `filter` for every processor fault (nullptr removes it): the handlers run
// on an alternate stack. A signal sent by another process is never a fault.
void SysSetFaultFilter(SysFaultFilter filter);

// Called from a filter: makes the faulting thread continue in `resume`, on a stack
// reserved for it, with the saved state cleaned so it cannot trap again at once
// (x87 exception bits, AC, TF and DF flags).
void SysRedirectFault(const SysFault& fault, void (*resume)());

// The main thread's stack as the kernel lays it out, found once (at launch, before
// any fault handler is installed): SysStackHigh is the end of its mapping, where the
// kernel put the program's path name last, SysStackLow the lowest address the stack
// limit lets it grow to (0 with no limit). Both are 0 where the kernel does not tell.
// A frame outside them is not followed; a fault below them is a stack overflow.
uintptr_t SysStackLow();
uintptr_t SysStackHigh();

// The load address of the program's own image: report addresses are offsets from it.
uintptr_t SysImageBase();
