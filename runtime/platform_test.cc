#include "runtime/platform.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "runtime/channel.h"
#include "testing/channel_state.h"
#include "testing/test_support.h"

namespace {

using testsupport::TempFolder;

// Counts of the calls that reached the system, and how reads are to misbehave.
int readCalls = 0;
int fstatCalls = 0;
int failReadAt = 0;      // the read call (from 1) that fails with EIO; 0 for none
size_t shortReadAt = 0;  // reads hand out at most this many bytes; 0 for no limit

ssize_t CountingRead(int fd, void* bytes, size_t count) {
  ++readCalls;
  if (readCalls == failReadAt) {
    errno = EIO;
    return -1;
  }
  if (shortReadAt != 0 && count > shortReadAt) count = shortReadAt;
  return ::read(fd, bytes, count);
}

int CountingFstat(int fd, struct stat* info) {
  ++fstatCalls;
  return ::fstat(fd, info);
}

// A file of `size` bytes that differ from their neighbours, so that a byte out of
// place shows.
std::string PatternText(size_t size) {
  std::string text(size, 0);
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return text;
}

void MakeFile(const std::string& name, const std::string& text) {
  ASSERT_TRUE(testsupport::WriteWhole(name, text));
}

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetChannelState();
    sysCalls.read = CountingRead;
    sysCalls.fstat = CountingFstat;
    readCalls = fstatCalls = failReadAt = 0;
    shortReadAt = 0;
  }
  void TearDown() override {
    sysCalls = sysDefaultCalls;
    IoError = 0;
  }
  // Opens `name` for reading through a channel.
  void OpenInput(TextChannel& channel, const std::string& name) {
    NameChannel(channel, MakeShortText(name.c_str()));
    OpenForReading(channel);
    ASSERT_EQ(IoError, 0);
  }
  // Refills until the end of the data: the bytes, and whether every refill but the
  // last was a full 256 bytes.
  std::string ReadAll(TextChannel& channel, bool* fullRefills) {
    std::string text;
    *fullRefills = true;
    int32_t last = ChannelCapacity;
    for (;;) {
      channel.onTransfer(channel);
      if (channel.filled == 0) break;
      if (last != ChannelCapacity) *fullRefills = false;
      last = channel.filled;
      text.append(reinterpret_cast<const char*>(channel.buffer), static_cast<size_t>(last));
    }
    return text;
  }
  TempFolder folder;
};

// Refills of a disk file hand out its bytes in order, 256 at a time, across the
// boundaries of the reads ahead, and the end of the data stays the end.
TEST_F(PlatformTest, RefillsGiveTheFileAcrossReadAheadBoundaries) {
  const size_t sizes[] = {0, 1, 255, 256, 257, 65535, 65536, 65537, 3 * 65536 + 777};
  for (size_t size : sizes) {
    const std::string text = PatternText(size);
    MakeFile(folder / "in.txt", text);
    TextChannel channel;
    OpenInput(channel, folder / "in.txt");
    bool fullRefills = false;
    EXPECT_EQ(ReadAll(channel, &fullRefills), text) << size;
    EXPECT_TRUE(fullRefills) << size;
    channel.onTransfer(channel);
    EXPECT_EQ(channel.filled, 0) << size;
    EXPECT_EQ(IoError, 0) << size;
    CloseChannel(channel);
  }
}

// The same when the system hands out less than a read ahead asks for.
TEST_F(PlatformTest, ShortReadsAheadStillFillEveryRefill) {
  const std::string text = PatternText(10000);
  MakeFile(folder / "in.txt", text);
  shortReadAt = 1000;
  TextChannel channel;
  OpenInput(channel, folder / "in.txt");
  bool fullRefills = false;
  EXPECT_EQ(ReadAll(channel, &fullRefills), text);
  EXPECT_TRUE(fullRefills);
  CloseChannel(channel);
}

// 1024 refills of a 256 KiB file are served from a few large reads, and asking for
// the kind of an open file makes no system call.
TEST_F(PlatformTest, RefillsOfADiskFileAreServedFromReadsAhead) {
  const std::string text = PatternText(256 << 10);
  MakeFile(folder / "in.txt", text);
  TextChannel channel;
  OpenInput(channel, folder / "in.txt");
  EXPECT_EQ(fstatCalls, 1) << "the open's own";
  bool fullRefills = false;
  EXPECT_EQ(ReadAll(channel, &fullRefills), text);
  EXPECT_LE(readCalls, 5);
  EXPECT_EQ(fstatCalls, 1);
  EXPECT_FALSE(IsCharDevice(channel.osHandle));
  CloseChannel(channel);
  EXPECT_EQ(fstatCalls, 1);
}

