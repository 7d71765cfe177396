/*
 * Checks text channels against real files and pipes: naming, opening, buffered writing, refilling
 * and closing, and beneath them the error codes and the decimal texts of integers. The fixture
 * points the sysCalls table at wrappers that count a call, fail it on request and otherwise pass
 * it to the system, so a test sees both the bytes that arrived and the transfers that carried
 * them. A failure is set up by storing an errno just before the step that should meet it. Those
 * settings and IoError are global, so they are put back between tests, and loops over cases clear
 * IoError after each case.
 */
#include "runtime/channel.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "runtime/coordtext.h"
#include "testing/channel_state.h"
#include "testing/test_support.h"

namespace {

// The sizes of the writes that reached the system, and how many calls were made.
std::vector<size_t> writeSizes;
// Shared by the write and open wrappers and not by the close wrapper, so 0 means that neither a
// write nor an open was tried.
int callCount = 0;
int failWritesWith = 0;  // an errno that every write fails with; 0 for none

// Records the size asked for, not the size the system took. A write failed on request raises
// callCount but leaves no entry in writeSizes, since no byte moved.
ssize_t CountingWrite(int fd, const void* bytes, size_t count) {
  ++callCount;
  if (failWritesWith != 0) {
    errno = failWritesWith;
    return -1;
  }
  writeSizes.push_back(count);
  return ::write(fd, bytes, count);
}

// Every close releases the descriptor, as Linux does, and then answers with this
// errno when it is not 0.
int failClosesWith = 0;
// Kept apart from callCount, so that a test can require exactly one close, failed or not.
int closeCalls = 0;

// The real close comes first for two reasons: the descriptor is gone even when a failure is
// reported, and errno is set last, so the system call cannot overwrite it.
int FailingClose(int fd) {
  ++closeCalls;
  int result = ::close(fd);
  if (failClosesWith == 0) return result;
  errno = failClosesWith;
  return -1;
}

// Counts the attempt before its outcome is known, so an open that fails is counted too.
int CountingOpen(const char* path, int flags, mode_t mode) {
  ++callCount;
  return ::open(path, flags, mode);
}

// Reads through the system directly, so the counters do not move. A file that cannot be opened
// gives "<missing>", which keeps it distinct from an empty file, whose text is "".
std::string FileText(const char* name) {
  std::string text;
  int fd = ::open(name, O_RDONLY);
  if (fd < 0) return "<missing>";
  char chunk[4096];
  ssize_t got;
  while ((got = ::read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(got));
  ::close(fd);
  return text;
}

// A failed ASSERT leaves only this helper, not the test that called it; the test is marked failed
// but runs on.
void MakeFile(const char* name, const std::string& text) {
  ASSERT_TRUE(testsupport::WriteWhole(name, text));
}

// Each test runs in a fresh temporary folder with the real system calls, counted.
class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's final name over the X characters, so the pattern has to be a
    // writable array and not a pointer to a literal.
    char pattern[] = "/tmp/channel_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    ASSERT_EQ(chdir(folder.c_str()), 0);
    testsupport::ResetChannelState();
    // From here the channel code reaches the system through the wrappers. The helpers above call
    // ::open and ::close themselves and so stay out of the counts.
    sysCalls.write = CountingWrite;
    sysCalls.open = CountingOpen;
    sysCalls.close = FailingClose;
    // These are globals that outlive a fixture object; without the reset a test would start with
    // the sizes, counts and injected errors of the one before it.
    writeSizes.clear();
    callCount = 0;
    failWritesWith = 0;
    failClosesWith = 0;
    closeCalls = 0;
  }
  void TearDown() override {
    // The wrappers come out first, so that a test without this fixture that runs later meets the
    // default calls.
    sysCalls = sysDefaultCalls;
    IoError = 0;
    // The process leaves the folder before removing it; otherwise its working directory would be
    // one that no longer exists.
    ASSERT_EQ(chdir("/"), 0);
    std::string command = "rm -rf '" + folder + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }
  // Leaves the channel open for writing on an emptied or new file. As in MakeFile, a failed ASSERT
  // returns from here only.
  void OpenNew(TextChannel& channel, const char* name) {
    NameChannel(channel, MakeShortText(name));
    OpenForWriting(channel);
    ASSERT_EQ(IoError, 0);
  }
  std::string folder;
};

