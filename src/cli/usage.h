// Usage errors: the failures of a command line (bad flags, arguments or
// settings). They end with exit code 2, point at the command's help and tell the
// caller to fix the command line.
#pragma once

#include "core/quote.h"

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/err.h"

namespace budgora::cmd {

class Command;

using budgora::quote;

// An error carrying the usage record: code 2, the message followed by
// " (see `<command path> --help`)", hint "fix the command line".
Err usageError(const Command& c, const Err& e);
Err usageError(const Command& c, std::string_view msg);

// usageError of a formatted message; quote texts with `quote`:
//   return fail(usagef(cmd, "unknown command {} for {}", quote(arg), quote(cmd.path())));
template <class... A>
Err usagef(const Command& c, fmt::format_string<A...> format, A&&... args) {
  return usageError(c, fmt::format(format, std::forward<A>(args)...));
}

// Nothing when `value` is exactly one of `allowed`; otherwise the usage error
// "--<flag> must be a, b or c".
Result<> oneOfFlag(const Command& c, std::string_view flag, std::string_view value,
                   const std::vector<std::string>& allowed);

}  // namespace budgora::cmd
