// A strict UTF-8 decoder for the text helpers. A malformed, overlong, surrogate
// or truncated sequence yields one invalid unit of a single byte, so a scan
// always advances and never splits a well-formed code point.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace budgora::utf8 {

inline constexpr char32_t kInvalid = 0xFFFFFFFF;
inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct Unit {
  char32_t cp;      // kInvalid for a malformed byte
  std::size_t len;  // bytes consumed, at least 1
};

// White space as Unicode defines it, so that text pasted from other programs
// (no-break spaces and the like) splits, folds and trims like ordinary spaces.
inline bool isSpace(char32_t cp) {
  switch (cp) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

// Decodes the unit starting at s[i] (i < s.size()).
inline Unit decode(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = b(0);
  if (c < 0x80) return {c, 1};
  std::size_t n;
  char32_t cp;
  char32_t min;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, cp = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, cp = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return {kInvalid, 1};
  }
  if (i + n > s.size()) return {kInvalid, 1};
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return {kInvalid, 1};
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {kInvalid, 1};
  return {cp, n};
}

// The length of the well-formed sequence at s[i], or 0 when none starts there.
inline std::size_t validLen(std::string_view s, std::size_t i) {
  const Unit u = decode(s, i);
  return u.cp == kInvalid ? 0 : u.len;
}

inline void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Where to cut `s` to keep at most `n` bytes without splitting a character:
// `n`, or less when a well-formed character starts before `n` and ends after
// it. A cut inside a character would leave a malformed tail that a writer
// later replaces, growing the text past the bound it was cut to.
inline std::size_t cutAt(std::string_view s, std::size_t n) {
  if (n >= s.size()) return s.size();
  std::size_t p = n;
  while (p > 0 && n - p < 3 && (static_cast<unsigned char>(s[p]) & 0xC0) == 0x80) --p;
  if (p == n) return n;
  const std::size_t len = validLen(s, p);
  return len > 0 && p + len > n ? p : n;
}

// Number of units (code points, malformed bytes counted one each).
inline std::size_t count(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i += decode(s, i).len) ++n;
  return n;
}

}  // namespace budgora::utf8