TEST_F(ChannelTest, NamingClearsAnyRecordAndHoldsAFullName) {
  TextChannel channel;
  // A pattern that is not zero shows that naming sets each checked field itself: a field left
  // alone would read as A5 bytes, not as a 0 or null that happens to be right.
  memset(&channel, 0xA5, sizeof channel);
  std::string name(255, 'n');
  NameChannel(channel, MakeShortText(name.c_str()));
  EXPECT_EQ(channel.mode, ChannelClosed);
  EXPECT_EQ(channel.osHandle, NoHandle);
  EXPECT_EQ(channel.capacity, 256);
  EXPECT_EQ(channel.cursor, 0);
  EXPECT_EQ(channel.filled, 0);
  EXPECT_EQ(channel.reserved, 0u);
  // The reference points into the record itself, so a record copied byte for byte would still
  // refer to the buffer of the original.
  EXPECT_EQ(channel.bufferRef, channel.buffer);
  EXPECT_EQ(channel.onStatementEnd, nullptr);
  EXPECT_EQ(channel.onOpen, OpenNamedFile);
  // The comparison reads up to a zero byte, so 255 characters and their terminator must both fit
  // in the field.
  EXPECT_EQ(std::string(channel.fileName), name);
  EXPECT_EQ(callCount, 0);
}

TEST_F(ChannelTest, OpeningARecordNeverNamedStores102WithoutASystemCall) {
  TextChannel channel;
  // A zeroed record has never been through NameChannel. The open must notice that before any
  // system call, and must leave the mode as it was.
  memset(&channel, 0, sizeof channel);
  OpenForReading(channel);
  EXPECT_EQ(IoError, ErrorNotNamed);
  EXPECT_EQ(callCount, 0);
  EXPECT_EQ(channel.mode, 0u);
}

// The system codes a failed open leaves, through the POSIX translation.
TEST_F(ChannelTest, FailedOpensStoreTheSystemsCodeAndStayClosed) {
  // For both "missing.txt" and "nowhere/file.txt" the system answers ENOENT, yet the codes are 2
  // and 3, so errno alone cannot decide between a missing file and a missing folder.
  // "plain/file.txt" uses a file as a folder and also gives 3. A plain read-only open of a folder
  // succeeds on Linux, so the 5 for reading "folder" needs more than the errno of such an open.
  ASSERT_EQ(mkdir("folder", 0777), 0);
  MakeFile("plain", "x");
  struct Case {
    const char* name;
    bool forWriting;
    uint16_t code;
  } cases[] = {
      {"missing.txt", false, 2},   {"nowhere/file.txt", true, 3}, {"nowhere/file.txt", false, 3},
      {"plain/file.txt", true, 3}, {"folder", false, 5},          {"folder", true, 5},
      {"folder/", true, 5},
  };
  for (const Case& c : cases) {
    TextChannel channel;
    NameChannel(channel, MakeShortText(c.name));
    if (c.forWriting) {
      OpenForWriting(channel);
    } else {
      OpenForReading(channel);
    }
    EXPECT_EQ(IoError, c.code) << c.name;
    EXPECT_EQ(channel.mode, ChannelClosed) << c.name;
    // Cleared so that the next case has to store its own code and cannot pass on this one's.
    IoError = 0;
  }
  // The longest name a channel holds is still a valid file name here.
  TextChannel channel;
  NameChannel(channel, MakeShortText(std::string(255, 'l').c_str()));
  OpenForWriting(channel);
  EXPECT_EQ(IoError, 0);
  CloseChannel(channel);
}

