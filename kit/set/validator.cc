// The input validator of the nolp test set. One source with the standard library
// alone, so that a problem package can carry it and a judging host compile it with
// nothing else installed:
//
//   c++ -std=c++17 -O2 validator.cc -o validator
//   ./validator [--lf] < nolp.i07        exit 42: valid, 43: invalid
//
// The output validator's flags (case_sensitive, space_change_sensitive, float_tolerance
// F and its relative and absolute forms), which some judging systems pass to every
// validator, are taken and change nothing; any other argument is refused with exit 2.
//
// The first fault stops the reading and is reported on standard error as
// "-:LINE:COLUMN: what is wrong" (lines and columns from 1, columns in bytes).
// Memory stays bounded on any input: the bytes pass through one fixed buffer, a
// number is given up after a few digits and a case after 1000 points.
//
// Built into nolpkit (NOLPKIT defined) the same reader provides ValidateInputFile of
// validator.h and the main program below is left out.
//
// What is accepted: the first line T (1 to 100), then exactly T case lines, each a
// positive multiple of 3 integers (1 to 1000 points) from -15000 to 15000, the points
// of a case pairwise distinct; integers in shortest decimal form (no "+", no leading
// zero, no "-0"), one blank between numbers, none at the start or the end of a line;
// every line ended by carriage return and line feed (--lf: by line feed alone), and
// nothing after the last line end.

// A package converted to line feed line ends compiles its copy with this set to 1.
#ifndef NOLP_VALIDATOR_LF_DEFAULT
#define NOLP_VALIDATOR_LF_DEFAULT 0
#endif

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#ifdef NOLPKIT
#include <fcntl.h>
#include <unistd.h>

#include "base/read_open.h"
#include "validator.h"
#endif

namespace nolpvalidator {

constexpr int MaxCases = 100;
constexpr int MaxPoints = 1000;
constexpr int MaxCoord = 15000;
constexpr std::size_t ChunkSize = std::size_t{1} << 16;
constexpr int EndOfInput = -1;
// A number of this many digits is out of every range; the reader stops there, so a
// line of digits without end costs no memory.
constexpr int DigitCap = 7;

// Where the bytes come from: a stream, or bytes in memory handed out a piece at a
// time (the fuzz target cuts them so that every seam between chunks is tried).
// Within nolpkit a file is read through its descriptor, so that on a pipe each read
// returns what has come and a fault is told at once, not when a whole chunk is in.
struct Source {
  std::FILE* file = nullptr;
#ifdef NOLPKIT
  int descriptor = -1;
#endif
  const char* bytes = nullptr;
  std::size_t size = 0;
  std::size_t piece = 0;  // 0: all at once
  std::size_t taken = 0;
  bool failed = false;  // a read error, errno in error
  int error = 0;
};

// Called with every accepted case: n points as x, y, z in turn.
using CaseSink = void (*)(void* context, const std::int32_t* coords, std::uint32_t n);

// What a valid file holds.
struct Summary {
  std::uint32_t cases = 0;
  std::uint32_t minPoints = 0;
  std::uint32_t maxPoints = 0;
  std::uint64_t points = 0;
  std::int32_t minCoord = 0;
  std::int32_t maxCoord = 0;
  std::uint64_t bytes = 0;
  std::uint16_t n[MaxCases] = {};
};

// The first fault: where, and what is wrong.
struct Fault {
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  std::string what;
};

inline bool IsDigit(int c) {
  return c >= '0' && c <= '9';
}

// A byte as a message names it.
inline std::string Found(int c) {
  if (c == EndOfInput) return "the end of the file";
  if (c == ' ') return "a blank";
  if (c == '\r') return "a carriage return";
  if (c == '\n') return "a line feed";
  if (c > ' ' && c < 127) return std::string("\"") + static_cast<char>(c) + "\"";
  return "byte " + std::to_string(c);
}

class Reader {
 public:
  Reader(Source* source, bool lf, CaseSink sink, void* context)
      : source_(source), lf_(lf), sink_(sink), context_(context) {}

