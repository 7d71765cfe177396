// The process entry: a console program whose main program writes the test set.
#include "generator/generator.h"
#include "runtime/error.h"

int main() {
  consoleMode = true;
  LaunchProgram(GenerateTestSet);
}