TEST_F(ChannelTest, AFileLockedByAnotherHolderGives5AndIsNotEmptied) {
  MakeFile("held.txt", "kept");
  int other = ::open("held.txt", O_RDONLY);
  ASSERT_GE(other, 0);
  // flock belongs to the open file description, not to the process, so this lock stands against
  // the channel's own open even within one process. LOCK_NB makes a lock that is not free fail at
  // once instead of hanging the test.
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  TextChannel channel;
  NameChannel(channel, MakeShortText("held.txt"));
  OpenForWriting(channel);
  EXPECT_EQ(IoError, 5);
  EXPECT_EQ(channel.mode, ChannelClosed);
  // The lock is advisory, so this plain read gets through. The old text shows that the file may be
  // emptied only once its lock is held; truncating as part of the open would already have lost it.
  EXPECT_EQ(FileText("held.txt"), "kept");
  IoError = 0;
  // The same record is opened again without being named again: a failed open must leave the name
  // usable.
  OpenForReading(channel);
  EXPECT_EQ(IoError, 5);
  ::close(other);
}

TEST_F(ChannelTest, OpeningForWritingEmptiesAtOnce) {
  MakeFile("old.txt", "old contents");
  TextChannel channel;
  OpenNew(channel, "old.txt");
  // Read while the channel is still open and nothing has been written, so the emptying is the
  // open's work and not the close's.
  EXPECT_EQ(FileText("old.txt"), "");
  EXPECT_EQ(channel.mode, ChannelWriting);
  EXPECT_EQ(channel.onStatementEnd, nullptr) << "a disk file writes out only when full";
  CloseChannel(channel);
}

TEST_F(ChannelTest, WrongModesStoreTheirCodesAndChangeNothing) {
  MakeFile("in.txt", "1 2 3");
  TextChannel closed;
  NameChannel(closed, MakeShortText("never-opened.txt"));
  TextChannel reading;
  NameChannel(reading, MakeShortText("in.txt"));
  OpenForReading(reading);
  ASSERT_EQ(IoError, 0);
  // Closing the reading channel is not among the cases because it is allowed; it follows the loop
  // and must give no error.
  struct Case {
    TextChannel* channel;
    int operation;  // 0 WriteChar, 1 WriteShortText, 2 WriteInteger, 3 WriteLineEnd, 4 Close,
                    // 5 WriteIntegerText
    uint16_t code;
  } cases[] = {
      {&closed, 0, 103},  {&closed, 1, 103},  {&closed, 2, 103},  {&closed, 3, 103},
      {&closed, 4, 103},  {&closed, 5, 103},  {&reading, 0, 105}, {&reading, 1, 105},
      {&reading, 2, 105}, {&reading, 3, 105}, {&reading, 5, 105},
  };
  for (const Case& c : cases) {
    // Serves only for the byte comparison below. Its bufferRef still points into the original
    // record, so it must not be used as a channel.
    TextChannel before = *c.channel;
    switch (c.operation) {
      case 0:
        WriteChar(*c.channel, 'x', 0);
        break;
      case 1:
        WriteShortText(*c.channel, MakeShortText("text"), 0);
        break;
      case 2:
        WriteInteger(*c.channel, 42, 0);
        break;
      case 3:
        WriteLineEnd(*c.channel);
        break;
      case 4:
        CloseChannel(*c.channel);
        break;
      case 5:
        // The text "42" packed into an integer with its first character in the lowest byte,
        // followed by its length of 2.
        WriteIntegerText(*c.channel, '4' | '2' << 8, 2);
        break;
    }
    EXPECT_EQ(IoError, c.code) << c.operation;
    EXPECT_EQ(memcmp(&before, c.channel, sizeof before), 0) << c.operation;
    IoError = 0;
  }
  CloseChannel(reading);
  EXPECT_EQ(IoError, 0);
}

