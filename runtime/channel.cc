#include "runtime/channel.h"

#include <string.h>

uint16_t IoError = 0;
uint32_t osError = 0;
OsHandle stdInHandle = NoHandle;
OsHandle stdOutHandle = NoHandle;
OsHandle stdErrHandle = NoHandle;

TextChannel StdInChannel;
TextChannel StdOutChannel;
TextChannel ReportChannel;
TextChannel StdErrChannel;

// ---- Naming and binding ----

void NameChannel(TextChannel& channel, const ShortText& name) {
  memset(&channel, 0, sizeof channel);
  channel.osHandle = NoHandle;
  channel.mode = ChannelClosed;
  channel.capacity = ChannelCapacity;
  channel.bufferRef = channel.buffer;
  channel.onOpen = OpenNamedFile;
  memcpy(channel.fileName, name.chars, name.length);
}

void BindStdChannel(TextChannel& channel, uint32_t mode, OsHandle handle) {
  NameChannel(channel, MakeShortText(""));
  channel.osHandle = handle;
  channel.mode = mode;
  channel.onClose = ReleaseFile;
  if (mode == ChannelReading) {
    channel.onTransfer = RefillBuffer;
  } else if (mode == ChannelWriting) {
    channel.onTransfer = DrainBuffer;
    channel.onStatementEnd = DrainBuffer;
  }
}

// ---- System services ----

void MapOsError() {
  if (osError >= SysWriteProtect && osError <= SysGeneralFailure) {
    IoError = static_cast<uint16_t>(osError - SysWriteProtect + ErrorWriteProtect);
  } else if (osError == SysSharingViolation) {
    IoError = SysAccessDenied;
  } else {
    IoError = static_cast<uint16_t>(osError);
  }
  osError = 0;
}

bool IsCharDevice(OsHandle handle) {
  return SysIsCharDevice(handle);
}

void OsOpen(TextChannel& channel) {
  // The names are written with either separator; this system's own is "/".
  for (char* c = channel.fileName; *c != 0; ++c) {
    if (*c == '\\') *c = '/';
  }
  channel.osHandle = NoHandle;
  uint32_t asked = channel.mode;
  channel.mode = asked == ChannelReading ? ChannelReading : ChannelWriting;
  if (channel.fileName[0] == 0) {
    channel.osHandle = asked == ChannelReading ? stdInHandle : stdOutHandle;
    return;
  }
  SysOpenKind kind = asked == ChannelReading   ? SysOpenRead
                     : asked == ChannelWriting ? SysOpenMake
                                               : SysOpenExisting;
  channel.osHandle = SysOpenFile(channel.fileName, kind);
  if (channel.osHandle == NoHandle) {
    osError = SysLastError();
    MapOsError();
    return;
  }
  // Only a file that did open is taken to its end, so the reason of a failed
  // open is the one reported.
  if (asked == ChannelAppending) OsSeekEnd(channel.osHandle);
}

