// A command file adds its command to the tree by declaring its constructor here
// and listing it below, in its group.
#include "cmd/commands.h"

namespace budgora::cmd {

std::vector<TopLevel> topLevelCommands() { return {}; }

}  // namespace budgora::cmd
