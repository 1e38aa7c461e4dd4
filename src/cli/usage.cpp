/*
 * Builds the failures for a wrong command line, each ending with the path of the command whose
 * help to read.
 */
#include "cli/usage.h"

#include "cli/command.h"
#include "format/text.h"
#include "output/output.h"

namespace budgora::cmd {

Err usageError(const Command& c, std::string_view msg) {
  return output::failure(output::Exit::Usage, std::string(msg) + " (see `" + c.path() + " --help`)",
                         "fix the command line");
}

// Takes over only the message of `e`; the exit code and the hint are set anew by the other
// overload.
Err usageError(const Command& c, const Err& e) { return usageError(c, e.message()); }

Result<> oneOfFlag(const Command& c, std::string_view flag, std::string_view value,
                   const std::vector<std::string>& allowed) {
  // The comparison is exact, so callers normalise case and spelling first, as `accountKind` does.
  // An empty value fails too unless it is listed.
  for (const std::string& a : allowed)
    if (a == value) return {};
  return fail(usagef(c, "--{} must be {}", flag, orList(allowed)));
}

}  // namespace budgora::cmd
