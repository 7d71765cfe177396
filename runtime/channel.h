// Text channels: a record that ties a file name or a standard handle to a 256-byte
// buffer and four operations. Channel operations never stop the program: they store
// a code in `IoError` and return, and do nothing while a code is pending (except
// where said). `CheckPendingIo` turns a pending code into a run-time error.
#pragma once

#include <stdint.h>
#include <string.h>

#include "runtime/platform.h"
#include "runtime/shorttext.h"

struct TextChannel;
using ChannelOperation = void (*)(TextChannel& channel);

constexpr int32_t ChannelCapacity = 256;

// Mode values; any other value in `mode` means the record was never named.
constexpr uint32_t ChannelClosed = 0xD7B0;
constexpr uint32_t ChannelReading = 0xD7B1;
constexpr uint32_t ChannelWriting = 0xD7B2;
constexpr uint32_t ChannelReadWrite = 0xD7B3;  // no text channel ever has it
constexpr uint32_t ChannelAppending = 0xD7B4;  // asked for at an open; then ChannelWriting

// Codes the channels store in IoError besides the system codes.
constexpr uint16_t ErrorShortWrite = 101;    // a transfer wrote fewer bytes than were waiting
constexpr uint16_t ErrorNotNamed = 102;      // the record was never named
constexpr uint16_t ErrorNotOpen = 103;       // the channel is not open
constexpr uint16_t ErrorNotForInput = 104;   // a read on a channel open for writing
constexpr uint16_t ErrorNotForOutput = 105;  // a write on a channel open for reading
constexpr uint16_t ErrorBadNumber = 106;     // a number that cannot be read

// The system's critical errors, SysWriteProtect (19) to SysGeneralFailure (31), are
// stored from ErrorWriteProtect on: 150 to 162, as the system the program was first
// written for numbers them among its run-time errors.
constexpr uint16_t ErrorWriteProtect = 150;

struct TextChannel {
  OsHandle osHandle;                // the open file or device; NoHandle when none
  uint32_t mode;                    // ChannelClosed, ChannelReading, ChannelWriting, ...
  int32_t capacity;                 // capacity of the buffer: 256
  uint32_t reserved;                // zero; nothing reads it
  int32_t cursor;                   // output: bytes waiting; input: index of the next unread byte
  int32_t filled;                   // input: number of valid bytes in the buffer
  uint8_t* bufferRef;               // the buffer in use: always `buffer` below
  ChannelOperation onOpen;          // opens the channel
  ChannelOperation onTransfer;      // output: writes the waiting bytes; input: refills
  ChannelOperation onStatementEnd;  // run at every statement end; nullptr for none
  ChannelOperation onClose;         // releases the handle
  uint8_t ownerData[16];            // zero; nothing reads it
  char fileName[256];               // the name, zero-terminated, at most 255 characters
  uint8_t buffer[256];              // the buffer
};

// The pending I/O error; 0 means none.
extern uint16_t IoError;
// The system code of the last failed system call, until MapOsError turns it into IoError.
extern uint32_t osError;
// The process's standard handles, fetched once by InitRuntime.
extern OsHandle stdInHandle, stdOutHandle, stdErrHandle;

// The four standard channels, bound by InitRuntime.
extern TextChannel StdInChannel;   // standard input; unused by the program
extern TextChannel StdOutChannel;  // standard output: progress and closing message
extern TextChannel ReportChannel;  // standard output again: the run-time error report
extern TextChannel StdErrChannel;  // standard error; unused by the program

// Prepares the record for `name` (cut at 255): every byte zero, ChannelClosed,
// NoHandle. Does no input or output, never fails, does not look at IoError.
void NameChannel(TextChannel& channel, const ShortText& name);

// Opens the existing file of the channel's name for reading. Stores the system's
// code on failure (the channel stays ChannelClosed), 102 on a record never named.
void OpenForReading(TextChannel& channel);

// Makes the file of the channel's name, or empties it, and opens it for writing.
// Codes as OpenForReading.
void OpenForWriting(TextChannel& channel);

