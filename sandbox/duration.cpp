/*
 * Sums number-and-unit pairs from left to right into seconds, so 1h30m gives 3600 + 30 * 60 =
 * 5400, while a bare number counts as seconds.
 */
#include "sandbox/duration.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace budgora::sandbox {

Result<std::chrono::seconds> parseDuration(std::string_view text) {
  auto bad = [&] {
    return fail("invalid duration \"" + std::string(text) +
                "\" (use seconds or units h, m, s such as 90s or 1h30m)");
  };
  if (text.empty()) return bad();
  int64_t total = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  bool sawUnit = false;
  while (p < end) {
    int64_t n = 0;
    auto [next, ec] = std::from_chars(p, end, n);
    // from_chars accepts a leading minus, so negative numbers need their own test.
    if (ec != std::errc() || n < 0) return bad();
    p = next;
    int64_t unit = 1;
    if (p == end) {
      if (sawUnit) return bad();  // "1h30" is ambiguous
    } else if (*p == 'h') {
      unit = 3600;
    } else if (*p == 'm') {
      unit = 60;
    } else if (*p == 's') {
      unit = 1;
    } else {
      return bad();
    }
    if (p != end) {
      ++p;
      sawUnit = true;
    }
    // Dividing the room left by the unit finds an overflow before the multiplication could cause
    // it.
    if (n > (std::numeric_limits<int64_t>::max() - total) / unit) return bad();
    total += n * unit;
  }
  return std::chrono::seconds(total);
}

}  // namespace budgora::sandbox
