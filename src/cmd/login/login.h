// The Account commands that manage the login: login, logout and whoami.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "auth/oauth.h"
#include "cmd/kit/screen.h"

namespace budgora::cmd {

// The prompt `login` gives the browser sign-in: it shows the authorization URL
// on the error stream (also when quiet), opens the browser unless told not to,
// and returns what stops the "waiting" spinner.
auth::Prompt loginWait(const app& a, bool noBrowser);

std::unique_ptr<Command> newLoginCmd();
std::unique_ptr<Command> newLogoutCmd();
std::unique_ptr<Command> newWhoamiCmd();

namespace login {

// "Logged in as …" from the answer of "me".
void printLoggedIn(const kit::screen& s, const jsonx::Value& me, const kit::lookups& l);

// What this computer knows for the setup check.
struct here {
  std::string apiURL, store, autoUpdate;
};
// The setup check's document from the answer of "me" and those of
// "me/connections" and "chat/tools", each empty when it failed.
jsonx::Object whoamiDoc(const jsonx::Value& me, const std::optional<jsonx::Value>& connections,
                        const std::optional<jsonx::Value>& tools, const here& h);
// The setup check as text, from its document.
void printWhoami(const kit::screen& s, const jsonx::Value& doc, const kit::lookups& l);

}  // namespace login

}  // namespace budgora::cmd
