// One re-indenter for JSON that is shown as it came (an API answer, a
// document to colour): tokens, member order, escapes and number texts kept
// exactly, only the white space between tokens replaced.
#include <algorithm>

#include "jsonx/jsonx.h"

namespace budgora::jsonx {

namespace {

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

void Reindent(std::string_view s, const std::function<void(std::string_view)>& write) {
  constexpr size_t kPiece = size_t{1} << 20;
  std::string out;
  out.reserve(std::min(s.size() + s.size() / 2, kPiece + kPiece / 4));
  auto flush = [&] {
    if (out.size() >= kPiece) {
      write(out);
      out.clear();
    }
  };
  size_t depth = 0;
  bool open = false;  // just after "{" or "[": the next token goes on a new line
  auto newline = [&] {
    out += '\n';
    out.append(depth * 2, ' ');
  };
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (space(c)) continue;
    if (c == '}' || c == ']') {
      if (depth > 0) --depth;
      if (open)
        open = false;  // an empty object or array stays "{}" / "[]"
      else
        newline();
      out += c;
      continue;
    }
    if (open) {
      newline();
      open = false;
    }
    switch (c) {
      case '{':
      case '[':
        out += c;
        ++depth;
        open = true;
        break;
      case ',':
        out += c;
        newline();
        flush();
        break;
      case ':':
        out += ": ";
        break;
      case '"': {
        size_t j = i + 1;
        while (j < s.size() && s[j] != '"') j += s[j] == '\\' ? 2 : 1;
        out.append(s.data() + i, std::min(j + 1, s.size()) - i);
        i = j;
        break;
      }
      default:
        out += c;
    }
  }
  if (!out.empty()) write(out);
}

std::string Reindent(std::string_view s) {
  std::string all;
  all.reserve(s.size() + s.size() / 2);
  Reindent(s, [&](std::string_view piece) { all += piece; });
  return all;
}

}  // namespace budgora::jsonx
