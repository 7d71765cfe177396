#include "runtime/textin.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/processor.h"

using namespace std::literals;

namespace {

// ---- A channel on bytes in memory ----

// What stands behind the fake channel: `input`, served in refills of `chunk` bytes;
// the refill numbered `failingRefill` (from 1) fails as a read fault would.
struct FakeSource {
  std::string_view input;
  int32_t chunk;
  int32_t failingRefill;  // 0: none fails
  int32_t served;         // bytes of input handed out so far
  int32_t refills;        // refills asked for
  int32_t statementEnds;  // runs of onStatementEnd
};

FakeSource source;

constexpr uint16_t FailedReadCode = 161;  // system code 30, read fault

// Serves the next chunk. The bytes past the valid ones are blanks, so that a read
// which looks beyond `filled` takes a wrong turn.
void FakeRefill(TextChannel& channel) {
  ++source.refills;
  memset(channel.buffer, ' ', sizeof channel.buffer);
  channel.cursor = 0;
  channel.filled = 0;
  if (source.refills == source.failingRefill) {
    IoError = FailedReadCode;
    return;
  }
  int32_t n = static_cast<int32_t>(source.input.size()) - source.served;
  if (n > source.chunk) n = source.chunk;
  if (n > channel.capacity) n = channel.capacity;
  memcpy(channel.buffer, source.input.data() + source.served, n);
  source.served += n;
  channel.filled = n;
}

void CountStatementEnd(TextChannel&) {
  ++source.statementEnds;
}

// An open input channel on `input`, its buffer still empty, as after an opening.
void OpenFake(TextChannel& channel, std::string_view input, int32_t chunk,
              ChannelOperation statementEnd = nullptr) {
  source = FakeSource{input, chunk, 0, 0, 0, 0};
  NameChannel(channel, MakeShortText(""));
  channel.mode = ChannelReading;
  channel.onTransfer = FakeRefill;
  channel.onStatementEnd = statementEnd;
  IoError = 0;
}

// Bytes of the input consumed: the next unread byte's offset in the input, the same
// whatever the refill size.
int32_t Consumed(const TextChannel& channel) {
  return source.served - (channel.filled - channel.cursor);
}

enum Op { End, Unsigned, Signed, LineEnd, Skip, Finish };

// Runs one operation; a boolean answer as 0 / 1, none as 0.
int64_t RunOp(Op op, TextChannel& channel) {
  switch (op) {
    case Unsigned:
      return ReadUnsigned(channel);
    case Signed:
      return ReadSigned(channel);
    case LineEnd:
      return LineEndAhead(channel) ? 1 : 0;
    case Skip:
      SkipLine(channel);
      return 0;
    case Finish:
      FinishRead(channel);
      return 0;
    case End:
      break;
  }
  return 0;
}

// Every input is read whole in one refill and byte by byte in refills of one.
constexpr int32_t chunks[] = {ChannelCapacity, 1};

std::string Trace(std::string_view name, int32_t chunk) {
  return std::string(name) + ", refills of " + std::to_string(chunk);
}

struct Step {
  Op op;
  int64_t result;    // the value read, or the answer of LineEndAhead
  uint16_t ioError;  // IoError afterwards
  int32_t consumed;  // input bytes consumed afterwards
};

struct Script {
  const char* name;
  std::string_view input;
  Step steps[3];
};

void RunScript(const Script& script) {
  for (int32_t chunk : chunks) {
    SCOPED_TRACE(Trace(script.name, chunk));
    TextChannel channel;
    OpenFake(channel, script.input, chunk);
    for (const Step& step : script.steps) {
      if (step.op == End) break;
      EXPECT_EQ(RunOp(step.op, channel), step.result) << "operation " << step.op;
      EXPECT_EQ(IoError, step.ioError) << "operation " << step.op;
      EXPECT_EQ(Consumed(channel), step.consumed) << "operation " << step.op;
    }
  }
}

TEST(TextInputTest, EdgeCases) {
  const std::string zeros = std::string(255, '0') + "7";
  const Script scripts[] = {
      {"number then line end",
       " -17\r\nx",
       {{Signed, -17, 0, 4}, {LineEnd, 1, 0, 4}, {Skip, 0, 0, 6}}},
      {"plus", "+5", {{Signed, 5, 0, 2}}},
      {"leading zeros", "007\r\n", {{Unsigned, 7, 0, 3}}},
      {"hex upper", "$FF ", {{Signed, 255, 0, 3}}},
      {"hex lower", "$ff\t", {{Unsigned, 255, 0, 3}}},
      {"binary", "%101\n", {{Signed, 5, 0, 4}}},
      {"octal", "&17 ", {{Unsigned, 15, 0, 3}}},
      {"negative hex", "-$10 ", {{Signed, -16, 0, 4}}},
      {"hex all ones signed", "$FFFFFFFF ", {{Signed, -1, 0, 9}}},
      {"hex all ones unsigned", "$FFFFFFFF ", {{Unsigned, 4294967295, 0, 9}}},
      {"hex top bit", "$80000000 ", {{Signed, -2147483648, 0, 9}}},
      {"octal top bit", "&20000000000 ", {{Signed, -2147483648, 0, 12}}},
      {"signed max", "2147483647 ", {{Signed, 2147483647, 0, 10}}},
      {"signed min", "-2147483648\r\n", {{Signed, -2147483648, 0, 11}}},
      {"signed above max", "2147483648 ", {{Signed, 0, ErrorBadNumber, 10}}},
      {"signed below min", "-2147483649 ", {{Signed, 0, ErrorBadNumber, 11}}},
      {"unsigned max", "4294967295 ", {{Unsigned, 4294967295, 0, 10}}},
      {"unsigned above max", "4294967296\r\n", {{Unsigned, 0, ErrorBadNumber, 10}}},
      {"unsigned minus", "-5 ", {{Unsigned, 0, ErrorBadNumber, 2}}},
      {"unsigned minus zero", "-0 ", {{Unsigned, 0, ErrorBadNumber, 2}}},
      {"letter after digits", "12a ", {{Signed, 0, ErrorBadNumber, 3}}},
      {"hex digit in decimal", "1A ", {{Signed, 0, ErrorBadNumber, 2}}},
      {"comma", "12,34 ", {{Signed, 0, ErrorBadNumber, 5}}},
      {"lone minus", "- ", {{Signed, 0, ErrorBadNumber, 1}}},
      {"lone plus", "+ ", {{Signed, 0, ErrorBadNumber, 1}}},
      {"lone dollar", "$ ", {{Signed, 0, ErrorBadNumber, 1}}},
      {"lone percent", "%\n", {{Unsigned, 0, ErrorBadNumber, 1}}},
      {"lone ampersand", "&\r", {{Signed, 0, ErrorBadNumber, 1}}},
      {"hex with letter", "$1A ", {{Signed, 26, 0, 3}}},
      {"byte 26 as number", " \x1a\r\n", {{Signed, 0, ErrorBadNumber, 2}}},
      {"token limit", zeros, {{Signed, 0, 0, 255}, {Signed, 7, 0, 256}}},
      {"only blanks left", " \t\r\n ", {{Signed, 0, 0, 5}}},
      {"nothing left", "", {{Unsigned, 0, ErrorBadNumber, 0}}},
      {"line end ahead at line feed", " \t\n", {{LineEnd, 1, 0, 2}}},
      {"line end ahead at carriage return", "\t \r", {{LineEnd, 1, 0, 2}}},
      {"line end ahead at byte 26", "  \x1a", {{LineEnd, 1, 0, 2}}},
      {"line end ahead at end of data", " \t", {{LineEnd, 1, 0, 2}}},
      {"line end ahead on digit", " 5", {{LineEnd, 0, 0, 1}}},
      {"line end ahead on minus", "\t-1", {{LineEnd, 0, 0, 1}}},
      {"skip line at carriage return", "ab\rcd", {{Skip, 0, 0, 3}}},
      {"skip line at carriage return line feed", "ab\r\ncd", {{Skip, 0, 0, 4}}},
      {"skip line at line feed", "ab\ncd", {{Skip, 0, 0, 3}}},
      {"skip line at line feed carriage return", "ab\n\rcd", {{Skip, 0, 0, 3}, {Skip, 0, 0, 4}}},
      {"skip line at end of data", "", {{Skip, 0, 0, 0}}},
      {"skip line of last line", "ab", {{Skip, 0, 0, 2}}},
      {"read statements of a case",
       "1 -2 3\r\n",
       {{Signed, 1, 0, 1}, {Signed, -2, 0, 4}, {Signed, 3, 0, 6}}},
  };
  for (const Script& script : scripts) RunScript(script);
}

// Every byte value in each column of the byte table.
TEST(TextInputTest, ByteTable) {
  for (int32_t chunk : chunks) {
    for (int32_t b = 0; b < 256; ++b) {
      SCOPED_TRACE(Trace("byte " + std::to_string(b), chunk));
      const bool blank = b == 9 || b == 10 || b == 13 || b == 32;
      const bool digit = b >= '0' && b <= '9';
      const char c = static_cast<char>(b);
      TextChannel channel;

      // Before a number: skipped, or the whole token.
      const char alone[] = {c};
      OpenFake(channel, std::string_view(alone, 1), chunk);
      EXPECT_EQ(ReadSigned(channel), digit ? b - '0' : 0);
      EXPECT_EQ(IoError, blank || digit ? 0 : ErrorBadNumber);
      EXPECT_EQ(Consumed(channel), 1);

      // Inside a number: ends it unread, or belongs to it.
      const char after[] = {'7', c};
      OpenFake(channel, std::string_view(after, 2), chunk);
      EXPECT_EQ(ReadSigned(channel), blank ? 7 : digit ? 70 + b - '0' : 0);
      EXPECT_EQ(IoError, blank || digit ? 0 : ErrorBadNumber);
      EXPECT_EQ(Consumed(channel), blank ? 1 : 2);

      // LineEndAhead: passes over tab and blank, stops at the rest.
      const bool passed = b == 9 || b == 32;
      OpenFake(channel, std::string_view(alone, 1), chunk);
      EXPECT_EQ(LineEndAhead(channel), passed || b == 10 || b == 13 || b == 26);
      EXPECT_EQ(Consumed(channel), passed ? 1 : 0);

      // SkipLine: only line feed and carriage return end the line.
      const char line[] = {'a', c, 'c'};
      OpenFake(channel, std::string_view(line, 3), chunk);
      SkipLine(channel);
      EXPECT_EQ(IoError, 0);
      EXPECT_EQ(Consumed(channel), b == 10 || b == 13 ? 2 : 3);
    }
  }
}

// onStatementEnd runs at FinishRead and when SkipLine meets the end of the data.
TEST(TextInputTest, StatementEnd) {
  const struct {
    std::string_view input;
    Op op;
    int32_t statementEnds;
  } cases[] = {
      {"5", Finish, 1}, {"ab\ncd", Skip, 0}, {"ab\r", Skip, 1},   {"ab", Skip, 1},
      {"", Skip, 1},    {"5 6", Signed, 0},  {" \n", LineEnd, 0},
  };
  for (int32_t chunk : chunks) {
    for (const auto& c : cases) {
      SCOPED_TRACE(Trace(c.input, chunk));
      TextChannel channel;
      OpenFake(channel, c.input, chunk, CountStatementEnd);
      RunOp(c.op, channel);
      EXPECT_EQ(source.statementEnds, c.statementEnds);
      EXPECT_EQ(IoError, 0);
    }
  }
}

// A channel not open for reading: 104 when it is open for writing, 103 otherwise;
// the channel is not touched.
TEST(TextInputTest, WrongMode) {
  const struct {
    uint32_t mode;
    uint16_t code;
  } modes[] = {
      {ChannelClosed, ErrorNotOpen},
      {ChannelWriting, ErrorNotForInput},
      {ChannelReadWrite, ErrorNotOpen},
      {ChannelAppending, ErrorNotOpen},
      {0, ErrorNotOpen},
  };
  for (const auto& m : modes) {
    for (Op op : {Unsigned, Signed, LineEnd, Skip}) {
      SCOPED_TRACE("mode " + std::to_string(m.mode) + ", operation " + std::to_string(op));
      TextChannel channel;
      OpenFake(channel, "12\n", ChannelCapacity, CountStatementEnd);
      channel.mode = m.mode;
      EXPECT_EQ(RunOp(op, channel), op == LineEnd ? 1 : 0);
      EXPECT_EQ(IoError, m.code);
      EXPECT_EQ(source.refills, 0);
      EXPECT_EQ(source.statementEnds, 0);
      EXPECT_EQ(channel.cursor, 0);
      EXPECT_EQ(channel.filled, 0);
      EXPECT_EQ(channel.mode, m.mode);
    }
  }
}

// A code pending on entry: nothing is touched and the code stays; FinishRead still
// ends the statement.
TEST(TextInputTest, PendingCodeOnEntry) {
  for (Op op : {Unsigned, Signed, LineEnd, Skip, Finish}) {
    SCOPED_TRACE("operation " + std::to_string(op));
    TextChannel channel;
    OpenFake(channel, "1 2\n", ChannelCapacity, CountStatementEnd);
    FakeRefill(channel);
    channel.cursor = 1;
    source.refills = 0;
    IoError = 2;
    EXPECT_EQ(RunOp(op, channel), op == LineEnd ? 1 : 0);
    EXPECT_EQ(IoError, 2);
    EXPECT_EQ(source.refills, 0);
    EXPECT_EQ(channel.cursor, 1);
    EXPECT_EQ(channel.filled, 4);
    EXPECT_EQ(source.statementEnds, op == Finish ? 1 : 0);
  }
}

// A refill that fails ends the data there, with its code left pending; a number that
// cannot be converted from what was gathered stores 106 over it.
TEST(TextInputTest, FailedRefill) {
  const struct {
    const char* name;
    std::string_view input;
    int32_t failingRefill;  // refills are of one byte
    Op op;
    int64_t result;
    uint16_t ioError;
    int32_t consumed;
  } cases[] = {
      {"fails before the first byte", "5", 1, Unsigned, 0, ErrorBadNumber, 0},
      {"fails after blanks", "  5", 3, Signed, 0, FailedReadCode, 2},
      {"fails inside a number", "12", 2, Unsigned, 1, FailedReadCode, 1},
      {"fails after a whole number", "12 ", 3, Signed, 12, FailedReadCode, 2},
      {"fails after a lone sign", "-5", 2, Signed, 0, ErrorBadNumber, 1},
      {"line end ahead", " 5", 2, LineEnd, 1, FailedReadCode, 1},
      {"skip line", "ab\n", 2, Skip, 0, FailedReadCode, 1},
      {"skip line after carriage return", "a\r\n", 3, Skip, 0, FailedReadCode, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextChannel channel;
    OpenFake(channel, c.input, 1, CountStatementEnd);
    source.failingRefill = c.failingRefill;
    EXPECT_EQ(RunOp(c.op, channel), c.result);
    EXPECT_EQ(IoError, c.ioError);
    EXPECT_EQ(Consumed(channel), c.consumed);
    EXPECT_EQ(source.refills, c.failingRefill);
    EXPECT_EQ(source.statementEnds, c.op == Skip ? 1 : 0);
  }
}

// The position at which a conversion stops.
TEST(TextInputTest, ConversionFailPosition) {
  const struct {
    const char* text;
    bool isSigned;
    int32_t failPosition;
  } cases[] = {
      {"", true, 1},
      {"-", true, 2},
      {"+$", false, 3},
      {"-7", false, 1},
      {"12a4", true, 3},
      {"%102", true, 4},
      {"2147483648", true, 10},
      {"$100000000", true, 10},
      {"00004294967295", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ShortText token = MakeShortText(c.text);
    int32_t failPosition = -1;
    if (c.isSigned) {
      TextToSigned(token, failPosition);
    } else {
      TextToUnsigned(token, failPosition);
    }
    EXPECT_EQ(failPosition, c.failPosition);
  }
}

// Every token at every place of a refill, before every delimiter, read as signed and
// unsigned: the value and the code are those of the token's conversion, the whole
// token is consumed, and the number after it reads whole. Refills of 256 bytes
// bring runs of digits with eight bytes to spare as well as runs at a refill's end
// (the longest token with more than sixteen of its characters before the cut);
// refills of 13 bytes bring runs cut anywhere.
TEST(TextInputTest, EveryTokenAtEveryPlaceReadsAsItsConversion) {
  const char* tokens[] = {"0",           "7",          "-7",          "+7",
                          "-0",          "42",         "-10000",      "9999",
                          "1234567",     "-1234567",   "12345678",    "-12345678",
                          "123456789",   "2147483647", "2147483648",  "-2147483648",
                          "-2147483649", "4294967295", "4294967296",  "-",
                          "+",           "--5",        "+-5",         "12a",
                          "a12",         "$1F",        "%101",        "&17",
                          "1\x1a",       "007",        "00000000012", "-0000000000000000042"};
  const char* delimiters[] = {" ", "\t", "\r\n", "\n"};
  for (int32_t chunk : {ChannelCapacity, 13}) {
    for (const char* token : tokens) {
      for (const char* delimiter : delimiters) {
        for (int32_t place = 0; place < ChannelCapacity + 8; ++place) {
          // Blanks after the last number, so that eight bytes from the token's start
          // are in the refill wherever it ends.
          const std::string input = std::string(static_cast<size_t>(place), ' ') + token +
                                    delimiter + "5" + std::string(12, ' ');
          ShortText text = MakeShortText(token);
          for (bool isSigned : {true, false}) {
            SCOPED_TRACE(Trace(std::string(token) + " at " + std::to_string(place), chunk));
            int32_t failPosition = 0;
            const int64_t expected = isSigned ? TextToSigned(text, failPosition)
                                              : int64_t{TextToUnsigned(text, failPosition)};
            TextChannel channel;
            OpenFake(channel, input, chunk);
            const int64_t got = RunOp(isSigned ? Signed : Unsigned, channel);
            ASSERT_EQ(got, expected);
            ASSERT_EQ(IoError, failPosition != 0 ? ErrorBadNumber : 0);
            ASSERT_EQ(Consumed(channel), place + static_cast<int32_t>(strlen(token)));
            IoError = 0;
            ASSERT_EQ(RunOp(isSigned ? Signed : Unsigned, channel), 5);
            ASSERT_EQ(IoError, 0);
          }
        }
      }
    }
  }
}

// ---- Whole groups from the buffer ----

// The classification as the reads take it, and each form on its own where the
// processor runs it.
TEST(TextInputGroups, ClassifiesEveryByteAsTheReadsDo) {
  const bool avx2 = ProcessorHas(Feature::avx2);
  using Classification = void (*)(const uint8_t*, BufferBytes&);
  const Classification forms[] = {ClassifyBuffer, textin::ClassifyBufferBase,
                                  avx2 ? textin::ClassifyBufferAvx2 : nullptr};
  uint8_t buffer[ChannelCapacity];
  for (Classification classify : forms) {
    if (classify == nullptr) continue;
    for (int32_t round = 0; round < 4; ++round) {
      for (int32_t i = 0; i < ChannelCapacity; ++i) {
        buffer[i] = static_cast<uint8_t>(round < 2 ? i + 128 * round : (i * 37 + round) % 256);
      }
      BufferBytes bytes;
      classify(buffer, bytes);
      for (int32_t i = 0; i < ChannelCapacity; ++i) {
        const uint8_t b = buffer[i];
        const bool blank = textin::IsNumberBlank(b), sign = b == '-' || b == '+';
        const bool other = !blank && !sign && (b < '0' || b > '9');
        auto bit = [&](const uint64_t* words) { return words[i / 64] >> (i % 64) & 1; };
        ASSERT_EQ(bit(bytes.blanks), blank ? 1u : 0u) << int{b};
        ASSERT_EQ(bit(bytes.lineEnds), b == 10 || b == 13 ? 1u : 0u) << int{b};
        ASSERT_EQ(bit(bytes.signs), sign ? 1u : 0u) << int{b};
        ASSERT_EQ(bit(bytes.others), other ? 1u : 0u) << int{b};
      }
    }
  }
}

// The two forms of the conversion agree on every number they accept, and accept the
// same ones, on buffers of numbers and of any bytes, at every start.
TEST(TextInputGroups, BothConversionsGiveTheSame) {
  std::mt19937 random(11);
  const char alphabet[] = "0123456789-+ \t\r\n\x1a$a9";
  uint8_t buffer[ChannelCapacity];
  int32_t accepted = 0;
  for (int32_t round = 0; round < 200; ++round) {
    for (uint8_t& b : buffer) {
      b = round % 2 == 0 ? static_cast<uint8_t>(alphabet[random() % (sizeof alphabet - 1)])
                         : static_cast<uint8_t>(random());
    }
    const int32_t filled = static_cast<int32_t>(random() % (ChannelCapacity + 1));
    // 128 starts in a row, as many as a buffer can hold, one further on each round.
    int16_t starts[ChannelCapacity / 2];
    for (int32_t i = 0; i < ChannelCapacity / 2; ++i) {
      starts[i] = static_cast<int16_t>((i + round) % ChannelCapacity);
    }
    int32_t values[2][ChannelCapacity / 2];
    uint64_t taken[2][ChannelCapacity / 2 / 64];
    textin::ConvertNumbersBase(buffer, filled, starts, ChannelCapacity / 2, values[0], taken[0]);
    textin::ConvertNumbersAvx2(buffer, filled, starts, ChannelCapacity / 2, values[1], taken[1]);
    for (int32_t i = 0; i < ChannelCapacity / 2; ++i) {
      const uint64_t bit = taken[0][i / 64] >> (i % 64) & 1;
      ASSERT_EQ(bit, taken[1][i / 64] >> (i % 64) & 1)
          << "round " << round << ", start " << starts[i];
      if (bit == 0) continue;
      accepted += 1;
      ASSERT_EQ(values[0][i], values[1][i]) << "round " << round << ", start " << starts[i];
    }
  }
  EXPECT_GT(accepted, 1000);
}

// Both forms of the scan of a buffer give the same answer and, on a plain buffer, the
// same transitions, line ends and copy, for every part of it that the data may be:
// on case lines, on numbers of every length and sign between every kind of blank,
// and on any bytes.
TEST(TextInputGroups, BothScansGiveTheSame) {
  if (!ProcessorHas(Feature::avx2)) GTEST_SKIP() << "no AVX2 here";
  std::mt19937 random(23);
  const char* pieces[] = {"-",   "+",    " ",        "\t",       "\r\n",   "\n",
                          "\r",  "\x1a", "$1F",      "%101",     "&17",    "a",
                          "+-5", "5-",   "12345678", "-1234567", "9999999"};
  int32_t plain = 0;
  for (int32_t round = 0; round < 3000; ++round) {
    uint8_t buffer[ChannelCapacity];
    for (int32_t i = 0; i < ChannelCapacity;) {
      std::string piece;
      const uint32_t kind = round % 4 == 3 ? 3 : random() % 8;
      if (kind < 6) {
        piece = std::to_string(static_cast<int32_t>(random() % 30001) - 15000) + " ";
      } else if (kind == 6) {
        piece = pieces[random() % (sizeof pieces / sizeof *pieces)];
      } else {
        piece = std::string(1, static_cast<char>(random()));
      }
      for (size_t c = 0; c < piece.size() && i < ChannelCapacity; ++c) {
        buffer[i++] = static_cast<uint8_t>(piece[c]);
      }
    }
    const int32_t filled = 1 + static_cast<int32_t>(random() % ChannelCapacity);
    const int32_t cursor = static_cast<int32_t>(random() % 4 == 0 ? 0 : random() % filled);
    textin::PlainScan scans[2];
    const bool base = textin::ScanPlainBufferBase(buffer, cursor, filled, scans[0]);
    const bool avx2 = textin::ScanPlainBufferAvx2(buffer, cursor, filled, scans[1]);
    SCOPED_TRACE("round " + std::to_string(round) + ", cursor " + std::to_string(cursor) +
                 ", filled " + std::to_string(filled));
    ASSERT_EQ(base, avx2);
    if (!base) continue;
    plain += 1;
    ASSERT_EQ(memcmp(scans[0].text, scans[1].text, sizeof scans[0].text), 0);
    for (int32_t w = 0; w < ChannelCapacity / 64; ++w) {
      ASSERT_EQ(scans[0].transitions[w], scans[1].transitions[w]) << "word " << w;
      ASSERT_EQ(scans[0].lineEnds[w], scans[1].lineEnds[w]) << "word " << w;
    }
  }
  EXPECT_GT(plain, 500);
}

// On buffers of plain numbers (a sign or none, one to seven characters) between runs
// of blanks, both forms of the bounded conversion give what the general one gives,
// from the bounds that the scan of the buffer finds; past the last pair any bounds.
TEST(TextInputGroups, PlainConversionsGiveWhatTheGeneralOneGives) {
  const bool avx2 = ProcessorHas(Feature::avx2);
  std::mt19937 random(17);
  const char blanks[] = " \t\r\n";
  for (int32_t round = 0; round < 300; ++round) {
    uint8_t buffer[ChannelCapacity];
    memset(buffer, ' ', sizeof buffer);
    int16_t starts[ChannelCapacity / 2 + 4];
    uint8_t bounds[ChannelCapacity + 16];
    int32_t count = 0;
    int32_t at = static_cast<int32_t>(random() % 3);
    while (true) {
      const int32_t sign = static_cast<int32_t>(random() % 3);  // none, "-", "+"
      const int32_t digits = 1 + static_cast<int32_t>(random() % (sign == 0 ? 7 : 6));
      if (at + sign + digits + 1 > ChannelCapacity) break;
      starts[count] = static_cast<int16_t>(at);
      bounds[2 * count] = static_cast<uint8_t>(at);
      if (sign != 0) buffer[at++] = sign == 1 ? '-' : '+';
      for (int32_t d = 0; d < digits; ++d) {
        buffer[at++] = static_cast<uint8_t>('0' + random() % 10);
      }
      bounds[2 * count + 1] = static_cast<uint8_t>(at);
      ++count;
      for (int32_t b = 1 + static_cast<int32_t>(random() % 3); b > 0 && at < ChannelCapacity; --b) {
        buffer[at++] = static_cast<uint8_t>(blanks[random() % 4]);
      }
    }
    const int32_t padded = (count + 7) & ~7;
    for (int32_t t = count; t < padded; ++t) {
      starts[t] = 0;
      bounds[2 * t] = static_cast<uint8_t>(random());
      bounds[2 * t + 1] = static_cast<uint8_t>(random());
    }
    int32_t expected[ChannelCapacity / 2], got[ChannelCapacity / 2];
    uint64_t accepted[ChannelCapacity / 2 / 64];
    textin::ConvertNumbersBase(buffer, ChannelCapacity, starts, (count + 3) & ~3, expected,
                               accepted);
    textin::PlainScan scan;
    ASSERT_TRUE(textin::ScanPlainBufferBase(buffer, 0, ChannelCapacity, scan));
    for (auto form : {textin::ConvertBoundedNumbersBase, textin::ConvertBoundedNumbersAvx2}) {
      if (form == textin::ConvertBoundedNumbersAvx2 && !avx2) continue;
      form(scan.text + 8, bounds, padded, got);
      for (int32_t k = 0; k < count; ++k) {
        ASSERT_EQ(accepted[k / 64] >> (k % 64) & 1, 1u) << "round " << round << ", number " << k;
        ASSERT_EQ(got[k], expected[k]) << "round " << round << ", number " << k;
      }
    }
  }
}

// Reads `input` in refills of `chunk` bytes with the statement loop, and before every
// step of it asks ReadSignedGroups, on a copy of the channel, what it would read
// there: the statements must then read the same numbers, do the same refills and
// store the same code, and leave the channel as the groups left the copy. The source
// is put back as it was for the statements, and the refill numbered `failingRefill`
// (from 1; 0 for none) fails. Gives the numbers that came through the groups.
int32_t ExpectGroupsAsStatements(std::string_view input, int32_t chunk, int32_t groupSize,
                                 int32_t mostGroups, int32_t failingRefill = 0) {
  TextChannel channel;
  OpenFake(channel, input, chunk);
  source.failingRefill = failingRefill;
  int32_t throughGroups = 0;
  std::vector<int32_t> values(static_cast<size_t>(groupSize * mostGroups + ChannelCapacity / 2));
  for (int32_t step = 0; step < 10000; ++step) {
    if (channel.cursor >= channel.filled) FakeRefill(channel);
    if (channel.filled == 0 && source.served == static_cast<int32_t>(input.size())) break;
    IoError = 0;
    TextChannel copy = channel;
    const FakeSource before = source;
    const int32_t groups = ReadSignedGroups(copy, values.data(), groupSize, mostGroups);
    const FakeSource after = source;
    const uint16_t code = IoError;
    source = before;
    IoError = 0;
    EXPECT_LE(groups, mostGroups);
    for (int32_t g = 0; g < groups; ++g) {
      EXPECT_EQ(IoError, 0) << "group " << g;
      EXPECT_FALSE(LineEndAhead(channel)) << "group " << g;
      for (int32_t t = 0; t < groupSize; ++t) {
        EXPECT_EQ(ReadSigned(channel), values[groupSize * g + t]) << "group " << g;
        FinishRead(channel);
      }
    }
    EXPECT_EQ(IoError, code);
    EXPECT_EQ(source.served, after.served);
    EXPECT_EQ(source.refills, after.refills);
    EXPECT_EQ(channel.cursor, copy.cursor);
    EXPECT_EQ(channel.filled, copy.filled);
    EXPECT_EQ(memcmp(channel.buffer, copy.buffer, sizeof channel.buffer), 0);
    if (::testing::Test::HasFailure()) return throughGroups;
    throughGroups += groupSize * groups;
    // One step of the statement loop: the line's end, or one group.
    IoError = 0;
    if (LineEndAhead(channel)) {
      SkipLine(channel);
    } else {
      for (int32_t t = 0; t < groupSize; ++t) {
        ReadSigned(channel);
        FinishRead(channel);
      }
    }
    IoError = 0;  // the program would stop at a refused number; the reading goes on here
  }
  return throughGroups;
}

TEST(TextInputGroups, ReadWhatTheStatementsRead) {
  const char* pieces[] = {
      "0",        "7",          "-7",  "+7",   "-15000", "15000", "1234567", "-123456",  "-1234567",
      "12345678", "2147483647", "-",   "+",    "--5",    "12a",   "\x1a",    "1\x1a",    "$1F",
      "007",      " ",          "\t",  "\r\n", "\n",     "\r",    "  \t",    " \r\n ",   "%101",
      "&17",      "-$10",       "+-5", "5-",   "5+3",    "- 5",   "\t-5\t",  "99999999", "-0"};
  std::mt19937 random(3);
  for (int32_t text = 0; text < 300; ++text) {
    std::string input;
    const int32_t length = 50 + static_cast<int32_t>(random() % 700);
    // Mostly numbers between single blanks, as case lines are; now and then anything.
    while (static_cast<int32_t>(input.size()) < length) {
      if (random() % 4 == 0) {
        input += pieces[random() % (sizeof pieces / sizeof *pieces)];
      } else {
        input += std::to_string(static_cast<int32_t>(random() % 30001) - 15000);
      }
      input += random() % 16 == 0 ? "\r\n" : " ";
    }
    // Now and then a refill fails on the way, as a read fault would.
    const int32_t failing = text % 3 == 0 ? 1 + static_cast<int32_t>(random() % 5) : 0;
    for (int32_t chunk : {ChannelCapacity, 100, 7}) {
      for (int32_t groupSize : {1, 3, 4}) {
        for (int32_t mostGroups : {1, 2, 1000}) {
          SCOPED_TRACE(Trace("text " + std::to_string(text) + ", groups of " +
                                 std::to_string(groupSize) + ", at most " +
                                 std::to_string(mostGroups) + ", refill " +
                                 std::to_string(failing) + " failing",
                             chunk));
          ExpectGroupsAsStatements(input, chunk, groupSize, mostGroups, failing);
          if (::testing::Test::HasFailure()) return;
        }
      }
    }
  }
}

// On case lines the groups read nearly everything: only the points that straddle a
// refill are left to the statements.
TEST(TextInputGroups, ReadMostOfACaseLine) {
  std::string input;
  int32_t numbers = 0;
  for (int32_t line = 0; line < 20; ++line) {
    for (int32_t k = 0; k < 3 * 40; ++k) {
      input += (k == 0 ? "" : " ") + std::to_string((k * 7919 + line * 104729) % 30001 - 15000);
      numbers += 1;
    }
    input += "\r\n";
  }
  const int32_t through = ExpectGroupsAsStatements(input, ChannelCapacity, 3, 1000);
  EXPECT_GT(through, numbers * 9 / 10);
  // Groups of one go on across the refills: only a number after blanks that end a
  // buffer's data is left to a statement (stopping at each refill would leave one a
  // buffer, some 2 in 100).
  const int32_t throughOnes = ExpectGroupsAsStatements(input, ChannelCapacity, 1, numbers);
  EXPECT_GT(throughOnes, numbers * 99 / 100);
  // No group past the bound, and none on a channel that runs statement ends.
  TextChannel channel;
  OpenFake(channel, input, ChannelCapacity);
  FakeRefill(channel);
  std::vector<int32_t> room(3 * 1000 + ChannelCapacity / 2);
  int32_t* values = room.data();
  EXPECT_EQ(ReadSignedGroups(channel, values, 3, 0), 0);
  EXPECT_EQ(channel.cursor, 0);
  channel.onStatementEnd = CountStatementEnd;
  EXPECT_EQ(ReadSignedGroups(channel, values, 3, 1000), 0);
  IoError = ErrorBadNumber;
  channel.onStatementEnd = nullptr;
  EXPECT_EQ(ReadSignedGroups(channel, values, 3, 1000), 0);
  EXPECT_EQ(channel.cursor, 0);
  IoError = 0;
  EXPECT_EQ(ReadSignedGroups(channel, values, 3, 2), 2);
}

// ---- Through a real file ----

// A file of the judge's shape, several buffers long, read back with the judge's
// read statements: every number comes back, whichever refill it straddles.
TEST(TextInputTest, ReadsJudgeFileBack) {
  char folder[] = "/tmp/textin_test.XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  ASSERT_EQ(chdir(folder), 0);

  std::vector<std::vector<int32_t>> lines;
  std::string text = "23\r\n";
  uint32_t mix = 12345;
  for (int32_t line = 0; line < 23; ++line) {
    lines.emplace_back();
    for (int32_t k = 0; k < 3 * (1 + line % 5); ++k) {
      mix = mix * 1103515245u + 12345u;
      const int32_t value = static_cast<int32_t>(mix >> 8) % 30001 - 15000;
      lines.back().push_back(value);
      text += (k == 0 ? "" : " ") + std::to_string(value);
    }
    text += "\r\n";
  }
  ASSERT_GT(text.size(), 3u * ChannelCapacity);
  const int fd = ::open("nolp.i01", O_WRONLY | O_CREAT | O_TRUNC, 0666);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fd);

  TextChannel channel;
  IoError = 0;
  NameChannel(channel, MakeShortText("nolp.i01"));
  OpenForReading(channel);
  ASSERT_EQ(IoError, 0);
  EXPECT_EQ(ReadUnsigned(channel), 23u);
  SkipLine(channel);
  ASSERT_EQ(IoError, 0);
  for (const std::vector<int32_t>& expected : lines) {
    std::vector<int32_t> got;
    while (!LineEndAhead(channel)) {
      got.push_back(ReadSigned(channel));
      FinishRead(channel);
      ASSERT_EQ(IoError, 0);
    }
    SkipLine(channel);
    ASSERT_EQ(IoError, 0);
    EXPECT_EQ(got, expected);
  }
  // At the end of the data: a line skip stores nothing, a number read 106.
  EXPECT_TRUE(LineEndAhead(channel));
  SkipLine(channel);
  EXPECT_EQ(IoError, 0);
  EXPECT_EQ(ReadSigned(channel), 0);
  EXPECT_EQ(IoError, ErrorBadNumber);
  IoError = 0;
  CloseChannel(channel);
  EXPECT_EQ(IoError, 0);

  EXPECT_EQ(unlink("nolp.i01"), 0);
  EXPECT_EQ(chdir("/"), 0);
  EXPECT_EQ(rmdir(folder), 0);
}

}  // namespace
