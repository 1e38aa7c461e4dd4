// `expenses`: list and search the month's spending, show one expense, record,
// change and delete.
#include <fmt/format.h>

#include "cmd/expenses/expenses.h"

namespace budgora::cmd {

namespace {

using namespace expenses;
using kit::need;

constexpr const char* kGroupLong =
    "Expenses. With no subcommand it lists this month's (same as `budgora expenses list`).\n"
    "\"Not mine\" expenses are left out unless --owner other|all.";

constexpr const char* kGroupExample =
    "  budgora expenses\n"
    "  budgora expenses list --month 2026-10 --category Groceries --all --json\n"
    "  budgora expenses list --group business --account Visa\n"
    "  budgora expenses add 12.50 \"Coffee\" --category \"Eating out\"\n"
    "  budgora expenses add 40 \"Museum tickets\" --currency EUR --date 2026-11-02\n"
    "  budgora expenses edit 3f2c9a1e --amount 14 --note \"with cake\"\n"
    "  budgora expenses delete 3f2c9a1e 8b7d6c5a --yes";

constexpr const char* kAddLong =
    "Record an expense. The amount is in --currency (default your main currency) and is\n"
    "converted at the rate of its date. Without --category it goes to Other. The write is one\n"
    "change batch: `budgora undo <batch_id>` reverts it.";

constexpr const char* kAddExample =
    "  budgora expenses add 12.50 \"Coffee\" --category \"Eating out\"\n"
    "  budgora expenses add 30 \"Dinner\" --not-mine --label Ana";

constexpr const char* kEditExample =
    "  budgora expenses edit 3f2c9a1e --amount 14 --category Groceries\n"
    "  budgora expenses edit 3f2c9a1e --note \"\"";

// Builds the listing's path in steps that stop at the first error. The flag checks run before the
// name lookups, so a usage error is reported without looking anything up. The result carries ids,
// because listPath expects them already resolved.
Result<std::string> listRoute(const Context& ctx, const app& a, const Command& c,
                              const filters& f) {
  TRY(checkFilters(c, f));
  std::string accountID, categoryID;
  // Only names that were given are looked up; a filter left out reaches listPath as an empty id.
  // The account comes first, so with both names wrong the account's error is the one reported.
  if (!f.account.empty()) accountID = TRY(a.accountID(ctx, c, f.account));
  if (!f.category.empty()) categoryID = TRY(a.categoryID(ctx, c, f.category));
  return listPath(f, categoryID, accountID);
}

// Completes the body of `add` from its two positional arguments. Indexing args[0] and args[1]
// relies on the exactly(2) rule set in newExpensesCmd.
Result<> fromArgs(const fields&, const std::vector<std::string>& args, jsonx::Object& body) {
  body.set("amount", addAmount(args[0]));
  body.set("description", args[1]);
  // occurredOn is the key --date writes, so a date already in the body must win: with --date
  // 2026-11-02 that day stays, without the flag today's date goes in.
  if (!body.contains("occurredOn")) body.set("occurredOn", kit::today());
  return {};
}

}  // namespace

std::unique_ptr<Command> newExpensesCmd() {
  // What the detail view of `get` reads: printExpense shows account names as well as categories
  // and the main currency. The listing asks for less, since printList never touches accounts.
  const need names = need::currency | need::categories | need::accounts;
  // `add` and `edit` share one field table, whose rows say which of them are for edit alone. `add`
  // also needs fromArgs for its positional amount and description, which `edit` takes as flags.
  return kit::group(kExpense, "expenses", "List, search, add, edit and delete expenses")
      .aliases({"expense", "ex"})
      .longHelp(kGroupLong)
      .example(kGroupExample)
      .list<filters>({.label = "Loading expenses",
                      .bind = bindFilters,
                      .path = listRoute,
                      .page = &filters::page,
                      .needs = need::currency | need::categories,
                      .print = printList},
                     "List and search expenses (newest first)")
      .get({.shortHelp = "Show one expense in full", .needs = names, .print = printExpense})
      .add<fields>({.use = "add <amount> <description>",
                    .shortHelp = "Record an expense",
                    .longHelp = kAddLong,
                    .example = kAddExample,
                    .fields = &fieldTable(),
                    .args = exactly(2),
                    .finish = fromArgs,
                    .done = printRecorded})
      .edit<fields>({.shortHelp = "Change an expense (only the fields you pass)",
                     .example = kEditExample,
                     .fields = &fieldTable(),
                     .done = kit::saved("expense")})
      .remove("Delete one or more expenses (each can be undone)")
      .build();
}

}  // namespace budgora::cmd
