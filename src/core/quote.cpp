/*
 * Escapes a text by decoding it one code point at a time and choosing a form for each: a short
 * escape, the original bytes when printable, or a hex escape sized to the value. Malformed input
 * is escaped byte by byte, so the result is valid UTF-8 whatever comes in.
 */
#include "core/quote.h"

#include <cstdint>

namespace budgora {

namespace {

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when malformed.
size_t decodeRune(std::string_view s, size_t i, uint32_t& r) {
  auto b = static_cast<unsigned char>(s[i]);
  // The high bits of the lead byte give the length. C0 and F5 get one here too, but fail the range
  // check after decoding.
  size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  if (n == 1) {
    r = b;
    return 1;
  }
  r = b & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    r = (r << 6) | (c & 0x3F);
  }
  static const uint32_t minOf[] = {0, 0, 0x80, 0x800, 0x10000};
  // C0 AF would decode to 0x2F, below the two-byte minimum of 0x80, so this overlong slash is
  // refused.
  if (r < minOf[n] || r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) return 0;
  return n;
}

// Code points that show nothing or move the cursor: controls, spaces other than
// the ASCII space, format characters, line and paragraph separators, private
// use and non-characters.
bool printable(uint32_t r) {
  if (r < 0x20 || (r >= 0x7F && r <= 0x9F)) return false;
  if (r < 0x7F) return true;
  // Among these are the direction controls U+202A to U+202E, which could make a quoted value read
  // in another order.
  if (r == 0xA0 || r == 0xAD || r == 0x1680 || (r >= 0x2000 && r <= 0x200F) ||
      (r >= 0x2028 && r <= 0x202F) || (r >= 0x205F && r <= 0x206F) || r == 0x3000 || r == 0xFEFF ||
      (r >= 0xFFF9 && r <= 0xFFFB) || r == 0x180E || r == 0x061C || (r >= 0x0600 && r <= 0x0605) ||
      r == 0x06DD || r == 0x070F)
    return false;
  if ((r >= 0xE000 && r <= 0xF8FF) || r >= 0xF0000) return false;
  // The mask ignores the plane, so it catches the last two code points of each: U+FFFE, U+FFFF,
  // U+1FFFE and so on.
  if ((r & 0xFFFE) == 0xFFFE || (r >= 0xFDD0 && r <= 0xFDEF)) return false;
  if ((r >= 0xE0000 && r <= 0xE007F)) return false;
  return true;
}

void hex(std::string& out, const char* prefix, uint32_t v, int digits) {
  static const char* d = "0123456789abcdef";
  out += prefix;
  // Highest digit first: 0x1b with two digits gives "1", then "b".
  for (int k = digits - 1; k >= 0; --k) out += d[(v >> (4 * k)) & 0xF];
}

}  // namespace

std::string quote(std::string_view s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    uint32_t r = 0;
    size_t n = decodeRune(s, i, r);
    if (n == 0) {
      // Only the bad byte is consumed. After a lone C3, a following double quote is still decoded
      // on its own and escaped.
      hex(out, "\\x", static_cast<unsigned char>(s[i]), 2);
      ++i;
      continue;
    }
    switch (r) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\v':
        out += "\\v";
        break;
      default:
        if (printable(r))
          out.append(s.substr(i, n));
        else if (r < 0x80)
          hex(out, "\\x", r, 2);
        else if (r < 0x10000)
          hex(out, "\\u", r, 4);
        else
          hex(out, "\\U", r, 8);
    }
    i += n;
  }
  return out + "\"";
}

}  // namespace budgora
