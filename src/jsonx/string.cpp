// JSON string literals as every document writes them: what JSON requires is
// escaped ("<", ">" and "&" stay), and so are the units a terminal acts on or
// reorders (DEL, the C1 controls, bidirectional controls, line and paragraph
// separators), so that a document shown on a screen shows what it holds. The
// rest of non-ASCII stays UTF-8, and bytes that are not UTF-8 become U+FFFD so
// that the document stays valid.
#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/utf8.h"
#include "jsonx/jsonx.h"
#include "jsonx/tokens.h"

namespace budgora::jsonx {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// ASCII bytes that a JSON string holds as they are.
bool plain(unsigned char c) { return c >= 0x20 && c != '"' && c != '\\' && c < 0x7F; }

// The length of the unit at `i` when documents write it escaped (its code
// point in `cp`), else 0. Only these lead bytes start one, so a caller may skip
// every other byte.
size_t guardedAt(std::string_view s, size_t i, char32_t& cp) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const size_t left = s.size() - i;
  if (b(0) == 0x7F) {
    cp = 0x7F;
    return 1;
  }
  if (b(0) == 0xC2 && left >= 2 && b(1) >= 0x80 && b(1) <= 0x9F) {
    cp = b(1);
    return 2;
  }
  if (b(0) == 0xE2 && left >= 3) {
    if ((b(1) == 0x80 && b(2) >= 0xA8 && b(2) <= 0xAE) ||
        (b(1) == 0x81 && b(2) >= 0xA6 && b(2) <= 0xA9)) {
      cp = 0x2000 | (char32_t(b(1) & 0x3F) << 6) | (b(2) & 0x3F);
      return 3;
    }
  }
  return 0;
}

void escapeUnit(std::string& out, char32_t cp) {
  char u[] = {
      '\\',          'u', kHex[(cp >> 12) & 0xF], kHex[(cp >> 8) & 0xF], kHex[(cp >> 4) & 0xF],
      kHex[cp & 0xF]};
  out.append(u, sizeof u);
}

// Appends the valid UTF-8 `s` with the guarded units escaped.
void appendGuarded(std::string& out, std::string_view s) {
  size_t from = 0;
  for (size_t k = 0; k < s.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(s[k]);
    if (c != 0x7F && c != 0xC2 && c != 0xE2) continue;
    char32_t cp = 0;
    if (size_t len = guardedAt(s, k, cp)) {
      out.append(s.data() + from, k - from);
      escapeUnit(out, cp);
      from = k + len;
      k += len - 1;
    }
  }
  out.append(s.data() + from, s.size() - from);
}

void escapeByte(std::string& out, unsigned char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    default: {
      char u[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.append(u, sizeof u);
    }
  }
}

}  // namespace

bool HasGuarded(std::string_view s) {
  // Every lead byte of a guarded unit is 0x7F or above, so eight bytes below
  // it are passed over with one test.
  for (size_t k = 0; k < s.size();) {
    if (k + 8 <= s.size()) {
      if (!tokens::word::high(tokens::word::load(s.data() + k))) {
        k += 8;
        continue;
      }
    }
    for (const size_t end = std::min(s.size(), k + 8); k < end; ++k) {
      const unsigned char c = static_cast<unsigned char>(s[k]);
      char32_t cp = 0;
      if ((c == 0x7F || c == 0xC2 || c == 0xE2) && guardedAt(s, k, cp)) return true;
    }
  }
  return false;
}

void AppendGuardedLiteral(std::string& out, std::string_view literal) {
  appendGuarded(out, literal);
}

void AppendString(std::string& out, std::string_view s) {
  out += '"';
  size_t i = 0, n = s.size();
  bool checked = false, valid = false;
  while (i < n) {
    size_t j = i;
    while (j < n && plain(static_cast<unsigned char>(s[j]))) ++j;
    out.append(s.data() + i, j - i);
    if (j >= n) break;
    unsigned char c = static_cast<unsigned char>(s[j]);
    if (c < 0x80) {
      escapeByte(out, c);
      i = j + 1;
      continue;
    }
    // What precedes the first non-ASCII byte is ASCII, so checking from here
    // checks the whole text.
    if (!checked) {
      valid = simdjson::validate_utf8(s.data() + j, n - j);
      checked = true;
    }
    if (valid) {
      size_t k = j;
      while (k < n && static_cast<unsigned char>(s[k]) >= 0x80) ++k;
      appendGuarded(out, s.substr(j, k - j));
      i = k;
      continue;
    }
    size_t len = utf8::validLen(s, j);
    char32_t cp = 0;
    if (len == 0) {
      out += "\\ufffd";
      i = j + 1;
    } else if (guardedAt(s.substr(0, j + len), j, cp) == len) {
      escapeUnit(out, cp);
      i = j + len;
    } else {
      out.append(s.data() + j, len);
      i = j + len;
    }
  }
  out += '"';
}

}  // namespace budgora::jsonx
