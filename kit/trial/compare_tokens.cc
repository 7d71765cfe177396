// The token checker of the trial's verdicts (CompareTokens, declared in solution_run.h):
// a program's output against the answer, blanks aside, read a chunk at a time.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "base/retry.h"
#include "trial/solution_run.h"

namespace nolpkit {
namespace {

// A reader of whitespace-separated tokens, a chunk of the file at a time.
class TokenReader {
 public:
  explicit TokenReader(const std::filesystem::path& path)
      : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~TokenReader() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0 && !failed_; }
  // -1 at the end.
  int Peek() {
    if (at_ == size_ && !Fill()) return -1;
    return static_cast<unsigned char>(buffer_[at_]);
  }
  void Skip() { ++at_; }

 private:
  bool Fill() {
    if (fd_ < 0) return false;
    ssize_t got = Retried([&] { return read(fd_, buffer_, sizeof buffer_); });
    if (got < 0) failed_ = true;
    if (got <= 0) return false;
    at_ = 0;
    size_ = static_cast<std::size_t>(got);
    return true;
  }
  int fd_;
  bool failed_ = false;
  char buffer_[1 << 16];
  std::size_t at_ = 0, size_ = 0;
};

bool IsBlank(int ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

constexpr std::size_t TokenShown = 24;

// The rest of the current token, the first TokenShown bytes of it kept.
void ReadToken(TokenReader* r, std::string* shown, bool* longer) {
  for (int ch; (ch = r->Peek()) >= 0 && !IsBlank(ch); r->Skip()) {
    if (shown->size() < TokenShown)
      shown->push_back(static_cast<char>(ch));
    else
      *longer = true;
  }
}

std::string Show(const std::string& token, bool longer, bool present) {
  if (!present) return "nothing";
  std::string s;
  for (unsigned char ch : token) {
    if (ch >= 0x20 && ch < 0x7f) {
      s.push_back(static_cast<char>(ch));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", ch);
      s += hex;
    }
  }
  return longer ? s + "..." : s;
}

}  // namespace

bool CompareTokens(const std::filesystem::path& output, const std::filesystem::path& answer,
                   std::string* detail, bool* readable) {
  TokenReader got(output), want(answer);
  if (readable) *readable = true;
  for (std::uint64_t k = 1;; ++k) {
    while (IsBlank(got.Peek())) got.Skip();
    while (IsBlank(want.Peek())) want.Skip();
    bool wantHas = want.Peek() >= 0, gotHas = got.Peek() >= 0;
    if (!want.ok() || !got.ok()) {
      if (readable) *readable = false;
      errno = EIO;
      *detail = (!want.ok() ? answer : output).string() + ": cannot be read";
      return false;
    }
    if (!wantHas && !gotHas) return true;
    // Compare byte by byte, keeping the start of each token for the message.
    std::string a, b;
    bool aLonger = false, bLonger = false, same = wantHas && gotHas;
    while (same) {
      int x = want.Peek(), y = got.Peek();
      bool xEnd = x < 0 || IsBlank(x), yEnd = y < 0 || IsBlank(y);
      if (xEnd || yEnd) {
        same = xEnd && yEnd;
        break;
      }
      if (x != y) {
        same = false;
        break;
      }
      if (a.size() < TokenShown) {
        a.push_back(static_cast<char>(x));
        b.push_back(static_cast<char>(y));
      }
      want.Skip();
      got.Skip();
    }
    if (same) continue;
    ReadToken(&want, &a, &aLonger);
    ReadToken(&got, &b, &bLonger);
    *detail = "case " + std::to_string(k) + ": " + Show(a, aLonger, wantHas) + " expected, " +
              Show(b, bLonger, gotHas) + " given";
    return false;
  }
}

}  // namespace nolpkit
