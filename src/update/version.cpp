#include "update/version.h"

#include <charconv>

#include <fmt/format.h>

namespace budgora::update {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isIdentChar(char c) {
  return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

// One of the three version numbers at the front of `s`: "0" or digits without
// a leading zero. Advances `s` past it.
bool takeNumber(std::string_view& s, uint64_t& out) {
  size_t n = 0;
  while (n < s.size() && isDigit(s[n])) ++n;
  if (n == 0 || (n > 1 && s[0] == '0')) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + n, out);
  if (ec != std::errc() || p != s.data() + n) return false;
  s.remove_prefix(n);
  return true;
}

bool takeChar(std::string_view& s, char c) {
  if (s.empty() || s[0] != c) return false;
  s.remove_prefix(1);
  return true;
}

// Dot-separated identifiers up to (not including) `stop` or the end. Each must
// be non-empty and made of identifier characters.
bool takeIdents(std::string_view& s, char stop, std::vector<std::string>* into, std::string* raw) {
  size_t end = s.find(stop);
  std::string_view part = s.substr(0, end);
  if (raw) *raw = std::string(part);
  size_t start = 0;
  while (true) {
    size_t dot = part.find('.', start);
    std::string_view id = part.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (id.empty()) return false;
    for (char c : id)
      if (!isIdentChar(c)) return false;
    if (into) into->emplace_back(id);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  s.remove_prefix(part.size());
  return true;
}

// Reads an identifier as a decimal integer, optional sign included, the way a
// general integer reader would ("01" is 1, "-5" is minus five).
bool asInteger(std::string_view s, int64_t& out) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

int sign(auto a, auto b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

std::string Version::text() const { return fmt::format("{}.{}.{}", major, minor, patch); }

Version Parse(std::string_view text) {
  Version v;
  std::string_view s = text;
  if (!takeNumber(s, v.major) || !takeChar(s, '.') || !takeNumber(s, v.minor) ||
      !takeChar(s, '.') || !takeNumber(s, v.patch))
    return {};
  if (takeChar(s, '-') && !takeIdents(s, '+', &v.pre, nullptr)) return {};
  if (takeChar(s, '+') && !takeIdents(s, '+', nullptr, &v.build)) return {};
  if (!s.empty()) return {};
  v.ok = true;
  return v;
}

int comparePre(std::string_view a, std::string_view b) {
  int64_t na = 0, nb = 0;
  bool an = asInteger(a, na), bn = asInteger(b, nb);
  if (an && bn) return sign(na, nb);
  if (an) return -1;
  if (bn) return 1;
  return sign(a.compare(b), 0);
}

int Compare(const Version& a, const Version& b) {
  if (int c = sign(a.major, b.major)) return c;
  if (int c = sign(a.minor, b.minor)) return c;
  if (int c = sign(a.patch, b.patch)) return c;
  if (a.pre.empty() || b.pre.empty()) return sign(a.pre.empty(), b.pre.empty());
  size_t n = std::min(a.pre.size(), b.pre.size());
  for (size_t i = 0; i < n; ++i)
    if (int c = comparePre(a.pre[i], b.pre[i])) return c;
  return sign(a.pre.size(), b.pre.size());
}

}  // namespace budgora::update
