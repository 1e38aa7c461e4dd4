// A command file adds its command to the tree by declaring its constructor here
// and listing it below, in its group.
#include "cmd/groups.h"

#include "cmd/agents/agents.h"
#include "cmd/api/api.h"
#include "cmd/login/login.h"

namespace budgora::cmd {

std::unique_ptr<Command> newVersionCmd();
std::unique_ptr<Command> newExpensesCmd();

std::vector<TopLevel> topLevelCommands() {
  return {
      {"money", newExpensesCmd}, {"ai", newAPICmd},         {"ai", newToolsCmd},
      {"ai", newCallCmd},        {"ai", newBatchCmd},       {"account", newLoginCmd},
      {"account", newLogoutCmd}, {"account", newWhoamiCmd}, {"cli", newVersionCmd},
  };
}

}  // namespace budgora::cmd
