// Internal: a text in double quotes with backslash escapes, for messages that
// quote outside input (so a quoted value cannot break the line it is in).
#pragma once

#include <string>
#include <string_view>

namespace budgora::auth {

std::string quote(std::string_view s);

}  // namespace budgora::auth
