// Durations in the text form people type and read: "90s", "1m30s", "1.5h",
// "300ms". Parsing is exact in nanoseconds and refuses what would overflow.
#include <cstdint>
#include <string>

#include "cli/duration.h"

namespace budgora::cmd {

namespace {

using u64 = uint64_t;
// This is also the magnitude of the most negative value, so parsing may reach it before the sign
// is known.
constexpr u64 kMaxNs = u64{1} << 63;  // one more than the largest positive value

// Reads leading digits into v; false on overflow past kMaxNs.
bool leadingInt(std::string_view& s, u64& v) {
  size_t i = 0;
  v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    // Checked before multiplying so that v * 10 cannot wrap; the second check covers the added
    // digit. No digits at all yields 0 and true, so the caller compares lengths to notice it.
    if (v > kMaxNs / 10) return false;
    v = v * 10 + u64(s[i] - '0');
    if (v > kMaxNs) return false;
  }
  s.remove_prefix(i);
  return true;
}

// Reads fraction digits; digits past what 64 bits hold are dropped.
void leadingFraction(std::string_view& s, u64& f, double& scale) {
  size_t i = 0;
  f = 0;
  scale = 1;
  bool overflow = false;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    // Surplus digits are still consumed, or they would be left in front of the unit. The value is
    // f / scale: "25" gives 25 and 100.
    if (overflow) continue;
    if (f > (~u64{0}) / 10) {
      overflow = true;
      continue;
    }
    u64 y = f * 10 + u64(s[i] - '0');
    if (y > kMaxNs) {
      overflow = true;
      continue;
    }
    f = y;
    scale *= 10;
  }
  s.remove_prefix(i);
}

u64 unitOf(std::string_view u) {
  if (u == "ns") return 1;
  // The micro prefix has two look-alike code points, the micro sign and the Greek letter mu.
  if (u == "us" || u == "\u00b5s" || u == "\u03bcs") return 1000;
  if (u == "ms") return 1000000;
  if (u == "s") return 1000000000;
  if (u == "m") return u64{60} * 1000000000;
  if (u == "h") return u64{3600} * 1000000000;
  return 0;
}

// Writes the fraction digits of v (prec of them, trailing zeros dropped) and
// returns v without them.
u64 fraction(std::string& out, u64 v, int prec) {
  std::string digits;
  bool any = false;
  for (int i = 0; i < prec; ++i) {
    int d = int(v % 10);
    any = any || d != 0;
    // Digits come out last first, so zeros are skipped until a nonzero one appears: 1500 with prec
    // 3 writes ".5" and returns 1.
    if (any) digits.insert(digits.begin(), char('0' + d));
    v /= 10;
  }
  if (any) out += "." + digits;
  return v;
}

}  // namespace

std::optional<std::chrono::nanoseconds> parseDuration(std::string_view s) {
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s == "0") return std::chrono::nanoseconds(0);
  if (s.empty()) return std::nullopt;
  u64 total = 0;
  while (!s.empty()) {
    if (!(s[0] == '.' || (s[0] >= '0' && s[0] <= '9'))) return std::nullopt;
    size_t before = s.size();
    u64 v = 0;
    if (!leadingInt(s, v)) return std::nullopt;
    bool pre = s.size() != before;
    u64 f = 0;
    double scale = 1;
    bool post = false;
    if (!s.empty() && s[0] == '.') {
      s.remove_prefix(1);
      size_t at = s.size();
      leadingFraction(s, f, scale);
      post = s.size() != at;
    }
    // Digits on one side of the point are enough, as in "1.s" or ".5s", but a lone point is
    // refused.
    if (!pre && !post) return std::nullopt;
    size_t i = 0;
    while (i < s.size() && s[i] != '.' && !(s[i] >= '0' && s[i] <= '9')) ++i;
    if (i == 0) return std::nullopt;  // a number without a unit
    u64 unit = unitOf(s.substr(0, i));
    if (unit == 0) return std::nullopt;
    s.remove_prefix(i);
    // Dividing the limit avoids a product that could wrap.
    if (v > kMaxNs / unit) return std::nullopt;
    v *= unit;
    if (f > 0) {
      // For "1.5h" this adds 5 * (3600e9 / 10), or 1.8e12 ns, to the 3.6e12 of the whole hour.
      v += u64(double(f) * (double(unit) / scale));
      if (v > kMaxNs) return std::nullopt;
    }
    total += v;
    if (total > kMaxNs) return std::nullopt;
  }
  if (total == 0) return std::chrono::nanoseconds(0);
  // Subtracting one before the cast and one after reaches the minimum int64_t, whose magnitude
  // does not fit as a positive value.
  if (neg) return std::chrono::nanoseconds(-static_cast<int64_t>(total - 1) - 1);
  if (total > kMaxNs - 1) return std::nullopt;
  return std::chrono::nanoseconds(static_cast<int64_t>(total));
}

std::string formatDuration(std::chrono::nanoseconds d) {
  int64_t n = d.count();
  if (n == 0) return "0s";
  const bool neg = n < 0;
  // Negating in unsigned arithmetic also works for the minimum int64_t, where -n would overflow.
  u64 u = neg ? u64(0) - u64(n) : u64(n);
  std::string out;
  if (u < 1000000000) {
    if (u < 1000) {
      out = std::to_string(u) + "ns";
    } else if (u < 1000000) {
      std::string frac;
      u64 whole = fraction(frac, u, 3);
      out = std::to_string(whole) + frac + "\u00b5s";
    } else {
      std::string frac;
      u64 whole = fraction(frac, u, 6);
      out = std::to_string(whole) + frac + "ms";
    }
  } else {
    std::string frac;
    u64 secs = fraction(frac, u, 9);
    out = std::to_string(secs % 60) + frac + "s";
    u64 mins = secs / 60;
    if (mins > 0) {
      // Smaller units stay even when zero: 3600 seconds print as "1h0m0s".
      out = std::to_string(mins % 60) + "m" + out;
      u64 hours = mins / 60;
      if (hours > 0) out = std::to_string(hours) + "h" + out;
    }
  }
  return neg ? "-" + out : out;
}

}  // namespace budgora::cmd