// Writes out waiting output and releases the file; a channel on a standard handle
// is marked closed and its handle stays open. 103 when the channel is not open. A
// file open for writing whose close the system refuses stores that code (160 for an
// I/O error, 112 for a full disk or quota); the handle is released all the same. The
// close of a file open for reading is not looked at.
void CloseChannel(TextChannel& channel);

// The item writes of a write statement: the item, with blanks in front to fill
// `width`. 103 on a closed channel, 105 on one open for reading.
void WriteShortText(TextChannel& channel, const ShortText& text, int32_t width);
inline void WriteChar(TextChannel& channel, char c, int32_t width);
inline void WriteInteger(TextChannel& channel, int32_t value, int32_t width);

// Writes carriage return and line feed and ends the statement. Codes as the items.
void WriteLineEnd(TextChannel& channel);

// Ends a write statement without a line end: runs onStatementEnd when set. Looks
// neither at IoError nor at the mode.
inline void FinishWrite(TextChannel& channel);

// Makes the record an open channel on a standard handle. No system call.
void BindStdChannel(TextChannel& channel, uint32_t mode, OsHandle handle);

// Turns osError into IoError (SysWriteProtect to SysGeneralFailure become
// ErrorWriteProtect on, SysSharingViolation becomes SysAccessDenied, the rest its
// low 16 bits) and clears osError.
void MapOsError();

// The slot operations.
void OpenNamedFile(TextChannel& channel);  // onOpen of every channel
void RefillBuffer(TextChannel& channel);   // onTransfer of input channels
void DrainBuffer(TextChannel& channel);  // onTransfer of output channels, statement end of consoles
void ReleaseFile(TextChannel& channel);  // onClose of every channel; see CloseChannel

// The system services behind the slots, each storing its failure through
// osError and MapOsError; OsClose only leaves its code in osError, for the slot to
// store or drop.
void OsOpen(TextChannel& channel);
int32_t OsRead(OsHandle handle, uint8_t* bytes, int32_t count);
int32_t OsWrite(OsHandle handle, const uint8_t* bytes, int32_t count);
void OsClose(OsHandle handle);
void OsSeekEnd(OsHandle handle);
bool IsCharDevice(OsHandle handle);

// ---- The item writes inline ----
// A point of a case line is five items and a statement end, and a run writes 2.9
// million of them; where they are written item by item (on a terminal, see the runs
// in place below), the common case, no error pending, the channel open for writing,
// no blanks due and room in the buffer, is a few instructions in the writer's own
// code; everything else goes to the general forms, which do all the steps.

void WriteCharInFull(TextChannel& channel, char c, int32_t width);
void WriteIntegerInFull(TextChannel& channel, int32_t value, int32_t width);

// The longest decimal text of a 32-bit integer: "-2147483648".
constexpr int32_t MaxIntegerText = 11;

// The text of `value` straight into the buffer, which has room for MaxIntegerText
// more bytes: it fits, so the block write would only copy it there. The bytes of
// that room after the text are free, and may be written over.
// The cursor is read once and stored after the bytes, so that the next item of the
// statement can take it from this store rather than from memory.
[[gnu::always_inline]] inline void WriteIntegerInPlace(TextChannel& channel, int32_t value) {
  const int32_t cursor = channel.cursor;
  const int32_t length =
      DecimalDigitsInRoom(value, reinterpret_cast<char*>(channel.buffer + cursor));
  channel.cursor = cursor + length;
}

[[gnu::always_inline]] inline void WriteChar(TextChannel& channel, char c, int32_t width) {
  // A buffer that this byte would fill is written out first, by the general form.
  const int32_t cursor = channel.cursor;
  if (IoError == 0 && channel.mode == ChannelWriting && width <= 1 && cursor + 1 < channel.capacity)
      [[likely]] {
    channel.buffer[cursor] = static_cast<uint8_t>(c);
    channel.cursor = cursor + 1;
    return;
  }
  WriteCharInFull(channel, c, width);
}

