// The fast whole-text UTF-8 check of the writer (sequences one at a time are
// core/utf8.h's).
#pragma once

#include <cstddef>
#include <string_view>

namespace budgora::output::detail {

// True when every byte of `s` belongs to a well-formed UTF-8 sequence.
bool validUTF8(std::string_view s);

}  // namespace budgora::output::detail
