// A small program linked with the run-time alone. Its first argument names a case;
// the case runs as the main program under the real launch, so tests can watch from
// outside what a failure or a fault does to the console and the exit code.
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "runtime/channel.h"
#include "runtime/error.h"

namespace {

const char* probeCase = "";
char** probeArgs = nullptr;  // the arguments after the case name

// Opens a file that does not exist, in the main program itself.
void ProbeMissingInput() {
  static TextChannel input;
  NameChannel(input, MakeShortText("no such file.txt"));
  OpenForReading(input);
  CheckPendingIo();
}

// A named channel on a character device writes out at every statement end, so
// the line end on /dev/full is refused with 101 at once.
void ProbeRefusedWrite() {
  static TextChannel device;
  NameChannel(device, MakeShortText("/dev/full"));
  OpenForWriting(device);
  CheckPendingIo();
  WriteShortText(device, MakeShortText("refused"), 0);
  WriteLineEnd(device);
  CheckPendingIo();
  WriteShortText(StdOutChannel, MakeShortText("after"), 0);
  WriteLineEnd(StdOutChannel);
  CheckPendingIo();
}

// Every close releases the descriptor and then reports an I/O error, as a network
// file system does for a write that failed late.
int FailedClose(int fd) {
  close(fd);
  errno = EIO;
  return -1;
}

// The close of a written file fails: its statement stops the program with 160.
void ProbeFailedClose() {
  static TextChannel output;
  NameChannel(output, MakeShortText("written.txt"));
  OpenForWriting(output);
  CheckPendingIo();
  WriteShortText(output, MakeShortText("all of it"), 0);
  WriteLineEnd(output);
  CheckPendingIo();
  sysCalls.close = FailedClose;
  CloseChannel(output);
  CheckPendingIo();  // the failed close's check
  WriteShortText(StdOutChannel, MakeShortText("after"), 0);
  WriteLineEnd(StdOutChannel);
  CheckPendingIo();
}

// An error raised `depth` routines below the main program.
__attribute__((noinline)) void ProbeDeepError(int depth) {
  if (depth > 0) {
    ProbeDeepError(depth - 1);
    asm volatile("" ::: "memory");  // keeps the call from becoming a jump
    return;
  }
  CloseChannel(StdInChannel);
  CloseChannel(StdInChannel);  // closing a closed channel: 103
  CheckPendingIo();
}

void ProbeDeep() {
  ProbeDeepError(20);
}

void ProbeNormalEnd() {
  WriteShortText(StdOutChannel, MakeShortText("done"), 0);
  WriteLineEnd(StdOutChannel);
  CheckPendingIo();
}

// ---- Fault cases ----
//
// Every fault case first watches the writes: one made while a fault handler runs
// (on the handler's own stack) ends the probe at once with ProbeHandlerWrote, and
// one made in a state left over from the fault with ProbeStateLeft, exit codes no
// case expects. Each fault sits in a routine of its own one below the case, so its
// report has three backtrace lines. g++ gives a routine that touches no stack no
// frame of its own (its report would start at its caller): a volatile local gives
// each one its frame.

constexpr int ProbeHandlerWrote = 99;
constexpr int ProbeStateLeft = 98;

int32_t probeFaultingWrite = 0;  // the write that faults, counted from 1; 0: none

// True when ordinary code runs as it may count on: the direction and alignment-check
// flags clear, no x87 exception pending. The red zone is stepped over, as pushf
// writes there.
bool ProbeStateClean() {
  uint64_t flags = 0;
  uint16_t status = 0;
  asm volatile(
      "lea -128(%%rsp), %%rsp\n\t"
      "pushfq\n\t"
      "popq %0\n\t"
      "lea 128(%%rsp), %%rsp\n\t"
      "fnstsw %1"
      : "=r"(flags), "=m"(status));
  return (flags & (0x400 | 0x40000)) == 0 && (status & 0x80) == 0;
}

// Stands in for the write system call.
ssize_t ProbeWatchedWrite(int fd, const void* bytes, size_t count) {
  stack_t current;
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_ONSTACK) != 0) {
    _exit(ProbeHandlerWrote);
  }
  if (!ProbeStateClean()) _exit(ProbeStateLeft);
  if (probeFaultingWrite > 0 && --probeFaultingWrite == 0) {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
  }
  return sysDefaultCalls.write(fd, bytes, count);
}

void WatchWrites() {
  sysCalls.write = ProbeWatchedWrite;
}

// Operands and a result the compiler cannot see through, so the division stays.
volatile int64_t probeQuotient = 0;

__attribute__((noinline)) void ProbeDivide32(int32_t dividend, int32_t divisor) {
  volatile int32_t a = dividend;
  volatile int32_t b = divisor;
  probeQuotient = a / b;  // NOLINT(clang-analyzer-core.DivideZero): the fault is the point
}

