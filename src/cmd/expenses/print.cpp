/*
 * Prints the service's answers for the expense commands: a page of the listing, one expense in
 * full, and the line after recording one. Each printer reads fields out of the JSON by key and
 * takes the main currency, categories and account names from the lookups, so those must be loaded
 * first.
 */
#include <fmt/format.h>

#include "cmd/expenses/expenses.h"
#include "cmd/printers/printers.h"

namespace budgora::cmd::expenses {

void printList(const kit::screen& s, const jsonx::Value& page, const kit::lookups& l) {
  const jsonx::Array& items = jsonx::List(page, "items");
  if (items.empty()) {
    s.info("No expenses match.");
    return;
  }
  printers::expenseTable(s, items, l.currency, l.categories);
  // The count and the net cover just the items in this answer: an expense of 12.50 and a refund of
  // 2.50 give 2 expenses and a net of 10.
  s.moreLine(page,
             fmt::format("{} expenses · net {}", items.size(), money(netOf(items), l.currency)));
}

void printExpense(const kit::screen& s, const jsonx::Value& e, const kit::lookups& l) {
  const std::string& currency = l.currency;
  const auto& cats = l.categories;
  const ui::Term& t = s.out();
  kit::detail d{.width = 13, .rows = {}};
  d.row("Description", jsonx::Str(e, "description"));
  d.row("Date", jsonx::Str(e, "occurredOn"));
  d.row("Amount", amountCell(t, e, currency));
  const std::string original = jsonx::Str(e, "originalCurrency");
  // Shown only when the expense was made in another currency. With EUR as main currency, a USD
  // expense gets this row with its rate, and a EUR one does not.
  if (!original.empty() && original != currency)
    d.row("Original",
          money(jsonx::Str(e, "originalAmount"), original) + " at " + jsonx::Str(e, "fxRate"));
  cell category = printers::categoryCell(t, cats, jsonx::Str(e, "categoryId"));
  // The find guards against a category id that is not in the lookups; such an expense simply gets
  // no business suffix.
  auto cat = cats.find(jsonx::Str(e, "categoryId"));
  if (cat != cats.end() && jsonx::Str(cat->second, "group") == "business")
    category += " (business)";
  d.row("Category", category);
  if (const std::string account = jsonx::Str(e, "accountId"); !account.empty()) {
    cell name(l.accountName(account));
    // An account the lookups have no name for is shown by its id, so the row is never blank.
    d.row("Account", name.empty() ? cell(account) : name);
  }
  if (jsonx::Str(e, "kind") == "refund") d.row("Kind", "refund");
  if (jsonx::Str(e, "owner") == "other") {
    cell label(jsonx::Str(e, "otherLabel"));
    // A label of nothing but spaces counts as none, and the row then reads "yes".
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

void printRecorded(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l) {
  // The expense is nested in the answer, while the undo hint is built from the whole answer, so
  // both are needed below.
  const jsonx::Value& e = jsonx::Get(answer, "expense");
  s.done(fmt::format("Recorded {} · {} on {}", money(jsonx::Str(e, "amount"), l.currency),
                     clean(jsonx::Str(e, "description")), clean(jsonx::Str(e, "occurredOn"))),
         kit::idAndUndo(jsonx::Str(e, "id"), answer));
}

}  // namespace budgora::cmd::expenses