  // Reads the whole input; true when it is valid (summary filled in), otherwise
  // false with fault set. A read error also ends in false, with source->failed.
  bool Run(Summary* summary, Fault* fault) {
    summary_ = summary;
    fault_ = fault;
    *summary_ = Summary{};
    if (!ReadFirstLine()) return EndedShort(0);
    for (std::uint32_t k = 1; k <= cases_; ++k) {
      if (!ReadCase(k)) return EndedShort(k);
    }
    return ReadEnd();
  }

 private:
  struct Slot {
    std::uint64_t key;
    std::uint32_t stamp;  // the case the slot belongs to; older ones count as empty
    std::uint32_t point;
  };
  static constexpr int SlotBits = 12;  // 4096 slots for at most 1000 points: a quarter full
  static constexpr std::uint32_t SlotMask = (1u << SlotBits) - 1;

  int Peek() {
    if (pos_ == end_ && !Refill()) return EndOfInput;
    return static_cast<unsigned char>(*pos_);
  }
  void Advance() { ++pos_; }
  std::uint64_t Offset() const { return base_ + static_cast<std::uint64_t>(pos_ - chunk_); }
  std::uint64_t Column() const { return Offset() - lineStart_ + 1; }

  bool Refill() {
    base_ += static_cast<std::uint64_t>(end_ - chunk_);
    std::size_t got = 0;
    if (FromMemory()) {
      got = source_->size - source_->taken;
      if (source_->piece != 0 && got > source_->piece) got = source_->piece;
      chunk_ = source_->bytes + source_->taken;
      source_->taken += got;
    } else {
      chunk_ = buffer_;
      got = source_->failed ? 0 : ReadChunk();
    }
    pos_ = chunk_;
    end_ = chunk_ + got;
    return got != 0;
  }

  bool FromMemory() const {
#ifdef NOLPKIT
    if (source_->descriptor >= 0) return false;
#endif
    return source_->file == nullptr;
  }

  // The next bytes of a file into buffer_; 0 at its end or on a read error.
  std::size_t ReadChunk() {
#ifdef NOLPKIT
    if (source_->descriptor >= 0) {
      for (;;) {
        ssize_t n = ::read(source_->descriptor, buffer_, ChunkSize);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return ReadFailed();
      }
    }
#endif
    std::size_t got = std::fread(buffer_, 1, ChunkSize, source_->file);
    if (got == 0 && std::ferror(source_->file)) return ReadFailed();
    return got;
  }

  std::size_t ReadFailed() {
    source_->failed = true;
    source_->error = errno;
    return 0;
  }

  bool Fail(std::uint64_t column, std::string what) {
    fault_->line = line_;
    fault_->column = column;
    fault_->what = std::move(what);
    return false;
  }

  void NewLine() {
    ++line_;
    lineStart_ = Offset();
  }

  // The common case of a coordinate, read without a bounds check per byte: where
  // the chunk holds the longest coordinate and the byte after it, a coordinate in
  // shortest form and in range is taken at once. Anything else, and every fault, is
  // left to ReadInteger from the same place (false, nothing consumed).
  bool ReadCoordinate(int* value) {
    constexpr std::ptrdiff_t Longest = 6;  // "-15000"
    if (end_ - pos_ <= Longest) return false;
    const char* p = pos_;
    const bool negative = *p == '-';
    p += negative;
    auto digit = [](char c) { return static_cast<unsigned>(c - '0'); };
    const unsigned first = digit(*p);
    if (first > 9) return false;
    int v = static_cast<int>(first);
    ++p;
    if (v == 0) {
      if (negative || digit(*p) <= 9) return false;
    } else {
      for (int i = 1; i < 5 && digit(*p) <= 9; ++i, ++p) v = v * 10 + static_cast<int>(digit(*p));
      if (digit(*p) <= 9 || v > MaxCoord) return false;
    }
    *value = negative ? -v : v;
    pos_ = p;
    return true;
  }

