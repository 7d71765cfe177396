// Runs the judge as the main program on the suffix given as the first argument,
// in the current folder, under the real launch.
#include "judge/judge.h"
#include "runtime/error.h"

namespace {

const char* suffixArgument = "";

void JudgeMain() {
  consoleMode = true;
  InitRuntime();
  JudgeTestFile(MakeShortText(suffixArgument));
  EndProgram();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) suffixArgument = argv[1];
  consoleMode = true;
  LaunchProgram(JudgeMain);
}
