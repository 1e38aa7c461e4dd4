// Pretty: raw JSON re-indented token by token, keeping member order, escapes
// and number texts exactly as they were.
#include "output/output.h"

namespace budgora::output {

namespace {

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// `s` must be one valid JSON value.
std::string reindent(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 2);
  size_t depth = 0;
  bool open = false;  // just after "{" or "[": the next token goes on a new line
  auto newline = [&] {
    out += '\n';
    out.append(depth * 2, ' ');
  };
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (space(c)) continue;
    if (c == '}' || c == ']') {
      if (open) {
        open = false;  // an empty object or array stays "{}" / "[]"
        --depth;
      } else {
        --depth;
        newline();
      }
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
  return out;
}

}  // namespace

std::string Pretty(std::string_view raw) {
  std::string_view body = trim(raw);
  try {
    if (!jsonx::DecodeExact(body)) return std::string(raw);
    return reindent(body);
  } catch (const std::exception&) {
    return std::string(raw);
  }
}

}  // namespace budgora::output
