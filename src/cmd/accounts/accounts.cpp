// `accounts` (alias `acct`): bank accounts, cards, savings, investment and
// cash accounts with their balances over time, and the move of an account to
// the assets.
#include <fmt/format.h>

#include "cmd/accounts/accounts.h"
#include "cmd/assets/assets.h"
#include "core/text.h"
#include "format/dates.h"

namespace budgora::cmd {

namespace {

using namespace accounts;
using kit::need;

constexpr const char* kGroupLong =
    "Bank accounts, cards, savings, investment and cash accounts. Kinds: checking, savings,\n"
    "credit_card, investment, cash, other. With no subcommand it lists the active ones with the\n"
    "latest balance and the totals (money at hand = checking + savings + investment + cash;\n"
    "card debt; net). An account is given by name, id or last 4 digits. Accounts are archived,\n"
    "never deleted.";

constexpr const char* kGroupExample =
    "  budgora accounts\n"
    "  budgora accounts add \"Main checking\" --kind checking --institution \"First Bank\"\n"
    "  budgora accounts add \"Visa\" --kind card --last4 1412\n"
    "  budgora accounts balance set \"Main checking\" 2450.10 --date 2026-11-30\n"
    "  budgora accounts balance history \"Main checking\"\n"
    "  budgora accounts archive \"Old savings\"\n"
    "  budgora accounts to-asset Broker --kind fund";

constexpr const char* kBalanceLong =
    "A balance is an account's balance on a day, in the account's currency (a card's balance\n"
    "is what is owed, positive). Setting a balance on a day that has one replaces it.";

constexpr const char* kToAssetLong =
    "Turn an investment or \"other\" account into an asset (`budgora assets`) in the account's\n"
    "currency: its latest balance becomes the asset's first value, on that balance's date, and\n"
    "the account is archived. One undoable change. --kind is required; the name defaults to\n"
    "the account's. Property and business do not count as available wealth unless --available.";

// For commands that need only the account's path. Those whose printer also needs the id call
// `accountID` and `itemPath` themselves.
Result<std::string> accountPath(const Context& ctx, const app& a, const Command& c,
                                std::string_view word) {
  return kit::itemRoute(ctx, a, c, kAccount, word);
}

// The listing hides archived accounts unless this is set.
struct listFlags {
  bool archived = false;
};

// The listing's description for the kit: how to bind its flag, which path to ask for and how to
// print the answer. The kit calls these pieces; nothing is requested here.
kit::listVerb<listFlags> listing() {
  return {
      .label = "Loading accounts",
      .bind = [](Command& c,
                 listFlags& f) { c.flag(f.archived, "archived", "also list archived accounts"); },
      .path = [](const Context&, const app&, const Command&,
                 const listFlags& f) -> Result<std::string> {
        // The filter is left to the service through the query, so the printer shows whatever comes
        // back and marks the archived entries.
        return std::string(f.archived ? "accounts?includeArchived=true" : "accounts");
      },
      .print = printAccounts};
}

// On `add` the name is an argument, and the table offers `--name` only on `edit`, so this step
// puts it in the body. Reading `args[0]` relies on the `exactly(1)` set for that verb.
Result<> nameArg(const accountFlags&, const std::vector<std::string>& args, jsonx::Object& body) {
  body.set("name", args[0]);
  return {};
}

// Reads the name and id from the answer, not from what was typed, so the line shows what was
// stored.
void addedLine(const kit::screen& s, const jsonx::Value& v, const kit::lookups&) {
  s.done("Added " + clean(jsonx::Str(v, "account", "name")),
         kit::idAndUndo(jsonx::Str(v, "account", "id"), v));
}

// "Saved ", "Archived " or "Restored " and the name, with the undo hint.
void wordDone(const kit::screen& s, const jsonx::Value& v, std::string_view word) {
  s.done(std::string(word) + clean(jsonx::Str(v, "account", "name")), undoHint(v));
}

void savedLine(const kit::screen& s, const jsonx::Value& v, const kit::lookups&) {
  wordDone(s, v, "Saved ");
}

// One builder for two opposite verbs that send the same request and differ in one boolean:
// `archive` sends `archived` true and `restore` sends false. The lambdas copy the boolean, as they
// run after this function has returned.
kit::actionVerb<> archiveVerb(bool archive) {
  return {.use = archive ? "archive <account>" : "restore <account>",
          .shortHelp = archive ? "Archive an account (hidden from lists and totals; its records "
                                 "keep it)"
                               : "Bring an archived account back",
          .label = "Saving",
          .method = "PATCH",
          .body = [archive](const Context&, const app&, const Command&, const kit::noFlags&,
                            const std::vector<std::string>&) -> Result<Body> {
            jsonx::Object body;
            body.set("archived", archive);
            return Body(std::move(body));
          },
          .done =
              [archive](const kit::screen& s, const jsonx::Value& v, const kit::lookups&,
                        const std::vector<std::string>&) {
                wordDone(s, v, archive ? "Archived " : "Restored ");
              }};
}

// Both are optional, and empty means not given: neither reaches the body in that case.
struct balanceFlags {
  std::string date, note;
};

// Records one day's balance for an account. The account is resolved first, then the flags are
// checked, and the request goes out only when both have passed.
std::unique_ptr<Command> balanceSetCmd() {
  auto c = Command::make("set <account> <amount>", "Record the balance on a day (default today)");
  c->example(
      "  budgora accounts balance set Savings 10250.00 --date 2026-11-30 --note \"statement\"");
  // Owned by the command, because the action below refers to the flags after this function has
  // ended.
  auto& f = c->own<balanceFlags>();
  c->flag(f.date, "date", "the day, YYYY-MM-DD (default: today)");
  c->flag(f.note, "note", "a note");
  c->args(exactly(2));
  c->run(run([&f](const Context& ctx, app& a, Command& cmd,
                  std::vector<std::string> args) -> Result<> {
    const std::string path = TRY(accountPath(ctx, a, cmd, args[0]));
    jsonx::Object body;
    // The second argument passes through `amountArg`, the same conversion that `to-asset` uses for
    // `--paid`.
    body.set("balance", amountArg(args[1]));
    // Without `--date` the key is left out and the choice of the day is up to the service. A date
    // is checked here, so a mistyped one costs no write request.
    if (!f.date.empty()) {
      if (!isDate(f.date)) return fail(usagef(cmd, "--date must be YYYY-MM-DD"));
      body.set("asOf", f.date);
    }
    if (!f.note.empty()) body.set("note", f.note);
    // The name, amount, currency and day in the result line are read from the answer, which is why
    // no lookups are asked for.
    return kit::writeBeside(
        ctx, a, "Saving", "POST", path + "/balances", std::move(body), need::none,
        [](const kit::screen& s, const jsonx::Value& v, const kit::lookups&) {
          const jsonx::Value& account = jsonx::Get(v, "account");
          const jsonx::Value& balance = jsonx::Get(v, "balance");
          // May be empty, in which case the separator before it is dropped too. The balance id is
          // always printed, since it is what `balance delete` takes as its second argument.
          const std::string undo = undoHint(v);
          s.done(fmt::format("{}: {} on {}", clean(jsonx::Str(account, "name")),
                             money(jsonx::Str(balance, "balance"), jsonx::Str(account, "currency")),
                             clean(jsonx::Str(balance, "asOf"))),
                 "balance id " + jsonx::Str(balance, "id") + (undo.empty() ? "" : " · " + undo));
        });
  }));
  return c;
}

// Lists the balances in the order of the answer; nothing is sorted here.
std::unique_ptr<Command> balanceHistoryCmd() {
  auto c = Command::make("history <account>", "Every balance of an account, newest first");
  c->aliases({"list"});
  c->args(exactly(1));
  c->run(run([](const Context& ctx, app& a, Command& cmd,
                std::vector<std::string> args) -> Result<> {
    // The id is kept apart from the path because the printer needs it to find the account's
    // currency.
    const std::string id = TRY(a.accountID(ctx, cmd, args[0]));
    const std::string path = TRY(kAccount.itemPath(cmd, id));
    // The currency is taken from the account lookups, so this asks for `need::accounts`. Without
    // them the amounts would print with no currency. The id is copied into the printer, so it
    // doesn't depend on this scope.
    return kit::showItem(ctx, a, "Loading", path + "/balances", "", need::accounts,
                         [id](const kit::screen& s, const jsonx::Value& v, const kit::lookups& l) {
                           auto it = l.accounts.find(id);
                           // An account absent from the lookups gives an empty currency, and the
                           // table is still printed.
                           const std::string cur =
                               it == l.accounts.end() ? "" : jsonx::Str(it->second, "currency");
                           balanceTable(s, jsonx::List(v, "items"), cur);
                         });
  }));
  return c;
}

// Takes two ids that nest in one path, as in accounts/a1/balances/b1.
std::unique_ptr<Command> balanceDeleteCmd() {
  auto c = Command::make("delete <account> <balance_id>", "Delete one balance (undoable)");
  c->aliases({"rm"});
  auto& yes = kit::yesFlag(*c);
  c->args(exactly(2));
  c->run(run(
      [&yes](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        const std::string path = TRY(accountPath(ctx, a, cmd, args[0]));
        // `itemPath` is borrowed to check the balance id and make it fit for a path; its result
        // starts with the accounts path, which is cut off again below.
        const std::string balance = TRY(kAccount.itemPath(cmd, args[1]));
        // The cut is the length of "accounts" plus 1 for the slash, 9 characters: "accounts/b1"
        // leaves "b1". It counts from `kAccount.path`, so it follows if that path changes.
        return kit::deleteOne(ctx, a, cmd, yes, "Delete this balance?",
                              path + "/balances/" + balance.substr(kAccount.path.size() + 1),
                              [](const Context&, const app& a, const jsonx::Value& v) {
                                a.done("Deleted the balance", undoHint(v));
                              });
      }));
  return c;
}

// A plain container with no action of its own; its three subcommands do the work.
std::unique_ptr<Command> balanceCmd() {
  auto c = Command::make("balance", "Set, list or delete an account's balances");
  c->longHelp(kBalanceLong);
  c->add(balanceSetCmd());
  c->add(balanceHistoryCmd());
  c->add(balanceDeleteCmd());
  return c;
}

// The two switches are kept apart so that "not given" differs from a plain no, and the default by
// kind can then apply.
struct toAssetFlags {
  std::string kind, name, paid, paidOn;
  bool available = false, notAvailable = false;
};

// Moves an account to the assets in one request. The body is completed from the flags before the
// account is looked up, so flag errors come first; the kind and availability rules are those of
// the assets group.
std::unique_ptr<Command> toAssetCmd() {
  auto c = Command::make(
      "to-asset <account>",
      "Turn an investment or \"other\" account into an asset (the account is archived)");
  c->longHelp(kToAssetLong);
  c->example(
      "  budgora accounts to-asset Broker --kind fund\n"
      "  budgora accounts to-asset \"Land fund\" --kind property --name \"Lake plot\" "
      "--paid 90000 --paid-on 2021-06-01");
  auto& f = c->own<toAssetFlags>();
  c->flag(f.kind, "kind",
          "the asset's kind: property, vehicle, stock, etf, reit, fund, fixed_income, crypto, "
          "business or other");
  c->flag(f.name, "name", "the asset's name (default: the account's)");
  c->flag(f.paid, "paid", "total price paid, in the account's currency");
  c->flag(f.paidOn, "paid-on", "the day it was bought, YYYY-MM-DD");
  c->flag(f.available, "available",
          "counts as available wealth (default: yes, but no for property and business)");
  c->flag(f.notAvailable, "not-available", "does not count as available wealth");
  c->args(exactly(1));
  c->run(run([&f](const Context& ctx, app& a, Command& cmd,
                  std::vector<std::string> args) -> Result<> {
    // Checked before anything else, because the kind has no default. The error text comes from the
    // assets group.
    if (!cmd.changed("kind")) return fail(assets::passKind(cmd));
    kit::body b(cmd, false);
    // A bad kind returns at once, while the body gathers the fields that follow until `take` hands
    // it over or fails.
    b.set("kind", TRY(assets::assetKind(cmd, f.kind)));
    // A blank name is left out instead of sent empty, so the asset falls back to the account's
    // name.
    if (!trimSpace(f.name).empty()) b.set("name", f.name);
    // Depends on the flag being present, not on its text: an amount of 0 is sent, and a missing
    // flag leaves the price unknown.
    if (cmd.changed("paid")) b.set("paidAmount", amountArg(f.paid));
    b.date("paid-on", f.paidOn, "paidOn");
    assets::availability(b, f.available, f.notAvailable);
    // The last point at which a flag can fail; nothing has been asked about the account yet.
    jsonx::Object body = TRY(b.take());
    const std::string id = TRY(a.accountID(ctx, cmd, args[0]));
    const std::string path = TRY(kAccount.itemPath(cmd, id));
    // Lookups are requested for the account's name, which the printer uses when the answer doesn't
    // carry one.
    return kit::writeBeside(
        ctx, a, "Moving", "POST", path + "/to-asset", std::move(body), need::accounts,
        [id](const kit::screen& s, const jsonx::Value& v, const kit::lookups& l) {
          const jsonx::Value& asset = jsonx::Get(v, "asset");
          // The answer's name wins; the looked-up name fills in only when that one is empty.
          const std::string name =
              firstNonEmpty({jsonx::Str(v, "account", "name"), l.accountName(id)});
          std::string line =
              "Moved " + clean(name) + " to assets as " + clean(jsonx::Str(asset, "name"));
          // The value sits one level down, in the asset's `value` object. An account that had no
          // balance gives no value, and the line then ends after the asset's name.
          if (const std::string value = jsonx::Str(asset, "value", "value"); !value.empty())
            line += ": " + money(value, jsonx::Str(asset, "currency"));
          std::string detail =
              "asset id " + jsonx::Str(asset, "id") + " · the account is archived · " + undoHint(v);
          if (detail.ends_with(" · ")) detail.resize(detail.size() - 3);
          s.done(line, detail);
        });
  }));
  return c;
}

}  // namespace

// Puts the group together: the kit supplies the common verbs from descriptions, and the balance
// and to-asset commands, which don't fit that pattern, are added whole. `add` and `edit` share one
// field table, which itself decides which flags each verb gets. `show` sets `whole` because its
// printer reads both `account` and `balances` from the top of the answer.
std::unique_ptr<Command> newAccountsCmd() {
  kit::group g(kAccount, "accounts",
               "Bank accounts, cards and savings with their balances; money at hand, card debt, "
               "net");
  return g.aliases({"acct"})
      .longHelp(kGroupLong)
      .example(kGroupExample)
      .list<listFlags>(listing(), "List accounts with their latest balance and the totals")
      .get({.shortHelp = "Show an account and its latest 24 balances",
            .print = printAccount,
            .use = "show <account>",
            .whole = true})
      .add<accountFlags>({.use = "add <name>",
                          .shortHelp = "Add an account (--kind is required)",
                          .fields = &accountFields(),
                          .args = exactly(1),
                          .finish = nameArg,
                          .needs = need::none,
                          .done = addedLine,
                          .label = "Saving"})
      .edit<accountFlags>(
          {.use = "edit <account>",
           .shortHelp = "Rename an account or change its kind, currency, institution or last 4",
           .fields = &accountFields(),
           .needs = need::none,
           .done = savedLine,
           .label = "Saving"})
      .action(archiveVerb(true))
      .action(archiveVerb(false))
      .command(balanceCmd())
      .command(toAssetCmd())
      .build();
}

}  // namespace budgora::cmd
