// `subscriptions` (aliases `subscription`, `subs`): what the user pays for
// regularly, with the service's monthly equivalents, totals and suggestions.
#include <fmt/format.h>

#include "cmd/subscriptions/subscriptions.h"

namespace budgora::cmd {

namespace {

using namespace subscriptions;
using kit::need;

constexpr const char* kGroupLong =
    "Subscriptions you pay. With no subcommand it lists them, active first, with the monthly\n"
    "equivalent and the totals (living / business, from the category's group). A subscription\n"
    "is given by name or id. --match is text that appears in its charges, so that its last\n"
    "charge (and a charge after cancelling) can be found.";

// Adjacent literals are joined, so only "\n" ends a printed line: the piece ending in "--category
// " and the one starting with "Work" form a single command.
constexpr const char* kGroupExample =
    "  budgora subscriptions\n"
    "  budgora subscriptions list --renewing 14\n"
    "  budgora subscriptions add Netflix 15.99 --next-renewal 2026-12-03 --category Leisure\n"
    "  budgora subscriptions add \"Cloud storage\" 99 --currency USD --period yearly --category "
    "Work --match \"CLOUDSTORE\"\n"
    "  budgora subscriptions cancel Netflix --protocol 4471-22\n"
    "  budgora subscriptions suggestions";

// The thresholds quoted here belong to the service, which does the search; nothing in this command
// computes them, so the text has to follow the service if they change.
constexpr const char* kSuggestionsLong =
    "Charges that repeat in your own expenses (monthly: 3 of the last 4 months; yearly: about 12\n"
    "months apart) and are not saved as subscriptions. Save one with `budgora subscriptions add`.";

// Fits listPath to the callback the group builder expects. The context and the app go unused,
// because the path depends on the flags alone.
Result<std::string> listRoute(const Context&, const app&, const Command& c, const listFlags& f) {
  return listPath(c, f);
}

Result<> fromArgs(const subFields&, const std::vector<std::string>& args, jsonx::Object& body) {
  body.set("name", args[0]);
  body.set("amount", amountArg(args[1]));
  return {};
}

// Cancelling checks its flags before the name is looked up.
std::unique_ptr<Command> cancelCmd() {
  auto c =
      Command::make("cancel <subscription>",
                    "Mark a subscription cancelled (on --date, default today; --protocol keeps the "
                    "cancellation number)");
  c->example("  budgora subscriptions cancel Netflix --protocol 4471-22 --date 2026-11-30");
  // The command keeps this record, so the reference captured by the run callback is still good
  // after this function has returned.
  auto& f = c->own<cancelFields>();
  kit::bind(*c, f, cancelTable(), false);
  // Guarantees that args[0] exists when the callback looks the subscription up.
  c->args(exactly(1));
  c->run(run(
      [&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        // Built from the same table that bound the flags above; the two must match, or a flag
        // could be accepted and never reach the body. TRY returns at once on a bad value, before
        // any lookup.
        jsonx::Object body = TRY(kit::bodyOf(ctx, a, cmd, f, cancelTable(), false));
        // The status is not a flag of cancel, so it is added by hand. `cancel Netflix --protocol
        // 4471-22` thus sends cancellationProtocol and status in one PATCH, and the two cannot be
        // saved apart.
        body.set("status", "cancelled");
        const std::string path = TRY(kit::itemRoute(ctx, a, cmd, kSubscription, args[0]));
        return kit::writeBeside(ctx, a, "Saving", "PATCH", path, std::move(body), need::none,
                                changed("Cancelled "));
      }));
  return c;
}

// pause and resume: a change of the status alone.
kit::actionVerb<> setStatus(std::string use, std::string shortHelp, std::string status,
                            std::string word) {
  // The verb is used long after this call returns, so its callbacks own what they need: body holds
  // a copy of status, and done holds the printer that changed() made from word.
  return {.use = std::move(use),
          .shortHelp = std::move(shortHelp),
          .label = "Saving",
          .method = "PATCH",
          .body = [status](const Context&, const app&, const Command&, const kit::noFlags&,
                           const std::vector<std::string>&) -> Result<Body> {
            // A new object for each run, holding one key: pause sends status "paused", resume
            // sends "active". The current status is not looked at, which is why resume serves
            // paused and cancelled subscriptions alike, and the cancellation date and protocol are
            // not part of the request.
            jsonx::Object body;
            body.set("status", status);
            return Body(std::move(body));
          },
          .done = [print = changed(std::move(word))](
                      const kit::screen& s, const jsonx::Value& v, const kit::lookups& l,
                      const std::vector<std::string>&) { print(s, v, l); }};
}

// Deleting sends no body of its own, and it is the one verb here that sets a question to confirm.
kit::actionVerb<> deleting() {
  return {.use = "delete <subscription>",
          .shortHelp = "Delete a subscription (undoable; to keep its history, cancel it instead)",
          .label = "Deleting",
          .method = "DELETE",
          .bind = [](Command& c, kit::noFlags&) { c.aliases({"rm"}); },
          .question = "Delete the subscription {}?",
          .done =
              [](const kit::screen& s, const jsonx::Value& v, const kit::lookups&,
                 const std::vector<std::string>& args) {
                // Repeats the word the user typed, so deleting by id reports the id. The printers
                // made by changed() are not given the arguments and take the name from the answer
                // instead.
                s.done("Deleted " + clean(args[0]), undoHint(v));
              }};
}

// Only the name and the help are set here; the request and the printer are attached where
// newSubscriptionsCmd passes this command to listing().
std::unique_ptr<Command> suggestionsCmd() {
  auto c =
      Command::make("suggestions", "Likely subscriptions found in your expenses and not saved yet");
  c->longHelp(kSuggestionsLong);
  return c;
}

}  // namespace

// Assembles the group in one builder chain. Most verbs are described as data: a path or body
// callback, a label and a printer. Cancel arrives as a finished command, since its body mixes
// flags with a fixed status. Add and edit point at the same fieldTable, so a change to a shared
// row alters both.
std::unique_ptr<Command> newSubscriptionsCmd() {
  return kit::group(kSubscription, "subscriptions",
                    "What you pay for regularly: list, add, edit, cancel, pause, suggestions")
      .aliases({"subscription", "subs"})
      .longHelp(kGroupLong)
      .example(kGroupExample)
      .list<listFlags>({.label = "Loading subscriptions",
                        .bind = bindList,
                        .path = listRoute,
                        .needs = need::categories,
                        .print = printSubscriptions},
                       "List subscriptions with the totals")
      .get({.shortHelp = "Show one subscription in full",
            .needs = need::currency | need::categories | need::accounts,
            .print = printSubscription,
            .use = "show <subscription>"})
      .add<subFields>({.use = "add <name> <amount>",
                       .shortHelp = "Save a subscription (monthly unless --period)",
                       .fields = &fieldTable(),
                       .args = exactly(2),
                       .finish = fromArgs,
                       .needs = need::none,
                       .done = printAdded,
                       .label = "Saving"})
      .edit<subFields>({.use = "edit <subscription>",
                        .shortHelp = "Change a subscription (only the fields you pass)",
                        .fields = &fieldTable(),
                        .needs = need::none,
                        .done = changed("Saved "),
                        .label = "Saving"})
      .command(cancelCmd())
      .action(setStatus("pause <subscription>", "Pause a subscription", "paused", "Paused "))
      .action(setStatus("resume <subscription>",
                        "Make a paused or cancelled subscription active again", "active",
                        "Resumed "))
      .action(deleting())
      .listing<kit::noFlags>(suggestionsCmd(),
                             {.label = "Looking",
                              .path = [](const Context&, const app&, const Command&,
                                         const kit::noFlags&) -> Result<std::string> {
                                // Gives "subscriptions/suggestions"; the slash is added here
                                // because the resource's path has none at its end.
                                return kSubscription.path + "/suggestions";
                              },
                              .needs = need::currency | need::categories,
                              .print = printSuggestions})
      .build();
}

}  // namespace budgora::cmd
