// Token helpers shared by the walks over simdjson's on-demand values (the
// decoder into values, the re-keying writer into text).
#pragma once

#include <simdjson.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace budgora::jsonx::tokens {

inline std::string_view trimRight(std::string_view s) {
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Tests on eight bytes at once, for the scans that pass over plain text a
// word at a time. Each sets the top bit of the bytes it finds; it may also set
// it on a byte above the lowest one found, which only sends that word to a
// byte-by-byte look.
namespace word {

inline constexpr uint64_t kOnes = 0x0101010101010101, kTops = 0x8080808080808080;

// The bytes of 0x7F and above: their top bit is set in `w` or in `w + 1` (a
// carry into a byte comes only from a lower byte that is 0xFF, itself found).
constexpr uint64_t high(uint64_t w) { return ((w + kOnes) | w) & kTops; }
// The bytes equal to `c`.
constexpr uint64_t equal(uint64_t w, char c) {
  const uint64_t x = w ^ (kOnes * static_cast<unsigned char>(c));
  return (x - kOnes) & ~x & kTops;
}
inline uint64_t load(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

}  // namespace word

// Most strings hold no escape: their text is then the input's own bytes,
// taken as they are rather than unescaped into the parser's buffer (which
// would touch as much fresh memory again). The parser has already checked the
// whole input for UTF-8, closed strings and unescaped control characters.
//
// One pass finds the closing quote, any backslash before it, and whether a
// byte of 0x7F or above comes first (`high`: only then can the text hold a
// unit that documents write escaped). Eight bytes without any of these are
// passed over with one test.
inline bool plainString(std::string_view token, std::string_view& out, bool* high = nullptr) {
  if (token.size() < 2 || token[0] != '"') return false;
  const char* body = token.data() + 1;
  const size_t most = token.size() - 1;
  bool hi = false;
  size_t k = 0;
  for (;;) {
    if (k + 8 <= most) {
      const uint64_t w = word::load(body + k);
      if (!(word::equal(w, '"') | word::equal(w, '\\') | word::high(w))) {
        k += 8;
        continue;
      }
    }
    for (const size_t end = k + 8 < most ? k + 8 : most; k < end; ++k) {
      const unsigned char c = static_cast<unsigned char>(body[k]);
      if (c == '"') {
        out = std::string_view(body, k);
        if (high) *high = hi;
        return true;
      }
      if (c == '\\') return false;
      if (c >= 0x7F) hi = true;
    }
    if (k >= most) return false;
  }
}

// A string read through its raw token is then taken as a raw string, which
// costs no copy: left unread, the walk's skip over it would take a string
// followed by ":" for a key, and `["a":"b"}]` would read as `["a"]`.
inline simdjson::error_code consumeString(simdjson::ondemand::value& v) {
  simdjson::ondemand::raw_json_string raw;
  return v.get_raw_json_string().get(raw);
}

// `raw` points just past a key's opening quote; the closing quote is there
// because the parser checked that every string closes.
inline bool plainKey(const char* raw, std::string_view& out) {
  for (const char* p = raw;; ++p) {
    if (*p == '"') {
      out = std::string_view(raw, static_cast<size_t>(p - raw));
      return true;
    }
    if (*p == '\\') return false;
  }
}

}  // namespace budgora::jsonx::tokens
