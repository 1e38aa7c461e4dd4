// Percentages and comparisons worked out on the digits of the decimal texts
// the service sends, so that no binary fraction decides a rounding or an
// "over the budget".
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "cmd/printers/printers.h"

namespace budgora::cmd::printers {
namespace {

struct decimal {
  bool negative = false;
  std::string whole, fraction;  // digits only
};

std::optional<decimal> digitsOf(std::string_view text) {
  decimal d;
  if (text.starts_with('-')) {
    d.negative = true;
    text.remove_prefix(1);
  }
  const size_t dot = text.find('.');
  d.whole = std::string(text.substr(0, dot));
  if (dot != std::string_view::npos) d.fraction = std::string(text.substr(dot + 1));
  auto digits = [](const std::string& s) {
    return std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
  };
  if (d.whole.empty() || !digits(d.whole) || !digits(d.fraction)) return std::nullopt;
  if (dot != std::string_view::npos && d.fraction.empty()) return std::nullopt;
  return d;
}

// Leading zeros off, "0" at least.
std::string trimmedWhole(std::string s) {
  const size_t first = s.find_first_not_of('0');
  return first == std::string::npos ? "0" : s.substr(first);
}

// "1": digits as a number in text, plus one.
std::string plusOne(std::string s) {
  for (size_t i = s.size(); i-- > 0;) {
    if (s[i] != '9') {
      ++s[i];
      return s;
    }
    s[i] = '0';
  }
  return "1" + s;
}

}  // namespace

std::optional<std::string> wholePercent(const jsonx::Value& share) {
  std::string text;
  if (const jsonx::Number* n = share.asNumber())
    text = n->text;
  else if (const std::string* s = share.asString())
    text = *s;
  else if (share.asInt())
    text = std::to_string(*share.asInt());
  else if (share.asDouble())
    text = fmt::format("{}", *share.asDouble());
  else
    return std::nullopt;
  auto d = digitsOf(text);
  if (!d) {
    // An exponent form, rare enough to take through a double.
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return fmt::format("{}", static_cast<long long>(std::round(v * 100)));
  }
  // Times 100: the point moves two digits right; the next digit rounds.
  std::string f = d->fraction + "000";
  std::string n = trimmedWhole(d->whole + f.substr(0, 2));
  if (f[2] >= '5') n = plusOne(n);
  n = trimmedWhole(n);
  return (d->negative && n != "0" ? "-" : "") + n;
}

std::string percentOr(const jsonx::Value& share) {
  auto p = wholePercent(share);
  return p ? *p + "%" : "—";
}

std::optional<int> compareAmounts(std::string_view a, std::string_view b) {
  auto x = digitsOf(a), y = digitsOf(b);
  if (!x || !y) return std::nullopt;
  auto isZero = [](const decimal& d) {
    return d.whole.find_first_not_of('0') == std::string::npos &&
           d.fraction.find_first_not_of('0') == std::string::npos;
  };
  const bool xn = x->negative && !isZero(*x), yn = y->negative && !isZero(*y);
  if (xn != yn) return xn ? -1 : 1;
  // Same sign: compare the magnitudes, then turn the answer round for negatives.
  const std::string xw = trimmedWhole(x->whole), yw = trimmedWhole(y->whole);
  int c = 0;
  if (xw.size() != yw.size()) {
    c = xw.size() < yw.size() ? -1 : 1;
  } else if (xw != yw) {
    c = xw < yw ? -1 : 1;
  } else {
    std::string xf = x->fraction, yf = y->fraction;
    const size_t len = std::max(xf.size(), yf.size());
    xf.resize(len, '0');
    yf.resize(len, '0');
    c = xf == yf ? 0 : (xf < yf ? -1 : 1);
  }
  return xn ? -c : c;
}

}  // namespace budgora::cmd::printers
