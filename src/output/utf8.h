// UTF-8 sequence checks shared by the writer and the text shorteners.
#pragma once

#include <cstddef>
#include <string_view>

namespace budgora::output::detail {

// The length of the well-formed UTF-8 sequence that starts at s[i], or 0 when
// the byte there does not start one.
size_t utf8Len(std::string_view s, size_t i);

// True when every byte of `s` belongs to a well-formed UTF-8 sequence.
bool validUTF8(std::string_view s);

}  // namespace budgora::output::detail
