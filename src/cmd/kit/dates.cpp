/*
 * Gives the current date and month in the machine's local time zone and picks the default month of
 * a listing.
 */
#include <ctime>

#include "cmd/kit/kit.h"

namespace budgora::cmd::kit {

namespace {

std::string localNow(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // The longer format needs 11 bytes, ten characters and the closing zero; strftime returns the
  // length without that zero.
  char buf[16];
  return std::string(buf, std::strftime(buf, sizeof buf, format, &tm));
}

}  // namespace

std::string today() { return localNow("%Y-%m-%d"); }
std::string thisMonth() { return localNow("%Y-%m"); }

// A given month wins even beside other filters.
std::string effectiveMonth(std::string_view month, std::initializer_list<std::string_view> others) {
  if (!month.empty()) return std::string(month);
  for (std::string_view o : others)
    if (!o.empty()) return {};
  return thisMonth();
}

}  // namespace budgora::cmd::kit