namespace {

// The steps of OsRead and OsWrite, inline in the slots too. A refill and a transfer
// are nearly always one system read or write that takes every byte asked for: that
// first call is made in place, and anything else goes on in the general steps.

[[gnu::noinline]] int32_t ReadOn(OsHandle handle, uint8_t* bytes, int32_t count, bool first,
                                 int32_t total) {
  uint32_t done = 0;
  if (!first) {
    osError = SysLastError();
    if (osError == SysBrokenPipe) {
      osError = 0;  // the writer has gone: the end of the data
    } else {
      MapOsError();
    }
    return total;
  }
  while (total < count) {
    if (!SysReadFile(handle, bytes + total, static_cast<uint32_t>(count - total), &done)) {
      osError = SysLastError();
      if (osError == SysBrokenPipe) {
        osError = 0;
      } else {
        MapOsError();
      }
      break;
    }
    if (done == 0) break;
    total += static_cast<int32_t>(done);
  }
  return total;
}

[[gnu::noinline]] int32_t ReadCharDevice(OsHandle handle, uint8_t* bytes, int32_t count) {
  uint32_t done = 0;
  if (!SysReadFile(handle, bytes, static_cast<uint32_t>(count), &done)) {
    osError = SysLastError();
    MapOsError();
    return 0;
  }
  return static_cast<int32_t>(done);
}

[[gnu::always_inline]] inline int32_t ReadSteps(OsHandle handle, uint8_t* bytes, int32_t count) {
  // A character device gets exactly one read; a disk file or a pipe is read until
  // the count is there or the data ends.
  if (SysIsCharDevice(handle)) return ReadCharDevice(handle, bytes, count);
  if (count <= 0) return 0;
  uint32_t done = 0;
  const bool read = SysReadFile(handle, bytes, static_cast<uint32_t>(count), &done);
  if (read && (done == static_cast<uint32_t>(count) || done == 0)) {
    return static_cast<int32_t>(done);
  }
  return ReadOn(handle, bytes, count, read, read ? static_cast<int32_t>(done) : 0);
}

[[gnu::noinline]] int32_t WriteOn(OsHandle handle, const uint8_t* bytes, int32_t count, bool first,
                                  int32_t total) {
  uint32_t done = 0;
  if (!first) {
    osError = SysLastError();
    MapOsError();
    return total;
  }
  while (total < count) {
    if (!SysWriteFile(handle, bytes + total, static_cast<uint32_t>(count - total), &done)) {
      osError = SysLastError();
      MapOsError();
      break;
    }
    if (done == 0) break;
    total += static_cast<int32_t>(done);
  }
  return total;
}

[[gnu::always_inline]] inline int32_t WriteSteps(OsHandle handle, const uint8_t* bytes,
                                                 int32_t count) {
  if (count <= 0) return 0;
  uint32_t done = 0;
  const bool wrote = SysWriteFile(handle, bytes, static_cast<uint32_t>(count), &done);
  if (wrote && (done == static_cast<uint32_t>(count) || done == 0)) {
    return static_cast<int32_t>(done);
  }
  return WriteOn(handle, bytes, count, wrote, wrote ? static_cast<int32_t>(done) : 0);
}

}  // namespace

int32_t OsRead(OsHandle handle, uint8_t* bytes, int32_t count) {
  return ReadSteps(handle, bytes, count);
}

int32_t OsWrite(OsHandle handle, const uint8_t* bytes, int32_t count) {
  return WriteSteps(handle, bytes, count);
}

void OsClose(OsHandle handle) {
  if (!IsCharDevice(handle) && !SysCloseFile(handle)) osError = SysLastError();
}

void OsSeekEnd(OsHandle handle) {
  if (!SysSeekEnd(handle)) {
    osError = SysLastError();
    MapOsError();
  }
}

// ---- Slot operations ----

void RefillBuffer(TextChannel& channel) {
  channel.filled = ReadSteps(channel.osHandle, channel.buffer, channel.capacity);
  channel.cursor = 0;
}

void DrainBuffer(TextChannel& channel) {
  // Bytes the system did not take are dropped with the rest.
  if (WriteSteps(channel.osHandle, channel.buffer, channel.cursor) != channel.cursor) {
    IoError = ErrorShortWrite;
  }
  channel.cursor = 0;
}

void ReleaseFile(TextChannel& channel) {
  OsClose(channel.osHandle);
  channel.osHandle = NoHandle;
  if (osError == 0) return;
  // The close of a file being written is where the system reports a write that failed
  // late: it is the close statement's error, unless the last transfer already failed.
  // A file being read has nothing to lose, and its close is not looked at.
  if (channel.mode != ChannelReading && IoError == 0) {
    MapOsError();
  } else {
    osError = 0;
  }
}

void OpenNamedFile(TextChannel& channel) {
  if (channel.mode != ChannelReading && channel.mode != ChannelWriting &&
      channel.mode != ChannelAppending) {
    IoError = ErrorNotNamed;
    return;
  }
  OsOpen(channel);
  channel.onClose = ReleaseFile;
  channel.onStatementEnd = nullptr;
  if (channel.mode == ChannelReading) {
    channel.onTransfer = RefillBuffer;
  } else {
    channel.onTransfer = DrainBuffer;
    // A named file on a terminal shows each statement as it ends.
    if (IoError == 0 && IsCharDevice(channel.osHandle)) channel.onStatementEnd = DrainBuffer;
  }
}

// ---- Opening and closing ----

