// The Account commands that manage the login: login, logout and whoami.
#pragma once

#include <memory>

#include "app/app.h"
#include "auth/oauth.h"
#include "cli/command.h"

namespace budgora::cmd {

// The prompt `login` gives the browser sign-in: it shows the authorization URL
// on the error stream (also when quiet), opens the browser unless told not to,
// and returns what stops the "waiting" spinner.
auth::Prompt loginWait(const app& a, bool noBrowser);

std::unique_ptr<Command> newLoginCmd();
std::unique_ptr<Command> newLogoutCmd();
std::unique_ptr<Command> newWhoamiCmd();

}  // namespace budgora::cmd
