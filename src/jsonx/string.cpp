// JSON string literals as every document writes them: only what JSON requires
// is escaped ("<", ">" and "&" stay), non-ASCII stays UTF-8, and bytes that are
// not UTF-8 become U+FFFD so that the document stays valid.
#include <simdjson.h>

#include "core/utf8.h"
#include "jsonx/jsonx.h"

namespace budgora::jsonx {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// ASCII bytes that a JSON string holds as they are.
bool plain(unsigned char c) { return c >= 0x20 && c != '"' && c != '\\' && c < 0x80; }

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
      out.append(s.data() + j, k - j);
      i = k;
      continue;
    }
    size_t len = utf8::validLen(s, j);
    if (len == 0) {
      out += "\\ufffd";
      i = j + 1;
    } else {
      out.append(s.data() + j, len);
      i = j + len;
    }
  }
  out += '"';
}

}  // namespace budgora::jsonx
