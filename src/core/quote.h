// A text in double quotes with backslash escapes (\", \\, \n, \x1b, \u00a0, ...)
// for messages that quote outside input: whatever the value holds, it cannot
// break the line it is printed on or hide part of itself from the reader.
#pragma once

#include <string>
#include <string_view>

namespace budgora {

std::string quote(std::string_view s);

}  // namespace budgora
