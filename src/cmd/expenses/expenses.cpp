// `expenses`: list and search the month's spending, show one expense, record,
// change and delete.
#include <fmt/format.h>

#include "cmd/expenses/expenses.h"

namespace budgora::cmd {

namespace {

using namespace expenses;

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

Result<> listExpenses(const Context& ctx, app& a, const Command& c, const filters& f) {
  if (auto ok = checkFilters(c, f); !ok) return ok;
  std::string accountID, categoryID;
  if (!f.account.empty()) {
    auto id = a.accountID(ctx, c, f.account);
    if (!id) return fail(id.error());
    accountID = std::move(*id);
  }
  if (!f.category.empty()) {
    auto id = a.categoryID(ctx, c, f.category);
    if (!id) return fail(id.error());
    categoryID = std::move(*id);
  }
  // The names and the currency the table needs load beside the list, not after it.
  std::string currency;
  kit::listing l{
      .label = "Loading expenses",
      .path = listPath(f, categoryID, accountID),
      .page = &f.page,
      .beside = {[&] { (void)a.categories(ctx); }, [&] { currency = a.mainCurrency(ctx); }}};
  return kit::list(ctx, a, l, [&](const jsonx::Value& doc) {
    const jsonx::Array& items = jsonx::List(doc, "items");
    if (items.empty()) {
      a.info("No expenses match.");
      return;
    }
    a.expenseTable(items, currency, a.categoryByID(ctx));
    a.moreLine(doc,
               fmt::format("{} expenses · net {}", items.size(), money(netOf(items), currency)));
  });
}

Result<> addExpense(const Context& ctx, app& a, const Command& c, const fields& f,
                    const std::vector<std::string>& args) {
  auto body = fieldsBody(ctx, a, c, f, false);
  if (!body) return fail(body.error());
  std::string_view amount = args[0];
  if (amount.starts_with('$')) amount.remove_prefix(1);
  body->set("amount", amount);
  body->set("description", args[1]);
  if (!body->contains("occurredOn")) body->set("occurredOn", kit::today());
  return kit::write(
      ctx, a, "Recording", "POST", kExpense.path, std::move(*body),
      [](const Context& ctx, const app& a, const jsonx::Value& v) {
        const jsonx::Value& e = jsonx::Get(v, "expense");
        a.done(fmt::format("Recorded {} · {} on {}",
                           money(jsonx::Str(e, "amount"), a.mainCurrency(ctx)),
                           clean(jsonx::Str(e, "description")), clean(jsonx::Str(e, "occurredOn"))),
               kit::idAndUndo(jsonx::Str(e, "id"), v));
      });
}

Result<> editExpense(const Context& ctx, app& a, const Command& c, const fields& f,
                     const std::string& id) {
  return kit::editItem(
      ctx, a, c, kExpense, id, [&] { return fieldsBody(ctx, a, c, f, true); },
      kit::savedLine("expense"));
}

std::unique_ptr<Command> newListCmd(std::unique_ptr<Command> c) {
  auto& f = c->own<filters>();
  bindFilters(*c, f);
  c->args(noArgs());
  c->run(run([&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string>) {
    return listExpenses(ctx, a, cmd, f);
  }));
  return c;
}

std::unique_ptr<Command> newAddCmd() {
  auto c = Command::make("add <amount> <description>", "Record an expense");
  c->longHelp(kAddLong).example(kAddExample);
  auto& f = c->own<fields>();
  bindFields(*c, f, false);
  c->args(exactly(2));
  c->run(run([&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) {
    return addExpense(ctx, a, cmd, f, args);
  }));
  return c;
}

std::unique_ptr<Command> newEditCmd() {
  auto c = Command::make("edit <id>", "Change an expense (only the fields you pass)");
  c->example(kEditExample);
  auto& f = c->own<fields>();
  bindFields(*c, f, true);
  c->args(exactly(1));
  c->run(run([&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) {
    return editExpense(ctx, a, cmd, f, args[0]);
  }));
  return c;
}

}  // namespace

std::unique_ptr<Command> newExpensesCmd() {
  auto c = newListCmd(Command::make("expenses", "List, search, add, edit and delete expenses"));
  c->aliases({"expense", "ex"}).longHelp(kGroupLong).example(kGroupExample);
  c->add(newListCmd(Command::make("list", "List and search expenses (newest first)")));
  c->add(kit::getCmd(kExpense, "Show one expense in full",
                     [](const Context& ctx, const app& a, const jsonx::Value& v) {
                       printExpense(ctx, a, jsonx::Get(v, "expense"));
                     }));
  c->add(newAddCmd());
  c->add(newEditCmd());
  c->add(kit::deleteManyCmd(kExpense, "Delete one or more expenses (each can be undone)"));
  return c;
}

}  // namespace budgora::cmd
