// How the trial shows texts and figures, and Visible (declared in solution_run.h).
#include "trial/shown_text.h"

#include <cstdio>
#include <string>

#include "trial/solution_run.h"

namespace nolpkit {

std::string FirstLines(const std::string& text, int count) {
  std::size_t at = 0;
  for (int i = 0; i < count && at < text.size(); ++i) {
    std::size_t end = text.find('\n', at);
    // A last line without a line end still counts as one: at then becomes the text's size, which
    // ends the loop.
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return text.substr(0, at);
}

std::string LastLines(std::string text, int count) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  std::size_t at = text.size();
  for (int i = 0; i < count && at != std::string::npos && at > 0; ++i) {
    // Searching from at - 1 steps over the line end found last. For "a\nb\nc" and count 2, at goes
    // 5, 3, 1, and "b\nc" is returned.
    at = text.rfind('\n', at - 1);
  }
  return at == std::string::npos || at == 0 ? text : text.substr(at + 1);
}

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", s);
  return text;
}

// Line ends turn into spaces before the trim, so those at the end go too: "a\tb\n" gives "a b".
std::string OneLine(std::string text) {
  for (char& ch : text)
    if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

namespace {

// The length of the UTF-8 sequence of a printable character at text[at] (U+00A0 and
// above: the C1 controls, U+0080 to U+009F, act on some terminals), or 0.
std::size_t PrintableUtf8(const std::string& text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  // Leads above 0xF4 were given length 3 by the line before and are refused here; the size check
  // keeps byte() within a sequence cut short.
  if (length == 0 || lead > 0xF4 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  if (lead == 0xC2 && byte(at + 1) < 0xA0) return 0;
  return length;
}

}  // namespace

std::string Visible(const std::string& text) {
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    unsigned char ch = static_cast<unsigned char>(text[at]);
    if ((ch >= 0x20 && ch < 0x7f) || ch == '\n' || ch == '\t') {
      shown.push_back(static_cast<char>(ch));
      ++at;
    } else if (std::size_t n = ch >= 0x80 ? PrintableUtf8(text, at) : 0) {
      shown.append(text, at, n);
      at += n;
    } else {
      // Only one byte is escaped, then the scan resumes at the next: C2 9B, a C1 control, comes
      // out as \xc2\x9b.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", ch);
      shown += hex;
      ++at;
    }
  }
  return shown;
}

}  // namespace nolpkit
