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

constexpr const char* kReport = "budget-vs-actual";

std::unique_ptr<Command> newShowCmd(std::unique_ptr<Command> c, std::string& month) {
  c->flag(month, "month", "the month, YYYY-MM (default: this month)");
  c->args(noArgs());
  c->run(run([&month](const Context& ctx, app& a, Command& cmd,
                      std::vector<std::string>) -> Result<> {
    if (auto ok = kit::checkMonth(cmd, "month", month); !ok) return ok;
    return kit::showBeside(
        ctx, a, "Loading your budget", std::string("reports/") + kReport + query({"month", month}),
        {}, [&](const jsonx::Value& v) { printers::printReport(kit::screen(a), kReport, v); });
  }));
  return c;
}

std::unique_ptr<Command> newSetCmd() {
  auto c = Command::make(
      "set", "Set the monthly (living) total, the business total and/or category budgets");
  c->longHelp(kSetLong);
  auto& f = c->own<setFlags>();
  c->flag(f.total, "total", "the monthly (living) total, or \"none\"");
  c->flag(f.business, "business", "the monthly business budget, or \"none\"");
  c->flag(f.categories, "category", "a category budget, name=amount or name=none (repeatable)");
  c->args(noArgs());
  c->run(run([&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string>) -> Result<> {
    auto body = setBody(cmd, f, [&](std::string_view w) { return a.categoryID(ctx, cmd, w); });
    if (!body) return fail(body.error());
    return kit::write(ctx, a, "Saving the budget", "PUT", "budget", std::move(*body),
                      [](const Context& ctx, const app& a, const jsonx::Value& v) {
                        const std::string currency = a.mainCurrency(ctx);
                        std::string line = "Budget saved";
                        if (const std::string t = jsonx::Str(v, "budgetTotal"); !t.empty())
                          line += ": " + money(t, currency) + " a month";
                        if (const std::string b = jsonx::Str(v, "businessBudget"); !b.empty())
                          line += " · business " + money(b, currency);
                        a.done(line);
                      });
  }));
  return c;
}

}  // namespace

std::unique_ptr<Command> newBudgetCmd() {
  auto group = Command::make(
      "budget",
      "The monthly budget (living) and the business budget: show them against spending, or set "
      "them");
  auto& month = group->own<std::string>();
  auto c = newShowCmd(std::move(group), month);
  c->longHelp(kGroupLong).example(kGroupExample);
  c->add(newShowCmd(Command::make("show", "Budget against spending per category"), month));
  c->add(newSetCmd());
  return c;
}

}  // namespace budgora::cmd