// A read that fails midway: the refill holds the bytes obtained before it, 161 is
// pending, and the bytes before it were the file's.
TEST_F(PlatformTest, AReadFailingMidwayKeepsTheBytesBeforeIt) {
  const std::string text = PatternText(5000);
  MakeFile(folder / "in.txt", text);
  shortReadAt = 1000;
  failReadAt = 2;
  TextChannel channel;
  OpenInput(channel, folder / "in.txt");
  std::string got;
  for (int refill = 0; refill < 3; ++refill) {
    channel.onTransfer(channel);
    ASSERT_EQ(channel.filled, 256);
    got.append(reinterpret_cast<const char*>(channel.buffer), 256);
  }
  channel.onTransfer(channel);
  EXPECT_EQ(IoError, 161);
  EXPECT_EQ(channel.filled, 1000 - 3 * 256);
  got.append(reinterpret_cast<const char*>(channel.buffer), static_cast<size_t>(channel.filled));
  EXPECT_EQ(got, text.substr(0, 1000));
  IoError = 0;
  CloseChannel(channel);
}

// Files read at the same time each get their own bytes, also beyond the slots for
// reading ahead (the last ones are read directly).
TEST_F(PlatformTest, FilesReadTogetherKeepTheirOwnBytes) {
  constexpr int Files = 4;
  TextChannel channels[Files];
  std::string texts[Files], got[Files];
  for (int f = 0; f < Files; ++f) {
    texts[f] = PatternText(70000 + 1000 * f).substr(static_cast<size_t>(f));
    MakeFile(folder / ("in" + std::to_string(f)), texts[f]);
    OpenInput(channels[f], folder / ("in" + std::to_string(f)));
  }
  bool more = true;
  while (more) {
    more = false;
    for (int f = 0; f < Files; ++f) {
      channels[f].onTransfer(channels[f]);
      got[f].append(reinterpret_cast<const char*>(channels[f].buffer),
                    static_cast<size_t>(channels[f].filled));
      if (channels[f].filled != 0) more = true;
    }
  }
  for (int f = 0; f < Files; ++f) {
    EXPECT_EQ(got[f], texts[f]) << f;
    CloseChannel(channels[f]);
  }
  EXPECT_EQ(IoError, 0);
}

// The kind of a handle is the one of the file open on it now: a descriptor number
// closed and opened again on another kind of file tells the new kind. A handle the
// layer did not open (a pipe here) is asked each time.
TEST_F(PlatformTest, TheKindFollowsTheFileOpenOnAHandle) {
  MakeFile(folder / "plain", "x");
  for (int round = 0; round < 2; ++round) {
    OsHandle device = SysOpenFile("/dev/null", SysOpenRead);
    ASSERT_NE(device, NoHandle);
    EXPECT_TRUE(SysIsCharDevice(device));
    SysCloseFile(device);
    OsHandle plain = SysOpenFile((folder / "plain").c_str(), SysOpenRead);
    ASSERT_EQ(plain, device) << "the lowest free descriptor again";
    EXPECT_FALSE(SysIsCharDevice(plain));
    SysCloseFile(plain);
  }
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  fstatCalls = 0;
  EXPECT_FALSE(SysIsCharDevice(static_cast<OsHandle>(fds[0])));
  EXPECT_FALSE(SysIsCharDevice(static_cast<OsHandle>(fds[0])));
  EXPECT_EQ(fstatCalls, 2);
  ::close(fds[0]);
  ::close(fds[1]);
}

// A failing fstat at the open still fails the open, with the descriptor released.
TEST_F(PlatformTest, AFailingFstatFailsTheOpen) {
  MakeFile(folder / "plain", "x");
  sysCalls.fstat = [](int, struct stat*) -> int {
    errno = EIO;
    return -1;
  };
  TextChannel channel;
  NameChannel(channel, MakeShortText((folder / "plain").c_str()));
  OpenForReading(channel);
  EXPECT_EQ(IoError, 160);
  EXPECT_EQ(channel.mode, ChannelClosed);
  IoError = 0;
  sysCalls.fstat = CountingFstat;
  int probe = ::open("/dev/null", O_RDONLY);
  OsHandle opened = SysOpenFile((folder / "plain").c_str(), SysOpenRead);
  EXPECT_EQ(opened, static_cast<OsHandle>(probe + 1)) << "no descriptor left behind";
  SysCloseFile(opened);
  ::close(probe);
}

