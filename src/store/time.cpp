// The time form of the stored record: RFC 3339 with the second's fraction
// trimmed of trailing zeros.
#include <fmt/format.h>

#include <charconv>

#include "store/store.h"

namespace budgora::store {

namespace {
using namespace std::chrono;

// Reads exactly n ASCII digits starting at `at`, with no sign or space allowed. After a false
// return, out must not be used: it may be unset or hold a partial number.
bool digits(std::string_view s, size_t at, size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}
}  // namespace

std::string formatTime(Time t) {
  const auto ns = time_point_cast<nanoseconds>(t);
  // Rounding down, not towards zero, keeps the rest non-negative before 1970: one second before
  // the epoch gives 1969-12-31 and 23:59:59.
  const auto day = floor<days>(ns);
  const year_month_day ymd{day};
  auto rest = ns - day;
  const auto h = duration_cast<hours>(rest);
  rest -= h;
  const auto m = duration_cast<minutes>(rest);
  rest -= m;
  const auto s = duration_cast<seconds>(rest);
  rest -= s;
  std::string out =
      fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), h.count(), m.count(), s.count());
  if (auto frac = rest.count(); frac != 0) {
    // Padding to nine digits keeps the leading zeros: 50000000 ns becomes "050000000", then "05".
    // The trimming loop stops because frac is not zero.
    std::string f = fmt::format("{:09}", frac);
    while (f.back() == '0') f.pop_back();
    out += '.' + f;
  }
  return out + 'Z';
}

Result<Time> parseTime(std::string_view s) {
  auto bad = [&] { return fail("cannot parse \"" + std::string(s) + "\" as an RFC 3339 time"); };
  int Y, M, D, h, m, sec;
  // The length test must stay ahead of the direct indexing such as s[4]; digits() checks its own
  // bounds.
  if (!digits(s, 0, 4, Y) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, M) || s[7] != '-' ||
      !digits(s, 8, 2, D) || (s[10] != 'T' && s[10] != 't') || !digits(s, 11, 2, h) ||
      s[13] != ':' || !digits(s, 14, 2, m) || s[16] != ':' || !digits(s, 17, 2, sec))
    return bad();
  const year_month_day ymd{year(Y), month(unsigned(M)), day(unsigned(D))};
  // ok() refuses dates such as February 30. A leap second, written as 60, is refused too.
  if (!ymd.ok() || h > 23 || m > 59 || sec > 59) return bad();
  size_t i = 19;
  nanoseconds frac{0};
  if (i < s.size() && s[i] == '.') {
    ++i;
    size_t start = i;
    int64_t n = 0;
    int used = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      // Digits past the ninth are read but dropped, so the fraction is cut, not rounded, and n
      // cannot overflow.
      if (used < 9) {
        n = n * 10 + (s[i] - '0');
        ++used;
      }
      ++i;
    }
    if (i == start) return bad();
    // Scales to nanoseconds: ".5" has n = 5 and used = 1, and eight multiplications give
    // 500000000.
    for (; used < 9; ++used) n *= 10;
    frac = nanoseconds(n);
  }
  if (i >= s.size()) return bad();
  minutes offset{0};
  if (s[i] == 'Z' || s[i] == 'z') {
    ++i;
  } else if (s[i] == '+' || s[i] == '-') {
    int oh, om;
    if (!digits(s, i + 1, 2, oh) || i + 3 >= s.size() || s[i + 3] != ':' ||
        !digits(s, i + 4, 2, om) || oh > 23 || om > 59)
      return bad();
    offset = hours(oh) + minutes(om);
    if (s[i] == '-') offset = -offset;
    i += 6;
  } else {
    return bad();
  }
  // Text after the offset makes the whole time invalid.
  if (i != s.size()) return bad();
  const auto local = sys_days(ymd) + hours(h) + minutes(m) + seconds(sec) + frac;
  // The offset says how far local time is ahead of UTC, so it is subtracted: 12:00:00+02:00
  // becomes 10:00:00Z.
  return time_point_cast<Time::duration>(local - offset);
}

}  // namespace budgora::store
