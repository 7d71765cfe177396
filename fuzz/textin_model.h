// A slow model of text input, for the fuzz targets: the rules of the number reads,
// LineEndAhead and SkipLine carried out step by step on a channel of its own, with
// no shortcut, so that the real operations can be held to it byte for byte. Only
// the tests use it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

namespace textinmodel {

constexpr uint16_t NotOpen = 103;
constexpr uint16_t NotForInput = 104;
constexpr uint16_t BadNumber = 106;
constexpr uint32_t Reading = 0xD7B1;
constexpr uint32_t Writing = 0xD7B2;
constexpr size_t TokenLimit = 255;

// What one refill does: hand out up to `bytes` bytes, or fail with `code` and hand
// out none.
struct Refill {
  int32_t bytes;
  uint16_t code;  // 0: no failure
};

struct Channel {
  std::string text;                        // all the bytes the file holds
  size_t delivered = 0;                    // bytes handed out by refills so far
  std::function<Refill(size_t)> schedule;  // what the n-th refill (from 0) does
  size_t refills = 0;
  std::vector<uint8_t> buffer;
  int32_t cursor = 0;
  int32_t filled = 0;
  uint32_t mode = Reading;
  bool hasStatementEnd = false;
  size_t statementEnds = 0;
  uint16_t error = 0;  // the pending code

  bool Exhausted() const { return cursor >= filled; }
  uint8_t Current() const { return buffer[static_cast<size_t>(cursor)]; }

  void DoRefill() {
    Refill r = schedule(refills++);
    cursor = 0;
    filled = 0;
    if (r.code != 0) {
      error = r.code;
      return;
    }
    size_t n = std::min(static_cast<size_t>(r.bytes), text.size() - delivered);
    buffer.assign(text.begin() + static_cast<ptrdiff_t>(delivered),
                  text.begin() + static_cast<ptrdiff_t>(delivered + n));
    delivered += n;
    filled = static_cast<int32_t>(n);
  }

  void StatementEnd() {
    if (hasStatementEnd) statementEnds += 1;
  }