__attribute__((noinline)) void ProbeDivide64(int64_t dividend, int64_t divisor) {
  volatile int64_t a = dividend;
  volatile int64_t b = divisor;
  probeQuotient = a / b;
}

int32_t probeZero = 0;
int32_t probeDivisors[2] = {7, -1};

// Divisors in memory: one addressed relative to the instruction, one by base and
// scaled index.
__attribute__((noinline)) int32_t ProbeDivideByGlobalZero(int32_t dividend) {
  volatile int32_t quotient;
  asm volatile("cltd\n\tidivl %1" : "=a"(quotient) : "m"(probeZero), "a"(dividend) : "rdx", "cc");
  return quotient;
}

__attribute__((noinline)) int32_t ProbeDivideByEntry(int32_t dividend, int64_t index) {
  volatile int32_t quotient;
  asm volatile("cltd\n\tidivl (%1,%2,4)"
               : "=a"(quotient)
               : "r"(probeDivisors), "r"(index), "a"(dividend)
               : "rdx", "cc", "memory");
  return quotient;
}

void ProbeDivideByZero() {
  WatchWrites();
  ProbeDivide32(1, 0);
}

// A fault while a failed statement waits for its check: the fault is reported.
void ProbeDivideByZeroWithErrorPending() {
  WatchWrites();
  IoError = ErrorNotOpen;
  ProbeDivide32(1, 0);
}

void ProbeIntMinByMinusOne() {
  WatchWrites();
  ProbeDivide64(INT64_MIN, -1);
}

void ProbeDivideByZeroInMemory() {
  WatchWrites();
  ProbeDivideByGlobalZero(1);
}

void ProbeIntMinByMinusOneInMemory() {
  WatchWrites();
  ProbeDivideByEntry(INT32_MIN, 1);
}

__attribute__((noinline)) void ProbeWriteNowhere() {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;  // NOLINT(clang-analyzer-core.NullDereference): the fault is the point
}

void ProbeNullWrite() {
  WatchWrites();
  ProbeWriteNowhere();
}

// A constant of the read-only data: mapped, but not for writing.
const int32_t probeConstant = 7;

__attribute__((noinline)) void ProbeWriteConstant() {
  volatile int32_t* volatile constant = const_cast<int32_t*>(&probeConstant);
  *constant = 8;
}

void ProbeReadOnlyWrite() {
  WatchWrites();
  ProbeWriteConstant();
}

// Deeper for ever: the depth never turns negative before the stack runs out.
__attribute__((noinline)) int32_t ProbeRecurse(int32_t depth) {
  volatile int32_t local = depth;
  if (local < 0) return 0;
  return ProbeRecurse(local + 1) + local;  // the addition keeps the call a call
}

void ProbeRecursion() {
  WatchWrites();
  ProbeRecurse(0);
}

// The x87 operations, each followed by fwait so the exception is raised here.
volatile long double probeResult = 0;

__attribute__((noinline)) void ProbeX87SquareRoot(long double x) {
  volatile long double operand = x;
  long double value = operand;
  asm volatile("fsqrt\n\tfwait" : "+t"(value));
  probeResult = value;
}

__attribute__((noinline)) void ProbeX87Divide(long double x, long double y) {
  volatile long double operand = x;
  long double value = operand;
  asm volatile("fdivp\n\tfwait" : "+t"(value) : "u"(y) : "st(1)");
  probeResult = value;
}

__attribute__((noinline)) void ProbeX87Multiply(long double x, long double y) {
  volatile long double operand = x;
  long double value = operand;
  asm volatile("fmulp\n\tfwait" : "+t"(value) : "u"(y) : "st(1)");
  probeResult = value;
}

void ProbeFloatInvalid() {
  WatchWrites();
  ProbeX87SquareRoot(-1.0L);
}

void ProbeFloatZeroDivide() {
  WatchWrites();
  ProbeX87Divide(1.0L, 0.0L);
}

void ProbeFloatOverflow() {
  WatchWrites();
  ProbeX87Multiply(1e4000L, 1e4000L);
}

// The direction flag is left set, as the report must not run with it.
__attribute__((noinline)) void ProbeUndefinedInstruction() {
  volatile int32_t framed = 0;
  asm volatile("std\n\tud2" ::"m"(framed));
}

__attribute__((noinline)) void ProbeHaltInstruction() {
  volatile int32_t framed = 0;
  asm volatile("hlt" ::"m"(framed));
}

