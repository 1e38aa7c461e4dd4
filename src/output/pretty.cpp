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

}  // namespace

std::string Pretty(std::string_view raw) {
  std::string_view body = trim(raw);
  try {
    if (!jsonx::ValidExact(body)) return std::string(raw);
    return jsonx::Reindent(body);
  } catch (const std::exception&) {
    return std::string(raw);
  }
}

}  // namespace budgora::output
