#include "runtime/error.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sstream>
#include <string>

#include "testing/test_support.h"

namespace {

using testsupport::CheckReport;
using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::TempFolder;

TEST(HexText, KeepsLeadingZerosInUpperCase) {
  struct Case {
    uint32_t value;
    int32_t digits;
    const char* text;
  } cases[] = {
      {255, 8, "000000FF"}, {0xDEADBEEF, 8, "DEADBEEF"},
      {0xABC, 2, "BC"},     {0x12345678, 10, "0012345678"},
      {0, 1, "0"},
  };
  for (const Case& c : cases) {
    ShortText text = HexText(c.value, c.digits);
    EXPECT_EQ(std::string(text.chars, text.length), c.text);
  }
}

// The probe runs each case as the main program under the real launch; its report
// and exit code are what a user of the program would see.
struct ProbeCase {
  const char* name;
  int exitCode;
  size_t frames;            // backtrace lines: one per routine from the failing one outward
  const char* before = "";  // what the console holds before the report
};

TEST(Report, IsWrittenOnStandardOutputAndEndsTheRunWithItsNumber) {
  const ProbeCase cases[] = {
      {"main-error", 2, 1},     // in the main program: the report of four lines
      {"missing-input", 2, 2},  // one routine below it: five lines
      {"refused-write", 101, 2},
      {"failed-close", 160, 2},  // the close of a written file, an I/O error
      {"deep-error", 103, 23},   // 21 recursive frames, then the two above
  };
  for (const ProbeCase& c : cases) {
    TempFolder folder;
    RunResult run = RunProgram({NOLP_PROBE_PATH, c.name}, folder.path);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(CheckReport(run.out, c.exitCode, c.frames), "") << c.name;
  }
}

TEST(Report, ANormalEndWritesNoReportAndExitsWithZero) {
  TempFolder folder;
  RunResult run = RunProgram({NOLP_PROBE_PATH, "normal-end"}, folder.path);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "done\r\n");
}

// The line of the probe's source that holds `marker`, from 1; 0 when none does.
int SourceLineOf(const std::string& marker) {
  FILE* source = fopen(NOLP_SOURCE_DIR "/testing/runtime_probe.cc", "r");
  if (source == nullptr) return 0;
  char text[1024];
  int line = 0;
  int found = 0;
  while (found == 0 && fgets(text, sizeof text, source) != nullptr) {
    ++line;
    if (strstr(text, marker.c_str()) != nullptr) found = line;
  }
  fclose(source);
  return found;
}

// The error address is an offset into the program's image that addr2line turns
// into the line of the failing statement: the check that follows it, where a
// statement's check has a line of its own.
TEST(Report, AddressesNameTheSourceLine) {
  const struct {
    const char* name;
    int exitCode;
    const char* checkMarker;  // the comment on the line of the check, or ""
  } cases[] = {
      {"missing-input", 2, ""},
      {"failed-close", 160, "// the failed close's check"},
  };
  std::string missing = testsupport::MissingLineTable(NOLP_PROBE_PATH);
  if (!missing.empty()) GTEST_SKIP() << missing;
  for (const auto& c : cases) {
    TempFolder folder;
    RunResult run = RunProgram({NOLP_PROBE_PATH, c.name}, folder.path);
    ASSERT_EQ(run.exitCode, c.exitCode) << c.name;
    std::string address = run.out.substr(run.out.find("0x"), 10);
    std::string command = "addr2line -e " NOLP_PROBE_PATH " " + address + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char where[512] = {};
    size_t got = fread(where, 1, sizeof where - 1, pipe);
    pclose(pipe);
    std::string line(where, got);
    size_t file = line.find("runtime_probe.cc:");
    ASSERT_NE(file, std::string::npos) << c.name << ": " << line;
    if (*c.checkMarker == 0) continue;
    int check = SourceLineOf(c.checkMarker);
    ASSERT_NE(check, 0) << c.checkMarker;
    int reported = atoi(line.c_str() + file + strlen("runtime_probe.cc:"));
    // Right after the check: its own line, or the first of the next statement.
    EXPECT_TRUE(reported == check || reported == check + 1) << c.name << ": " << line;
  }
}

// On a terminal the walk stops after nine frames; on a file or pipe it goes on.
TEST(Report, IsShorterOnATerminal) {
  if (system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  TempFolder folder;
  std::string script = folder / "run.sh";
  FILE* file = fopen(script.c_str(), "w");
  ASSERT_NE(file, nullptr);
  fprintf(file, "cd '%s'; '%s' deep-error; echo \"exit $?\" >'%s'\n", folder.path.c_str(),
          NOLP_PROBE_PATH, (folder / "exit").c_str());
  fclose(file);
  std::string socket = folder / "tmux.sock";
  std::string tmux = "tmux -S '" + socket + "' ";
  ASSERT_EQ(system((tmux + "new-session -d -x 100 -y 60 \"sh '" + script +
                    "'; sleep 30\" >/dev/null 2>&1")
                       .c_str()),
            0);
  for (int i = 0; i < 100 && !testsupport::Exists(folder / "exit"); ++i) usleep(50000);
  ASSERT_EQ(system((tmux + "capture-pane -p >'" + (folder / "screen") + "'").c_str()), 0);
  if (system((tmux + "kill-server >/dev/null 2>&1").c_str()) != 0) {
  }
  EXPECT_EQ(testsupport::ReadWhole(folder / "exit"), "exit 103\n");
  std::string screen = testsupport::ReadWhole(folder / "screen");
  size_t frameLines = 0;
  size_t errorLines = 0;
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  0x", 0) == 0) ++frameLines;
    if (line.rfind("Runtime error 103 at 0x", 0) == 0) ++errorLines;
  }
  EXPECT_EQ(errorLines, 1u) << screen;
  EXPECT_EQ(frameLines, 10u) << screen;  // the error address and nine frames
}

}  // namespace
