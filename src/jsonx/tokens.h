// Token helpers shared by the walks over simdjson's on-demand values (the
// decoder into values, the re-keying writer into text).
#pragma once

#include <cstring>
#include <string_view>

namespace budgora::jsonx::tokens {

inline std::string_view trimRight(std::string_view s) {
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Most strings hold no escape: their text is then the input's own bytes,
// taken as they are rather than unescaped into the parser's buffer (which
// would touch as much fresh memory again). The parser has already checked the
// whole input for UTF-8, closed strings and unescaped control characters.
inline bool plainString(std::string_view token, std::string_view& out) {
  if (token.size() < 2 || token[0] != '"') return false;
  const char* body = token.data() + 1;
  const void* close = std::memchr(body, '"', token.size() - 1);
  if (!close) return false;
  size_t n = static_cast<size_t>(static_cast<const char*>(close) - body);
  if (std::memchr(body, '\\', n)) return false;
  out = std::string_view(body, n);
  return true;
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
