// A small program linked with the run-time alone. Its first argument names a case;
// the case runs as the main program under the real launch, so tests can watch from
// outside what a failure or a fault does to the console and the exit code.
#include <string.h>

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

void ProbeDeep() { ProbeDeepError(20); }

void ProbeNormalEnd() {
  WriteShortText(StdOutChannel, MakeShortText("done"), 0);
  WriteLineEnd(StdOutChannel);
  CheckPendingIo();
}

struct ProbeCase {
  const char* name;
  void (*run)();
};

// The cases by name.
const ProbeCase probeCases[] = {
    {"missing-input", ProbeMissingInput},
    {"refused-write", ProbeRefusedWrite},
    {"deep-error", ProbeDeep},
    {"normal-end", ProbeNormalEnd},
    // (fault cases follow)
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