// Transfers of a disk channel: bytes leave only when a further byte arrives for a
// full buffer, or at the close.
TEST_F(ChannelTest, TransfersHappenExactlyWhenTheBufferOverflows) {
  // A character and a text treat a nearly full buffer differently. At 255 waiting, a character
  // sends the 255 and leaves 1, while a text of one character fills the buffer to 256 and sends
  // nothing. A text is split where the buffer ends: with 250 waiting and 10 to come, 6 fit, 256 go
  // out and 4 remain.
  struct Case {
    int waiting;      // bytes waiting before the item
    int item;         // 0: WriteChar; n > 0: a short text of n characters
    size_t transfer;  // the size of the one transfer made, 0 for none
    int after;        // bytes waiting afterwards
  } cases[] = {
      {254, 0, 0, 255}, {255, 0, 255, 1},  {256, 0, 256, 1}, {254, 1, 0, 255}, {255, 1, 0, 256},
      {256, 1, 256, 1}, {250, 10, 256, 4}, {0, 255, 0, 255}, {1, 255, 0, 256}, {2, 255, 256, 1},
  };
  for (const Case& c : cases) {
    TextChannel channel;
    OpenNew(channel, "out.txt");
    // Texts fill the buffer to the brim without a transfer; a character would not.
    std::string fill(static_cast<size_t>(c.waiting < 255 ? c.waiting : 255), 'w');
    WriteShortText(channel, MakeShortText(fill.c_str()), 0);
    // A short text holds at most 255 characters, so 256 waiting bytes take a second one.
    if (c.waiting == 256) WriteShortText(channel, MakeShortText("w"), 0);
    ASSERT_EQ(channel.cursor, c.waiting);
    // Cleared after the fill, so that only transfers caused by the item itself are compared.
    writeSizes.clear();
    if (c.item == 0) {
      WriteChar(channel, 'c', 0);
    } else {
      WriteShortText(channel, MakeShortText(std::string(static_cast<size_t>(c.item), 't').c_str()),
                     0);
    }
    // On a disk channel the end of a statement must send nothing; a transfer made here would show
    // as an extra entry in writeSizes.
    FinishWrite(channel);
    std::vector<size_t> expected;
    if (c.transfer != 0) expected.push_back(c.transfer);
    EXPECT_EQ(writeSizes, expected) << c.waiting << " + " << c.item;
    EXPECT_EQ(channel.cursor, c.after) << c.waiting << " + " << c.item;
    writeSizes.clear();
    CloseChannel(channel);
    // In each case at least one byte is still waiting, so the close makes exactly one transfer, of
    // those bytes.
    EXPECT_EQ(writeSizes, std::vector<size_t>{static_cast<size_t>(c.after)});
    EXPECT_EQ(channel.mode, ChannelClosed);
    EXPECT_EQ(channel.osHandle, NoHandle);
    EXPECT_EQ(channel.cursor, 0);
    EXPECT_EQ(FileText("out.txt").size(),
              static_cast<size_t>(c.waiting + (c.item == 0 ? 1 : c.item)));
  }
}

TEST_F(ChannelTest, ItemsArePaddedToTheirWidthAndLinesEndInCrLf) {
  TextChannel channel;
  OpenNew(channel, "items.txt");
  // A width is a minimum and pads on the left: -7 in 4 gives two blanks and "-7", 'c' in 3 gives
  // two blanks and "c", while "ab" in 1 is written whole.
  WriteInteger(channel, -7, 4);
  WriteChar(channel, 'c', 3);
  WriteShortText(channel, MakeShortText("ab"), 1);
  WriteInteger(channel, 2147483647, 0);
  // Written as a difference because 2147483648 does not fit an int, so its negation would not be
  // an int constant.
  WriteInteger(channel, -2147483647 - 1, 0);
  WriteLineEnd(channel);
  CloseChannel(channel);
  EXPECT_EQ(IoError, 0);
  EXPECT_EQ(FileText("items.txt"), "  -7  cab2147483647-2147483648\r\n");
}