  // One integer in shortest decimal form, from lo to hi; what names it in a message.
  bool ReadInteger(int lo, int hi, const char* what, int* value) {
    std::uint64_t column = Column();
    char text[DigitCap + 2];
    int length = 0;
    bool negative = false;
    int c = Peek();
    if (c == '-') {
      negative = true;
      text[length++] = '-';
      Advance();
      c = Peek();
      if (!IsDigit(c)) return Fail(Column(), "expected a digit after \"-\", found " + Found(c));
    } else if (!IsDigit(c)) {
      if (c == ' ') return Fail(column, std::string("expected ") + what + ", found a second blank");
      return Fail(column, std::string("expected ") + what + ", found " + Found(c));
    }
    bool leadingZero = c == '0';
    int digits = 0;
    int magnitude = 0;
    do {
      magnitude = magnitude * 10 + (c - '0');
      text[length++] = static_cast<char>(c);
      ++digits;
      Advance();
      c = Peek();
    } while (IsDigit(c) && digits < DigitCap);
    bool cut = IsDigit(c);
    if (leadingZero && digits > 1) {
      return Fail(column, std::string("expected ") + what + " in shortest form, found \"" +
                              std::string(text, length) + (cut ? "...\"" : "\"") +
                              " (a leading zero)");
    }
    if (negative && magnitude == 0) {
      return Fail(column, std::string("expected ") + what +
                              " in shortest form, found \"-0\" (zero has no sign)");
    }
    int v = negative ? -magnitude : magnitude;
    if (cut || v < lo || v > hi) {
      return Fail(column, std::string("expected ") + what + " from " + std::to_string(lo) + " to " +
                              std::to_string(hi) + ", found \"" + std::string(text, length) +
                              (cut ? "...\"" : "\""));
    }
    *value = v;
    return true;
  }

  // The line end, CR LF (LF alone with --lf); after names what stood before it.
  bool ReadLineEnd(const std::string& after) {
    std::uint64_t column = Column();
    int c = Peek();
    if (lf_) {
      if (c == '\n') {
        Advance();
        NewLine();
        return true;
      }
      if (c == '\r') {
        return Fail(column, "expected a line feed alone (line ends --lf), found a carriage return");
      }
    } else {
      if (c == '\r') {
        Advance();
        if (Peek() == '\n') {
          Advance();
          NewLine();
          return true;
        }
        return Fail(column, "a carriage return without a line feed");
      }
      if (c == '\n') return Fail(column, "a line feed without a carriage return");
    }
    if (c == EndOfInput) return Fail(column, "the last line has no line end");
    return Fail(column, "expected the line end after " + after + ", found " + Found(c));
  }

  // A fault found where the input ends, in the middle of a line (the first line when
  // k is 0, else case k): the file was cut short, and is told so. The last case keeps
  // a fault of its own (its line end missing, a count not a multiple of 3). Always
  // false.
  bool EndedShort(std::uint32_t k) {
    const std::string& what = fault_->what;
    const std::string atEnd = ", found the end of the file";
    const bool endFound = what.size() > atEnd.size() &&
                          what.compare(what.size() - atEnd.size(), atEnd.size(), atEnd) == 0;
    const bool blank = what == "a blank at the end of the line";
    if (source_->failed || fault_->line != line_ || Column() <= 1 || Peek() != EndOfInput)
      return false;
    const bool located = fault_->column == Column() || blank;
    const bool lastCaseOwn = k > 0 && k == cases_ && !endFound && !blank;
    if (!located || lastCaseOwn) return false;
    fault_->column = Column();
    fault_->what = k == 0 ? std::string("the file ends in the middle of its first line")
                          : "the file ends in the middle of case " + std::to_string(k) + " of " +
                                std::to_string(cases_);
    return false;
  }

