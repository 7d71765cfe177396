// The case line writer against its statements made one by one: the same bytes and
// the same transfers from every fill of the buffer, on a disk channel and on one that
// writes out at every statement end, and the same stop at a transfer that fails.
#include "generator/cases.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/channel_state.h"

namespace {

// The transfers a channel made, each as its bytes; the one numbered `failAt` (from 1)
// fails as a refused write does: the bytes are dropped and 101 is pending.
std::vector<std::string> transfers;
size_t failAt = 0;
bool tellTransfers = false;  // each transfer also told on standard error

void CapturingTransfer(TextChannel& channel) {
  transfers.emplace_back(reinterpret_cast<char*>(channel.buffer),
                         static_cast<size_t>(channel.cursor));
  const bool fails = transfers.size() == failAt;
  if (tellTransfers) fprintf(stderr, "transfer %zu%s\n", transfers.size(), fails ? " fails" : "");
  if (fails) IoError = ErrorShortWrite;
  channel.cursor = 0;
}

// An output channel in memory with `waiting` bytes in its buffer; `terminal` makes it
// write out at every statement end, as a named channel on a character device does.
void OpenCapturing(TextChannel& channel, int32_t waiting, bool terminal) {
  NameChannel(channel, MakeShortText("captured"));
  channel.mode = ChannelWriting;
  channel.onTransfer = CapturingTransfer;
  channel.onStatementEnd = terminal ? CapturingTransfer : nullptr;
  memset(channel.buffer, 'w', sizeof channel.buffer);
  channel.cursor = waiting;
  transfers.clear();
}

// The line as its statements one by one, each checked by its caller's rule: stops
// after the statement whose check finds a code pending.
void WriteStatements(TextChannel& channel, const GenPoint* pts, int32_t n) {
  for (int32_t i = 1; i <= n; ++i) {
    if (i > 1) {
      WriteChar(channel, ' ', 0);
      FinishWrite(channel);
      if (IoError != 0) return;
    }
    WriteInteger(channel, pts[i].x, 0);
    WriteChar(channel, ' ', 0);
    WriteInteger(channel, pts[i].y, 0);
    WriteChar(channel, ' ', 0);
    WriteInteger(channel, pts[i].z, 0);
    FinishWrite(channel);
    if (IoError != 0) return;
  }
  WriteLineEnd(channel);
}

struct Line {
  const char* name;
  std::vector<GenPoint> pts;  // pts[0] unused
};

std::vector<Line> Lines() {
  std::vector<Line> lines;
  lines.push_back({"one point", {{0, 0, 0}, {-15000, 7, 0}}});
  lines.push_back({"two short points", {{0, 0, 0}, {1, 2, 3}, {4, 5, 6}}});
  Line mixed = {"a thousand points of every shape", {{0, 0, 0}}};
  uint32_t state = 24102003;
  for (int32_t i = 1; i <= 1000; ++i) {
    int16_t c[3];
    for (int16_t& v : c) {
      state = state * 1103515245u + 12345u;
      const int32_t digits = static_cast<int32_t>(state >> 16) % 5;  // 1 to 5 digits
      const int32_t tops[] = {10, 100, 1000, 10000, 15001};
      v = static_cast<int16_t>(static_cast<int32_t>(state >> 8) % tops[digits]);
      if (state >> 31) v = static_cast<int16_t>(-v);
    }
    mixed.pts.push_back({c[0], c[1], c[2]});
  }
  lines.push_back(mixed);
  return lines;
}

TEST(WriteCaseLine, MakesTheTransfersOfItsStatementsFromEveryFill) {
  testsupport::ResetChannelState();
  for (const Line& line : Lines()) {
    const int32_t n = static_cast<int32_t>(line.pts.size()) - 1;
    for (bool terminal : {false, true}) {
      for (int32_t waiting = 0; waiting <= ChannelCapacity; ++waiting) {
        TextChannel channel;
        OpenCapturing(channel, waiting, terminal);
        WriteStatements(channel, line.pts.data(), n);
        const std::vector<std::string> expected = transfers;
        const std::string expectedLeft(reinterpret_cast<char*>(channel.buffer),
                                       static_cast<size_t>(channel.cursor));
        OpenCapturing(channel, waiting, terminal);
        WriteCaseLine(channel, line.pts.data(), n);
        ASSERT_EQ(IoError, 0);
        ASSERT_EQ(transfers, expected)
            << line.name << ", " << waiting << " waiting" << (terminal ? ", a terminal" : "");
        ASSERT_EQ(std::string(reinterpret_cast<char*>(channel.buffer),
                              static_cast<size_t>(channel.cursor)),
                  expectedLeft)
            << line.name << ", " << waiting << " waiting";
      }
    }
  }
}

// A transfer that fails stops the program with 101 right after the statement that
// made it: no later transfer is made.
TEST(WriteCaseLine, StopsAtTheTransferThatFails) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Line line = Lines()[2];
  const int32_t n = static_cast<int32_t>(line.pts.size()) - 1;
  for (bool terminal : {false, true}) {
    for (int32_t waiting : {0, 200, 255, 256}) {
      for (size_t fail : {1, 2, 5, 40}) {
        // The statements one by one tell the transfer the stop comes after: on a
        // terminal, a statement whose item made the failing transfer still ends with
        // its own.
        TextChannel reference;
        OpenCapturing(reference, waiting, terminal);
        failAt = fail;
        WriteStatements(reference, line.pts.data(), n);
        ASSERT_NE(IoError, 0);
        IoError = 0;
        const size_t last = transfers.size();
        const std::string tail =
            "transfer " + std::to_string(last) + (last == fail ? " fails" : "") + "\n$";
        EXPECT_EXIT(
            {
              // The report goes nowhere; the transfers are told on standard error.
              const int nowhere = open("/dev/null", O_WRONLY);
              dup2(nowhere, 1);
              InitRuntime();
              TextChannel channel;
              OpenCapturing(channel, waiting, terminal);
              failAt = fail;
              tellTransfers = true;
              WriteCaseLine(channel, line.pts.data(), n);
              fprintf(stderr, "not stopped\n");
              fflush(stderr);
              SysExit(0);
            },
            testing::ExitedWithCode(ErrorShortWrite), tail)
            << waiting << " waiting, transfer " << fail << (terminal ? ", a terminal" : "");
      }
    }
  }
}

}  // namespace