TEST_F(ChannelTest, ConsoleStatementsMakeOneWriteEach) {
  // A pipe takes the place of the console. Both channels write to its one end, so the order of the
  // bytes read back is the order of the writes.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  BindStdChannel(StdOutChannel, ChannelWriting, static_cast<OsHandle>(fds[1]));
  BindStdChannel(ReportChannel, ChannelWriting, static_cast<OsHandle>(fds[1]));
  // CloseChannel compares against nothing the test can see, but the report written after the close
  // must still get through this same descriptor.
  stdOutHandle = static_cast<OsHandle>(fds[1]);
  WriteChar(StdOutChannel, '-', 0);
  FinishWrite(StdOutChannel);
  WriteChar(StdOutChannel, 8, 0);
  WriteChar(StdOutChannel, '+', 0);
  FinishWrite(StdOutChannel);
  WriteShortText(StdOutChannel, MakeShortText("\r\nComplete"), 0);
  WriteLineEnd(StdOutChannel);
  // One entry per statement: "-" is 1 byte, the backspace (8) and "+" are 2, and the line break,
  // "Complete" and the final line break are 2 + 8 + 2 = 12. No FinishWrite follows WriteLineEnd,
  // so the line end itself has to send the bytes.
  EXPECT_EQ(writeSizes, (std::vector<size_t>{1, 2, 12}));
  // Closing it marks it closed, but standard output stays open for the report.
  CloseChannel(StdOutChannel);
  EXPECT_EQ(StdOutChannel.mode, ChannelClosed);
  WriteShortText(ReportChannel, MakeShortText("R"), 0);
  FinishWrite(ReportChannel);
  EXPECT_EQ(IoError, 0);
  char seen[32] = {};
  // 1 + 2 + 12 bytes and the report's 1 make 16. They are all in the pipe by now, so a single read
  // gets them.
  ASSERT_EQ(::read(fds[0], seen, sizeof seen), 16);
  EXPECT_EQ(std::string(seen, 16), "-\b+\r\nComplete\r\nR");
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST_F(ChannelTest, ARefusedWriteStores101WhateverTheSystemsCode) {
  for (int error : {ENOSPC, EIO, EBADF, EFBIG}) {
    TextChannel channel;
    OpenNew(channel, "full.txt");
    WriteShortText(channel, MakeShortText("bytes"), 0);
    // Set only after the text is in the buffer: five bytes cause no transfer, so the close makes
    // the first write, and that is the one that fails.
    failWritesWith = error;
    CloseChannel(channel);
    failWritesWith = 0;
    EXPECT_EQ(IoError, ErrorShortWrite) << error;
    EXPECT_EQ(channel.mode, ChannelClosed) << "the close goes on after the failed transfer";
    EXPECT_EQ(channel.osHandle, NoHandle);
    IoError = 0;
  }
}

// The close of a file being written is where a late write failure shows: it is the
// close statement's error. A file being read ignores it; an interrupted close has
// released the descriptor and is done. Either way the close is made once and the
// channel ends closed.
TEST_F(ChannelTest, AFailedCloseIsAnErrorOfAFileBeingWrittenOnly) {
  MakeFile("in.txt", "12 34\r\n");
  struct Case {
    int error;
    bool reading;
    uint16_t code;
  } cases[] = {
      {EIO, false, 160},   {ENOSPC, false, 112}, {EDQUOT, false, 112}, {EBADF, false, 6},
      {EROFS, false, 150}, {EINTR, false, 0},    {EIO, true, 0},       {ENOSPC, true, 0},
  };
  for (const Case& c : cases) {
    TextChannel channel;
    NameChannel(channel, MakeShortText(c.reading ? "in.txt" : "out.txt"));
    if (c.reading) {
      OpenForReading(channel);
    } else {
      OpenForWriting(channel);
      WriteShortText(channel, MakeShortText("kept"), 0);
    }
    ASSERT_EQ(IoError, 0);
    // Kept because the close resets osHandle to NoHandle, and the descriptor's number is needed
    // afterwards to ask the system about it.
    OsHandle handle = channel.osHandle;
    // Set after the open and the write, so the failure can come only from the close.
    failClosesWith = c.error;
    closeCalls = 0;
    CloseChannel(channel);
    failClosesWith = 0;
    EXPECT_EQ(IoError, c.code) << c.error << (c.reading ? " reading" : " writing");
    EXPECT_EQ(closeCalls, 1) << c.error;
    EXPECT_EQ(osError, 0u) << c.error;
    EXPECT_EQ(channel.mode, ChannelClosed) << c.error;
    EXPECT_EQ(channel.osHandle, NoHandle) << c.error;
    // F_GETFD answers -1 for a number that is not an open descriptor, which shows that the close
    // really reached the system.
    EXPECT_EQ(fcntl(static_cast<int>(handle), F_GETFD), -1) << "descriptor still open";
    if (!c.reading) {
      EXPECT_EQ(FileText("out.txt"), "kept") << "the bytes before the close stand";
    }
    IoError = 0;
  }
}

// A transfer that failed at the close keeps its own code over the close's.
TEST_F(ChannelTest, AFailedLastTransferOutranksTheFailedClose) {
  TextChannel channel;
  OpenNew(channel, "full.txt");
  WriteShortText(channel, MakeShortText("bytes"), 0);
  failWritesWith = ENOSPC;
  failClosesWith = EIO;
  CloseChannel(channel);
  // The close's EIO alone would give 160, as in the test above; the code of the earlier failure
  // must not be overwritten.
  EXPECT_EQ(IoError, ErrorShortWrite);
  EXPECT_EQ(osError, 0u);
  EXPECT_EQ(channel.osHandle, NoHandle);
}

TEST_F(ChannelTest, APipeWhoseWriterHasGoneIsTheEndOfTheData) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "abc", 3), 3);
  ::close(fds[1]);
  TextChannel channel;
  BindStdChannel(channel, ChannelReading, static_cast<OsHandle>(fds[0]));
  // The writing end is closed already, so the first refill gets the 3 bytes and the second gets 0,
  // the end of the data. With that end still open, the second would wait for ever.
  RefillBuffer(channel);
  EXPECT_EQ(channel.filled, 3);
  RefillBuffer(channel);
  EXPECT_EQ(channel.filled, 0);
  EXPECT_EQ(IoError, 0);
  ::close(fds[0]);
}

