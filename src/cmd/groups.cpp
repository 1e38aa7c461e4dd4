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

// These constructors are declared here and not in a header of their own; the others in the table,
// such as newAskCmd and newLoginCmd, come with the includes above. The table takes the address of
// each one, so a declaration whose name or namespace differs from the definition compiles and then
// fails at link time.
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

// Builds the table anew on each call and hands it over by value. The rows hold the constructors
// without calling them, so asking for the table makes no command. A row that stops after the name
// has no aliases, through the default in TopLevel. The words in a row have to agree with what its
// constructor sets: when a command gains an alias or a new name, change both places, because the
// row is what can be compared with the command line before the command exists. For example, "subs"
// leads to newSubscriptionsCmd and "cat" to newCategoriesCmd.
std::vector<TopLevel> topLevelCommands() {
  // One command a line, so that adding one touches one line: its help group,
  // its constructor, and the name and aliases it gives itself.
  // clang-format off
  return {
      {"money", newExpensesCmd, "expenses", {"expense", "ex"}},
      {"money", newCategoriesCmd, "categories", {"category", "cat"}},
      {"money", newBudgetCmd, "budget"},
      {"money", newHomeCmd, "home"},
      {"money", newHistoryCmd, "history"},
      {"money", newUndoCmd, "undo"},
      {"money", newIncomeCmd, "income"},
      {"money", newPlannedCmd, "planned"},
      {"money", newPeopleCmd, "people", {"not-mine"}},
      {"money", newSubscriptionsCmd, "subscriptions", {"subscription", "subs"}},
      {"money", newReportsCmd, "reports", {"report"}},
      {"money", newTimelineCmd, "timeline", {"cash-flow", "cashflow"}},
      {"money", newProjectionCmd, "projection"},
      {"money", newAlertsCmd, "alerts"},
      {"money", newProfileCmd, "profile", {"about-you", "about"}},
      {"money", newAccountsCmd, "accounts", {"acct"}},
      {"money", newAssetsCmd, "assets", {"asset"}},
      {"money", newMarketCmd, "market"},
      {"money", newFxCmd, "fx"},
      {"money", newNetWorthCmd, "networth", {"net-worth"}},
      {"money", newImportsCmd, "imports", {"import"}},
      {"money", newFilesCmd, "files", {"file", "documents"}},
      {"ai", newAskCmd, "ask"},
      {"ai", newChatsCmd, "chats", {"chat"}},
      {"ai", newAPICmd, "api"},
      {"ai", newToolsCmd, "tools"},
      {"ai", newCallCmd, "call"},
      {"ai", newBatchCmd, "batch"},
      {"ai", newMCPCmd, "mcp"},
      {"account", newLoginCmd, "login"},
      {"account", newLogoutCmd, "logout"},
      {"account", newWhoamiCmd, "whoami"},
      {"account", newAccountCmd, "account"},
      {"account", newOnboardingCmd, "onboarding"},
      {"cli", newVersionCmd, "version"},
      {"cli", newUpdateCmd, "update"},
      {"", newSelfUpdateCmd, "__self-update"},
  };
  // clang-format on
}

}  // namespace budgora::cmd