  bool ReadFirstLine() {
    // A byte order mark, as some editors put before UTF-8 text, is named as such.
    if (Peek() == 0xEF) {
      Advance();
      if (Peek() == 0xBB) {
        Advance();
        if (Peek() == 0xBF)
          return Fail(1, "a UTF-8 byte order mark (bytes EF BB BF) at the start of the file");
      }
      return Fail(1, "expected the number of cases, found " + Found(0xEF));
    }
    if (Peek() == ' ') return Fail(Column(), "a blank at the start of the line");
    int t = 0;
    if (!ReadInteger(1, MaxCases, "the number of cases", &t)) return false;
    cases_ = static_cast<std::uint32_t>(t);
    return ReadLineEnd("the number of cases");
  }

  bool ReadCase(std::uint32_t k) {
    int c = Peek();
    if (c == EndOfInput) {
      return Fail(Column(), "the file ends after " + std::to_string(k - 1) + " of " +
                                std::to_string(cases_) + " cases");
    }
    if (c == ' ') return Fail(Column(), "a blank at the start of the line");
    if (c == '\r' || c == '\n') {
      return Fail(Column(), "expected case " + std::to_string(k) + ", found an empty line");
    }
    ++stamp_;
    std::uint32_t count = 0;
    std::uint64_t pointColumn = 0;
    for (;;) {
      if (count == 3 * MaxPoints) {
        return Fail(Column(), "case " + std::to_string(k) + " has more than " +
                                  std::to_string(MaxPoints) + " points");
      }
      if (count % 3 == 0) pointColumn = Column();
      int v = 0;
      if (!ReadCoordinate(&v) && !ReadInteger(-MaxCoord, MaxCoord, "a coordinate", &v)) {
        return false;
      }
      coords_[count++] = v;
      if (count % 3 == 0 && !AddPoint(count / 3, pointColumn)) return false;
      c = Peek();
      if (c == ' ') {
        Advance();
        c = Peek();
        if (c == '\r' || c == '\n' || c == EndOfInput) {
          return Fail(Column() - 1, "a blank at the end of the line");
        }
        continue;
      }
      if (c == '\r' || c == '\n' || c == EndOfInput) break;
      return Fail(Column(),
                  "expected a blank or the line end after a coordinate, found " + Found(c));
    }
    if (count % 3 != 0) {
      return Fail(Column(), "case " + std::to_string(k) + " holds " + std::to_string(count) +
                                " integers, not a multiple of 3");
    }
    if (!ReadLineEnd("case " + std::to_string(k))) return false;
    Count(k, count / 3);
    if (sink_ != nullptr) sink_(context_, coords_, count / 3);
    return true;
  }

  // Adds point i (its coordinates the last three read) to the case's set; a fault
  // when an earlier point equals it.
  bool AddPoint(std::uint32_t i, std::uint64_t column) {
    const std::int32_t* p = coords_ + 3 * (i - 1);
    std::uint64_t key = (static_cast<std::uint64_t>(p[0] + MaxCoord) << 30) |
                        (static_cast<std::uint64_t>(p[1] + MaxCoord) << 15) |
                        static_cast<std::uint64_t>(p[2] + MaxCoord);
    std::uint32_t h = static_cast<std::uint32_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - SlotBits));
    while (slots_[h].stamp == stamp_) {
      if (slots_[h].key == key) {
        return Fail(column, "point " + std::to_string(i) + " equals point " +
                                std::to_string(slots_[h].point) + " (" + std::to_string(p[0]) +
                                " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + ")");
      }
      h = (h + 1) & SlotMask;
    }
    slots_[h] = Slot{key, stamp_, i};
    return true;
  }

  void Count(std::uint32_t k, std::uint32_t n) {
    Summary& s = *summary_;
    std::int32_t least = coords_[0];
    std::int32_t most = coords_[0];
    for (std::uint32_t i = 1; i < 3 * n; ++i) {
      least = coords_[i] < least ? coords_[i] : least;
      most = coords_[i] > most ? coords_[i] : most;
    }
    if (k == 1) {
      s.minPoints = s.maxPoints = n;
      s.minCoord = least;
      s.maxCoord = most;
    }
    s.minPoints = n < s.minPoints ? n : s.minPoints;
    s.maxPoints = n > s.maxPoints ? n : s.maxPoints;
    s.minCoord = least < s.minCoord ? least : s.minCoord;
    s.maxCoord = most > s.maxCoord ? most : s.maxCoord;
    s.points += n;
    s.n[k - 1] = static_cast<std::uint16_t>(n);
    s.cases = k;
  }

  bool ReadEnd() {
    int c = Peek();
    if (c == EndOfInput) {
      summary_->bytes = Offset();
      return !source_->failed;
    }
    std::string last = "case " + std::to_string(cases_);
    if (c == '\n' || (c == '\r' && !lf_)) return Fail(Column(), "an empty line after " + last);
    if (c == 26) return Fail(Column(), "an end-of-file mark (byte 26) after " + last);
    return Fail(Column(), "expected the end of the file after " + last + ", found " + Found(c));
  }

  Source* source_;
  bool lf_;
  CaseSink sink_;
  void* context_;
  Summary* summary_ = nullptr;
  Fault* fault_ = nullptr;

  const char* chunk_ = nullptr;  // the bytes at hand: buffer_, or a piece of memory
  const char* pos_ = nullptr;
  const char* end_ = nullptr;
  std::uint64_t base_ = 0;  // offset of chunk_[0] in the input
  std::uint64_t line_ = 1;
  std::uint64_t lineStart_ = 0;  // offset of the current line's first byte

  std::uint32_t cases_ = 0;
  std::uint32_t stamp_ = 0;
  std::int32_t coords_[3 * MaxPoints] = {};
  Slot slots_[1u << SlotBits] = {};
  char buffer_[ChunkSize];
};

