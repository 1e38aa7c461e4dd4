// The root command, the entry into a run (Execute) and the adjustments every
// command of the tree gets.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/command.h"
#include "cmd/commands.h"
#include "output/output.h"

namespace budgora::cmd {

// The service's base URL when neither --api-url nor BUDGORA_API_URL is given.
inline constexpr std::string_view kDefaultAPIURL = "https://api.budgora.com";

// The whole command tree, with the version string kept in its globals.
std::unique_ptr<Command> NewRoot(std::string version);
// The root with the given top-level commands instead of the program's own.
std::unique_ptr<Command> NewRoot(std::string version, const std::vector<TopLevel>& commands);

// Runs the command line `args` (without the program name) and returns the exit
// code, printing the error line and, when asked for, the JSON error document.
int Execute(std::string version, const std::vector<std::string>& args);

// Where Execute writes; a handle of -1 is not a terminal.
struct Streams {
  std::ostream& out;
  int outFd;
  std::ostream& err;
  int errFd;
};
int Execute(std::string version, const std::vector<std::string>& args, const Streams& streams);
// Execute on a tree that is already built.
int ExecuteRoot(Command& root, const std::vector<std::string>& args, const Streams& streams);

// The part of Execute after the command failed: prints what the record says and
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

// No for help, version, update, completion and the internal commands, and for
// everything below them; yes otherwise.
bool checksForUpdates(const Command& c);

}  // namespace budgora::cmd
