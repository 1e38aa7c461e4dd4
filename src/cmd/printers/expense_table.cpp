/*
 * Prints expenses as a table, with the category looked up by id in a map the caller supplies. Rows
 * marked as someone else's get a note after the description, and foreign amounts show the original
 * before the main-currency figure.
 */
#include "cmd/printers/printers.h"

namespace budgora::cmd::printers {

cell categoryCell(const ui::Term& t, const std::map<std::string, jsonx::Value>& cats,
                  const std::string& id) {
  auto it = cats.find(id);
  // An id missing from the map and a category without a name both end as a dash, without a colour
  // dot.
  if (it == cats.end()) return "—";
  cell name(jsonx::Str(it->second, "name"));
  if (name.empty()) return "—";
  return dot(t, jsonx::Str(it->second, "colorKey")) + name;
}

void expenseTable(const kit::screen& s, const jsonx::Array& items, std::string_view currency,
                  const std::map<std::string, jsonx::Value>& cats) {
  const ui::Term& t = s.out();
  table tb{
      .headers = {"DATE", "DESCRIPTION", "CATEGORY", "AMOUNT", "ID"}, .rows = {}, .right = {3}};
  tb.rows.reserve(items.size());
  for (const jsonx::Value& e : items) {
    const std::string text = jsonx::Str(e, "description");
    // The limit of 38 applies only when colour is on; otherwise the whole text is kept.
    cell description = t.Color ? cell(one(text, 38)) : cell(text);
    // The label is added after that limit, so it isn't cut along with the description.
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
                       categoryCell(t, cats, jsonx::Str(e, "categoryId")), std::move(amount),
                       kit::idCell(t, jsonx::Str(e, "id"))});
  }
  tb.print(s.stream(), t);
  s.flush();
}

}  // namespace budgora::cmd::printers
