/*
 * Adds decimal amounts given as text without floating point. Each is parsed to a whole number of
 * millionths and added to a 128-bit total, which is rounded to cents only in text(), so rounding
 * does not build up from one amount to the next.
 */
#include <fmt/format.h>

#include <optional>

#include "cmd/kit/kit.h"

namespace budgora::cmd::kit {

namespace {

constexpr int kScaleDigits = 6;

std::optional<__int128> parseMillionths(std::string_view text) {
  std::string_view a = trimSpace(text);
  bool neg = a.starts_with('-');
  if (neg || a.starts_with('+')) a.remove_prefix(1);
  size_t dot = a.find('.');
  std::string_view whole = a.substr(0, dot);
  std::string_view frac = dot == std::string_view::npos ? "" : a.substr(dot + 1);
  // "5." and ".5" pass, a lone "." does not. With 24 whole digits and six decimals a value stays
  // below 10^30, which fits 128 bits.
  if (whole.size() + frac.size() == 0 || whole.size() > 24) return std::nullopt;
  __int128 v = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  for (int i = 0; i < kScaleDigits; ++i) {
    char c = size_t(i) < frac.size() ? frac[size_t(i)] : '0';
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  // Digits past the sixth are checked but dropped: "1.2345678" gives 1234567.
  for (size_t i = kScaleDigits; i < frac.size(); ++i)
    if (frac[i] < '0' || frac[i] > '9') return std::nullopt;
  return neg ? -v : v;
}

}  // namespace

void decimalSum::add(std::string_view amount, bool negate) {
  if (auto v = parseMillionths(amount)) millionths_ += negate ? -*v : *v;
}

std::string decimalSum::text() const {
  bool neg = millionths_ < 0;
  __int128 m = neg ? -millionths_ : millionths_;
  // Half a cent is 5000 millionths, so 1.005 becomes 1010000 / 10000 = 101 cents, printed as 1.01.
  __int128 cents = (m + 5000) / 10000;
  std::string digits;
  for (__int128 w = cents / 100; w > 0 || digits.empty(); w /= 10)
    digits.insert(digits.begin(), char('0' + int(w % 10)));
  // A sum of -0.004 rounds to 0 cents and prints without the minus.
  return fmt::format("{}{}.{:02d}", neg && cents != 0 ? "-" : "", digits, int(cents % 100));
}

}  // namespace budgora::cmd::kit
