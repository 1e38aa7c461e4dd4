// A command file adds its command to the tree by declaring its constructor here
// and listing it below, in its group.
#include "cmd/groups.h"

#include "cmd/api/api.h"
#include "cmd/login/login.h"

namespace budgora::cmd {

std::unique_ptr<Command> newVersionCmd();
std::unique_ptr<Command> newExpensesCmd();
std::unique_ptr<Command> newCategoriesCmd();
std::unique_ptr<Command> newBudgetCmd();
std::unique_ptr<Command> newHomeCmd();
std::unique_ptr<Command> newHistoryCmd();
std::unique_ptr<Command> newUndoCmd();

std::vector<TopLevel> topLevelCommands() {
  return {
      {"money", newExpensesCmd}, {"money", newCategoriesCmd}, {"money", newBudgetCmd},
      {"money", newHomeCmd},     {"money", newHistoryCmd},    {"money", newUndoCmd},
      {"ai", newAPICmd},         {"account", newLoginCmd},    {"account", newLogoutCmd},
      {"account", newWhoamiCmd}, {"cli", newVersionCmd},
  };
}

}  // namespace budgora::cmd
