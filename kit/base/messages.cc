/*
 * Turns paths, error codes, bytes and counts into message text, and keeps one piece of state: the
 * errno of the first failed flush of standard output, which FlushStandardOutput sets and
 * StandardOutputError reads back.
 */
#include "base/messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace nolpkit {

namespace fs = std::filesystem;

std::string PathError(const fs::path& path, const std::error_code& ec) {
  return path.string() + ": " + ec.message();
}

std::string ErrnoText(const fs::path& path, int error) {
  return path.string() + ": " + std::strerror(error);
}

std::string ShowByte(int byte) {
  switch (byte) {
    case -1:
      return "end of file";
    case '\r':
      return "\\r";
    case '\n':
      return "\\n";
    case '\t':
      return "\\t";
    default:
      break;
  }
  if (byte >= 0x20 && byte < 0x7f) return std::string("'") + static_cast<char>(byte) + "'";
  static const char hex[] = "0123456789abcdef";
  return std::string("\\x") + hex[byte >> 4] + hex[byte & 15];
}

std::string WithThousands(std::int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits left, this one included, are a multiple of
    // three: in 1000, i = 1 leaves 3. i > 0 keeps 999 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

namespace {
int firstOutputError = 0;
}

void FlushStandardOutput() {
  errno = 0;
  // A later failure leaves the first reason in place.
  if (std::fflush(stdout) != 0 && firstOutputError == 0) firstOutputError = errno;
}

int StandardOutputError() {
  return firstOutputError;
}

bool RequireFolder(const char* subcommand, const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return true;
  std::fprintf(stderr, "nolpkit %s: %s: %s\n", subcommand, dir.c_str(),
               ec ? ec.message().c_str() : "not a folder");
  return false;
}

}  // namespace nolpkit
