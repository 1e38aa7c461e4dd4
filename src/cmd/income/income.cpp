// `income`: list and search money coming in, show one record, record, change
// and delete.
#include <fmt/format.h>

#include "cmd/income/income.h"

namespace budgora::cmd {

namespace {

using namespace income;
using kit::need;

constexpr const char* kGroupExample =
    "  budgora income\n"
    "  budgora income list --from 2026-01-01 --kind dividends --all --json\n"
    "  budgora income add 12000 \"Dividends\" --kind dividends --account \"Main checking\"\n"
    "  budgora income edit 3f2a… --amount 12500\n"
    "  budgora income delete 3f2a… --yes";

constexpr const char* kAddLong =
    "Record income. The amount is in --currency (default your main currency), converted at the\n"
    "rate of its date. --kind defaults to other. One change batch: `budgora undo <batch_id>`.";

// The kinds are joined from kinds(), so this help lists the same words that the --kind flag is
// checked against.
std::string groupLong() {
  return fmt::format(
      "Income. With no subcommand it lists this month's. Kinds: {}.\n"
      "Money a person pays back is not income: record it with `budgora people repaid`.",
      fmt::join(kinds(), ", "));
}

// The filters are checked before the account is resolved, so a usage error ends the command before
// any lookup of the account name.
Result<std::string> listRoute(const Context& ctx, const app& a, const Command& c,
                              const filters& f) {
  TRY(checkFilters(c, f));
  std::string accountID;
  // Without --account nothing is resolved and the id stays empty. A failed lookup returns its
  // error here, and no path is built.
  if (!f.account.empty()) accountID = TRY(a.accountID(ctx, c, f.account));
  return listPath(f, accountID);
}

// Reading args[0] and args[1] relies on the exactly(2) set on the add command below. The amount
// goes through amountArg, while the description is sent as typed.
Result<> fromArgs(const fields&, const std::vector<std::string>& args, jsonx::Object& body) {
  body.set("amount", amountArg(args[0]));
  body.set("description", args[1]);
  // Today is only a fallback: with --date 2026-11-30 the body already holds occurredOn, and that
  // date is kept.
  if (!body.contains("occurredOn")) body.set("occurredOn", kit::today());
  return {};
}

}  // namespace

// Add and edit share fieldTable(), so a new flag there reaches both unless its verbs limit it. The
// list passes from bindFilters to listRoute to printList, all working on the same filters record.
std::unique_ptr<Command> newIncomeCmd() {
  // The list and detail printers read both the main currency and the account names from the
  // lookups, so both must be asked for here.
  const need names = need::currency | need::accounts;
  return kit::group(kIncome, "income",
                    "Money in: list, add, edit and delete income (dividends, salary, services, …)")
      .longHelp(groupLong())
      .example(kGroupExample)
      .list<filters>({.label = "Loading income",
                      .bind = bindFilters,
                      .path = listRoute,
                      .page = &filters::page,
                      .needs = names,
                      .print = printList},
                     "List and search income (newest first)")
      .get({.shortHelp = "Show one income in full", .needs = names, .print = printIncome})
      .add<fields>({.use = "add <amount> <description>",
                    .shortHelp = "Record income",
                    .longHelp = kAddLong,
                    .example = "  budgora income add 8000 \"Dev services, November\" --kind "
                               "services --date 2026-11-30",
                    .fields = &fieldTable(),
                    .args = exactly(2),
                    .finish = fromArgs,
                    .done = printRecorded})
      .edit<fields>({.shortHelp = "Change an income (only the fields you pass)",
                     .example = "  budgora income edit 3f2a… --kind salary --account none",
                     .fields = &fieldTable(),
                     .done = kit::saved("income")})
      .remove("Delete one or more income records (each can be undone)")
      .build();
}

}  // namespace budgora::cmd
