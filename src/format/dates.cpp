/*
 * Turns date and time texts into short English forms, and hands back the cleaned input when a text
 * cannot be read. isDate and isMonth check only the shape; readDate and monthName then check the
 * ranges before a month is used as an index. Times become seconds since the epoch and then local
 * calendar days, which friendlyTimeAt subtracts. The functions ending in At take the current time
 * as an argument, and friendlyTime and shortDate pass them the system clock.
 */
#include "format/dates.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <optional>

#include "format/detail.h"
#include "jsonx/jsonx.h"
#include "ui/ui.h"

namespace budgora::cmd {
namespace {

using detail::allDigits;
using detail::isDigit;

// ---- Calendar ----

constexpr std::array<std::string_view, 12> kMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

std::string_view monthAbbrev(int m) { return kMonths[static_cast<size_t>(m - 1)].substr(0, 3); }

bool leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysIn(int64_t y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, int m, int d) {
  // Counts the year from March, so a leap day comes last and January and February belong to the
  // year before. For 1970-01-01, y becomes 1969, era 4 and yoe 369; doy is 306 and doe 135080, so
  // 4 * 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  // Division truncates towards zero, so negative years are shifted first: January of year 0 has y
  // = -1 here and must land in era -1, with yoe 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int num(std::string_view s) {
  int v = 0;
  // A failed read leaves v at 0. The callers check for digits first and pass at most four, which
  // fit an int.
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

struct Date {
  int y, m, d;
};

// A real calendar date in "YYYY-MM-DD".
std::optional<Date> readDate(std::string_view s) {
  if (!isDate(s)) return std::nullopt;
  Date dt{num(s.substr(0, 4)), num(s.substr(5, 2)), num(s.substr(8, 2))};
  // The month is tested before daysIn, which uses it as an array index. 2026-02-29 fails here,
  // since 2026 is not a leap year.
  if (dt.m < 1 || dt.m > 12 || dt.d < 1 || dt.d > daysIn(dt.y, dt.m)) return std::nullopt;
  return dt;
}

bool digitsAt(std::string_view s, size_t pos, size_t n) {
  return pos + n <= s.size() && allDigits(s.substr(pos, n));
}

// Seconds since the epoch of "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)".
std::optional<std::time_t> readRFC3339(std::string_view s) {
  // Twenty characters is the shortest form, ending in Z, so s[19] below exists.
  if (s.size() < 20 || s[10] != 'T') return std::nullopt;
  auto date = readDate(s.substr(0, 10));
  if (!date || !digitsAt(s, 11, 2) || s[13] != ':' || !digitsAt(s, 14, 2) || s[16] != ':' ||
      !digitsAt(s, 17, 2))
    return std::nullopt;
  int hh = num(s.substr(11, 2)), mm = num(s.substr(14, 2)), ss = num(s.substr(17, 2));
  if (hh > 23 || mm > 59 || ss > 59) return std::nullopt;
  size_t i = 19;
  if (s[i] == '.') {
    size_t j = i + 1;
    while (j < s.size() && isDigit(s[j])) ++j;
    if (j == i + 1) return std::nullopt;
    i = j;
  }
  std::string_view zone = s.substr(i);
  int64_t offset = 0;
  if (zone != "Z") {
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !digitsAt(zone, 1, 2) ||
        zone[3] != ':' || !digitsAt(zone, 4, 2))
      return std::nullopt;
    int oh = num(zone.substr(1, 2)), om = num(zone.substr(4, 2));
    if (oh > 23 || om > 59) return std::nullopt;
    offset = (oh * 3600 + om * 60) * (zone[0] == '-' ? -1 : 1);
  }
  int64_t days = daysFromCivil(date->y, date->m, date->d);
  // The fraction is dropped. Subtracting the offset gives UTC: 14:00:00+02:00 becomes 12:00:00.
  return static_cast<std::time_t>(days * 86400 + hh * 3600 + mm * 60 + ss - offset);
}

std::optional<std::tm> local(std::time_t t) {
  std::tm out{};
  if (!localtime_r(&t, &out)) return std::nullopt;
  return out;
}

int64_t localDay(const std::tm& t) {
  return daysFromCivil(int64_t{t.tm_year} + 1900, t.tm_mon + 1, t.tm_mday);
}

}  // namespace

// ---- Dates and times ----

std::string friendlyTimeAt(std::string_view text, std::time_t now) {
  std::string rewritten = jsonx::RFC3339(text);
  auto when = readRFC3339(rewritten);
  if (!when) return ui::CleanLine(text);
  auto then = local(*when), today = local(now);
  if (!then || !today) return ui::CleanLine(text);
  // Counts calendar days, not spans of 24 hours: at 00:10, a time of 23:50 the evening before is
  // already "yesterday".
  int64_t d = localDay(*today) - localDay(*then);
  if (d <= 0) return fmt::format("today {:02}:{:02}", then->tm_hour, then->tm_min);
  if (d == 1) return "yesterday";
  if (d >= 30)
    return fmt::format("{} {}, {}", monthAbbrev(then->tm_mon + 1), then->tm_mday,
                       int64_t{then->tm_year} + 1900);
  return fmt::format("{} days ago", d);
}

std::string friendlyTime(std::string_view text) { return friendlyTimeAt(text, std::time(nullptr)); }

std::string shortDateAt(std::string_view date, std::time_t now) {
  auto dt = readDate(date);
  if (!dt) return ui::CleanLine(date);
  std::string out = fmt::format("{} {}", monthAbbrev(dt->m), dt->d);
  auto today = local(now);
  if (today && today->tm_year + 1900 == dt->y) return out;
  return fmt::format("{}, {}", out, dt->y);
}

std::string shortDate(std::string_view date) { return shortDateAt(date, std::time(nullptr)); }

std::string monthName(std::string_view month) {
  if (!isMonth(month)) return ui::CleanLine(month);
  int m = num(month.substr(5, 2));
  // isMonth accepts "2026-13", so the range is checked before kMonths is indexed.
  if (m < 1 || m > 12) return ui::CleanLine(month);
  return fmt::format("{} {}", kMonths[static_cast<size_t>(m - 1)], month.substr(0, 4));
}

bool isMonth(std::string_view s) {
  return s.size() == 7 && s[4] == '-' && allDigits(s.substr(0, 4)) && allDigits(s.substr(5));
}

bool isDate(std::string_view s) {
  return s.size() == 10 && s[4] == '-' && s[7] == '-' && allDigits(s.substr(0, 4)) &&
         allDigits(s.substr(5, 2)) && allDigits(s.substr(8));
}

}  // namespace budgora::cmd