  // The check every operation starts with: false when it must do nothing more.
  bool Ready() {
    if (error != 0) return false;
    if (mode == Reading) return true;
    error = mode == Writing ? NotForInput : NotOpen;
    return false;
  }
};

inline bool IsNumberBlank(uint8_t b) {
  return b == 9 || b == 10 || b == 13 || b == 32;
}

inline bool TakeChar(Channel& c, std::string& token, size_t limit) {
  if (c.Exhausted()) return false;
  if (token.size() < limit) token.push_back(static_cast<char>(c.Current()));
  c.cursor += 1;
  if (c.Exhausted()) c.DoRefill();
  return true;
}

inline bool SkipNumberBlanks(Channel& c) {
  if (c.Exhausted()) return false;
  while (IsNumberBlank(c.Current())) {
    c.cursor += 1;
    if (c.Exhausted()) c.DoRefill();
    if (c.Exhausted()) return true;
  }
  return true;
}

inline void CollectToken(Channel& c, std::string& token, size_t limit) {
  for (;;) {
    if (!TakeChar(c, token, limit)) return;
    if (token.size() == limit) return;
    if (c.Exhausted()) return;
    if (IsNumberBlank(c.Current())) return;
  }
}

inline uint32_t DigitValue(char ch) {
  if (ch >= '0' && ch <= '9') return static_cast<uint32_t>(ch - '0');
  if (ch >= 'A' && ch <= 'F') return static_cast<uint32_t>(ch - 'A' + 10);
  if (ch >= 'a' && ch <= 'f') return static_cast<uint32_t>(ch - 'a' + 10);
  return 16;
}

struct Prefix {
  size_t position;  // counted from 1
  bool negative;
  uint32_t base;
};

inline Prefix ParsePrefix(const std::string& token) {
  Prefix p{1, false, 10};
  if (p.position <= token.size()) {
    char ch = token[p.position - 1];
    if (ch == '+') {
      p.position += 1;
    } else if (ch == '-') {
      p.negative = true;
      p.position += 1;
    }
  }
  if (p.position <= token.size()) {
    char ch = token[p.position - 1];
    if (ch == '$' || ch == '%' || ch == '&') {
      p.base = ch == '$' ? 16 : ch == '%' ? 2 : 8;
      p.position += 1;
    }
  }
  return p;
}

// The result of a conversion: the value, and 0 or the position of the failure
// (`failDigit` tells that it failed at a digit, where the position is exact).
struct Converted {
  uint32_t pattern = 0;
  size_t failPosition = 0;
  bool failDigit = false;
};

// Digits from the prefix's position on, each below the base, the value never above
// `max`.
inline Converted Digits(const std::string& token, const Prefix& p, uint64_t max) {
  Converted result;
  uint64_t value = 0;
  for (size_t i = p.position; i <= token.size(); ++i) {
    uint32_t d = DigitValue(token[i - 1]);
    if (d >= p.base || value * p.base + d > max) {
      result.failPosition = i;
      result.failDigit = true;
      return result;
    }
    value = value * p.base + d;
  }
  result.pattern = static_cast<uint32_t>(value);
  return result;
}

inline Converted ToUnsigned(const std::string& token) {
  Prefix p = ParsePrefix(token);
  Converted failed;
  failed.failPosition = p.position;
  if (p.negative || p.position > token.size()) return failed;
  return Digits(token, p, 0xFFFFFFFFu);
}

inline Converted ToSigned(const std::string& token) {
  Prefix p = ParsePrefix(token);
  Converted failed;
  failed.failPosition = p.position;
  if (p.position > token.size()) return failed;
  uint64_t max = p.base != 10 ? 0xFFFFFFFFu : p.negative ? 0x80000000u : 0x7FFFFFFFu;
  Converted result = Digits(token, p, max);
  if (result.failPosition == 0 && p.negative) result.pattern = 0u - result.pattern;
  return result;
}

// A number read; `token` gets what it gathered (for comparing conversions).
inline uint32_t ReadNumber(Channel& c, bool isSigned, std::string* gathered = nullptr) {
  if (!c.Ready()) return 0;
  if (c.Exhausted()) c.DoRefill();
  std::string token;
  bool answered = SkipNumberBlanks(c);
  if (answered && c.Exhausted()) return 0;
  if (answered) CollectToken(c, token, TokenLimit);
  if (gathered != nullptr) *gathered = token;
  Converted v = isSigned ? ToSigned(token) : ToUnsigned(token);
  if (v.failPosition != 0) {
    c.error = BadNumber;
    return 0;
  }
  return v.pattern;
}

inline void FinishRead(Channel& c) {
  c.StatementEnd();
}

inline bool LineEndAhead(Channel& c) {
  if (!c.Ready()) return true;
  for (;;) {
    if (c.Exhausted()) {
      c.DoRefill();
      if (c.Exhausted()) return true;
    }
    uint8_t b = c.Current();
    if (b == 9 || b == 32) {
      c.cursor += 1;
      continue;
    }
    return b == 10 || b == 13 || b == 26;
  }
}

inline void SkipLine(Channel& c) {
  if (!c.Ready()) return;
  if (c.Exhausted()) {
    c.DoRefill();
    if (c.Exhausted()) {
      c.StatementEnd();
      return;
    }
  }
  for (;;) {
    uint8_t b = c.Current();
    c.cursor += 1;
    if (b == 10) return;
    if (c.Exhausted()) {
      c.DoRefill();
      if (c.Exhausted()) {
        c.StatementEnd();
        return;
      }
    }
    if (b == 13) {
      if (c.Current() == 10) c.cursor += 1;
      return;
    }
  }
}

}  // namespace textinmodel
