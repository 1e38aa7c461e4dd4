// A command file adds its command to the tree by declaring its constructor here
// and listing it below, in its group.
#include "cmd/groups.h"

#include "cmd/agents/agents.h"
#include "cmd/api/api.h"
#include "cmd/chats/chats.h"
#include "cmd/login/login.h"
#include "cmd/mcp/mcp.h"
#include "cmd/update/update.h"

namespace budgora::cmd {

std::unique_ptr<Command> newVersionCmd();
std::unique_ptr<Command> newExpensesCmd();
std::unique_ptr<Command> newIncomeCmd();
std::unique_ptr<Command> newPlannedCmd();
std::unique_ptr<Command> newPeopleCmd();
std::unique_ptr<Command> newSubscriptionsCmd();
std::unique_ptr<Command> newCategoriesCmd();
std::unique_ptr<Command> newBudgetCmd();
std::unique_ptr<Command> newHomeCmd();
std::unique_ptr<Command> newHistoryCmd();
std::unique_ptr<Command> newUndoCmd();
std::unique_ptr<Command> newReportsCmd();
std::unique_ptr<Command> newTimelineCmd();
std::unique_ptr<Command> newProjectionCmd();
std::unique_ptr<Command> newAlertsCmd();
std::unique_ptr<Command> newProfileCmd();
std::unique_ptr<Command> newAccountCmd();
std::unique_ptr<Command> newOnboardingCmd();
std::unique_ptr<Command> newAccountsCmd();
std::unique_ptr<Command> newAssetsCmd();
std::unique_ptr<Command> newMarketCmd();
std::unique_ptr<Command> newFxCmd();
std::unique_ptr<Command> newNetWorthCmd();
std::unique_ptr<Command> newFilesCmd();
std::unique_ptr<Command> newImportsCmd();

std::vector<TopLevel> topLevelCommands() {
  // One group a line, so that adding one touches one line.
  // clang-format off
  return {
      {"money", newExpensesCmd},
      {"money", newCategoriesCmd},
      {"money", newBudgetCmd},
      {"money", newHomeCmd},
      {"money", newHistoryCmd},
      {"money", newUndoCmd},
      {"money", newIncomeCmd},
      {"money", newPlannedCmd},
      {"money", newPeopleCmd},
      {"money", newSubscriptionsCmd},
      {"money", newReportsCmd},
      {"money", newTimelineCmd},
      {"money", newProjectionCmd},
      {"money", newAlertsCmd},
      {"money", newProfileCmd},
      {"money", newAccountsCmd},
      {"money", newAssetsCmd},
      {"money", newMarketCmd},
      {"money", newFxCmd},
      {"money", newNetWorthCmd},
      {"money", newImportsCmd},
      {"money", newFilesCmd},
      {"ai", newAskCmd},
      {"ai", newChatsCmd},
      {"ai", newAPICmd},
      {"ai", newToolsCmd},
      {"ai", newCallCmd},
      {"ai", newBatchCmd},
      {"ai", newMCPCmd},
      {"account", newLoginCmd},
      {"account", newLogoutCmd},
      {"account", newWhoamiCmd},
      {"account", newAccountCmd},
      {"account", newOnboardingCmd},
      {"cli", newVersionCmd},
      {"cli", newUpdateCmd},
      {"", newSelfUpdateCmd},
  };
  // clang-format on
}

}  // namespace budgora::cmd
