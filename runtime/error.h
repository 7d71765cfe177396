// The frame around the main program: launch, set-up, the statement check, the
// run-time error report, the exit, and processor faults.
#pragma once

#include <stdint.h>

#include "runtime/channel.h"

// Program-wide state of the frame.
extern uint16_t processExitCode;  // the exit code; 0 until a run-time error sets it
extern uint16_t reportCode;       // the number of the run-time error being reported
extern uintptr_t reportAddr;      // where the error was raised; 0 = no error, no report
extern uintptr_t reportFrame;     // the frame at which the backtrace begins
extern bool consoleMode;          // true: a console program (always, here)

// Run after every text statement: returns when IoError is 0, otherwise reports the
// error at the address in the caller right after this call and ends the process.
void CheckPendingIo();

// Writes the report of `code` raised at `address` with the backtrace from `frame`,
// and ends the process with `code` as exit code.
[[noreturn]] void StopWithError(uint16_t code, uintptr_t address, uintptr_t frame);

// The exit sequence: the report when one is due, then the exit with processExitCode.
[[noreturn]] void EndProgram();

// The set-up the main program runs first: the standard handles, the four standard
// channels, IoError and osError cleared.
void InitRuntime();

// Run by the process entry: installs the fault handling, loads the floating-point
// setting, ends the frame chain and calls `mainProgram`, which ends the process.
[[noreturn]] void LaunchProgram(void (*mainProgram)());

// `digits` upper-case hexadecimal digits of the low bits of `value`, leading zeros kept.
ShortText HexText(uint32_t value, int32_t digits);

// Two blanks, "0x" and the eight digits of the report address of `address`.
ShortText FrameLine(uintptr_t address);

// The report address of a code address: its offset from the program's load address,
// low 32 bits (what addr2line takes).
uint32_t ReportAddress(uintptr_t address);

// One FrameLine per calling frame from `frame` outward, each with its line end; at
// most 9 on a character device, 257 otherwise.
void WriteBacktrace(TextChannel& channel, uintptr_t frame);

// The processor-fault filter: a fault of the fault table is recorded and the
// thread redirected to FaultResume; any other is declined.
SysFaultAnswer FaultFilter(const SysFault& fault);

// Where a faulting thread continues: resets the floating-point unit for the
// floating-point rows and stops with the recorded number, address and frame.
[[noreturn]] void FaultResume();

// The run-time error number of a fault table code, 0 when the code is not in the
// table; `resetFloat` tells whether the floating-point unit must be reset.
uint16_t FaultErrorNumber(uint32_t code, bool* resetFloat);