TEST_F(ChannelTest, EitherSeparatorOpensTheSameFileAndTheNameKeepsOurs) {
  ASSERT_EQ(mkdir("sub", 0777), 0);
  TextChannel channel;
  // To a POSIX system a backslash is an ordinary character of a file name, so it has to be turned
  // into a slash before the open; otherwise a file of that odd name would appear beside the
  // folder.
  OpenNew(channel, "sub\\file.txt");
  EXPECT_STREQ(channel.fileName, "sub/file.txt");
  WriteShortText(channel, MakeShortText("in sub"), 0);
  CloseChannel(channel);
  EXPECT_EQ(FileText("sub/file.txt"), "in sub");
}

TEST(MapOsError, TranslatesSystemCodes) {
  // Some codes pass unchanged (2, 18, 33, 112), 19 and 31 rise by 131, and 32 becomes 5. The last
  // case, 0x10005, gives 5: its upper 16 bits do not count. osError must be 0 after each
  // translation.
  struct Case {
    uint32_t system;
    uint16_t code;
  } cases[] = {{2, 2}, {18, 18}, {19, 150}, {31, 162}, {32, 5}, {33, 33}, {112, 112}, {0x10005, 5}};
  for (const Case& c : cases) {
    osError = c.system;
    IoError = 0;
    MapOsError();
    EXPECT_EQ(IoError, c.code) << c.system;
    EXPECT_EQ(osError, 0u);
  }
  IoError = 0;
}