// Runs a reader over source; on a fault fills message with "NAME:LINE:COLUMN: what"
// or, on a read error, "NAME: why" with readable cleared.
inline bool Validate(Source* source, bool lf, const std::string& name, CaseSink sink, void* context,
                     Summary* summary, std::string* message, bool* readable) {
  auto reader = std::make_unique<Reader>(source, lf, sink, context);
  Fault fault;
  bool valid = reader->Run(summary, &fault);
  *readable = !source->failed;
  if (source->failed) {
    *message = name + ": " + std::strerror(source->error);
  } else if (!valid) {
    *message = name + ":" + std::to_string(fault.line) + ":" + std::to_string(fault.column) + ": " +
               fault.what;
  }
  return valid && !source->failed;
}

}  // namespace nolpvalidator

#ifdef NOLPKIT

namespace nolpkit {
namespace {

struct VisitorContext {
  const CaseVisitor* visit;
};

void CallVisitor(void* context, const std::int32_t* coords, std::uint32_t n) {
  (*static_cast<VisitorContext*>(context)->visit)(coords, n);
}

bool ValidateSource(nolpvalidator::Source* source, bool lf, const std::string& name,
                    InputStats* stats, std::string* message, bool* readable,
                    const CaseVisitor* visit) {
  VisitorContext context{visit};
  nolpvalidator::Summary summary;
  bool canRead = true;
  bool valid = nolpvalidator::Validate(source, lf, name, visit ? CallVisitor : nullptr, &context,
                                       &summary, message, &canRead);
  if (readable != nullptr) *readable = canRead;
  if (valid && stats != nullptr) {
    stats->cases = summary.cases;
    stats->minPoints = summary.minPoints;
    stats->maxPoints = summary.maxPoints;
    stats->points = summary.points;
    stats->minCoord = summary.minCoord;
    stats->maxCoord = summary.maxCoord;
    stats->bytes = summary.bytes;
    stats->n.assign(summary.n, summary.n + summary.cases);
  }
  return valid;
}

}  // namespace

bool ValidateInputFile(const std::filesystem::path& path, bool lf, InputStats* stats,
                       std::string* message, bool* readable, const CaseVisitor& visit) {
  bool fromStdin = path == "-";
  std::string name = fromStdin ? "-" : path.string();
  std::string refusal;
  int descriptor = fromStdin ? STDIN_FILENO : OpenRegularForReading(path, &refusal);
  if (descriptor < 0) {
    *message = refusal;
    if (readable != nullptr) *readable = false;
    return false;
  }
  nolpvalidator::Source source;
  source.descriptor = descriptor;
  bool valid =
      ValidateSource(&source, lf, name, stats, message, readable, visit ? &visit : nullptr);
  if (!fromStdin) ::close(descriptor);
  return valid;
}

bool ValidateInputFile(const std::filesystem::path& path, bool lf, InputStats* stats,
                       std::string* message, bool* readable) {
  return ValidateInputFile(path, lf, stats, message, readable, CaseVisitor{});
}

bool ValidateInputBytes(std::string_view bytes, bool lf, std::size_t piece, InputStats* stats,
                        std::string* message, const CaseVisitor& visit) {
  nolpvalidator::Source source;
  source.bytes = bytes.data();
  source.size = bytes.size();
  source.piece = piece;
  return ValidateSource(&source, lf, "-", stats, message, nullptr, visit ? &visit : nullptr);
}

}  // namespace nolpkit

