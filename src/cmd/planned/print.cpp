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
  if (currency != main && !converted.empty())
    parts = {styled(t, &ui::Term::Dim, own + " → "), cell(money(converted, main))};
  else
    parts = {own};
  cell out;
  for (const cell& p : parts) out += in ? styled(t, &ui::Term::Green, p) : p;
  return out;
}

}  // namespace

void printTable(const app& a, const jsonx::Array& items, std::string_view currency) {
  const ui::Term& t = a.out;
  table tb{.headers = {"DATE", "DESCRIPTION", "KIND", "GROUP", "AMOUNT", "ID"},
           .rows = {},
           .right = {4}};
  tb.rows.reserve(items.size());
  for (const jsonx::Value& i : items)
    tb.rows.push_back({jsonx::Str(i, "dueOn"), one(jsonx::Str(i, "description"), 40),
                       jsonx::Str(i, "kind"), jsonx::Str(i, "group"), amountCell(t, i, currency),
                       kit::idCell(t, jsonx::Str(i, "id"))});
  tb.print(*a.stdOut, t);
  a.stdOut->flush();
}

void printItem(const app& a, const jsonx::Value& item) {
  const std::string note = jsonx::Str(item, "note");
  a.printTwoCol({
      {"Description", jsonx::Str(item, "description")},
      {"Date", jsonx::Str(item, "dueOn")},
      {"Amount", money(jsonx::Str(item, "amount"), jsonx::Str(item, "currency"))},
      {"Kind", jsonx::Str(item, "kind")},
      {"Group", jsonx::Str(item, "group")},
      {"Note", trimSpace(note).empty() ? cell("—") : cell(note)},
      {"ID", jsonx::Str(item, "id")},
  });
}

}  // namespace budgora::cmd::planned
