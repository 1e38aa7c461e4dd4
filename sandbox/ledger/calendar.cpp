/*
 * Checks, converts and prints days and instants by integer arithmetic alone, with no system time
 * zone or locale involved. Texts are first checked for shape and range and only then turned into
 * numbers. Dates pass through a day count from 1970-01-01, and instants add the milliseconds
 * within the day to it. Divisions that may meet negative numbers round down, so times before 1970
 * land on the right day.
 */
#include "sandbox/ledger/calendar.h"

#include <fmt/format.h>

namespace budgora::sandbox::calendar {
namespace {

// The length is tested first, so a text that is too short gives false and is not read past its
// end. Only ASCII digits count.
bool digits(std::string_view t, size_t at, size_t n) {
  if (at + n > t.size()) return false;
  for (size_t i = at; i < at + n; ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}

// Does no checking of its own: call it only on a range that digits() has accepted.
int num(std::string_view t, size_t at, size_t n) {
  int v = 0;
  for (size_t i = at; i < at + n; ++i) v = v * 10 + (t[i] - '0');
  return v;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the table; callers test it before they get here.
int daysIn(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

constexpr int64_t kDayMs = 86'400'000;

// Rounds toward minus infinity, where plain division rounds toward zero. One millisecond before
// the epoch gives day -1, not day 0.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

bool isDate(std::string_view t) {
  if (t.size() != 10 || !digits(t, 0, 4) || t[4] != '-' || !digits(t, 5, 2) || t[7] != '-' ||
      !digits(t, 8, 2))
    return false;
  int y = num(t, 0, 4), m = num(t, 5, 2), d = num(t, 8, 2);
  return y >= 1 && m >= 1 && m <= 12 && d >= 1 && d <= daysIn(y, m);
}

bool isMonth(std::string_view t) {
  if (t.size() != 7 || !digits(t, 0, 4) || t[4] != '-' || !digits(t, 5, 2)) return false;
  int y = num(t, 0, 4), m = num(t, 5, 2);
  return y >= 1 && m >= 1 && m <= 12;
}

// Howard Hinnant's days_from_civil.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, which puts the leap day last in
  // the shifted year.
  y -= m <= 2;
  const int64_t era = floorDiv(y, 400);
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March: 1 March gives 0 and 1 January gives 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

std::string civilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = floorDiv(z, 146097);
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
  return fmt::format("{:04}-{:02}-{:02}", y, m, d);
}

std::string dayOf(int64_t ms) { return civilFromDays(floorDiv(ms, kDayMs)); }

std::string formatInstant(int64_t ms) {
  const int64_t days = floorDiv(ms, kDayMs);
  const int64_t inDay = ms - days * kDayMs;
  const int64_t secs = inDay / 1000, milli = inDay % 1000;
  std::string out = fmt::format("{}T{:02}:{:02}:{:02}", civilFromDays(days), secs / 3600,
                                secs / 60 % 60, secs % 60);
  if (milli != 0) out += fmt::format(".{:03}", milli);
  return out + "Z";
}

std::optional<int64_t> parseInstant(std::string_view t) {
  if (t.size() < 20 || !isDate(t.substr(0, 10)) || (t[10] != 'T' && t[10] != 't') ||
      !digits(t, 11, 2) || t[13] != ':' || !digits(t, 14, 2) || t[16] != ':' || !digits(t, 17, 2))
    return std::nullopt;
  int h = num(t, 11, 2), mi = num(t, 14, 2), s = num(t, 17, 2);
  if (h > 23 || mi > 59 || s > 59) return std::nullopt;
  size_t i = 19;
  int64_t milli = 0;
  if (t[i] == '.') {
    size_t j = i + 1;
    while (j < t.size() && t[j] >= '0' && t[j] <= '9') {
      // Digits after the third are read but dropped, so ".123456" gives 123.
      if (j - i <= 3) milli = milli * 10 + (t[j] - '0');
      ++j;
    }
    if (j == i + 1) return std::nullopt;
    // Fills short fractions up to milliseconds: ".5" was read as 5 and becomes 500.
    for (size_t k = j - i - 1; k < 3; ++k) milli *= 10;
    i = j;
  }
  std::string_view zone = t.substr(i);
  int64_t offsetMin = 0;
  if (zone == "Z" || zone == "z") {
    offsetMin = 0;
  } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && digits(zone, 1, 2) &&
             zone[3] == ':' && digits(zone, 4, 2) && num(zone, 1, 2) <= 23 &&
             num(zone, 4, 2) <= 59) {
    offsetMin = num(zone, 1, 2) * 60 + num(zone, 4, 2);
    if (zone[0] == '-') offsetMin = -offsetMin;
  } else {
    return std::nullopt;
  }
  const int64_t days = daysFromCivil(num(t, 0, 4), static_cast<unsigned>(num(t, 5, 2)),
                                     static_cast<unsigned>(num(t, 8, 2)));
  // The offset is subtracted to reach UTC. 01:00 at +02:00 gives -60 minutes, which falls at 23:00
  // on the day before.
  return days * kDayMs + ((h * 60 + mi - offsetMin) * 60 + s) * int64_t{1000} + milli;
}

}  // namespace budgora::sandbox::calendar