// The POSIX translation: errno to system code, then the stored IoError; every stored
// code fits the 8 bits of an exit status.
TEST(SysCodeOfErrno, TranslatesEveryErrnoBelow256) {
  // Together with MapOsError this explains the codes of the channel tests: EWOULDBLOCK, which a
  // lock held elsewhere gives, becomes 32 here and then 5.
  struct Case {
    int error;
    bool reading;
    uint32_t system;
  } cases[] = {
      {ENOENT, false, 2},         {ENOTDIR, false, 3}, {EMFILE, false, 4},
      {ENFILE, false, 4},         {EACCES, false, 5},  {EPERM, false, 5},
      {EISDIR, false, 5},         {EROFS, false, 19},  {ENOSPC, false, 112},
      {ENAMETOOLONG, false, 206}, {EIO, true, 30},     {EWOULDBLOCK, false, 32},
  };
  for (const Case& c : cases) EXPECT_EQ(SysCodeOfErrno(c.error, c.reading), c.system) << c.error;
  // Numbers without a row above go through as well: an errno with no translation of its own must
  // still end as a code other than 0, or the failure would pass for success.
  for (int error = 1; error < 200; ++error) {
    for (bool reading : {false, true}) {
      osError = SysCodeOfErrno(error, reading);
      IoError = 0;
      MapOsError();
      EXPECT_GT(IoError, 0) << error;
      EXPECT_LT(IoError, 256) << error;
    }
  }
  IoError = 0;
}

TEST(IntegerToText, GivesTheShortestDecimalForm) {
  struct Case {
    int32_t value;
    // A width of -1 or 0 adds no blanks; 5 puts three before "42". The limit then cuts from the
    // right and keeps the front, sign included: -2147483648 cut to 3 is "-21".
    int32_t width;
    int32_t maxLength;
    const char* text;
  } cases[] = {
      {0, -1, 255, "0"},
      {-7, -1, 255, "-7"},
      {2147483647, -1, 255, "2147483647"},
      {-2147483647 - 1, -1, 255, "-2147483648"},
      {42, 5, 255, "   42"},
      {-2147483647 - 1, -1, 3, "-21"},
      {12345, 0, 2, "12"},
      {7, 2, 255, " 7"},
  };
  for (const Case& c : cases) {
    ShortText text = IntegerToText(c.value, c.width, c.maxLength);
    EXPECT_EQ(std::string(text.chars, text.length), c.text) << c.value;
  }
}

