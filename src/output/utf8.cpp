/*
 * Measures one UTF-8 sequence from its lead byte and the bytes after it, and leaves whole-text
 * validation to simdjson.
 */
#include "output/utf8.h"

#include <simdjson.h>

namespace budgora::output::detail {

size_t utf8Len(std::string_view s, size_t i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  auto cont = [&](size_t k) { return k < s.size() && (b(k) & 0xC0) == 0x80; };
  // This read is unchecked, so i must be below s.size(); a sequence cut off by the end gives 0.
  unsigned char c = b(i);
  if (c < 0x80) return 1;
  // C0 and C1 could only start overlong forms, so they reach the final 0, as stray continuation
  // bytes do.
  if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(i + 1) || !cont(i + 2)) return 0;
    unsigned char d = b(i + 1);
    if (c == 0xE0 && d < 0xA0) return 0;   // overlong
    if (c == 0xED && d >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
    unsigned char d = b(i + 1);
    if (c == 0xF0 && d < 0x90) return 0;   // overlong
    if (c == 0xF4 && d >= 0x90) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

bool validUTF8(std::string_view s) { return simdjson::validate_utf8(s.data(), s.size()); }

}  // namespace budgora::output::detail
