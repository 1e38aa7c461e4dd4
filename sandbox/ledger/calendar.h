// Days and instants as the ledger keeps them: days are "YYYY-MM-DD" texts
// (their byte order is their time order), instants are milliseconds since the
// Unix epoch in UTC.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace budgora::sandbox::calendar {

// A real calendar day "YYYY-MM-DD" (years 0001-9999, leap years counted).
bool isDate(std::string_view text);
// "YYYY-MM" with a month 01-12.
bool isMonth(std::string_view text);

// Days since 1970-01-01 for a date, and back.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d);
std::string civilFromDays(int64_t days);
// The day of an instant in UTC.
std::string dayOf(int64_t ms);

// "2025-01-02T03:04:05Z", or "2025-01-02T03:04:05.120Z" when the instant has
// milliseconds (so that two writes in one second still show their order).
std::string formatInstant(int64_t ms);
// RFC 3339 with "T" or "t", optional fraction (kept to milliseconds) and "Z" or
// a "+hh:mm" / "-hh:mm" offset; nullopt otherwise.
std::optional<int64_t> parseInstant(std::string_view text);

}  // namespace budgora::sandbox::calendar