[[gnu::always_inline]] inline void WriteInteger(TextChannel& channel, int32_t value,
                                                int32_t width) {
  if (IoError == 0 && channel.mode == ChannelWriting && width <= 1 &&
      channel.capacity - channel.cursor >= MaxIntegerText) [[likely]] {
    WriteIntegerInPlace(channel, value);
    return;
  }
  WriteIntegerInFull(channel, value, width);
}

// A text of at most eight characters, the first the lowest byte of `text`, at `out`,
// which has room for eight bytes (in a buffer: at least MaxIntegerText bytes before
// its end); gives the byte after it.
[[gnu::always_inline]] inline uint8_t* PutTextInPlace(uint8_t* out, uint64_t text, int32_t length) {
  if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
    memcpy(out, &text, sizeof text);
  } else {
    for (int32_t k = 0; k < 8; ++k) out[k] = static_cast<uint8_t>(text >> (8 * k));
  }
  return out + length;
}

// WriteInteger with width 0 for a value whose text is made already: `text` holds its
// `length` characters (at most eight), the first the lowest byte. The same steps,
// codes and transfers as WriteInteger.
void WriteIntegerTextInFull(TextChannel& channel, uint64_t text, int32_t length);

[[gnu::always_inline]] inline void WriteIntegerText(TextChannel& channel, uint64_t text,
                                                    int32_t length) {
  if (IoError == 0 && channel.mode == ChannelWriting &&
      channel.capacity - channel.cursor >= MaxIntegerText) [[likely]] {
    const int32_t cursor = channel.cursor;
    PutTextInPlace(channel.buffer + cursor, text, length);
    channel.cursor = cursor + length;
    return;
  }
  WriteIntegerTextInFull(channel, text, length);
}

[[gnu::always_inline]] inline void FinishWrite(TextChannel& channel) {
  if (channel.onStatementEnd != nullptr) channel.onStatementEnd(channel);
}

// ---- Runs of statements in place ----
// A writer of many short statements in a row (the blanks and points of a case line)
// can make the text of the whole run first and put it into the buffer in large
// pieces, for as long as nothing is to run at its statement ends: no code pending,
// the channel open for writing, no onStatementEnd. Between two transfers the
// statements only add their bytes to the buffer, so a piece that ends where the next
// transfer is due does exactly what they do one by one; the transfer itself falls
// where the item that meets the full buffer would make it.

// True when a run of statements may go in place.
[[gnu::always_inline]] inline bool StatementsInPlace(const TextChannel& channel) {
  return IoError == 0 && channel.mode == ChannelWriting && channel.onStatementEnd == nullptr;
}

// Puts the text from `next` to `end` of a run of statements whose items are integers
// and single blanks (each blank a WriteChar item, every other byte part of an integer
// item) into the buffer, as far as the next transfer: the bytes before it, then the
// transfer, run by onTransfer. An integer's byte that finds all 256 bytes waiting
// makes the transfer, and so does a blank that finds 255, as WriteChar does. Gives
// `end` when the whole text went in without a transfer, otherwise where the text goes
// on; when that transfer failed, the code is pending and the statement that made it
// has nothing more to write out.
[[gnu::always_inline]] inline const uint8_t* PutStatementsInPlace(TextChannel& channel,
                                                                  const uint8_t* next,
                                                                  const uint8_t* end) {
  const int32_t cursor = channel.cursor;
  const int32_t free = channel.capacity - cursor;
  const int32_t left = static_cast<int32_t>(end - next);
  if (left < free || (left == free && end[-1] != ' ')) {
    memcpy(channel.buffer + cursor, next, static_cast<size_t>(left));
    channel.cursor = cursor + left;
    return end;
  }
  // The byte for the 256th place: a blank there writes out the 255 before it.
  const int32_t before = free > 0 && next[free - 1] == ' ' ? free - 1 : free;
  memcpy(channel.buffer + cursor, next, static_cast<size_t>(before));
  channel.cursor = cursor + before;
  channel.onTransfer(channel);
  return next + before;
}
