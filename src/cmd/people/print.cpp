/*
 * Turns the JSON answers of the people commands into terminal output: tables for lists, a
 * two-column view for one person, and one-line confirmations after a write. listingDoc and
 * personDoc print nothing; each merges a pair of answers into one object, whose keys printListing
 * and printPerson then read back, so a key renamed on one side must be renamed on the other. The
 * table builders in the unnamed namespaces are shared between those views. Amounts stay decimal
 * strings until money formats them with a currency.
 */
#include <fmt/format.h>

#include "cmd/people/people.h"

namespace budgora::cmd::people {

namespace {

cell dimmed(const ui::Term& t, std::string_view text) { return styled(t, &ui::Term::Dim, text); }

// Only the test trims; the cell gets the text as it came, so "  " becomes a dash while " a" keeps
// its leading space.
cell orDash(const std::string& text) { return trimSpace(text).empty() ? cell("—") : cell(text); }

}  // namespace

// Used both for the rules table and for the Rules row of one person. Anything but "text" is shown
// as a card: a matchValue of 1412 gives card ••1412.
cell matchCell(const jsonx::Value& rule) {
  if (jsonx::Str(rule, "matchKind") == "text")
    return cell("text \"") + cell(jsonx::Str(rule, "matchValue")) + "\"";
  return cell("card ••") + cell(jsonx::Str(rule, "matchValue"));
}

namespace {

void peopleTable(const kit::screen& s, const jsonx::Array& people, std::string_view currency) {
  const ui::Term& t = s.out();
  heading(s.stream(), t, "Who owes you");
  // The numbers in right are zero-based column positions, here BALANCE, NOT MINE, LENT and REPAID.
  // Adding or moving a column means changing the headers, these positions and the cell order in
  // the loop together.
  table tb{.headers = {"WHO", "BALANCE", "SINCE", "NOT MINE", "LENT", "REPAID", "ID"},
           .rows = {},
           .right = {1, 3, 4, 5}};
  for (const jsonx::Value& p : people) {
    const jsonx::Value& b = jsonx::Get(p, "breakdown");
    // For a person who doesn't settle up the balance string is not read at all, but the breakdown
    // columns are still filled.
    tb.rows.push_back(
        {jsonx::Str(p, "label"),
         jsonx::Bool(p, "settlesUp") ? balanceText(t, jsonx::Str(p, "balance"), currency)
                                     : dimmed(t, "doesn't settle up"),
         orDash(jsonx::Str(p, "balanceSince")), money(jsonx::Str(b, "notMine"), currency),
         money(jsonx::Str(b, "lent"), currency), money(jsonx::Str(b, "repaid"), currency),
         kit::idCell(t, jsonx::Str(p, "id"))});
  }
  tb.print(s.stream(), t);
  s.flush();
}

void owedLine(const ui::Term& t, const jsonx::Value& totals, std::string_view currency) {
  const std::string owe = jsonx::Str(totals, "youOwe");
  // The label already says who owes, so a leading minus is dropped: "-12.50" is shown as 12.50,
  // and "12.50" stays as it is.
  const std::string youOwe = owe.starts_with('-') ? owe.substr(1) : owe;
  const std::string line =
      fmt::format("Owed to you: {} · You owe: {}", money(jsonx::Str(totals, "owedToYou"), currency),
                  money(youOwe, currency));
  // This line goes out through the Term, while the table went to the screen's stream. peopleTable
  // flushes before it returns, so the table is handed on before this line is written.
  t.Println(dimmed(t, line).str());
  t.Flush();
}

void rulesTable(const kit::screen& s, const jsonx::Array& rules) {
  const ui::Term& t = s.out();
  heading(s.stream(), t, "\"Not mine\" rules");
  table tb{.headers = {"WHO", "MATCHES", "NOTE", "ID"}, .rows = {}, .right = {}};
  for (const jsonx::Value& r : rules) {
    const std::string note = jsonx::Str(r, "note");
    // Each row must have its four cells in header order; a note of nothing but spaces counts as no
    // note.
    tb.rows.push_back({jsonx::Str(r, "label"), matchCell(r),
                       trimSpace(note).empty() ? cell("—") : cell(one(note, 40)),
                       kit::idCell(t, jsonx::Str(r, "id"))});
  }
  tb.print(s.stream(), t);
  s.flush();
}

void entryTable(const kit::screen& s, const jsonx::Array& entries, std::string_view currency) {
  const ui::Term& t = s.out();
  table tb{.headers = {"DATE", "KIND", "DESCRIPTION", "AMOUNT", "ID"}, .rows = {}, .right = {3}};
  for (const jsonx::Value& e : entries) {
    const std::string description = jsonx::Str(e, "description");
    cell amount(money(jsonx::Str(e, "amount"), currency));
    const std::string original = jsonx::Str(e, "originalCurrency");
    // The original amount is shown only when it says something new. With EUR as the main currency,
    // an entry of 50.00 USD worth 46.00 shows the USD figure and arrow dimmed, then the 46.00 in
    // EUR; an entry with no original currency, or with EUR, shows just the amount.
    if (!original.empty() && original != currency)
      amount = dimmed(t, money(jsonx::Str(e, "originalAmount"), original) + " → ") + amount;
    tb.rows.push_back({jsonx::Str(e, "occurredOn"), jsonx::Str(e, "kind"),
                       trimSpace(description).empty() ? cell("—") : cell(one(description, 40)),
                       std::move(amount), kit::idCell(t, jsonx::Str(e, "id"))});
  }
  tb.print(s.stream(), t);
  s.flush();
}

}  // namespace

// The order of the answers is fixed: rules first, people second, and the indexing is unchecked, so
// the caller must pass both. Each answer has its list under "items"; the people's list moves to
// "people" to keep the two apart. The totals sit at the top level because owedLine reads them
// there.
jsonx::Value listingDoc(const std::vector<jsonx::Value>& answers) {
  const jsonx::Value& rules = answers[0];
  const jsonx::Value& folks = answers[1];
  jsonx::Object doc;
  doc.set("items", jsonx::List(rules, "items"));
  doc.set("people", jsonx::List(folks, "items"));
  doc.set("owedToYou", jsonx::Get(folks, "owedToYou"));
  doc.set("youOwe", jsonx::Get(folks, "youOwe"));
  return doc;
}

// The two sections are independent. With no people the table, the totals and the blank line are
// left out; with no rules a hint takes the place of their table.
void printListing(const kit::screen& s, const jsonx::Value& doc, const kit::lookups& l) {
  if (const jsonx::Array& items = jsonx::List(doc, "people"); !items.empty()) {
    peopleTable(s, items, l.currency);
    owedLine(s.out(), doc, l.currency);
    s.out().Println("");
  }
  if (const jsonx::Array& items = jsonx::List(doc, "items"); !items.empty())
    rulesTable(s, items);
  else
    s.info("No \"Not mine\" rules yet. Add one: budgora people add Ana --card 1412");
  s.out().Flush();
}

// Takes the people answer unmerged, so the list is under "items" here and not under "people" as in
// listingDoc's result. The totals lie beside it, which lets owedLine read the answer directly.
void printBalances(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l) {
  const jsonx::Array& items = jsonx::List(answer, "items");
  if (items.empty()) {
    s.info("Nobody yet. Add someone who pays you back: budgora people set Ana --settles-up");
    return;
  }
  peopleTable(s, items, l.currency);
  owedLine(s.out(), answer, l.currency);
}

// The first answer must hold the person and the second their entries. Only the entry list is kept,
// so paging details of the second answer do not reach printPerson.
jsonx::Value personDoc(const std::vector<jsonx::Value>& answers) {
  jsonx::Object doc;
  doc.set("person", jsonx::Get(answers[0], "person"));
  doc.set("entries", jsonx::List(answers[1], "items"));
  return doc;
}

void printPerson(const kit::screen& s, const jsonx::Value& doc, const kit::lookups& l) {
  const ui::Term& t = s.out();
  const std::string& currency = l.currency;
  const jsonx::Value& p = jsonx::Get(doc, "person");
  const bool settles = jsonx::Bool(p, "settlesUp");
  const jsonx::Value& b = jsonx::Get(p, "breakdown");
  // Built as a vector since the Rules and Note rows are added only when there is something to
  // show; the ID is appended after them to stay last.
  std::vector<std::pair<std::string, cell>> rows = {
      {"Name", jsonx::Str(p, "label")},
      {"Balance", settles ? balanceText(t, jsonx::Str(p, "balance"), currency)
                          : cell("doesn't settle up (not counted as owed)")},
      {"Settles up", settles ? "yes" : "no"},
      {"Since", orDash(jsonx::Str(p, "balanceSince"))},
      {"Opening", money(jsonx::Str(b, "opening"), currency)},
      {"Not mine", money(jsonx::Str(b, "notMine"), currency)},
      {"Lent", money(jsonx::Str(b, "lent"), currency)},
      {"Repaid", money(jsonx::Str(b, "repaid"), currency)},
  };
  if (const jsonx::Array& rules = jsonx::List(p, "rules"); !rules.empty()) {
    cell joined;
    // The separator goes before each rule but the first, giving for example: text "Uber", card
    // ••1412.
    for (size_t i = 0; i < rules.size(); ++i)
      joined += (i ? cell(", ") : cell()) + matchCell(rules[i]);
    rows.emplace_back("Rules", joined);
  }
  if (const std::string note = jsonx::Str(p, "note"); !note.empty())
    rows.emplace_back("Note", note);
  rows.emplace_back("ID", jsonx::Str(p, "id"));
  s.twoCol(rows);
  const jsonx::Array& entries = jsonx::List(doc, "entries");
  // Leaves before the blank line, so a person without entries ends with the details.
  if (entries.empty()) return;
  t.Println("");
  entryTable(s, entries, currency);
}

void printEntries(const kit::screen& s, const jsonx::Value& page, const kit::lookups& l) {
  const jsonx::Array& items = jsonx::List(page, "items");
  if (items.empty()) {
    s.info("No entries match.");
    return;
  }
  entryTable(s, items, l.currency);
  // The count is of the rows on this page; the page itself is passed along with it.
  s.moreLine(page, fmt::format("{} entries", items.size()));
}

void printSet(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l) {
  const jsonx::Value& p = jsonx::Get(answer, "person");
  std::string detail;
  // Someone who doesn't settle up has no balance to report, so the detail is then just the id and
  // undo part. For a balance of "-12.50" it starts with "balance: you owe" and the amount without
  // its minus.
  if (jsonx::Bool(p, "settlesUp"))
    detail = "balance: " + balanceWords(jsonx::Str(p, "balance"), l.currency) + " · ";
  detail += kit::idAndUndo(jsonx::Str(p, "id"), answer);
  s.done((jsonx::Bool(answer, "created") ? "Added " : "Saved ") + clean(jsonx::Str(p, "label")),
         detail);
}

void printRecorded(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l) {
  const jsonx::Value& e = jsonx::Get(answer, "entry");
  // These texts go into a plain string and not into table cells, so each is passed through clean
  // first.
  s.done(fmt::format("Recorded {} {} · {} on {}", clean(jsonx::Str(e, "kind")),
                     money(jsonx::Str(e, "amount"), l.currency),
                     clean(jsonx::Str(e, "personLabel")), clean(jsonx::Str(e, "occurredOn"))),
         kit::idAndUndo(jsonx::Str(e, "id"), answer));
}

// Shorter than printRecorded: no date and no id, just the undo hint as the detail.
void printEntrySaved(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l) {
  const jsonx::Value& e = jsonx::Get(answer, "entry");
  s.done(
      fmt::format("Saved {} {} · {}", clean(jsonx::Str(e, "kind")),
                  money(jsonx::Str(e, "amount"), l.currency), clean(jsonx::Str(e, "personLabel"))),
      undoHint(answer));
}

}  // namespace budgora::cmd::people