// Sets the trap flag: the processor stops after the next instruction. The red zone
// below the stack pointer is stepped over, as pushf writes there.
__attribute__((noinline)) void ProbeStep() {
  volatile int32_t framed = 0;
  asm volatile(
      "lea -128(%%rsp), %%rsp\n\t"
      "pushfq\n\t"
      "orq $0x100, (%%rsp)\n\t"
      "popfq\n\t"
      "nop\n\t"
      "lea 128(%%rsp), %%rsp"
      :
      : "m"(framed)
      : "cc", "memory");
}

alignas(8) uint8_t probeBytes[16];

// Sets the alignment-check flag and loads from an odd address.
__attribute__((noinline)) void ProbeMisalignedLoad() {
  volatile int32_t framed = 0;
  asm volatile(
      "lea -128(%%rsp), %%rsp\n\t"
      "pushfq\n\t"
      "orq $0x40000, (%%rsp)\n\t"
      "popfq\n\t"
      "movl 1(%0), %%eax\n\t"
      "lea 128(%%rsp), %%rsp"
      :
      : "r"(probeBytes), "m"(framed)
      : "rax", "cc", "memory");
}

__attribute__((noinline)) void ProbeBreakpointInstruction() {
  volatile int32_t framed = 0;
  asm volatile("int3" ::"m"(framed));
}

void ProbeIllegal() {
  WatchWrites();
  ProbeUndefinedInstruction();
}

void ProbeHalt() {
  WatchWrites();
  ProbeHaltInstruction();
}

void ProbeSingleStep() {
  WatchWrites();
  ProbeStep();
}

void ProbeMisaligned() {
  WatchWrites();
  ProbeMisalignedLoad();
}

void ProbeBreakpoint() {
  WatchWrites();
  ProbeBreakpointInstruction();
}

// The report of a division by zero faults at its first write, or at its third (the
// first backtrace line); the report of a failed open at its first.
void ProbeReportFault() {
  WatchWrites();
  probeFaultingWrite = 1;
  ProbeDivide32(1, 0);
}

void ProbeBacktraceFault() {
  WatchWrites();
  probeFaultingWrite = 3;
  ProbeDivide32(1, 0);
}

void ProbeIoReportFault() {
  WatchWrites();
  probeFaultingWrite = 1;
  ProbeMissingInput();
}

// Another process sends the probe a fault signal: SIGSEGV, or the signal whose
// number follows the case name.
void ProbeSentSignal() {
  WatchWrites();
  int sent = probeArgs[0] != nullptr && probeArgs[0][0] != 0 ? atoi(probeArgs[0]) : SIGSEGV;
  pid_t probe = getpid();
  if (fork() == 0) {
    kill(probe, sent);
    _exit(0);
  }
  for (;;) pause();
}

struct ProbeCase {
  const char* name;
  void (*run)();
};

// The cases by name.
const ProbeCase probeCases[] = {
    {"missing-input", ProbeMissingInput},
    {"refused-write", ProbeRefusedWrite},
    {"failed-close", ProbeFailedClose},
    {"deep-error", ProbeDeep},
    {"normal-end", ProbeNormalEnd},
    {"div-zero", ProbeDivideByZero},
    {"div-zero-error-pending", ProbeDivideByZeroWithErrorPending},
    {"int-min-div", ProbeIntMinByMinusOne},
    {"div-zero-memory", ProbeDivideByZeroInMemory},
    {"int-min-div-memory", ProbeIntMinByMinusOneInMemory},
    {"null-write", ProbeNullWrite},
    {"read-only-write", ProbeReadOnlyWrite},
    {"recursion", ProbeRecursion},
    {"float-invalid", ProbeFloatInvalid},
    {"float-zero-divide", ProbeFloatZeroDivide},
    {"float-overflow", ProbeFloatOverflow},
    {"illegal-instruction", ProbeIllegal},
    {"halt", ProbeHalt},
    {"single-step", ProbeSingleStep},
    {"misaligned", ProbeMisaligned},
    {"breakpoint", ProbeBreakpoint},
    {"report-fault", ProbeReportFault},
    {"backtrace-fault", ProbeBacktraceFault},
    {"io-report-fault", ProbeIoReportFault},
    {"sent-signal", ProbeSentSignal},
};

void ProbeMain() {
  consoleMode = true;
  InitRuntime();
  if (strcmp(probeCase, "main-error") == 0) {
    // The same failing open as missing-input, in the main program itself.
    static TextChannel input;
    NameChannel(input, MakeShortText("no such file.txt"));
    OpenForReading(input);
    CheckPendingIo();
  }
  for (const ProbeCase& c : probeCases) {
    if (strcmp(c.name, probeCase) == 0) {
      c.run();
      EndProgram();
    }
  }
  SysExit(64);  // an unknown case
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) probeCase = argv[1];
  probeArgs = argv + (argc > 1 ? 2 : 1);
  consoleMode = true;
  LaunchProgram(ProbeMain);
}
