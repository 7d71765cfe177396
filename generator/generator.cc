#include "generator/generator.h"

#include "generator/cases.h"
#include "judge/judge.h"
#include "runtime/channel.h"
#include "runtime/error.h"
#include "runtime/random.h"

// The main program's own state, kept across the calls of the writers and the judge.
uint16_t testNo;       // the test number k, 1 to 48
ShortText fileSuffix;  // ".i" and k in two digits, handed to the judge
uint16_t caseCount;    // the number of cases of the current test, 14 to 100
uint16_t caseNo;       // the current case, 1 to caseCount
uint16_t minPoints;    // 20 k, the least number of points of a case in test k

__attribute__((noinline)) void GenerateTestSet() {
  consoleMode = true;
  InitRuntime();
  randomState.seed = 24102003;

  for (testNo = 1; testNo <= 48; ++testNo) {
    WriteChar(StdOutChannel, '-', 0);
    FinishWrite(StdOutChannel);
    CheckPendingIo();

    fileSuffix = IntegerToText(testNo, -1, 255);
    while (fileSuffix.length < 2) {
      ShortText padded = MakeShortText("0");
      AppendShortText(padded, fileSuffix);
      fileSuffix = padded;
    }
    ShortText suffix = MakeShortText(".i");
    AppendShortText(suffix, fileSuffix);
    fileSuffix = suffix;

    ShortText name = MakeShortText("nolp");
    AppendShortText(name, fileSuffix);
    NameChannel(testFile, name);
    OpenForWriting(testFile);
    CheckPendingIo();

    caseCount = static_cast<uint16_t>(7 * ((testNo + 3) / 2));
    if (caseCount > 100) caseCount = 100;
    WriteInteger(testFile, caseCount, 0);
    WriteLineEnd(testFile);
    CheckPendingIo();

    for (caseNo = 1; caseNo <= caseCount; ++caseNo) {
      minPoints = static_cast<uint16_t>(20 * testNo);
      int32_t choice = RandomBelow(51);
      // A choice equal to k selects the random writer.
      if (testNo < choice) {
        WriteSymmetricCase(static_cast<uint16_t>(minPoints + RandomBelow(1001 - minPoints)));
      } else {
        WriteRandomCase(static_cast<uint16_t>(minPoints + RandomBelow(1001 - minPoints)));
      }
    }

    CloseChannel(testFile);
    CheckPendingIo();

    JudgeTestFile(fileSuffix);

    WriteChar(StdOutChannel, 8, 0);
    WriteChar(StdOutChannel, '+', 0);
    FinishWrite(StdOutChannel);
    CheckPendingIo();
  }

  WriteShortText(StdOutChannel, MakeShortText("\r\nComplete"), 0);
  WriteLineEnd(StdOutChannel);
  CheckPendingIo();
  EndProgram();
}