// A FIFO under a file's name is refused at once with access denied, as a folder is,
// whether a process holds its other end or not: the open never waits for one.
TEST_F(PlatformTest, AFifoIsRefusedWithoutWaiting) {
  const std::string name = folder / "fifo";
  ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
  alarm(10);  // a wait for ever ends the test rather than hanging it
  for (bool heldOpen : {false, true}) {
    int other = heldOpen ? ::open(name.c_str(), O_RDWR | O_NONBLOCK) : -1;
    for (SysOpenKind kind : {SysOpenMake, SysOpenRead, SysOpenExisting}) {
      EXPECT_EQ(SysOpenFile(name.c_str(), kind), NoHandle) << kind << " " << heldOpen;
      EXPECT_EQ(SysLastError(), SysAccessDenied) << kind << " " << heldOpen;
    }
    if (other >= 0) ::close(other);
  }
  alarm(0);
  // /dev/null is a device, opened as before, and its writes wait as they always did.
  OsHandle device = SysOpenFile("/dev/null", SysOpenMake);
  ASSERT_NE(device, NoHandle);
  EXPECT_EQ(fcntl(static_cast<int>(device), F_GETFL) & O_NONBLOCK, 0);
  SysCloseFile(device);
}

// Each call slot of the layer refuses its first two calls with EINTR, as a signal
// arriving during the call would; the close releases the descriptor and then says
// EINTR, as Linux does.
enum RetrySlot {
  RetryOpen,
  RetryRead,
  RetryWrite,
  RetryLseek,
  RetryFstat,
  RetryStat,
  RetryFlock,
  RetryFtruncate,
  RetrySlots
};
int interrupted[RetrySlots];
int closeCalls = 0;

template <RetrySlot slot>
bool Interrupt() {
  if (interrupted[slot] == 2) return false;
  ++interrupted[slot];
  errno = EINTR;
  return true;
}

void InterruptEveryCall() {
  for (int& count : interrupted) count = 0;
  closeCalls = 0;
  sysCalls.open = [](const char* path, int flags, mode_t mode) {
    return Interrupt<RetryOpen>() ? -1 : ::open(path, flags, mode);
  };
  sysCalls.read = [](int fd, void* bytes, size_t count) -> ssize_t {
    return Interrupt<RetryRead>() ? -1 : ::read(fd, bytes, count);
  };
  sysCalls.write = [](int fd, const void* bytes, size_t count) -> ssize_t {
    return Interrupt<RetryWrite>() ? -1 : ::write(fd, bytes, count);
  };
  sysCalls.lseek = [](int fd, off_t offset, int whence) -> off_t {
    return Interrupt<RetryLseek>() ? -1 : ::lseek(fd, offset, whence);
  };
  sysCalls.fstat = [](int fd, struct stat* info) {
    return Interrupt<RetryFstat>() ? -1 : ::fstat(fd, info);
  };
  sysCalls.stat = [](const char* path, struct stat* info) {
    return Interrupt<RetryStat>() ? -1 : ::stat(path, info);
  };
  sysCalls.flock = [](int fd, int operation) {
    return Interrupt<RetryFlock>() ? -1 : ::flock(fd, operation);
  };
  sysCalls.ftruncate = [](int fd, off_t length) {
    return Interrupt<RetryFtruncate>() ? -1 : ::ftruncate(fd, length);
  };
  sysCalls.close = [](int fd) {
    ++closeCalls;
    ::close(fd);
    errno = EINTR;
    return -1;
  };
}

// Every call but close is made again after EINTR until it goes through; an
// interrupted close has released the descriptor, counts as done and is not made again.
TEST_F(PlatformTest, InterruptedCallsAreMadeAgainButCloseIsNot) {
  std::string name = folder / "file";
  MakeFile(name, "old text");
  InterruptEveryCall();
  OsHandle handle = SysOpenFile(name.c_str(), SysOpenMake);  // open, fstat, flock, ftruncate
  ASSERT_NE(handle, NoHandle);
  uint32_t done = 0;
  EXPECT_TRUE(SysWriteFile(handle, reinterpret_cast<const uint8_t*>("xy"), 2, &done));
  EXPECT_EQ(done, 2u);
  EXPECT_TRUE(SysCloseFile(handle));
  EXPECT_EQ(closeCalls, 1);
  handle = SysOpenFile(name.c_str(), SysOpenExisting);
  EXPECT_TRUE(SysSeekEnd(handle));
  SysCloseFile(handle);
  handle = SysOpenFile(name.c_str(), SysOpenRead);
  uint8_t bytes[8] = {};
  EXPECT_TRUE(SysReadFile(handle, bytes, sizeof bytes, &done));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), done), "xy");
  SysCloseFile(handle);
  EXPECT_EQ(SysOpenFile((folder / "missing/file").c_str(), SysOpenRead), NoHandle);  // stat
  EXPECT_EQ(SysLastError(), SysPathNotFound);
  for (int slot = 0; slot < RetrySlots; ++slot) {
    EXPECT_EQ(interrupted[slot], 2) << "call slot " << slot << " was not retried";
  }
  EXPECT_EQ(closeCalls, 3);
}

}  // namespace
