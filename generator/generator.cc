#include "generator/generator.h"

#include "runtime/channel.h"
#include "runtime/error.h"

__attribute__((noinline)) void GenerateTestSet() {
  consoleMode = true;
  InitRuntime();
  static const char closing[] = "\r\nComplete";
  WriteShortText(StdOutChannel, MakeShortText(closing), 0);
  WriteLineEnd(StdOutChannel);
  CheckPendingIo();
  EndProgram();
}
