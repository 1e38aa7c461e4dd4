/*
 * Prints planned items as a table, as a detail view of one item, or as a confirmation after a
 * save. The table alone uses the main currency from the lookups, to add a converted amount where
 * an item is in another one; the other views keep to the item's own currency or show no amount.
 * The list and the detail view read items directly, while the confirmations find theirs under
 * "item" in the answer.
 */
#include <fmt/format.h>

#include "cmd/planned/planned.h"

namespace budgora::cmd::planned {

namespace {

// The amount in the item's currency, then the main-currency amount when the
// two differ (the first part dim); an income's with "+", green.
cell amountCell(const ui::Term& t, const jsonx::Value& item, std::string_view main) {
  const bool in = jsonx::Str(item, "kind") == "income";
  const std::string currency = jsonx::Str(item, "currency");
  const std::string converted = jsonx::Str(item, "amountMain");
  cell own((in ? "+" : "") + money(jsonx::Str(item, "amount"), currency));
  std::vector<cell> parts;
  // With EUR as the main currency, an income of 100.00 USD with amountMain 92.00 becomes two
  // parts: the signed USD figure with an arrow, dimmed, then 92.00 in EUR. Without a converted
  // amount the item's own amount stands alone and undimmed.
  if (currency != main && !converted.empty())
    parts = {styled(t, &ui::Term::Dim, own + " → "), cell(money(converted, main))};
  else
    parts = {own};
  cell out;
  // Each part is coloured separately, so the dimmed part and the plain one both turn green for an
  // income.
  for (const cell& p : parts) out += in ? styled(t, &ui::Term::Green, p) : p;
  return out;
}

}  // namespace

void printList(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l) {
  const jsonx::Array& items = jsonx::List(answer, "items");
  if (items.empty()) {
    s.info("Nothing planned. Add one: budgora planned add 4500 \"Car tax\" --date 2027-01-20");
    return;
  }
  const ui::Term& t = s.out();
  // Position 4, counted from zero, is AMOUNT; it has to follow if a column is added before it.
  table tb{.headers = {"DATE", "DESCRIPTION", "KIND", "GROUP", "AMOUNT", "ID"},
           .rows = {},
           .right = {4}};
  tb.rows.reserve(items.size());
  for (const jsonx::Value& i : items)
    tb.rows.push_back({jsonx::Str(i, "dueOn"), one(jsonx::Str(i, "description"), 40),
                       jsonx::Str(i, "kind"), jsonx::Str(i, "group"), amountCell(t, i, l.currency),
                       kit::idCell(t, jsonx::Str(i, "id"))});
  tb.print(s.stream(), t);
  s.flush();
}

void printItem(const kit::screen& s, const jsonx::Value& item, const kit::lookups&) {
  const std::string note = jsonx::Str(item, "note");
  // The note is shown whole here, and one made only of spaces becomes a dash.
  s.twoCol({
      {"Description", jsonx::Str(item, "description")},
      {"Date", jsonx::Str(item, "dueOn")},
      {"Amount", money(jsonx::Str(item, "amount"), jsonx::Str(item, "currency"))},
      {"Kind", jsonx::Str(item, "kind")},
      {"Group", jsonx::Str(item, "group")},
      {"Note", trimSpace(note).empty() ? cell("—") : cell(note)},
      {"ID", jsonx::Str(item, "id")},
  });
}

// The lookups go unused because the item carries its currency with it.
void printPlanned(const kit::screen& s, const jsonx::Value& answer, const kit::lookups&) {
  const jsonx::Value& i = jsonx::Get(answer, "item");
  s.done(fmt::format("Planned {} {} · {} on {}", clean(jsonx::Str(i, "kind")),
                     money(jsonx::Str(i, "amount"), jsonx::Str(i, "currency")),
                     clean(jsonx::Str(i, "description")), clean(jsonx::Str(i, "dueOn"))),
         kit::idAndUndo(jsonx::Str(i, "id"), answer));
}

void printSaved(const kit::screen& s, const jsonx::Value& answer, const kit::lookups&) {
  // The two keys are a path: the description inside the answer's "item".
  s.done("Saved " + clean(jsonx::Str(answer, "item", "description")), undoHint(answer));
}

}  // namespace budgora::cmd::planned
