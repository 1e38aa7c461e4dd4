// A command file adds its command to the tree by declaring its constructor here
// and listing it below, in its group.
#include "cmd/commands.h"

#include "cmd/call.h"
#include "cmd/login.h"

namespace budgora::cmd {

std::unique_ptr<Command> newVersionCmd();
std::unique_ptr<Command> newExpensesCmd();

std::vector<TopLevel> topLevelCommands() {
  return {
      {"money", newExpensesCmd}, {"ai", newAPICmd},         {"account", newLoginCmd},
      {"account", newLogoutCmd}, {"account", newWhoamiCmd}, {"cli", newVersionCmd},
  };
}

}  // namespace budgora::cmd
