#include "cmd/expenses/expenses.h"

namespace budgora::cmd::expenses {

cell categoryCell(const ui::Term& t, const std::map<std::string, jsonx::Value>& cats,
                  const std::string& id) {
  auto it = cats.find(id);
  if (it == cats.end()) return "—";
  cell name(jsonx::Str(it->second, "name"));
  if (name.empty()) return "—";
  return dot(t, jsonx::Str(it->second, "colorKey")) + name;
}

void printExpense(const Context& ctx, const app& a, const jsonx::Value& e) {
  const std::string currency = a.mainCurrency(ctx);
  const auto cats = a.categoryByID(ctx);
  const ui::Term& t = a.out;
  kit::detail d{.width = 13, .rows = {}};
  d.row("Description", jsonx::Str(e, "description"));
  d.row("Date", jsonx::Str(e, "occurredOn"));
  d.row("Amount", amountCell(t, e, currency));
  const std::string original = jsonx::Str(e, "originalCurrency");
  if (!original.empty() && original != currency)
    d.row("Original",
          money(jsonx::Str(e, "originalAmount"), original) + " at " + jsonx::Str(e, "fxRate"));
  cell category = categoryCell(t, cats, jsonx::Str(e, "categoryId"));
  auto cat = cats.find(jsonx::Str(e, "categoryId"));
  if (cat != cats.end() && jsonx::Str(cat->second, "group") == "business")
    category += " (business)";
  d.row("Category", category);
  if (const std::string account = jsonx::Str(e, "accountId"); !account.empty()) {
    cell name(a.accountName(ctx, account));
    d.row("Account", name.empty() ? cell(account) : name);
  }
  if (jsonx::Str(e, "kind") == "refund") d.row("Kind", "refund");
  if (jsonx::Str(e, "owner") == "other") {
    cell label(jsonx::Str(e, "otherLabel"));
    d.row("Not mine", trimSpace(label.str()).empty() ? "yes" : label);
  }
  if (const std::string note = jsonx::Str(e, "note"); !note.empty()) d.row("Note", note);
  if (const std::string card = jsonx::Str(e, "cardLast4"); !card.empty())
    d.row("Card", "••" + card);
  if (const std::string no = jsonx::Str(e, "installmentNo"); !no.empty())
    d.row("Installment", no + " of " + jsonx::Str(e, "installmentTotal"));
  d.row("Source", jsonx::Str(e, "source"));
  d.row("Added", jsonx::Str(e, "createdAt"));
  d.row("ID", jsonx::Str(e, "id"));
  d.print(t);
}

}  // namespace budgora::cmd::expenses

namespace budgora::cmd {

void app::expenseTable(const jsonx::Array& items, std::string_view currency,
                       const std::map<std::string, jsonx::Value>& cats) const {
  const ui::Term& t = out;
  table tb{
      .headers = {"DATE", "DESCRIPTION", "CATEGORY", "AMOUNT", "ID"}, .rows = {}, .right = {3}};
  tb.rows.reserve(items.size());
  for (const jsonx::Value& e : items) {
    const std::string text = jsonx::Str(e, "description");
    cell description = t.Color ? cell(one(text, 38)) : cell(text);
    if (jsonx::Str(e, "owner") == "other") {
      cell label(jsonx::Str(e, "otherLabel"));
      if (trimSpace(label.str()).empty()) label = "someone else";
      description += styled(t, &ui::Term::Dim, " (not mine: " + label + ")");
    }
    cell amount = amountCell(t, e, currency);
    const std::string original = jsonx::Str(e, "originalCurrency");
    if (!original.empty() && original != currency)
      amount = styled(t, &ui::Term::Dim, money(jsonx::Str(e, "originalAmount"), original) + " → ") +
               amount;
    tb.rows.push_back({jsonx::Str(e, "occurredOn"), std::move(description),
                       expenses::categoryCell(t, cats, jsonx::Str(e, "categoryId")),
                       std::move(amount), kit::idCell(t, jsonx::Str(e, "id"))});
  }
  tb.print(*stdOut, t);
  stdOut->flush();
}

}  // namespace budgora::cmd
