// Small checks the formatters share.
#pragma once

#include <algorithm>
#include <string_view>

namespace budgora::cmd::detail {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool allDigits(std::string_view s) { return std::all_of(s.begin(), s.end(), isDigit); }

}  // namespace budgora::cmd::detail
