// Command help: the plain layout (pipes, files, agents' shells) and the `help`
// command.
#pragma once

#include <memory>
#include <string>

#include "cli/command.h"

namespace budgora::cmd {

// The plain help of a command: description, usage, aliases, examples, the
// available commands (by group for the root), flags and global flags.
std::string plainHelp(const Command& c);

// One line per visible flag, sorted by name: "  -q, --quiet   print ..." with the
// value placeholder and the default when it is not the zero value.
struct FlagLine {
  char shorthand = 0;
  std::string name;
  std::string placeholder;  // "string", "int", a `word` from the help, or none
  std::string help;         // less the backquotes, plus the default
};
// The flag's value placeholder: the first `word` of its help (whose backquotes
// are then dropped from `help`), else its value type; none for a switch.
std::string flagPlaceholder(const Flag& f, std::string& help);
std::vector<FlagLine> flagLines(const std::vector<const Flag*>& flags, const Command* helpFor);
std::string flagUsages(const std::vector<FlagLine>& lines);

// The subcommands help lists: visible and runnable (or with visible
// subcommands of their own), and the help command; sorted by name.
std::vector<const Command*> availableCommands(const Command& c);

// Writes plainHelp(c) to the command's output stream.
void printPlainHelp(Command& c);

// `help [command]`: the help of any command.
std::unique_ptr<Command> newHelpCmd();

}  // namespace budgora::cmd
