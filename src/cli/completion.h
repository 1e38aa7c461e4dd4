// Shell completion scripts, generated from the command tree: the script knows
// every command path, alias and flag, so completing needs no call back into the
// program.
#pragma once

#include <memory>
#include <string>

#include "cli/command.h"

namespace budgora::cmd {

std::string bashCompletion(const Command& root);
std::string zshCompletion(const Command& root);
std::string fishCompletion(const Command& root);

// The hidden `completion` command with `bash`, `zsh` and `fish` below it.
std::unique_ptr<Command> newCompletionCmd();

}  // namespace budgora::cmd
