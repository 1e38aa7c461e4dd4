// A command file adds its command to the tree by declaring its constructor here
// and listing it below, in its group.
#include "cmd/commands.h"

#include "cmd/completion.h"
#include "cmd/help.h"

namespace budgora::cmd {

std::vector<TopLevel> topLevelCommands() {
  return {
      {"cli", newHelpCmd},
      {"", newCompletionCmd},
  };
}

}  // namespace budgora::cmd
