// `income`: list and search money coming in, show one record, record, change
// and delete.
#include <fmt/format.h>

#include "cmd/income/income.h"

namespace budgora::cmd {

namespace {

using namespace income;

constexpr const char* kGroupExample =
    "  budgora income\n"
    "  budgora income list --from 2026-01-01 --kind dividends --all --json\n"
    "  budgora income add 12000 \"Dividends\" --kind dividends --account \"Main checking\"\n"
    "  budgora income edit 3f2a… --amount 12500\n"
    "  budgora income delete 3f2a… --yes";

constexpr const char* kAddLong =
    "Record income. The amount is in --currency (default your main currency), converted at the\n"
    "rate of its date. --kind defaults to other. One change batch: `budgora undo <batch_id>`.";

std::string groupLong() {
  return fmt::format(
      "Income. With no subcommand it lists this month's. Kinds: {}.\n"
      "Money a person pays back is not income: record it with `budgora people repaid`.",
      fmt::join(kinds(), ", "));
}

Result<> listIncome(const Context& ctx, app& a, const Command& c, const filters& f) {
  if (auto ok = checkFilters(c, f); !ok) return ok;
  std::string accountID;
  if (!f.account.empty()) {
    auto id = a.accountID(ctx, c, f.account);
    if (!id) return fail(id.error());
    accountID = std::move(*id);
  }
  // The currency and the account names the table needs load beside the list.
  std::string currency;
  kit::listing l{
      .label = "Loading income",
      .path = listPath(f, accountID),
      .page = &f.page,
      .beside = {[&] { currency = a.mainCurrency(ctx); }, [&] { (void)a.accounts(ctx); }}};
  return kit::list(ctx, a, l, [&](const jsonx::Value& doc) {
    const jsonx::Array& items = jsonx::List(doc, "items");
    if (items.empty()) {
      a.info("No income matches. Record some: budgora income add 5000 \"Salary\" --kind salary");
      return;
    }
    printTable(ctx, a, items, currency);
    a.moreLine(doc, summary(items, currency));
  });
}

Result<> addIncome(const Context& ctx, app& a, const Command& c, const fields& f,
                   const std::vector<std::string>& args) {
  auto body = fieldsBody(ctx, a, c, f, false);
  if (!body) return fail(body.error());
  body->set("amount", amountArg(args[0]));
  body->set("description", args[1]);
  if (!body->contains("occurredOn")) body->set("occurredOn", kit::today());
  return kit::write(
      ctx, a, "Recording", "POST", kIncome.path, std::move(*body),
      [](const Context& ctx, const app& a, const jsonx::Value& v) {
        const jsonx::Value& i = jsonx::Get(v, "income");
        a.done(fmt::format("Recorded {} · {} ({}) on {}",
                           money(jsonx::Str(i, "amount"), a.mainCurrency(ctx)),
                           clean(jsonx::Str(i, "description")), clean(jsonx::Str(i, "kind")),
                           clean(jsonx::Str(i, "occurredOn"))),
               kit::idAndUndo(jsonx::Str(i, "id"), v));
      });
}

Result<> editIncome(const Context& ctx, app& a, const Command& c, const fields& f,
                    const std::string& id) {
  return kit::editItem(
      ctx, a, c, kIncome, id, [&] { return fieldsBody(ctx, a, c, f, true); },
      kit::savedLine("income"));
}

std::unique_ptr<Command> newListCmd(std::unique_ptr<Command> c) {
  auto& f = c->own<filters>();
  bindFilters(*c, f);
  c->args(noArgs());
  c->run(run([&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string>) {
    return listIncome(ctx, a, cmd, f);
  }));
  return c;
}

std::unique_ptr<Command> newAddCmd() {
  auto c = Command::make("add <amount> <description>", "Record income");
  c->longHelp(kAddLong).example(
      "  budgora income add 8000 \"Dev services, November\" --kind services --date 2026-11-30");
  auto& f = c->own<fields>();
  bindFields(*c, f, false);
  c->args(exactly(2));
  c->run(run([&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) {
    return addIncome(ctx, a, cmd, f, args);
  }));
  return c;
}

std::unique_ptr<Command> newEditCmd() {
  auto c = Command::make("edit <id>", "Change an income (only the fields you pass)");
  c->example("  budgora income edit 3f2a… --kind salary --account none");
  auto& f = c->own<fields>();
  bindFields(*c, f, true);
  c->args(exactly(1));
  c->run(run([&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) {
    return editIncome(ctx, a, cmd, f, args[0]);
  }));
  return c;
}

}  // namespace

std::unique_ptr<Command> newIncomeCmd() {
  auto c = newListCmd(Command::make(
      "income", "Money in: list, add, edit and delete income (dividends, salary, services, …)"));
  c->longHelp(groupLong()).example(kGroupExample);
  c->add(newListCmd(Command::make("list", "List and search income (newest first)")));
  c->add(kit::getCmd(kIncome, "Show one income in full",
                     [](const Context& ctx, const app& a, const jsonx::Value& v) {
                       printIncome(ctx, a, jsonx::Get(v, "income"));
                     }));
  c->add(newAddCmd());
  c->add(newEditCmd());
  c->add(kit::deleteManyCmd(kIncome, "Delete one or more income records (each can be undone)"));
  return c;
}

}  // namespace budgora::cmd
