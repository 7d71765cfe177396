// Processor faults: the fault table, and each kind of fault as a real process sees
// it. The probe runs the fault as its main program; the test reads its console and
// how it ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "runtime/error.h"
#include "testing/test_support.h"

namespace {

using testsupport::CheckReport;
using testsupport::CrLfLines;
using testsupport::HexLine;
using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::TempFolder;

TEST(FaultErrorNumber, GivesEveryRowOfTheFaultTableAndNothingElse) {
  struct Case {
    uint32_t code;
    uint16_t number;
    bool resetFloat;
  } cases[] = {
      {0x80000004, 217, false},
      {0xC0000005, 216, false},
      {0xC0000006, 217, false},
      {0xC000001D, 217, false},
      {0xC000008C, 201, false},
      {0xC000008D, 216, true},
      {0xC000008E, 200, true},
      {0xC0000090, 207, true},
      {0xC0000091, 205, true},
      {0xC0000092, 207, true},
      {0xC0000093, 206, true},
      {0xC0000094, 200, false},
      {0xC0000095, 215, false},
      {0xC0000096, 217, false},
      {0xC00000FD, 202, false},
      // Not in the table: declined.
      {0x00000000, 0, false},
      {0x80000003, 0, false},
      {0xC000008F, 0, false},
      {0xC0000008, 0, false},
      {0xC00000FE, 0, false},
      {0xFFFFFFFF, 0, false},
  };
  for (const Case& c : cases) {
    bool resetFloat = !c.resetFloat;
    EXPECT_EQ(FaultErrorNumber(c.code, &resetFloat), c.number) << std::hex << c.code;
    EXPECT_EQ(resetFloat, c.resetFloat) << std::hex << c.code;
  }
}

// The probe's exit codes when it caught a write made from inside a fault handler, or
// one made with a flag or an x87 exception left over from the fault.
constexpr int ProbeHandlerWrote = 99;
constexpr int ProbeStateLeft = 98;

enum FaultEnd {
  Report,     // the whole report, then the exit with its number
  PlainLine,  // the report faulted: what it had written, then one plain line
  Killed,     // declined: the signal's default action ends the process, nothing written
};

struct FaultCase {
  const char* name;  // the probe's case
  FaultEnd end;
  int number;        // the run-time error and exit code; for Killed, the signal
  size_t lines;      // Report: its backtrace lines; PlainLine: report lines before it
  int stackKiB = 0;  // a stack limit for the probe; 0 keeps the inherited one
  int sent = 0;      // the signal that sent-signal has sent; 0 keeps its SIGSEGV
};

RunResult RunProbe(const FaultCase& c, const TempFolder& folder) {
  std::string argument = c.sent != 0 ? std::to_string(c.sent) : "";
  if (c.stackKiB == 0) return RunProgram({NOLP_PROBE_PATH, c.name, argument}, folder.path);
  std::string command = "ulimit -s " + std::to_string(c.stackKiB) + " && exec " NOLP_PROBE_PATH " ";
  return RunProgram({"/bin/sh", "-c", command + c.name + " " + argument}, folder.path);
}

// What is wrong with the way the probe ended; "" when nothing.
std::string CheckEnd(const FaultCase& c, const RunResult& run) {
  if (run.exitCode == ProbeHandlerWrote) return "wrote from inside the fault handler";
  if (run.exitCode == ProbeStateLeft) return "wrote with state left over from the fault";
  std::string ended = "exit " + std::to_string(run.exitCode) + ", signal " +
                      std::to_string(run.signal) + ", wrote: " + run.out;
  if (c.end == Killed) {
    return run.signal == c.number && run.out.empty() ? "" : ended;
  }
  if (run.exitCode != c.number) return ended;
  if (c.end == Report) return CheckReport(run.out, c.number, c.lines);
  bool clean = false;
  std::vector<std::string> lines = CrLfLines(run.out, &clean);
  if (!clean || lines.size() != c.lines + 1) return ended;
  const std::string& plain = lines.back();
  if (!HexLine(plain, "Runtime error " + std::to_string(c.number) + " at 0x")) return ended;
  // The report lines before it name the same error at the same address.
  if (c.lines > 0 && lines[0] != plain) return ended;
  if (c.lines > 1 && lines[1] != "  0x" + plain.substr(plain.size() - 8)) return ended;
  return "";
}

TEST(Faults, EndTheProgramWithTheirRunTimeError) {
  // The declined faults end the probe with a signal that would dump a core.
  struct rlimit noCore = {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  const FaultCase cases[] = {
      {"div-zero", Report, 200, 3},
      {"div-zero-error-pending", Report, 200, 3},
      // x86 raises the same divide error for INT_MIN / -1; the divisor tells them apart.
      {"int-min-div", Report, 215, 3},
      {"div-zero-memory", Report, 200, 3},
      {"int-min-div-memory", Report, 215, 3},
      {"null-write", Report, 216, 3},
      {"read-only-write", Report, 216, 3},
      // The walk stops after 257 frames on a pipe.
      {"recursion", Report, 202, 257},
      {"recursion", Report, 202, 257, 256},
      {"float-invalid", Report, 207, 3},
      {"float-zero-divide", Report, 200, 3},
      {"float-overflow", Report, 205, 3},
      // Runs with the direction flag set.
      {"illegal-instruction", Report, 217, 3},
      {"halt", Report, 217, 3},
      // The trap and alignment-check flags must not follow the thread into the report.
      {"single-step", Report, 217, 3},
      {"misaligned", Report, 217, 3},
      // A fault in the first write of the report, in the backtrace, and in the
      // report of a failed open.
      {"report-fault", PlainLine, 200, 0},
      {"backtrace-fault", PlainLine, 200, 2},
      {"io-report-fault", PlainLine, 2, 0},
      {"breakpoint", Killed, SIGTRAP, 0},
      // Another process sends the signal: each of the fault signals is declined.
      {"sent-signal", Killed, SIGSEGV, 0},
      {"sent-signal", Killed, SIGFPE, 0, 0, SIGFPE},
      {"sent-signal", Killed, SIGILL, 0, 0, SIGILL},
      {"sent-signal", Killed, SIGBUS, 0, 0, SIGBUS},
      {"sent-signal", Killed, SIGTRAP, 0, 0, SIGTRAP},
  };
  for (const FaultCase& c : cases) {
    TempFolder folder;
    RunResult run = RunProbe(c, folder);
    EXPECT_EQ(CheckEnd(c, run), "")
        << c.name << " " << c.sent << (c.stackKiB != 0 ? " with a small stack" : "");
  }
}

// The plain line that stands in for a report that faulted is the report's own first
// line; the report's address names the line of the faulting statement.
TEST(Faults, ReportAddressesNameTheFaultingStatement) {
  TempFolder folder;
  RunResult report = RunProgram({NOLP_PROBE_PATH, "div-zero"}, folder.path);
  RunResult plain = RunProgram({NOLP_PROBE_PATH, "report-fault"}, folder.path);
  ASSERT_EQ(report.exitCode, 200);
  std::string head = report.out.substr(0, report.out.find("\r\n") + 2);
  EXPECT_EQ(plain.out, head);

  std::string missing = testsupport::MissingLineTable(NOLP_PROBE_PATH);
  if (!missing.empty()) GTEST_SKIP() << missing;
  std::string command = "addr2line -e " NOLP_PROBE_PATH " " + head.substr(head.find("0x"), 10);
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char where[512] = {};
  size_t got = fread(where, 1, sizeof where - 1, pipe);
  pclose(pipe);
  std::string place(where, got);
  size_t colon = place.rfind(':');
  ASSERT_NE(colon, std::string::npos) << place;
  ASSERT_NE(place.find("runtime_probe.cc"), std::string::npos) << place;
  int line = atoi(place.c_str() + colon + 1);
  ASSERT_GT(line, 0) << place;
  std::string text = testsupport::ReadWhole(NOLP_SOURCE_DIR "/testing/runtime_probe.cc");
  size_t start = 0;
  for (int i = 1; i < line && start < text.size(); ++i) start = text.find('\n', start) + 1;
  ASSERT_LT(start, text.size()) << place;
  std::string statement = text.substr(start, text.find('\n', start) - start);
  EXPECT_NE(statement.find("a / b"), std::string::npos) << place << statement;
}

}  // namespace
