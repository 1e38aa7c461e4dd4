// Dates and times in the local time zone, and the shape checks of date flags.
// A text that is not a date comes back as it was, cleaned to one line.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace budgora::cmd {

// ---- Dates and times (local time zone) ----

// "today 14:05", "yesterday", "3 days ago" or "Nov 3, 2026"; the text unchanged
// when it is not an RFC 3339 (or database-style UTC) time.
std::string friendlyTime(std::string_view text);
std::string friendlyTimeAt(std::string_view text, std::time_t now);
// "Nov 30" in the current year, "Nov 30, 2025" otherwise; unchanged when the
// text is not a real "YYYY-MM-DD" date.
std::string shortDate(std::string_view date);
std::string shortDateAt(std::string_view date, std::time_t now);
// "November 2026" from "2026-11"; unchanged when not such a month.
std::string monthName(std::string_view month);
// Shape checks only (digits and dashes in place): "2026-13" is a month.
bool isMonth(std::string_view s);
bool isDate(std::string_view s);

}  // namespace budgora::cmd
