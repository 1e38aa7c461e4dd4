// Number texts: the JSON grammar, and the decimal reading behind Num.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "jsonx/jsonx.h"

namespace budgora::jsonx {

namespace {
bool digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool ValidNumber(std::string_view s) {
  size_t i = 0, n = s.size();
  if (i < n && s[i] == '-') ++i;
  if (i >= n) return false;
  if (s[i] == '0') {
    ++i;
  } else if (digit(s[i])) {
    while (i < n && digit(s[i])) ++i;
  } else {
    return false;
  }
  if (i < n && s[i] == '.') {
    ++i;
    if (i >= n || !digit(s[i])) return false;
    while (i < n && digit(s[i])) ++i;
  }
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    if (i >= n || !digit(s[i])) return false;
    while (i < n && digit(s[i])) ++i;
  }
  return i == n;
}

std::optional<double> ParseFloat(std::string_view s) {
  std::string_view body = s;
  if (!body.empty() && body.front() == '+') body.remove_prefix(1);
  // Only decimal spellings: from_chars would also take "inf" and "nan".
  bool sawDigit = false;
  for (char c : body) {
    if (digit(c)) {
      sawDigit = true;
    } else if (c != '-' && c != '.' && c != 'e' && c != 'E' && c != '+') {
      return std::nullopt;
    }
  }
  if (!sawDigit) return std::nullopt;
  double d = 0;
  auto r = std::from_chars(body.data(), body.data() + body.size(), d);
  if (r.ptr != body.data() + body.size()) return std::nullopt;
  if (r.ec == std::errc::result_out_of_range) {
    // A well-formed number beyond double's range reads as strtod reads it:
    // infinity on overflow, zero or a subnormal on underflow.
    std::string copy(body);
    return std::strtod(copy.c_str(), nullptr);
  }
  if (r.ec != std::errc()) return std::nullopt;
  return d;
}

}  // namespace budgora::jsonx