namespace {

void OpenChannel(TextChannel& channel, uint32_t requested) {
  if (IoError != 0) return;
  switch (channel.mode) {
    case ChannelClosed:
      break;
    case ChannelReading:
    case ChannelWriting:
    case ChannelReadWrite:
      CloseChannel(channel);
      break;
    default:
      IoError = ErrorNotNamed;
      return;
  }
  channel.mode = requested;
  channel.cursor = 0;
  channel.filled = 0;
  channel.onOpen(channel);
  if (IoError != 0) channel.mode = ChannelClosed;
}

// Steps 1 and 2 of every item write: false when the item must not be written.
bool ReadyForItem(TextChannel& channel) {
  if (IoError != 0) return false;
  if (channel.mode == ChannelWriting) return true;
  // A record never named is refused like a closed one.
  IoError = channel.mode == ChannelReading ? ErrorNotForOutput : ErrorNotOpen;
  return false;
}

// Puts `n` bytes from `bytes` (or blanks, when `bytes` is nullptr) into the buffer,
// transferring each time it holds all 256 and more are to come.
void PutBytes(TextChannel& channel, const uint8_t* bytes, int32_t n) {
  int32_t free = channel.capacity - channel.cursor;
  while (n > free) {
    if (bytes != nullptr) {
      memcpy(channel.buffer + channel.cursor, bytes, static_cast<size_t>(free));
      bytes += free;
    } else {
      memset(channel.buffer + channel.cursor, ' ', static_cast<size_t>(free));
    }
    channel.cursor = channel.capacity;
    channel.onTransfer(channel);
    n -= free;
    free = channel.capacity - channel.cursor;
  }
  if (bytes != nullptr) {
    memcpy(channel.buffer + channel.cursor, bytes, static_cast<size_t>(n));
  } else {
    memset(channel.buffer + channel.cursor, ' ', static_cast<size_t>(n));
  }
  channel.cursor += n;
}

void WriteBlock(TextChannel& channel, const uint8_t* bytes, int32_t n) {
  PutBytes(channel, bytes, n);
}

void PadWithBlanks(TextChannel& channel, int32_t n) {
  PutBytes(channel, nullptr, n);
}

}  // namespace

void OpenForReading(TextChannel& channel) {
  OpenChannel(channel, ChannelReading);
}

void OpenForWriting(TextChannel& channel) {
  OpenChannel(channel, ChannelWriting);
}

void CloseChannel(TextChannel& channel) {
  if (IoError != 0) return;
  if (channel.mode != ChannelReading && channel.mode != ChannelWriting &&
      channel.mode != ChannelAppending) {
    IoError = ErrorNotOpen;
    return;
  }
  if (channel.mode == ChannelWriting) channel.onTransfer(channel);
  if (channel.osHandle != stdInHandle && channel.osHandle != stdOutHandle &&
      channel.osHandle != stdErrHandle) {
    channel.onClose(channel);
  }
  channel.mode = ChannelClosed;
  channel.cursor = 0;
  channel.filled = 0;
}

// ---- Writing ----

void WriteShortText(TextChannel& channel, const ShortText& text, int32_t width) {
  if (!ReadyForItem(channel)) return;
  if (text.length < width) PadWithBlanks(channel, width - text.length);
  WriteBlock(channel, reinterpret_cast<const uint8_t*>(text.chars), text.length);
}

void WriteCharInFull(TextChannel& channel, char c, int32_t width) {
  if (!ReadyForItem(channel)) return;
  if (width > 1) PadWithBlanks(channel, width - 1);
  if (channel.cursor + 1 >= channel.capacity) channel.onTransfer(channel);
  channel.buffer[channel.cursor] = static_cast<uint8_t>(c);
  channel.cursor += 1;
}

void WriteIntegerInFull(TextChannel& channel, int32_t value, int32_t width) {
  if (!ReadyForItem(channel)) return;
  if (width <= 1 && channel.capacity - channel.cursor >= MaxIntegerText) {
    WriteIntegerInPlace(channel, value);
    return;
  }
  // Otherwise from a small local array, transferring as the block write does.
  char digits[11];
  int32_t length = DecimalDigits(value, digits);
  if (length < width) PadWithBlanks(channel, width - length);
  WriteBlock(channel, reinterpret_cast<const uint8_t*>(digits), length);
}

void WriteIntegerTextInFull(TextChannel& channel, uint64_t text, int32_t length) {
  if (!ReadyForItem(channel)) return;
  if (channel.capacity - channel.cursor >= MaxIntegerText) {
    PutTextInPlace(channel.buffer + channel.cursor, text, length);
    channel.cursor += length;
    return;
  }
  uint8_t bytes[8];
  PutTextInPlace(bytes, text, length);
  WriteBlock(channel, bytes, length);
}

void WriteLineEnd(TextChannel& channel) {
  if (!ReadyForItem(channel)) return;
  static const uint8_t lineEnd[2] = {13, 10};
  WriteBlock(channel, lineEnd, 2);
  if (channel.onStatementEnd != nullptr) channel.onStatementEnd(channel);
}
