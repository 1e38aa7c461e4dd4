// `subscriptions` (aliases `subscription`, `subs`): what the user pays for
// regularly, with the service's monthly equivalents, totals and suggestions.
#include <fmt/format.h>

#include "cmd/subscriptions/subscriptions.h"
#include "core/quote.h"

namespace budgora::cmd {

namespace {

using namespace subscriptions;

constexpr const char* kGroupLong =
    "Subscriptions you pay. With no subcommand it lists them, active first, with the monthly\n"
    "equivalent and the totals (living / business, from the category's group). A subscription\n"
    "is given by name or id. --match is text that appears in its charges, so that its last\n"
    "charge (and a charge after cancelling) can be found.";

constexpr const char* kGroupExample =
    "  budgora subscriptions\n"
    "  budgora subscriptions list --renewing 14\n"
    "  budgora subscriptions add Netflix 15.99 --next-renewal 2026-12-03 --category Leisure\n"
    "  budgora subscriptions add \"Cloud storage\" 99 --currency USD --period yearly --category "
    "Work --match \"CLOUDSTORE\"\n"
    "  budgora subscriptions cancel Netflix --protocol 4471-22\n"
    "  budgora subscriptions suggestions";

constexpr const char* kSuggestionsLong =
    "Charges that repeat in your own expenses (monthly: 3 of the last 4 months; yearly: about 12\n"
    "months apart) and are not saved as subscriptions. Save one with `budgora subscriptions add`.";

// A change of one subscription, with its word ("Saved ", "Cancelled ", ...).
Result<> patchSub(const Context& ctx, app& a, const Command& c, const std::string& id,
                  jsonx::Object body, std::string word) {
  auto path = kSubscription.itemPath(c, id);
  if (!path) return fail(path.error());
  return kit::write(ctx, a, "Saving", "PATCH", *path, std::move(body),
                    [word = std::move(word)](const Context&, const app& a, const jsonx::Value& v) {
                      a.done(word + clean(jsonx::Str(v, "subscription", "name")), changeDetail(v));
                    });
}

std::unique_ptr<Command> listCmd(std::unique_ptr<Command> c) {
  auto& f = c->own<listFlags>();
  f.bind(*c);
  c->args(noArgs());
  c->run(run([&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string>) -> Result<> {
    if (auto ok = checkList(cmd, f); !ok) return ok;
    auto v = a.load(ctx, "Loading subscriptions", "GET", listPath(cmd, f));
    if (!v) return fail(v.error());
    return a.show(*v, [&] { printSubscriptions(ctx, a, *v); });
  }));
  return c;
}

std::unique_ptr<Command> showCmd() {
  auto c = Command::make("show <subscription>", "Show one subscription in full");
  c->args(exactly(1));
  c->run(
      run([](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        auto id = a.subscriptionID(ctx, cmd, args[0]);
        if (!id) return fail(id.error());
        auto path = kSubscription.itemPath(cmd, *id);
        if (!path) return fail(path.error());
        auto v = a.load(ctx, "Loading", "GET", *path);
        if (!v) return fail(v.error());
        return a.show(*v, [&] { printSubscription(ctx, a, jsonx::Get(*v, "subscription")); });
      }));
  return c;
}

std::unique_ptr<Command> addCmd() {
  auto c = Command::make("add <name> <amount>", "Save a subscription (monthly unless --period)");
  auto& f = c->own<subFlags>();
  f.bind(*c, false);
  c->args(exactly(2));
  c->run(run(
      [&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        if (auto ok = checkSub(cmd, f); !ok) return ok;
        auto body = subBody(ctx, a, cmd, f);
        if (!body) return fail(body.error());
        body->set("name", args[0]);
        body->set("amount", amountArg(args[1]));
        return kit::write(
            ctx, a, "Saving", "POST", kSubscription.path, std::move(*body),
            [](const Context&, const app& a, const jsonx::Value& v) {
              const jsonx::Value& s = jsonx::Get(v, "subscription");
              a.done(fmt::format("Saved {} · {} {}", clean(jsonx::Str(s, "name")),
                                 money(jsonx::Str(s, "amount"), jsonx::Str(s, "currency")),
                                 clean(jsonx::Str(s, "period"))),
                     kit::idAndUndo(jsonx::Str(s, "id"), v));
            });
      }));
  return c;
}

std::unique_ptr<Command> editCmd() {
  auto c = Command::make("edit <subscription>", "Change a subscription (only the fields you pass)");
  auto& f = c->own<subFlags>();
  f.bind(*c, true);
  c->args(exactly(1));
  c->run(run(
      [&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        if (auto ok = checkSub(cmd, f); !ok) return ok;
        if (auto ok =
                kit::somethingGiven(cmd, {"name", "amount", "status", "currency", "period",
                                          "next-renewal", "category", "account", "match", "note"});
            !ok)
          return ok;
        auto id = a.subscriptionID(ctx, cmd, args[0]);
        if (!id) return fail(id.error());
        auto body = subBody(ctx, a, cmd, f);
        if (!body) return fail(body.error());
        if (body->empty()) return fail(usagef(cmd, "nothing to change; pass at least one flag"));
        return patchSub(ctx, a, cmd, *id, std::move(*body), "Saved ");
      }));
  return c;
}

std::unique_ptr<Command> cancelCmd() {
  auto c =
      Command::make("cancel <subscription>",
                    "Mark a subscription cancelled (on --date, default today; --protocol keeps the "
                    "cancellation number)");
  c->example("  budgora subscriptions cancel Netflix --protocol 4471-22 --date 2026-11-30");
  auto& f = c->own<cancelFlags>();
  f.bind(*c);
  c->args(exactly(1));
  c->run(run(
      [&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        auto body = cancelBody(cmd, f);
        if (!body) return fail(body.error());
        auto id = a.subscriptionID(ctx, cmd, args[0]);
        if (!id) return fail(id.error());
        return patchSub(ctx, a, cmd, *id, std::move(*body), "Cancelled ");
      }));
  return c;
}

std::unique_ptr<Command> statusCmd(std::string use, std::string shortHelp, std::string status,
                                   std::string word) {
  auto c = Command::make(std::move(use), std::move(shortHelp));
  c->args(exactly(1));
  c->run(run([status, word](const Context& ctx, app& a, Command& cmd,
                            std::vector<std::string> args) -> Result<> {
    auto id = a.subscriptionID(ctx, cmd, args[0]);
    if (!id) return fail(id.error());
    jsonx::Object body;
    body.set("status", status);
    return patchSub(ctx, a, cmd, *id, std::move(body), word);
  }));
  return c;
}

std::unique_ptr<Command> deleteCmd() {
  auto c =
      Command::make("delete <subscription>",
                    "Delete a subscription (undoable; to keep its history, cancel it instead)");
  c->aliases({"rm"});
  auto& yes = kit::yesFlag(*c);
  c->args(exactly(1));
  c->run(run(
      [&yes](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        auto id = a.subscriptionID(ctx, cmd, args[0]);
        if (!id) return fail(id.error());
        auto path = kSubscription.itemPath(cmd, *id);
        if (!path) return fail(path.error());
        return kit::deleteOne(ctx, a, cmd, yes,
                              fmt::format("Delete the subscription {}?", quote(args[0])), *path,
                              [who = args[0]](const Context&, const app& a, const jsonx::Value& v) {
                                a.done("Deleted " + clean(who), undoHint(v));
                              });
      }));
  return c;
}

std::unique_ptr<Command> suggestionsCmd() {
  auto c =
      Command::make("suggestions", "Likely subscriptions found in your expenses and not saved yet");
  c->longHelp(kSuggestionsLong);
  c->args(noArgs());
  c->run(run([](const Context& ctx, app& a, Command&, std::vector<std::string>) -> Result<> {
    auto v = a.load(ctx, "Looking", "GET", kSubscription.path + "/suggestions");
    if (!v) return fail(v.error());
    return a.show(*v, [&] { printSuggestions(ctx, a, *v); });
  }));
  return c;
}

}  // namespace

std::unique_ptr<Command> newSubscriptionsCmd() {
  auto c = listCmd(Command::make(
      "subscriptions", "What you pay for regularly: list, add, edit, cancel, pause, suggestions"));
  c->aliases({"subscription", "subs"}).longHelp(kGroupLong).example(kGroupExample);
  c->add(listCmd(Command::make("list", "List subscriptions with the totals")));
  c->add(showCmd());
  c->add(addCmd());
  c->add(editCmd());
  c->add(cancelCmd());
  c->add(statusCmd("pause <subscription>", "Pause a subscription", "paused", "Paused "));
  c->add(statusCmd("resume <subscription>", "Make a paused or cancelled subscription active again",
                   "active", "Resumed "));
  c->add(deleteCmd());
  c->add(suggestionsCmd());
  return c;
}

}  // namespace budgora::cmd
