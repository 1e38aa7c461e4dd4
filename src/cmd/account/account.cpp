// `account`: the user's settings (name, main currency, locale, time zone,
// renewal alerts, notes for the assistant) and the apps connected to the
// account. The password, Sign in with Apple and deleting the account are the
// service's own app's business only.
#include <fmt/format.h>

#include "cmd/account/account.h"

namespace budgora::cmd {

namespace {

using namespace account;
using kit::need;

// Shared by the long help of the group and of `set`, so both name the same limits.
constexpr const char* kAppOnly =
    "Changing the password, linking Sign in with Apple and deleting the account are done in\n"
    "the Budgora app only (Account), never from this program.";

constexpr const char* kGroupExample =
    "  budgora account\n"
    "  budgora account set --currency USD --yes\n"
    "  budgora account set --timezone America/Sao_Paulo --locale pt-BR\n"
    "  budgora account set --ai-notes \"Prefers short answers; paid monthly on the 5th\"\n"
    "  budgora account set --renewal-periods yearly --renewal-min 200 --renewal-days 10\n"
    "  budgora account connections";

// The defaults named here are only text. `--renewal-defaults` sends null instead of these values,
// so a change of the real defaults has to be repeated here by hand.
constexpr const char* kSetLong =
    "A new main currency recalculates every expense from its original amount (undoable; refused\n"
    "when a needed rate is missing). --ai-notes replaces the notes (\"\" clears them).\n"
    "Renewal alerts: Home warns about a subscription renewing within --renewal-days when its\n"
    "period is one of --renewal-periods or its amount (main currency) is at least --renewal-min.\n"
    "Defaults: on, yearly,quarterly, 500, 14 days. --renewal-periods none = no period;\n"
    "--renewal-min none = no minimum; a minimum you chose converts with a main-currency change.\n";

// The one action behind both `account` and `account show`; the printer needs no lookup tables,
// hence `need::none`.
Result<> showAccount(const Context& ctx, app& a) {
  return kit::showItem(ctx, a, "Loading", "me", "user", need::none, printAccount);
}

// Takes a command that is already made and gives it the show action. This lets the group command
// itself run without a subcommand, while `show` is a second command with the same behaviour.
std::unique_ptr<Command> showCmd(std::unique_ptr<Command> c) {
  c->args(noArgs());
  c->run(run([](const Context& ctx, app& a, Command&, std::vector<std::string>) -> Result<> {
    return showAccount(ctx, a);
  }));
  return c;
}

// The settings table binds the flags and also makes the body, so a new plain setting needs a
// member and a table row but no change here.
std::unique_ptr<Command> setCmd() {
  auto c = Command::make(
      "set", "Change name, main currency, locale, timezone, renewal alerts or AI notes");
  c->longHelp(std::string(kSetLong) + kAppOnly);
  // The command owns the flags because the action keeps a reference to them and runs long after
  // this function has returned.
  auto& f = c->own<settingsFlags>();
  kit::bind(*c, f, settingsTable(), true);
  c->args(noArgs());
  c->run(run([&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string>) -> Result<> {
    // The body comes first: a bad flag or an empty change ends the command before any question is
    // asked or anything is sent.
    jsonx::Object body = TRY(settingsBody(ctx, a, cmd, f));
    // Only a body with a main currency asks for confirmation, as it converts every expense.
    // `--locale pt-BR` alone goes straight to the request. A confirmation that fails returns here,
    // so none of the other settings in the same command are saved either.
    if (const jsonx::Value* code = body.find("mainCurrency"))
      TRY(a.confirm(
          cmd, f.yes,
          "Change the main currency to " + jsonx::Str(*code) + " and convert every expense?"));
    return kit::writeBeside(
        ctx, a, "Saving", "PATCH", "me", std::move(body), need::none,
        [](const kit::screen& s, const jsonx::Value& answer, const kit::lookups&) {
          s.done("Saved your account", undoHint(answer));
        });
  }));
  return c;
}

// Prints the ids that `disconnect` takes as its argument.
std::unique_ptr<Command> connectionsCmd() {
  auto c =
      Command::make("connections", "Apps connected to your account (this CLI on each computer)");
  c->args(noArgs());
  c->run(run([](const Context& ctx, app& a, Command&, std::vector<std::string>) -> Result<> {
    return kit::showItem(ctx, a, "Loading", "me/connections", "", need::none, printConnections);
  }));
  return c;
}

std::unique_ptr<Command> disconnectCmd() {
  auto c = Command::make("disconnect <connection_id>",
                         "Disconnect a connected app (another computer's CLI login)");
  // A reference to the flag's storage, read only when the action runs, after the command line has
  // been parsed.
  bool& yes = kit::yesFlag(*c);
  c->args(exactly(1));
  c->run(run(
      [&yes](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        // The id is turned into a path before the question, so an id that `itemPath` refuses fails
        // without asking the user anything.
        const std::string path = TRY(kConnection.itemPath(cmd, args[0]));
        TRY(a.confirm(cmd, yes, "Disconnect this app?"));
        // The path names the connection, so the request carries an empty body.
        return kit::writeBeside(ctx, a, "Disconnecting", "DELETE", path, {}, need::none,
                                [](const kit::screen& s, const jsonx::Value&, const kit::lookups&) {
                                  s.done("Disconnected");
                                });
      }));
  return c;
}

}  // namespace

// The group command is made runnable first and then gets its subcommands: `budgora account` shows
// the account, and `budgora account set` goes to the subcommand.
std::unique_ptr<Command> newAccountCmd() {
  auto c = showCmd(Command::make(
      "account",
      "Your account: name, main currency, locale, timezone, renewal alerts, AI notes; connected "
      "apps"));
  c->longHelp(std::string("Your account. With no subcommand it shows it.\n") + kAppOnly)
      .example(kGroupExample);
  c->add(showCmd(Command::make("show", "Show your account")));
  c->add(setCmd());
  c->add(connectionsCmd());
  c->add(disconnectCmd());
  return c;
}

}  // namespace budgora::cmd
