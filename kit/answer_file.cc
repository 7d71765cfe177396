#include "answer_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace nolpkit {

namespace {

// A line as a message quotes it: printable bytes as they are, others as \xNN, and no
// more than a few of them.
std::string Quote(std::string_view line) {
  constexpr std::size_t Shown = 16;
  std::string text = "\"";
  for (std::size_t i = 0; i < line.size() && i < Shown; ++i) {
    auto c = static_cast<unsigned char>(line[i]);
    if (c >= ' ' && c < 127) {
      text += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    }
  }
  return text + (line.size() > Shown ? "...\"" : "\"");
}

}  // namespace

bool ReadAnswerFile(const std::filesystem::path& path, std::uint32_t expectedLines,
                    std::vector<bool>* answers, std::string* message) {
  const std::string name = path.string();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *message = name + ": " + std::strerror(errno);
    return false;
  }
  // "YES" and CR LF are five bytes; a byte beyond the longest right file is enough
  // to tell that the file is too long, so no more is ever read.
  const std::size_t cap = std::size_t{expectedLines} * 5 + 1;
  std::string bytes(cap, '\0');
  std::size_t got = 0;
  while (got < cap) {
    std::size_t n = std::fread(bytes.data() + got, 1, cap - got, file);
    if (n == 0) break;
    got += n;
  }
  bool failed = std::ferror(file) != 0;
  int error = errno;
  std::fclose(file);
  if (failed) {
    *message = name + ": " + std::strerror(error);
    return false;
  }
  bytes.resize(got);

  auto fail = [&](std::uint32_t line, const std::string& what) {
    *message = name + ":" + std::to_string(line) + ": " + what;
    return false;
  };
  answers->clear();
  std::string_view rest = bytes;
  for (std::uint32_t line = 1; line <= expectedLines; ++line) {
    if (rest.empty()) {
      return fail(line, "the file ends after " + std::to_string(line - 1) + " of " +
                            std::to_string(expectedLines) + " answers");
    }
    std::size_t end = rest.find_first_of("\r\n");
    std::string_view word = rest.substr(0, end);
    if (word != "YES" && word != "NO") {
      return fail(line, "expected \"YES\" or \"NO\", found " + Quote(word));
    }
    if (end == std::string_view::npos) return fail(line, "the last line has no line end");
    if (rest[end] == '\n') return fail(line, "a line feed without a carriage return");
    if (end + 1 == rest.size() || rest[end + 1] != '\n') {
      return fail(line, "a carriage return without a line feed");
    }
    answers->push_back(word == "YES");
    rest.remove_prefix(end + 2);
  }
  if (!rest.empty()) {
    return fail(expectedLines + 1, "more than the " + std::to_string(expectedLines) +
                                       " lines of the input file's cases");
  }
  return true;
}

}  // namespace nolpkit
