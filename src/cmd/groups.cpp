// A command file adds its command to the tree by declaring its constructor here
// and listing it below, in its group.
#include "cmd/groups.h"

#include "cmd/api/api.h"
#include "cmd/chats/chats.h"
#include "cmd/login/login.h"
#include "cmd/update/update.h"

namespace budgora::cmd {

std::unique_ptr<Command> newVersionCmd();
std::unique_ptr<Command> newExpensesCmd();

std::vector<TopLevel> topLevelCommands() {
  return {
      {"money", newExpensesCmd}, {"ai", newAskCmd},        {"ai", newChatsCmd},
      {"ai", newAPICmd},         {"account", newLoginCmd}, {"account", newLogoutCmd},
      {"account", newWhoamiCmd}, {"cli", newVersionCmd},   {"cli", newUpdateCmd},
      {"", newSelfUpdateCmd},
  };
}

}  // namespace budgora::cmd
