// `budget`: the month's budget against spending, and `budget set` for the
// living total, the business total and category budgets in one write.
#include <fmt/format.h>

#include "cmd/budget/budget.h"
#include "cmd/printers/printers.h"

namespace budgora::cmd {

namespace {

using namespace budget;

constexpr const char* kGroupLong =
    "The monthly budget. With no subcommand it shows budget against spending per category\n"
    "(the budget-vs-actual report). The monthly total is the living budget; business spending\n"
    "(categories in the business group) has its own optional budget (--business).";

constexpr const char* kGroupExample =
    "  budgora budget\n"
    "  budgora budget set --total 2500\n"
    "  budgora budget set --business 1200\n"
    "  budgora budget set --category Groceries=450 --category Eating=300 --category Pets=none";

constexpr const char* kSetLong =
    "Set the monthly total (--total, the living budget; \"none\" to remove), the business budget\n"
    "(--business, \"none\" to remove) and category budgets (--category name=amount, repeatable;\n"
    "amount \"none\" removes it). One change batch, undoable.";

// Used for both the request path and the printer, so the report that is loaded and the way it is
// printed stay matched.
constexpr const char* kReport = "budget-vs-actual";

struct showFlags {
  std::string month;
};

kit::listVerb<showFlags> showing() {
  return {.label = "Loading your budget",
          .bind =
              [](Command& c, showFlags& f) {
                c.flag(f.month, "month", "the month, YYYY-MM (default: this month)");
              },
          .path = [](const Context&, const app&, const Command& c,
                     const showFlags& f) -> Result<std::string> {
            // The month is checked before the path is built, so a bad one ends here with the error
            // and no path is returned.
            TRY(kit::checkMonth(c, "month", f.month));
            return std::string("reports/") + kReport + query({"month", f.month});
          },
          .print = [](const kit::screen& s, const jsonx::Value& v,
                      const kit::lookups&) { printers::printReport(s, kReport, v); }};
}

void printSaved(const kit::screen& s, const jsonx::Value& v, const kit::lookups& l) {
  std::string line = "Budget saved";
  // Each total is printed only if the answer has one. An answer with neither gives a plain "Budget
  // saved", and one with only the business total gives "Budget saved · business" and the amount.
  if (const std::string t = jsonx::Str(v, "budgetTotal"); !t.empty())
    line += ": " + money(t, l.currency) + " a month";
  if (const std::string b = jsonx::Str(v, "businessBudget"); !b.empty())
    line += " · business " + money(b, l.currency);
  s.done(line);
}

std::unique_ptr<Command> newSetCmd() {
  auto c = Command::make(
      "set", "Set the monthly (living) total, the business total and/or category budgets");
  c->longHelp(kSetLong);
  // The record is owned by the command. The flags are bound to its members and the run handler
  // below captures it by reference, so it has to live as long as the command does.
  auto& f = c->own<setFlags>();
  c->flag(f.total, "total", "the monthly (living) total, or \"none\"");
  c->flag(f.business, "business", "the monthly business budget, or \"none\"");
  c->flag(f.categories, "category", "a category budget, name=amount or name=none (repeatable)");
  c->args(noArgs());
  c->run(run([&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string>) -> Result<> {
    // Category names are looked up while the body is built, through the callback, which keeps
    // setBody free of the app. A usage error or a failed lookup returns from here, before the
    // write.
    jsonx::Object body =
        TRY(setBody(cmd, f, [&](std::string_view w) { return a.categoryID(ctx, cmd, w); }));
    // One PUT carries the totals and the categories together. The currency is asked for because
    // printSaved formats its amounts with it.
    return kit::writeBeside(ctx, a, "Saving the budget", "PUT", "budget", std::move(body),
                            kit::need::currency, printSaved);
  }));
  return c;
}

}  // namespace

std::unique_ptr<Command> newBudgetCmd() {
  const kit::resource budget{.noun = "budget", .path = "budget", .item = ""};
  // The flag type given to `list` has to be the one `showing` is made for, since its bind fills
  // that record and its path reads it.
  return kit::group(budget, "budget",
                    "The monthly budget (living) and the business budget: show them against "
                    "spending, or set them")
      .longHelp(kGroupLong)
      .example(kGroupExample)
      .list<showFlags>(showing(), "Budget against spending per category", "show")
      .command(newSetCmd())
      .build();
}

}  // namespace budgora::cmd
