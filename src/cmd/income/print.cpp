#include "cmd/income/income.h"

namespace budgora::cmd::income {

namespace {

// The amount in the main currency, after the amount as typed when it was
// typed in another currency; all of it green at a colour terminal.
cell amountCell(const ui::Term& t, const jsonx::Value& i, std::string_view currency) {
  cell amount = styled(t, &ui::Term::Green, money(jsonx::Str(i, "amount"), currency));
  const std::string original = jsonx::Str(i, "originalCurrency");
  if (original.empty() || original == currency) return amount;
  cell typed = styled(t, &ui::Term::Dim, money(jsonx::Str(i, "originalAmount"), original) + " → ");
  return styled(t, &ui::Term::Green, typed) + amount;
}

}  // namespace

void printTable(const Context& ctx, const app& a, const jsonx::Array& items,
                std::string_view currency) {
  const ui::Term& t = a.out;
  table tb{.headers = {"DATE", "DESCRIPTION", "KIND", "ACCOUNT", "AMOUNT", "ID"},
           .rows = {},
           .right = {4}};
  tb.rows.reserve(items.size());
  for (const jsonx::Value& i : items) {
    const std::string text = jsonx::Str(i, "description");
    cell account(a.accountName(ctx, jsonx::Str(i, "accountId")));
    tb.rows.push_back({jsonx::Str(i, "occurredOn"), t.Color ? cell(one(text, 38)) : cell(text),
                       jsonx::Str(i, "kind"), account.empty() ? cell("—") : account,
                       amountCell(t, i, currency), kit::idCell(t, jsonx::Str(i, "id"))});
  }
  tb.print(*a.stdOut, t);
  a.stdOut->flush();
}

void printIncome(const Context& ctx, const app& a, const jsonx::Value& i) {
  const std::string currency = a.mainCurrency(ctx);
  kit::detail d{.width = 13, .rows = {}};
  d.row("Description", jsonx::Str(i, "description"));
  d.row("Date", jsonx::Str(i, "occurredOn"));
  d.row("Amount", money(jsonx::Str(i, "amount"), currency));
  d.row("Kind", jsonx::Str(i, "kind"));
  const std::string original = jsonx::Str(i, "originalCurrency");
  if (!original.empty() && original != currency)
    d.row("Original",
          money(jsonx::Str(i, "originalAmount"), original) + " at " + jsonx::Str(i, "fxRate"));
  if (const std::string account = jsonx::Str(i, "accountId"); !account.empty()) {
    cell name(a.accountName(ctx, account));
    d.row("Account", name.empty() ? cell(account) : name);
  }
  if (const std::string note = jsonx::Str(i, "note"); !note.empty()) d.row("Note", note);
  if (const std::string import = jsonx::Str(i, "importId"); !import.empty())
    d.row("Import", import);
  d.row("Source", jsonx::Str(i, "source"));
  d.row("Added", jsonx::Str(i, "createdAt"));
  d.row("ID", jsonx::Str(i, "id"));
  d.print(a.out);
}

}  // namespace budgora::cmd::income
