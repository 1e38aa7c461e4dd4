// The shell around a command tree: running a command line on it, reporting the
// failure it ends with, and the adjustments every command of a tree gets. It
// knows nothing of the service.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "output/output.h"

namespace budgora::cmd {

// Where a run writes; a handle of -1 is not a terminal.
struct Streams {
  std::ostream& out;
  int outFd;
  std::ostream& err;
  int errFd;
};

// Runs the command line `args` (without the program name) on a built tree and
// returns the exit code, printing the error line and, when asked for, the JSON
// error document.
int ExecuteRoot(Command& root, const std::vector<std::string>& args, const Streams& streams);

// The part of a run after the command failed: prints what the record says and
// returns its exit code. `ctx` is the root context (an interrupt wins).
int reportFailure(const Command& root, const Err& err, const std::vector<std::string>& args,
                  const Context& ctx, const Streams& streams);

// The record a failed run ends with: the record the error carries, or a usage
// record for the parser's own failures.
output::Error recordFor(const Err& err);

// Whether the raw command line asks for JSON although the parser may have failed
// before reading it: "--json" or "--json=true" before any "--".
bool jsonRequested(const std::vector<std::string>& args);

// Applied to every command once the tree is built: pure groups fail with "needs
// a subcommand", and argument-check failures become usage errors.
void wrapArgs(Command& c);

}  // namespace budgora::cmd
