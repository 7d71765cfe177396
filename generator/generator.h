// The main program: writes the 48 input files of the test set and has each one
// answered by the judge, with a progress mark per test on the console.
#pragma once

// The main program, run once by the launch; ends the process through EndProgram.
[[noreturn]] void GenerateTestSet();
