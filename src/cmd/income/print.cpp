/*
 * Prints income as a table, as a detail view or as a one-line confirmation. Amounts are shown in
 * the main currency taken from the lookups, and the table and detail view add the original amount
 * when it was in another currency. A listing goes through printTable and ends with the summary
 * line, while the detail view collects labelled rows and leaves out optional ones that are empty.
 */
#include <fmt/format.h>

#include "cmd/income/income.h"

namespace budgora::cmd::income {

namespace {

// The amount in the main currency, after the amount as typed when it was
// typed in another currency; all of it green at a colour terminal.
cell amountCell(const ui::Term& t, const jsonx::Value& i, std::string_view currency) {
  cell amount = styled(t, &ui::Term::Green, money(jsonx::Str(i, "amount"), currency));
  const std::string original = jsonx::Str(i, "originalCurrency");
  // With EUR as the main currency, an income typed as 100 USD shows the USD amount, an arrow and
  // the EUR amount. One typed in EUR, or with no original currency, shows the EUR amount alone.
  if (original.empty() || original == currency) return amount;
  cell typed = styled(t, &ui::Term::Dim, money(jsonx::Str(i, "originalAmount"), original) + " → ");
  return styled(t, &ui::Term::Green, typed) + amount;
}

void printTable(const kit::screen& s, const jsonx::Array& items, const kit::lookups& l) {
  const ui::Term& t = s.out();
  // Column 4, counted from zero, is AMOUNT; it must follow the header if the columns change.
  table tb{.headers = {"DATE", "DESCRIPTION", "KIND", "ACCOUNT", "AMOUNT", "ID"},
           .rows = {},
           .right = {4}};
  tb.rows.reserve(items.size());
  for (const jsonx::Value& i : items) {
    const std::string text = jsonx::Str(i, "description");
    cell account(l.accountName(jsonx::Str(i, "accountId")));
    // The description is passed through one() with a limit of 38 only at a colour terminal; output
    // without colour keeps the whole text. An account without a known name shows a dash here,
    // unlike the detail view, which falls back to the id.
    tb.rows.push_back({jsonx::Str(i, "occurredOn"), t.Color ? cell(one(text, 38)) : cell(text),
                       jsonx::Str(i, "kind"), account.empty() ? cell("—") : account,
                       amountCell(t, i, l.currency), kit::idCell(t, jsonx::Str(i, "id"))});
  }
  tb.print(s.stream(), t);
  s.flush();
}

}  // namespace

void printList(const kit::screen& s, const jsonx::Value& page, const kit::lookups& l) {
  const jsonx::Array& items = jsonx::List(page, "items");
  // An empty page ends here with a hint, so neither the table headers nor a zero total is printed.
  if (items.empty()) {
    s.info("No income matches. Record some: budgora income add 5000 \"Salary\" --kind salary");
    return;
  }
  printTable(s, items, l);
  // The summary counts and adds up the items of this page, not those of further pages.
  s.moreLine(page, summary(items, l.currency));
}

void printIncome(const kit::screen& s, const jsonx::Value& i, const kit::lookups& l) {
  const std::string& currency = l.currency;
  kit::detail d{.width = 13, .rows = {}};
  d.row("Description", jsonx::Str(i, "description"));
  d.row("Date", jsonx::Str(i, "occurredOn"));
  d.row("Amount", money(jsonx::Str(i, "amount"), currency));
  d.row("Kind", jsonx::Str(i, "kind"));
  const std::string original = jsonx::Str(i, "originalCurrency");
  // The rate is shown only together with an original amount in another currency, since without a
  // conversion it would say nothing.
  if (!original.empty() && original != currency)
    d.row("Original",
          money(jsonx::Str(i, "originalAmount"), original) + " at " + jsonx::Str(i, "fxRate"));
  if (const std::string account = jsonx::Str(i, "accountId"); !account.empty()) {
    // When the lookups do not know the account, its id is shown so that the row is not blank.
    cell name(l.accountName(account));
    d.row("Account", name.empty() ? cell(account) : name);
  }
  if (const std::string note = jsonx::Str(i, "note"); !note.empty()) d.row("Note", note);
  if (const std::string import = jsonx::Str(i, "importId"); !import.empty())
    d.row("Import", import);
  d.row("Source", jsonx::Str(i, "source"));
  d.row("Added", jsonx::Str(i, "createdAt"));
  d.row("ID", jsonx::Str(i, "id"));
  d.print(s.out());
}

// The new record sits under "income" in the answer, and idAndUndo is given the whole answer
// besides the record's id.
void printRecorded(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l) {
  const jsonx::Value& i = jsonx::Get(answer, "income");
  s.done(fmt::format("Recorded {} · {} ({}) on {}", money(jsonx::Str(i, "amount"), l.currency),
                     clean(jsonx::Str(i, "description")), clean(jsonx::Str(i, "kind")),
                     clean(jsonx::Str(i, "occurredOn"))),
         kit::idAndUndo(jsonx::Str(i, "id"), answer));
}

}  // namespace budgora::cmd::income
