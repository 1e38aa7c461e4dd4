// `update` and the hidden `__self-update`: the self-updater's two commands.
#pragma once

#include <memory>
#include <string>

#include "cli/command.h"
#include "ui/ui.h"
#include "update/version.h"

namespace budgora::cmd {

std::unique_ptr<Command> newUpdateCmd();
std::unique_ptr<Command> newSelfUpdateCmd();

namespace update_cmd {

// No installation needed: the same version, or an older latest while a
// pre-release or development build runs.
bool upToDate(const update::Version& latest, const update::Version& running);
// What `update` tells: the running and the latest version, as text or, with
// --json, as {"latest", "path", "updated", "version"}.
struct said {
  std::string running, latest;
  bool json = false;
};
Result<> sayLatest(const ui::Term& t, const said& s);
Result<> sayAvailable(const ui::Term& t, const said& s);
// After an install to `path`; `older` when the release was rolled back.
Result<> sayInstalled(const ui::Term& t, const said& s, const std::string& path, bool older);
// "2026/12/03 19:14:35 " in local time: the prefix of every log line.
std::string logStamp(std::chrono::system_clock::time_point t);

}  // namespace update_cmd
}  // namespace budgora::cmd
