// The top-level commands of the tree and the group each belongs to.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"

namespace budgora::cmd {

struct TopLevel {
  const char* group;  // "money", "ai", "account", "cli", or "" for hidden commands
  std::function<std::unique_ptr<Command>()> make;
  // The name and aliases `make` gives the command, so that a run makes only
  // the command its line names; without a name it is made with the root.
  const char* name = "";
  std::vector<std::string> aliases = {};
};

// In the order each group lists them (help sorts them by name anyway).
std::vector<TopLevel> topLevelCommands();

}  // namespace budgora::cmd
