// Processor faults: the fault table, the filter that the platform layer calls for
// every fault, and the place where a faulting thread goes on to stop with its
// run-time error as ordinary code.
#include "runtime/error.h"
#include "runtime/platform.h"

namespace {

// The run-time errors of processor faults.
constexpr uint16_t ErrorDivisionByZero = 200;  // integer or floating-point
constexpr uint16_t ErrorRangeCheck = 201;      // an array's bounds exceeded
constexpr uint16_t ErrorStackOverflow = 202;
constexpr uint16_t ErrorFloatOverflow = 205;
constexpr uint16_t ErrorFloatUnderflow = 206;
constexpr uint16_t ErrorInvalidFloat = 207;  // an invalid operation, the stack check
constexpr uint16_t ErrorIntegerOverflow = 215;
constexpr uint16_t ErrorAccessViolation = 216;  // a bad memory access, a denormal operand
constexpr uint16_t ErrorOtherFault = 217;       // an instruction refused, a single step

struct FaultRow {
  uint32_t code;    // the fault's exception code
  uint16_t number;  // the run-time error it raises
  bool resetFloat;  // the floating-point unit is reset before the report
};

const FaultRow faultTable[] = {
    {FaultSingleStep, ErrorOtherFault, false},
    {FaultAccessViolation, ErrorAccessViolation, false},
    {FaultInPageError, ErrorOtherFault, false},
    {FaultIllegalInstruction, ErrorOtherFault, false},
    {FaultArrayBounds, ErrorRangeCheck, false},
    {FaultFloatDenormal, ErrorAccessViolation, true},
    {FaultFloatDivideByZero, ErrorDivisionByZero, true},
    {FaultFloatInvalid, ErrorInvalidFloat, true},
    {FaultFloatOverflow, ErrorFloatOverflow, true},
    {FaultFloatStackCheck, ErrorInvalidFloat, true},
    {FaultFloatUnderflow, ErrorFloatUnderflow, true},
    {FaultIntDivideByZero, ErrorDivisionByZero, false},
    {FaultIntOverflow, ErrorIntegerOverflow, false},
    {FaultPrivilegedInstruction, ErrorOtherFault, false},
    {FaultStackOverflow, ErrorStackOverflow, false},
};

// What the filter keeps of the fault for FaultResume.
struct FaultRecord {
  uint16_t number;        // the run-time error
  uintptr_t instruction;  // the faulting instruction
  uintptr_t frame;        // the frame of the routine that faulted
  bool resetFloat;        // the floating-point unit needs its reset
};

FaultRecord pendingFault;

// How deep the fault handling is: 0 no fault yet, 1 a fault is on its way to its
// report, 2 the report itself faulted and the plain line is on its way.
uint32_t faultDepth = 0;

// The error whose report was interrupted: the one StopWithError has begun, else the
// fault that was about to start it.
uint16_t InterruptedNumber() {
  return reportAddr != 0 ? reportCode : pendingFault.number;
}
uintptr_t InterruptedAddress() {
  return reportAddr != 0 ? reportAddr : pendingFault.instruction;
}

// Puts the `digits` lowest hexadecimal digits of `value` at `out`.
void PutHex(char* out, uint32_t value, int32_t digits) {
  for (int32_t i = digits - 1; i >= 0; --i) {
    out[i] = "0123456789ABCDEF"[value & 15];
    value >>= 4;
  }
}

// The last resort after a fault inside the report: one line built here, without the
// channels or the report's pieces, written straight to standard output.
[[noreturn]] void FaultGiveUp() {
  static const char head[] = "Runtime error ";
  char line[48];
  int32_t length = 0;
  for (const char* c = head; *c != 0; ++c) line[length++] = *c;
  uint16_t number = InterruptedNumber();
  char digits[5];
  int32_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number = static_cast<uint16_t>(number / 10);
  } while (number != 0);
  while (count > 0) line[length++] = digits[--count];
  for (const char* c = " at 0x"; *c != 0; ++c) line[length++] = *c;
  PutHex(line + length, ReportAddress(InterruptedAddress()), 8);
  length += 8;
  line[length++] = '\r';
  line[length++] = '\n';
  uint32_t done = 0;
  SysWriteFile(SysStdHandle(1), reinterpret_cast<const uint8_t*>(line),
               static_cast<uint32_t>(length), &done);
  SysExit(InterruptedNumber());
}

}  // namespace

uint16_t FaultErrorNumber(uint32_t code, bool* resetFloat) {
  for (const FaultRow& row : faultTable) {
    if (row.code == code) {
      *resetFloat = row.resetFloat;
      return row.number;
    }
  }
  *resetFloat = false;
  return 0;
}

SysFaultAnswer FaultFilter(const SysFault& fault) {
  bool resetFloat = false;
  uint16_t number = FaultErrorNumber(fault.code, &resetFloat);
  if (number == 0) return SysFaultDecline;
  if (faultDepth == 0 && reportAddr == 0) {
    faultDepth = 1;
    pendingFault = {number, fault.instruction, fault.frame, resetFloat};
    SysRedirectFault(fault, FaultResume);
    return SysFaultContinue;
  }
  // A fault while a report is under way: the report is given up for a plain line.
  if (faultDepth < 2) {
    faultDepth = 2;
    SysRedirectFault(fault, FaultGiveUp);
    return SysFaultContinue;
  }
  // Even the plain line faulted: nothing is left to write with.
  SysExit(InterruptedNumber());
}

void FaultResume() {
  if (pendingFault.resetFloat) SysLoadFloatSetting();
  // A fault between a failed statement and its check supersedes that error; left
  // pending, it would silence every line of the fault's report.
  IoError = 0;
  StopWithError(pendingFault.number, pendingFault.instruction, pendingFault.frame);
}
