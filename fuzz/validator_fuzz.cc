// Fuzz target: the kit's input validator on arbitrary bytes, with its second judge
// on every case it accepts. Whatever the bytes:
//   - the verdict, the message and what a valid file holds are the same whether the
//     reader is handed the bytes at once, a byte at a time or in pieces of any size;
//   - a fault is placed inside the input: its line exists and its column falls on
//     that line or on the line end that closes it;
//   - a valid file with CR LF line ends is valid with line feeds alone under --lf,
//     holding the same, and the other way round; CR LF is refused under --lf;
//   - the second judge answers each accepted case as a slow pairwise search does.
// Any disagreement aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "set/second_judge.h"
#include "set/validator.h"

namespace {

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "validator_fuzz: %s\n", what);
  std::abort();
}

struct Outcome {
  bool valid = false;
  std::string message;
  nolpkit::InputStats stats;
  std::vector<bool> answers;
};

bool SlowSymmetric(const std::int32_t* coords, std::uint32_t n) {
  std::int64_t sum[3] = {0, 0, 0};
  for (std::uint32_t i = 0; i < 3 * n; ++i) sum[i % 3] += coords[i];
  const auto scale = static_cast<std::int64_t>(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    bool mirrored = false;
    for (std::uint32_t j = 0; j < n && !mirrored; ++j) {
      mirrored = true;
      for (int c = 0; c < 3; ++c) {
        mirrored = mirrored && scale * (coords[3 * i + c] + coords[3 * j + c]) == 2 * sum[c];
      }
    }
    if (!mirrored) return false;
  }
  return true;
}

Outcome Read(std::string_view bytes, bool lf, std::size_t piece, bool judge) {
  Outcome o;
  nolpkit::CaseVisitor visit;
  if (judge) {
    visit = [&o](const std::int32_t* coords, std::uint32_t n) {
      bool fast = nolpkit::IsSymmetric(coords, n);
      Require(fast == SlowSymmetric(coords, n), "the second judge and the slow search differ");
      o.answers.push_back(fast);
    };
  }
  o.valid = nolpkit::ValidateInputBytes(bytes, lf, piece, &o.stats, &o.message, visit);
  return o;
}

bool SameStats(const nolpkit::InputStats& a, const nolpkit::InputStats& b) {
  return a.cases == b.cases && a.minPoints == b.minPoints && a.maxPoints == b.maxPoints &&
         a.points == b.points && a.minCoord == b.minCoord && a.maxCoord == b.maxCoord && a.n == b.n;
}

void Same(const Outcome& a, const Outcome& b, const char* what) {
  Require(a.valid == b.valid, what);
  Require(a.message == b.message, what);
  if (a.valid) Require(SameStats(a.stats, b.stats) && a.stats.bytes == b.stats.bytes, what);
}

// "-:LINE:COLUMN: what" names a place inside bytes.
void PlacedInside(std::string_view bytes, const std::string& message) {
  unsigned long long line = 0;
  unsigned long long column = 0;
  int used = 0;
  Require(std::sscanf(message.c_str(), "-:%llu:%llu: %n", &line, &column, &used) == 2 && used > 0,
          "a message not of the form -:LINE:COLUMN: what");
  Require(line >= 1 && column >= 1, "a line or column of 0");
  std::size_t start = 0;
  for (unsigned long long l = 1; l < line; ++l) {
    std::size_t end = bytes.find('\n', start);
    Require(end != std::string_view::npos, "a fault on a line the input does not have");
    start = end + 1;
  }
  const std::size_t at = start + (column - 1);
  Require(at <= bytes.size(), "a fault beyond the end of the input");
  std::size_t feed = bytes.find('\n', start);
  Require(feed == std::string_view::npos || at <= feed, "a fault beyond its line");
}

std::string WithLineFeeds(std::string_view bytes) {
  std::string lf;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    lf += bytes[i];
  }
  return lf;
}

std::string WithCrLf(std::string_view bytes) {
  std::string crlf;
  for (char c : bytes) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Outcome whole = Read(bytes, false, 0, true);
  Same(whole, Read(bytes, false, 1, false), "a byte at a time differs");
  Same(whole, Read(bytes, false, 2 + size % 61, false), "pieces differ");
  if (!whole.valid) {
    PlacedInside(bytes, whole.message);
  } else {
    Require(whole.stats.bytes == size, "a valid file of another length");
    Require(whole.answers.size() == whole.stats.cases, "not every case judged");
  }

  const Outcome lf = Read(bytes, true, 0, false);
  Same(lf, Read(bytes, true, 3, false), "pieces differ under --lf");
  if (!lf.valid) PlacedInside(bytes, lf.message);
  if (whole.valid) {
    Require(!lf.valid, "CR LF line ends accepted under --lf");
    const std::string converted = WithLineFeeds(bytes);
    const Outcome back = Read(converted, true, 0, true);
    Require(back.valid, "a valid file refused with line feeds under --lf");
    Require(SameStats(back.stats, whole.stats), "the file with line feeds holds another set");
    Require(back.answers == whole.answers, "the file with line feeds is judged otherwise");
  }
  if (lf.valid) {
    Require(bytes.find('\r') == std::string_view::npos, "a carriage return accepted under --lf");
    const Outcome crlf = Read(WithCrLf(bytes), false, 0, false);
    Require(crlf.valid && SameStats(crlf.stats, lf.stats),
            "a valid file with line feeds refused or read otherwise with CR LF");
  }
  return 0;
}
