/*
 * Walks UTF-8 text one code point at a time and maps case through the C library's wide-character
 * functions. Both public functions share the decoder, which marks a malformed byte with a negative
 * number; the case mappings return such numbers unchanged. lowerUnicode then copies the original
 * byte, and equalFold matches it only with the same byte.
 */
#include "core/fold.h"

#include <locale.h>
#include <wctype.h>

#include <cstdint>

namespace budgora {

namespace {

// The built-in UTF-8 locale, made once; without it only ASCII letters fold.
locale_t utf8Locale() {
  // Initialised once even when several threads arrive together, and kept for the life of the
  // process.
  static const locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return l ? l : newlocale(LC_CTYPE_MASK, "C.utf8", locale_t(0));
  }();
  return loc;
}

// Decodes one code point at `i`; an invalid sequence yields its first byte as
// a negative value so it never equals a real code point.
int32_t next(std::string_view s, size_t& i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  auto bad = [&] {
    ++i;
    // A stray 0x80 becomes -129. Only one byte is consumed, so decoding resumes at the byte right
    // after it.
    return -int32_t(c) - 1;
  };
  if (c < 0x80) {
    ++i;
    return c;
  }
  int len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  if (len == 0 || i + len > s.size()) return bad();
  // The mask strips the length bits of the lead byte: for C3 A9 it leaves 3, and (3 << 6) | 0x29
  // gives U+00E9.
  int32_t cp = c & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    unsigned char cc = b(i + k);
    if ((cc & 0xC0) != 0x80) return bad();
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  static constexpr int32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return bad();
  i += size_t(len);
  return cp;
}

void append(std::string& out, int32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

int32_t lowerOf(int32_t cp) {
  if (cp < 0) return cp;
  if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + ('a' - 'A') : cp;
  locale_t loc = utf8Locale();
  return loc ? int32_t(towlower_l(wint_t(cp), loc)) : cp;
}

int32_t foldOf(int32_t cp) {
  if (cp < 0x80) return lowerOf(cp);
  locale_t loc = utf8Locale();
  // Lower case alone would keep "ς" and "σ" apart; going through upper case brings both to "Σ"
  // first.
  return loc ? int32_t(towlower_l(towupper_l(wint_t(cp), loc), loc)) : cp;
}

}  // namespace

std::string lowerUnicode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t start = i;
    int32_t cp = next(s, i);
    if (cp < 0)
      out.append(s.substr(start, i - start));
    else
      append(out, lowerOf(cp));
  }
  return out;
}

bool equalFold(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    int32_t x = next(a, i), y = next(b, j);
    // Identical code points skip the two locale calls.
    if (x != y && foldOf(x) != foldOf(y)) return false;
  }
  // Leftover text on either side means a mismatch. Folding is one to one, so "ß" does not equal
  // "ss".
  return i == a.size() && j == b.size();
}

}  // namespace budgora
