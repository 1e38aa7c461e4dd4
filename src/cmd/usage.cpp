/*
 * Turns a failed command line into the usage record that output::asErr wraps; the Err overload
 * passes on only the error's message.
 */
#include "cmd/usage.h"

#include "cmd/command.h"
#include "output/output.h"

namespace budgora::cmd {

Err usageError(const Command& c, std::string_view msg) {
  output::Error rec;
  rec.Code = 2;
  rec.Msg = std::string(msg) + " (see `" + c.path() + " --help`)";
  rec.Hint = "fix the command line";
  return output::asErr(std::move(rec));
}

Err usageError(const Command& c, const Err& e) { return usageError(c, e.message()); }

}  // namespace budgora::cmd
