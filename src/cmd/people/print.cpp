#include <fmt/format.h>

#include "cmd/people/people.h"

namespace budgora::cmd::people {

namespace {

cell dimmed(const ui::Term& t, std::string_view text) { return styled(t, &ui::Term::Dim, text); }

}  // namespace

cell matchCell(const jsonx::Value& rule) {
  if (jsonx::Str(rule, "matchKind") == "text")
    return cell("text \"") + cell(jsonx::Str(rule, "matchValue")) + "\"";
  return cell("card ••") + cell(jsonx::Str(rule, "matchValue"));
}

void peopleTable(const app& a, const jsonx::Array& people, std::string_view currency) {
  const ui::Term& t = a.out;
  heading(*a.stdOut, t, "Who owes you");
  table tb{.headers = {"WHO", "BALANCE", "SINCE", "NOT MINE", "LENT", "REPAID", "ID"},
           .rows = {},
           .right = {1, 3, 4, 5}};
  for (const jsonx::Value& p : people) {
    const std::string since = jsonx::Str(p, "balanceSince");
    const jsonx::Value& b = jsonx::Get(p, "breakdown");
    tb.rows.push_back(
        {jsonx::Str(p, "label"),
         jsonx::Bool(p, "settlesUp") ? balanceText(t, jsonx::Str(p, "balance"), currency)
                                     : dimmed(t, "doesn't settle up"),
         trimSpace(since).empty() ? cell("—") : cell(since),
         money(jsonx::Str(b, "notMine"), currency), money(jsonx::Str(b, "lent"), currency),
         money(jsonx::Str(b, "repaid"), currency), kit::idCell(t, jsonx::Str(p, "id"))});
  }
  tb.print(*a.stdOut, t);
  a.stdOut->flush();
}

void owedLine(const app& a, const jsonx::Value& totals, std::string_view currency) {
  const std::string owe = jsonx::Str(totals, "youOwe");
  const std::string youOwe = owe.starts_with('-') ? owe.substr(1) : owe;
  const std::string line =
      fmt::format("Owed to you: {} · You owe: {}", money(jsonx::Str(totals, "owedToYou"), currency),
                  money(youOwe, currency));
  a.out.Println(dimmed(a.out, line).str());
  a.out.Flush();
}

void rulesTable(const app& a, const jsonx::Array& rules) {
  const ui::Term& t = a.out;
  heading(*a.stdOut, t, "\"Not mine\" rules");
  table tb{.headers = {"WHO", "MATCHES", "NOTE", "ID"}, .rows = {}, .right = {}};
  for (const jsonx::Value& r : rules) {
    const std::string note = jsonx::Str(r, "note");
    tb.rows.push_back({jsonx::Str(r, "label"), matchCell(r),
                       trimSpace(note).empty() ? cell("—") : cell(one(note, 40)),
                       kit::idCell(t, jsonx::Str(r, "id"))});
  }
  tb.print(*a.stdOut, t);
  a.stdOut->flush();
}

void entryTable(const app& a, const jsonx::Array& entries, std::string_view currency) {
  const ui::Term& t = a.out;
  table tb{.headers = {"DATE", "KIND", "DESCRIPTION", "AMOUNT", "ID"}, .rows = {}, .right = {3}};
  for (const jsonx::Value& e : entries) {
    const std::string description = jsonx::Str(e, "description");
    cell amount(money(jsonx::Str(e, "amount"), currency));
    const std::string original = jsonx::Str(e, "originalCurrency");
    if (!original.empty() && original != currency)
      amount = dimmed(t, money(jsonx::Str(e, "originalAmount"), original) + " → ") + amount;
    tb.rows.push_back({jsonx::Str(e, "occurredOn"), jsonx::Str(e, "kind"),
                       trimSpace(description).empty() ? cell("—") : cell(one(description, 40)),
                       std::move(amount), kit::idCell(t, jsonx::Str(e, "id"))});
  }
  tb.print(*a.stdOut, t);
  a.stdOut->flush();
}

void printPerson(const app& a, const jsonx::Value& p, const jsonx::Array& entries,
                 std::string_view currency) {
  const ui::Term& t = a.out;
  const bool settles = jsonx::Bool(p, "settlesUp");
  const std::string since = jsonx::Str(p, "balanceSince");
  const jsonx::Value& b = jsonx::Get(p, "breakdown");
  std::vector<std::pair<std::string, cell>> rows = {
      {"Name", jsonx::Str(p, "label")},
      {"Balance", settles ? balanceText(t, jsonx::Str(p, "balance"), currency)
                          : cell("doesn't settle up (not counted as owed)")},
      {"Settles up", settles ? "yes" : "no"},
      {"Since", trimSpace(since).empty() ? cell("—") : cell(since)},
      {"Opening", money(jsonx::Str(b, "opening"), currency)},
      {"Not mine", money(jsonx::Str(b, "notMine"), currency)},
      {"Lent", money(jsonx::Str(b, "lent"), currency)},
      {"Repaid", money(jsonx::Str(b, "repaid"), currency)},
  };
  if (const jsonx::Array& rules = jsonx::List(p, "rules"); !rules.empty()) {
    cell joined;
    for (size_t i = 0; i < rules.size(); ++i)
      joined += (i ? cell(", ") : cell()) + matchCell(rules[i]);
    rows.emplace_back("Rules", joined);
  }
  if (const std::string note = jsonx::Str(p, "note"); !note.empty())
    rows.emplace_back("Note", note);
  rows.emplace_back("ID", jsonx::Str(p, "id"));
  a.printTwoCol(rows);
  if (entries.empty()) return;
  a.out.Println("");
  entryTable(a, entries, currency);
}

}  // namespace budgora::cmd::people
