// Days relative to today for the tests of answers computed from "now", worked
// out with std::chrono rather than the sandbox's own calendar.
#pragma once

#include <fmt/format.h>

#include <chrono>
#include <string>

namespace budgora::sandbox::testing {

inline std::chrono::year_month_day todayUTC() {
  return std::chrono::year_month_day(
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
}

inline std::string dayText(std::chrono::year_month_day d) {
  return fmt::format("{:04}-{:02}-{:02}", int(d.year()), unsigned(d.month()), unsigned(d.day()));
}

// The month `by` months from this one, "YYYY-MM".
inline std::string monthFromNow(int by) {
  const auto ym =
      std::chrono::year_month(todayUTC().year(), todayUTC().month()) + std::chrono::months(by);
  return fmt::format("{:04}-{:02}", int(ym.year()), unsigned(ym.month()));
}

// A day of the month `by` months from this one.
inline std::string dayInMonth(int by, unsigned day) {
  return monthFromNow(by) + fmt::format("-{:02}", day);
}

// Today moved by whole days.
inline std::string dayFromNow(int by) {
  return dayText(std::chrono::sys_days(todayUTC()) + std::chrono::days(by));
}

}  // namespace budgora::sandbox::testing
