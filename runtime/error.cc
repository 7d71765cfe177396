#include "runtime/error.h"

uint16_t processExitCode = 0;
uint16_t reportCode = 0;
uintptr_t reportAddr = 0;
uintptr_t reportFrame = 0;
bool consoleMode = false;

// ---- The pieces of the report ----

ShortText HexText(uint32_t value, int32_t digits) {
  static const char hexDigits[] = "0123456789ABCDEF";
  ShortText text;
  if (digits < 0) digits = 0;
  if (digits > ShortTextMax) digits = ShortTextMax;
  text.length = static_cast<uint8_t>(digits);
  for (int32_t i = digits - 1; i >= 0; --i) {
    text.chars[i] = hexDigits[value & 15];
    value >>= 4;
  }
  return text;
}

uint32_t ReportAddress(uintptr_t address) {
  return static_cast<uint32_t>(address - SysImageBase());
}

ShortText FrameLine(uintptr_t address) {
  ShortText line = MakeShortText("  0x");
  AppendShortText(line, HexText(ReportAddress(address), 8));
  return line;
}

namespace {

// A frame is followed only while it lies on the main stack and is aligned, so a
// broken chain ends the walk instead of faulting inside the report.
bool FrameOnStack(uintptr_t frame) {
  return frame % sizeof(uintptr_t) == 0 && frame >= SysStackLow() &&
         frame + 2 * sizeof(uintptr_t) <= SysStackHigh();
}

}  // namespace

void WriteBacktrace(TextChannel& channel, uintptr_t frame) {
  bool device = IsCharDevice(channel.osHandle);
  int32_t count = 0;
  uintptr_t previous = frame - 1;
  while (frame > previous && FrameOnStack(frame)) {
    const uintptr_t* record = reinterpret_cast<const uintptr_t*>(frame);
    uintptr_t address = record[1];  // the return address into the calling routine
    if (address != 0) {
      WriteShortText(channel, FrameLine(address), 0);
      WriteLineEnd(channel);
    }
    count += 1;
    if ((count > 8 && device) || count > 256) break;
    previous = frame;
    frame = record[0];  // the frame of the calling routine
  }
}

// ---- Stopping ----

namespace {

void WriteReport() {
  WriteShortText(ReportChannel, MakeShortText("Runtime error "), 0);
  WriteInteger(ReportChannel, reportCode, 0);
  WriteShortText(ReportChannel, MakeShortText(" at 0x"), 0);
  WriteShortText(ReportChannel, HexText(ReportAddress(reportAddr), 8), 0);
  WriteLineEnd(ReportChannel);
  WriteShortText(ReportChannel, FrameLine(reportAddr), 0);
  WriteLineEnd(ReportChannel);
  WriteBacktrace(ReportChannel, reportFrame);
  WriteLineEnd(ReportChannel);
}

}  // namespace

__attribute__((noinline)) void CheckPendingIo() {
  if (IoError == 0) return;
  uint16_t code = IoError;
  IoError = 0;
  // The caller's frame is the one this call's own frame record points to.
  uintptr_t callerFrame = *static_cast<const uintptr_t*>(__builtin_frame_address(0));
  StopWithError(code, reinterpret_cast<uintptr_t>(__builtin_return_address(0)), callerFrame);
}

void StopWithError(uint16_t code, uintptr_t address, uintptr_t frame) {
  reportCode = code;
  processExitCode = code;
  reportAddr = address;
  reportFrame = frame;
  EndProgram();
}

void EndProgram() {
  if (reportAddr != 0) WriteReport();
  if (!consoleMode) {
    CloseChannel(StdErrChannel);
    CloseChannel(ReportChannel);
  }
  SysSetFaultFilter(nullptr);
  SysExit(processExitCode);
}

// ---- Launch ----

void InitRuntime() {
  stdInHandle = SysStdHandle(0);
  stdOutHandle = SysStdHandle(1);
  stdErrHandle = SysStdHandle(2);
  BindStdChannel(StdInChannel, ChannelReading, stdInHandle);
  BindStdChannel(StdOutChannel, ChannelWriting, stdOutHandle);
  BindStdChannel(ReportChannel, ChannelWriting, stdOutHandle);
  BindStdChannel(StdErrChannel, ChannelWriting, stdErrHandle);
  IoError = 0;
  osError = 0;
}

#if defined(__x86_64__)
// Calls the routine in %rdi with a zero frame pointer, so that the routine's frame
// record ends the chain the report walks.
extern "C" void NolpCallWithFrameEnd(void (*routine)());
asm(R"(
    .text
    .globl NolpCallWithFrameEnd
    .type NolpCallWithFrameEnd, @function
NolpCallWithFrameEnd:
    push %rbp
    xor %ebp, %ebp
    call *%rdi
    pop %rbp
    ret
    .size NolpCallWithFrameEnd, .-NolpCallWithFrameEnd
)");
#else
// Elsewhere the walk ends where the frames leave the recorded stack.
extern "C" void NolpCallWithFrameEnd(void (*routine)()) {
  routine();
}
#endif

void LaunchProgram(void (*mainProgram)()) {
  SysPrepareProcess();
  SysSetFaultFilter(FaultFilter);
  SysLoadFloatSetting();
  NolpCallWithFrameEnd(mainProgram);
  EndProgram();
}
