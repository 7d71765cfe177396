// The platform layer's processor faults on POSIX: the fault signals, their
// translation to the fault table's codes (with the decoding of the faulting
// instruction where the signal alone does not tell), and the redirection of the
// faulting thread.
//
// The five fault signals are caught on a stack of their own, so that even a stack
// overflow can be handled. The handler only turns the signal into the fault table's
// code and asks the filter; a redirected thread goes on in its resume routine on a
// second reserved stack, where the report is written as ordinary code. Every fault
// signal is blocked while the handler runs: a fault inside the handling itself takes
// the default action and ends the process instead of looping.
#include <signal.h>
#include <stdint.h>
#include <string.h>
#include <ucontext.h>

#include "runtime/platform.h"

#if defined(__x86_64__)

namespace {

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

// A segmentation fault is a stack overflow when the access fell into the guard span
// below the lowest address the stack may grow to, or lay close to a stack pointer on
// the main stack: every address there is mapped or free for the stack to grow into,
// so a fault there means the stack could grow no further (with no limit set, it ran
// into another mapping).
bool IsStackOverflow(uintptr_t address, uintptr_t sp) {
  uintptr_t floor = SysStackLow();
  if (floor != 0 && address < floor && floor - address <= FaultGuardSpan) return true;
  bool spOnStack = sp <= SysStackHigh() && (floor == 0 || sp + FaultGuardSpan >= floor);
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
    SysStackHigh();  // the stack found now: the handler only reads it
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
