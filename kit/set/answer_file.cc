#include "set/answer_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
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

// Where a file breaks the rules: the line and column, and what is wrong there.
struct Fault {
  std::uint32_t line = 0;
  std::size_t column = 0;
  std::string what;
};

bool Failed(Fault* fault, std::uint32_t line, std::size_t column, std::string what) {
  *fault = {line, column, std::move(what)};
  return false;
}

// Reads at most cap bytes of the file at path into bytes; false with "NAME: why" in
// message when it cannot, or when path is no regular file.
bool ReadCapped(const std::filesystem::path& path, std::size_t cap, std::string* bytes,
                std::string* message) {
  const int fd = OpenRegularForReading(path, message);
  if (fd < 0) return false;
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    *message = ErrnoText(path, errno);
    close(fd);
    return false;
  }
  bytes->assign(cap, '\0');
  std::size_t got = 0;
  while (got < cap) {
    std::size_t n = std::fread(bytes->data() + got, 1, cap - got, file);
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
  bytes->resize(got);
  return true;
}

// Reads line `line` of expectedLines from the front of rest: true with *yes its answer
// and rest past its line end, or false with the fault.
bool ReadAnswerLine(std::string_view& rest, std::uint32_t line, std::uint32_t expectedLines,
                    bool lf, bool* yes, Fault* fault) {
  if (rest.empty()) {
    return Failed(fault, line, 1,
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
    return Failed(fault, line, word.size() + 1,
                  "the file ends in the middle of line " + std::to_string(line) + " of " +
                      std::to_string(expectedLines));
  }
  if (word != "YES" && word != "NO") {
    return Failed(fault, line, 1, "expected \"YES\" or \"NO\", found " + Quote(word));
  }
  const std::size_t column = end + 1;
  if (end == std::string_view::npos)
    return Failed(fault, line, word.size() + 1, "the last line has no line end");
  if (lf) {
    if (rest[end] == '\r')
      return Failed(fault, line, column,
                    "expected a line feed alone (line ends --lf), found a carriage return");
    *yes = word == "YES";
    rest.remove_prefix(end + 1);
    return true;
  }
  if (rest[end] == '\n')
    return Failed(fault, line, column, "a line feed without a carriage return");
  if (end + 1 == rest.size() || rest[end + 1] != '\n') {
    return Failed(fault, line, column, "a carriage return without a line feed");
  }
  *yes = word == "YES";
  rest.remove_prefix(end + 2);
  return true;
}

// The answers of the file's bytes, line by line, and nothing after the last.
bool ReadAnswers(std::string_view bytes, std::uint32_t expectedLines, bool lf,
                 std::vector<bool>* answers, Fault* fault) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
    return Failed(fault, 1, 1, "a UTF-8 byte order mark (bytes EF BB BF) at the start of the file");
  answers->clear();
  std::string_view rest = bytes;
  for (std::uint32_t line = 1; line <= expectedLines; ++line) {
    bool yes = false;
    if (!ReadAnswerLine(rest, line, expectedLines, lf, &yes, fault)) return false;
    answers->push_back(yes);
  }
  if (!rest.empty()) {
    return Failed(
        fault, expectedLines + 1, 1,
        "more than the " + std::to_string(expectedLines) + " lines of the input file's cases");
  }
  return true;
}

}  // namespace

bool ReadAnswerFile(const std::filesystem::path& path, std::uint32_t expectedLines,
                    std::vector<bool>* answers, std::string* message, bool lf) {
  // "YES" and CR LF are five bytes; a byte beyond the longest right file is enough
  // to tell that the file is too long, so no more is ever read.
  std::string bytes;
  if (!ReadCapped(path, std::size_t{expectedLines} * 5 + 1, &bytes, message)) return false;
  return ReadAnswerBytes(bytes, path, expectedLines, answers, message, lf);
}

bool ReadAnswerBytes(std::string_view bytes, const std::filesystem::path& path,
                     std::uint32_t expectedLines, std::vector<bool>* answers, std::string* message,
                     bool lf) {
  bytes = bytes.substr(0, std::size_t{expectedLines} * 5 + 1);
  Fault fault;
  if (!ReadAnswers(bytes, expectedLines, lf, answers, &fault)) {
    *message = path.string() + ":" + std::to_string(fault.line) + ":" +
               std::to_string(fault.column) + ": " + fault.what;
    return false;
  }
  return true;
}

}  // namespace nolpkit
