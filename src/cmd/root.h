// The program's command tree and the entry into a run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/shell.h"
#include "cmd/groups.h"

namespace budgora::cmd {

// The whole command tree, with the version string kept in its globals.
std::unique_ptr<Command> NewRoot(std::string version);
// The root with the given top-level commands instead of the program's own.
std::unique_ptr<Command> NewRoot(std::string version, const std::vector<TopLevel>& commands);

// The commands of the CLI itself that every root has (help, the guide,
// completion, the man pages), made on demand like the program's own.
std::vector<TopLevel> builtinCommands();

// Runs the command line `args` (without the program name) and returns the exit
// code, printing the error line and, when asked for, the JSON error document.
int Execute(std::string version, const std::vector<std::string>& args);
int Execute(std::string version, const std::vector<std::string>& args, const Streams& streams);

// No for help, version, update, completion and the internal commands, and for
// everything below them; yes otherwise.
bool checksForUpdates(const Command& c);

}  // namespace budgora::cmd
