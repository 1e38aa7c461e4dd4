// `planned`: one-off future money with a due date, which the projection adds
// to its month: list, show, add, change and delete.
#include "cmd/planned/planned.h"

namespace budgora::cmd {

namespace {

using namespace planned;
using kit::need;

constexpr const char* kGroupLong =
    "Planned items: one-off future expenses or income with a date, which `budgora projection`\n"
    "adds to their month. With no subcommand it lists those due today or later.";

constexpr const char* kGroupExample =
    "  budgora planned\n"
    "  budgora planned add 15000 \"Birth costs\" --date 2027-02-10\n"
    "  budgora planned add 30000 \"Year-end bonus\" --date 2026-12-20 --kind income\n"
    "  budgora planned edit 3f2a… --amount 16000\n"
    "  budgora planned delete 3f2a… --yes";

// Fits listPath into the signature the group's list expects. The context and the app are dropped
// because the path depends on the flags alone.
Result<std::string> listRoute(const Context&, const app&, const Command& c, const filters& f) {
  return listPath(c, f);
}

// Indexes args without a check and relies on exactly(2) in the add command. The amount goes
// through amountArg, the description is taken as typed, so one of several words must be quoted to
// count as a single argument.
Result<> fromArgs(const fields&, const std::vector<std::string>& args, jsonx::Object& body) {
  body.set("amount", amountArg(args[0]));
  body.set("description", args[1]);
  return {};
}

}  // namespace

// Add and edit share one field table; its edit-only rows keep --amount and --description off add,
// where both are positional arguments. The list asks for the currency since its amounts are
// compared with the main one, whereas the printers of add and edit use the item's own currency or
// show no amount, so they need no lookups.
std::unique_ptr<Command> newPlannedCmd() {
  return kit::group(kPlanned, "planned",
                    "One-off future money (a birth, a car tax, a bonus) that the projection counts")
      .longHelp(kGroupLong)
      .example(kGroupExample)
      .list<filters>({.label = "Loading",
                      .bind = bindFilters,
                      .path = listRoute,
                      .needs = need::currency,
                      .print = printList},
                     "List planned items by date")
      .get({.shortHelp = "Show one planned item", .print = printItem})
      .add<fields>(
          {.use = "add <amount> <description>",
           .shortHelp = "Plan a one-off future expense (or --kind income); --date is required",
           .fields = &fieldTable(),
           .args = exactly(2),
           .finish = fromArgs,
           .needs = need::none,
           .done = printPlanned,
           .label = "Saving"})
      .edit<fields>({.shortHelp = "Change a planned item (only the fields you pass)",
                     .fields = &fieldTable(),
                     .needs = need::none,
                     .done = printSaved,
                     .label = "Saving"})
      .remove("Delete one or more planned items (each can be undone)")
      .build();
}

}  // namespace budgora::cmd
