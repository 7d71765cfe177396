/*
 * Compares two files chunk by chunk and finds where they first part, as an offset, a line and a
 * column. ReadFull keeps reading past short reads, so CompareFiles can take chunks of unequal
 * length to mean that one file has ended. Offset, line and line start carry over from chunk to
 * chunk, so neither file is ever held whole.
 */
#include "set/compare_files.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "base/descriptor.h"
#include "base/messages.h"
#include "base/read_open.h"
#include "base/retry.h"

namespace nolpkit {

namespace fs = std::filesystem;

namespace {

// Reads until buffer is full or the file ends; the count read, -1 on an error.
ssize_t ReadFull(int fd, char* buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = Retried([&] { return read(fd, buffer + got, size - got); });
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

}  // namespace

// difference is set only when true is returned, which covers files that differ too; false means
// that one could not be opened or read.
bool CompareFiles(const fs::path& first, const fs::path& second, Difference* difference,
                  std::string* message) {
  Fd a(OpenRegularForReading(first, message));
  if (a.fd < 0) return false;
  Fd b(OpenRegularForReading(second, message));
  if (b.fd < 0) return false;
  constexpr std::size_t Chunk = 1 << 16;
  std::vector<char> bufferA(Chunk), bufferB(Chunk);
  Difference d;
  std::uint64_t lineStart = 0;  // offset of the first byte of d.line
  for (;;) {
    ssize_t gotA = ReadFull(a.fd, bufferA.data(), Chunk);
    if (gotA < 0) {
      *message = ErrnoText(first, errno);
      return false;
    }
    ssize_t gotB = ReadFull(b.fd, bufferB.data(), Chunk);
    if (gotB < 0) {
      *message = ErrnoText(second, errno);
      return false;
    }
    std::size_t common = static_cast<std::size_t>(std::min(gotA, gotB));
    auto [endA, endB] = std::mismatch(bufferA.begin(), bufferA.begin() + common, bufferB.begin());
    std::size_t same = static_cast<std::size_t>(endA - bufferA.begin());
    // Line and column of the first byte past the part that agrees.
    for (std::size_t i = 0; i < same; ++i) {
      if (bufferA[i] == '\n') {
        ++d.line;
        // d.offset still counts only the bytes before this chunk, so it must not advance until the
        // loop is done.
        lineStart = d.offset + i + 1;
      }
    }
    d.offset += same;
    if (same < common || gotA != gotB) {
      d.same = false;
      // For "YES\r\nNO" against "YES\r\nYES" five bytes agree and lineStart is 5, so the column is
      // 5 - 5 + 1 = 1.
      d.column = d.offset - lineStart + 1;
      // -1 marks a file that has ended; the cast keeps real bytes at 0 to 255, apart from it.
      d.first = same < static_cast<std::size_t>(gotA) ? static_cast<unsigned char>(*endA) : -1;
      d.second = same < static_cast<std::size_t>(gotB) ? static_cast<unsigned char>(*endB) : -1;
      break;
    }
    if (gotA == 0) break;  // both ended together
  }
  if (d.same) d.column = d.offset - lineStart + 1;
  *difference = d;
  return true;
}

}  // namespace nolpkit