#else

namespace {

// A floating-point number as the package formats write one: an optional sign, digits
// with or without a point, an optional exponent.
bool IsFormatFloat(const char* text) {
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  int digits = 0;
  while (nolpvalidator::IsDigit(*p)) ++p, ++digits;
  if (*p == '.') {
    ++p;
    while (nolpvalidator::IsDigit(*p)) ++p, ++digits;
  }
  if (digits == 0) return false;
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    if (!nolpvalidator::IsDigit(*p)) return false;
    while (nolpvalidator::IsDigit(*p)) ++p;
  }
  return *p == '\0';
}

// The arguments that the formats define for the default output validator: some
// judging systems (BAPCtools among them) pass them to every validator. Each is
// taken and has no effect here; the value after a tolerance must be a number.
// Returns how many arguments flag takes (1 or 2), 0 when it is none of them.
int OutputValidatorFlag(const char* flag) {
  static const char* const alone[] = {"case_sensitive", "space_change_sensitive"};
  static const char* const withValue[] = {"float_tolerance", "float_relative_tolerance",
                                          "float_absolute_tolerance"};
  for (const char* name : alone)
    if (std::strcmp(flag, name) == 0) return 1;
  for (const char* name : withValue)
    if (std::strcmp(flag, name) == 0) return 2;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool lf = NOLP_VALIDATOR_LF_DEFAULT != 0;
  // Judging systems give the input on standard input and the package's validator
  // flags as arguments: the line ends, and the output validator's flags, which some
  // systems pass to the input validator too. Anything else is a mistake of the
  // caller's, told as such: never an answer on the input.
  const char* self = argc > 0 ? argv[0] : "validator";
  for (int i = 1; i < argc; ++i) {
    const int taken = OutputValidatorFlag(argv[i]);
    if (std::strcmp(argv[i], "--lf") == 0) {
      lf = true;
    } else if (std::strcmp(argv[i], "--crlf") == 0) {
      lf = false;
    } else if (taken == 1) {
      continue;
    } else if (taken == 2) {
      if (i + 1 >= argc || !IsFormatFloat(argv[i + 1])) {
        std::fprintf(stderr, "%s: %s needs a number after it, found %s\n", self, argv[i],
                     i + 1 >= argc ? "none" : argv[i + 1]);
        return 2;
      }
      ++i;
    } else {
      std::fprintf(stderr,
                   argv[i][0] == '-' && argv[i][1] != '\0'
                       ? "%s: unknown option %s (the options are --lf and --crlf; the output "
                         "validator's case_sensitive, space_change_sensitive and float_... "
                         "tolerances are taken and ignored)\n"
                       : "%s: unexpected argument %s (the input is read from standard input)\n",
                   self, argv[i]);
      return 2;
    }
  }
  nolpvalidator::Source source;
  source.file = stdin;
  nolpvalidator::Summary summary;
  std::string message;
  bool readable = true;
  if (nolpvalidator::Validate(&source, lf, "-", nullptr, nullptr, &summary, &message, &readable)) {
    return 42;
  }
  std::fprintf(stderr, "%s\n", message.c_str());
  return readable ? 43 : 2;
}

#endif