// The decimal digits of every value from -300000 to 300000, around every power of
// ten and at both ends of the range, as the C library writes them; no byte after
// them is touched. The form for a channel's free room writes the same text and
// nothing past its 11 bytes.
TEST(DecimalDigits, MatchesTheCLibrary) {
  // Held in 64 bits so that the loop over the powers can step past 1000000000 to 10000000000 and
  // stop without overflow.
  std::vector<int64_t> values;
  for (int64_t v = -300000; v <= 300000; ++v) values.push_back(v);
  for (int64_t power = 10; power <= 1000000000; power *= 10) {
    for (int64_t v : {power - 1, power, power + 1}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  for (int64_t v : {2147483647ll, -2147483647ll, -2147483648ll, 2147483646ll}) values.push_back(v);
  for (int64_t v : values) {
    char out[16];
    memset(out, '#', sizeof out);
    int32_t length = DecimalDigits(static_cast<int32_t>(v), out);
    char expected[16];
    int written = snprintf(expected, sizeof expected, "%lld", static_cast<long long>(v));
    ASSERT_EQ(std::string(out, static_cast<size_t>(length)), std::string(expected, written)) << v;
    // The first byte after the text must still be the filler, so not even a terminating zero is
    // written; callers rely on the length alone.
    ASSERT_EQ(out[length], '#') << v;
    memset(out, '#', sizeof out);
    length = DecimalDigitsInRoom(static_cast<int32_t>(v), out);
    ASSERT_EQ(std::string(out, static_cast<size_t>(length)), std::string(expected, written)) << v;
    // This form may leave anything between the end of its text and byte 11, the length of
    // "-2147483648", but the 5 bytes beyond must keep the filler.
    ASSERT_EQ(std::string(out + 11, 5), "#####") << v;
  }
}

// An integer written at every fill of the buffer: the same bytes and transfers as the
// same text written as a short text, and, for a 16-bit value, as its text made by
// CoordinateLine.
TEST_F(ChannelTest, IntegersAtEveryFillTransferAsTheirText) {
  const int32_t values[] = {0,      7,     -7,    4096, -10000, 2147483647, -2147483647 - 1,
                            -32768, 32767, 12345, -1};
  for (int32_t value : values) {
    const bool short16 = value >= -32768 && value <= 32767;
    const int16_t asShort = static_cast<int16_t>(value);
    // CoordinateLineRoom is 7 x 3016 + 16 = 21128 bytes, too much to want on the stack. Even one
    // value needs the full room by the header's rule, since a form may write past the end of its
    // text.
    static uint8_t line[CoordinateLineRoom];
    const int32_t length = CoordinateLine(&asShort, 1, line);
    uint64_t text = 0;
    // Packs the text with its first character in the lowest byte, working from the last one back:
    // "-7" becomes 0x372D. A 16-bit value has at most six characters, so eight bytes are enough.
    for (int32_t b = length - 1; b >= 0; --b) text = text << 8 | line[b];
    // The range covers texts that fit and texts that cross the end: one of 11 characters still
    // fits at 245, filling the buffer to 256, and is split from 246 on.
    for (int32_t waiting = 240; waiting <= 256; ++waiting) {
      std::vector<size_t> transfers[3];
      std::string files[3];
      // The third form exists only for values that fit 16 bits; for the others asShort is a
      // different number, and its text is not used.
      for (int form = 0; form < (short16 ? 3 : 2); ++form) {
        TextChannel channel;
        OpenNew(channel, "out.txt");
        std::string fill(static_cast<size_t>(waiting < 255 ? waiting : 255), 'w');
        WriteShortText(channel, MakeShortText(fill.c_str()), 0);
        if (waiting == 256) WriteShortText(channel, MakeShortText("w"), 0);
        writeSizes.clear();
        if (form == 0) {
          WriteInteger(channel, value, 0);
        } else if (form == 1) {
          WriteShortText(channel, IntegerToText(value, -1, 255), 0);
        } else {
          WriteIntegerText(channel, text, length);
        }
        // Taken before the close, so it holds only transfers the integer caused; the file read
        // after the close then checks the bytes as a whole.
        transfers[form] = writeSizes;
        CloseChannel(channel);
        files[form] = FileText("out.txt");
      }
      EXPECT_EQ(transfers[0], transfers[1]) << value << " at " << waiting;
      EXPECT_EQ(files[0], files[1]) << value << " at " << waiting;
      if (short16) {
        EXPECT_EQ(transfers[2], transfers[0]) << value << " at " << waiting;
        EXPECT_EQ(files[2], files[0]) << value << " at " << waiting;
      }
    }
  }
}

TEST(ShortText, CopiesAndAppendsAreCutAt255) {
  ShortText a = MakeShortText(std::string(200, 'a').c_str());
  // Only 55 of the 100 characters fit behind the 200, so the last place, index 254, holds a 'b'
  // and the length stops at 255 instead of wrapping round.
  AppendShortText(a, MakeShortText(std::string(100, 'b').c_str()));
  EXPECT_EQ(a.length, 255);
  EXPECT_EQ(a.chars[254], 'b');
  ShortText b = CopyShortText(a, 3);
  EXPECT_EQ(std::string(b.chars, b.length), "aaa");
  EXPECT_EQ(MakeShortText(std::string(300, 'c').c_str()).length, 255);
}

}  // namespace
