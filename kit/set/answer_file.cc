#include "set/answer_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "base/read_open.h"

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
                    std::vector<bool>* answers, std::string* message, bool lf) {
  const std::string name = path.string();
  const int fd = OpenRegularForReading(path, message);
  if (fd < 0) return false;
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    *message = ErrnoText(path, errno);
    close(fd);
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
    *message = ErrnoText(path, error);
    return false;
  }
  bytes.resize(got);

  auto fail = [&](std::uint32_t line, std::size_t column, const std::string& what) {
    *message = name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + what;
    return false;
  };
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
    return fail(1, 1, "a UTF-8 byte order mark (bytes EF BB BF) at the start of the file");
  answers->clear();
  std::string_view rest = bytes;
  for (std::uint32_t line = 1; line <= expectedLines; ++line) {
    if (rest.empty()) {
      return fail(line, 1,
                  "the file ends after " + std::to_string(line - 1) + " of " +
                      std::to_string(expectedLines) + " answers");
    }
    std::size_t end = rest.find_first_of("\r\n");
    std::string_view word = rest.substr(0, end);
    // Cut short in the middle of a line: a word begun, or one without its line end
    // before the last line.
    const bool cut =
        end == std::string_view::npos &&
        (line < expectedLines || ((word != "YES" && word != "NO") &&
                                  (std::string_view("YES").substr(0, word.size()) == word ||
                                   std::string_view("NO").substr(0, word.size()) == word)));
    if (cut) {
      return fail(line, word.size() + 1,
                  "the file ends in the middle of line " + std::to_string(line) + " of " +
                      std::to_string(expectedLines));
    }
    if (word != "YES" && word != "NO") {
      return fail(line, 1, "expected \"YES\" or \"NO\", found " + Quote(word));
    }
    const std::size_t column = end + 1;
    if (end == std::string_view::npos)
      return fail(line, word.size() + 1, "the last line has no line end");
    if (lf) {
      if (rest[end] == '\r')
        return fail(line, column,
                    "expected a line feed alone (line ends --lf), found a carriage return");
      answers->push_back(word == "YES");
      rest.remove_prefix(end + 1);
      continue;
    }
    if (rest[end] == '\n') return fail(line, column, "a line feed without a carriage return");
    if (end + 1 == rest.size() || rest[end + 1] != '\n') {
      return fail(line, column, "a carriage return without a line feed");
    }
    answers->push_back(word == "YES");
    rest.remove_prefix(end + 2);
  }
  if (!rest.empty()) {
    return fail(
        expectedLines + 1, 1,
        "more than the " + std::to_string(expectedLines) + " lines of the input file's cases");
  }
  return true;
}

}  // namespace nolpkit
