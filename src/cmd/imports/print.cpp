/*
 * Turns the JSON answers about statement imports into terminal output: a table of imports, one
 * import with its lines, and short confirmations after a save. The cell helpers decide colour and
 * fallback text for a single table cell, and the print functions gather those cells into rows.
 * Each table is filled completely, then printed to the screen's stream and flushed. Ids are turned
 * into account and category names through the lookups, with the raw id or a dash where no name is
 * found.
 */
#include <fmt/format.h>

#include "cmd/imports/imports.h"

namespace budgora::cmd::imports {
namespace {

// Blank text becomes "0" only when zeroWhenBlank is set. Without it the blank is passed on, so the
// cell stays empty and does not claim a count the summary did not give.
std::string count(const jsonx::Value& summary, const char* key, bool zeroWhenBlank) {
  std::string n = jsonx::Str(summary, key);
  return n.empty() && zeroWhenBlank ? "0" : n;
}

// An action outside these four leaves style null and is printed plain, so an unknown word still
// shows in the table.
cell actionCell(const ui::Term& t, const std::string& action) {
  Style style = action == "add"     ? &ui::Term::Green
                : action == "look"  ? &ui::Term::Yellow
                : action == "skip"  ? &ui::Term::Dim
                : action == "match" ? &ui::Term::Accent
                                    : nullptr;
  return style ? styled(t, style, action) : cell(action);
}

// The "(not mine)" mark is added with or without colour, but the reason is added only on a colour
// terminal, so plain output has the description and the mark alone.
cell descriptionCell(const ui::Term& t, const jsonx::Value& line) {
  cell d(one(jsonx::Str(line, "description"), 36));
  if (jsonx::Str(line, "owner") == "other") d += styled(t, &ui::Term::Dim, " (not mine)");
  if (const std::string reason = jsonx::Str(line, "reason"); t.Color && !reason.empty())
    d += styled(t, &ui::Term::Dim, " · " + one(reason, 30));
  return d;
}

// Only expense lines show a category. Other line types, an id that is not in the lookups and a
// category with an empty name all give the same dash.
cell categoryCell(const ui::Term& t, const jsonx::Value& line, const kit::lookups& l) {
  if (lineType(line) != "expense") return "—";
  auto it = l.categories.find(jsonx::Str(line, "categoryId"));
  const std::string name = it == l.categories.end() ? "" : jsonx::Str(it->second, "name");
  // This return also guards the line below: when the id was not found, name is empty, so the end
  // iterator is never dereferenced.
  if (name.empty()) return "—";
  return dot(t, jsonx::Str(it->second, "colorKey")) + cell(name);
}

}  // namespace

void printList(const kit::screen& s, const jsonx::Value& doc, const kit::lookups&) {
  const jsonx::Array& items = jsonx::List(doc, "items");
  if (items.empty()) {
    s.info(
        "No statement imports yet. Import one with: budgora ask \"import this statement\" "
        "--attach bill.pdf");
    return;
  }
  const ui::Term& t = s.out();
  // The numbers in right are zero-based columns: 2 to 7 are the counts from ADDED to REPAID.
  // Adding or moving a header means changing these and the order of the cells in each row.
  table tb{.headers = {"FILE", "STATUS", "ADDED", "MATCHED", "LOOK", "NOT MINE", "INCOME", "REPAID",
                       "CREATED", "ID"},
           .rows = {},
           .right = {2, 3, 4, 5, 6, 7}};
  for (const jsonx::Value& i : items) {
    const std::string status = jsonx::Str(i, "status");
    const jsonx::Value& sum = jsonx::Get(i, "summary");
    Style style = status == "review"      ? &ui::Term::Yellow
                  : status == "confirmed" ? &ui::Term::Green
                                          : nullptr;
    // Income and repayments show 0 when the summary has no value for them, while the other counts
    // stay blank. The first ten characters of createdAt are its date, so 2026-11-30T08:15:00Z
    // gives 2026-11-30; an empty text stays empty, as substr accepts position 0 there.
    tb.rows.push_back(
        {one(jsonx::Str(i, "fileName"), 30), style ? styled(t, style, status) : cell(status),
         count(sum, "added", false), count(sum, "matched", false), count(sum, "needsLook", false),
         count(sum, "notMine", false), count(sum, "income", true), count(sum, "repayments", true),
         shortDate(jsonx::Str(i, "createdAt").substr(0, 10)), kit::idCell(t, jsonx::Str(i, "id"))});
  }
  tb.print(s.stream(), t);
  s.flush();
}

void printImport(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l) {
  const ui::Term& t = s.out();
  const jsonx::Value& imp = jsonx::Get(answer, "import");
  heading(s.stream(), t,
          clean(jsonx::Str(imp, "fileName")) + " · " + jsonx::Str(imp, "statementKind") + " · " +
              jsonx::Str(imp, "status"));
  if (const std::string account = jsonx::Str(imp, "accountId"); !account.empty()) {
    // An account the lookups cannot name is shown by its id, so the line still tells which account
    // is set.
    const std::string name = l.accountName(account);
    t.Println(cell("Account: " + (name.empty() ? account : name)).str());
  }
  const jsonx::Value& sum = jsonx::Get(imp, "summary");
  t.Println(cell(fmt::format(
                     "{} added · {} matched · {} need a look · {} not recorded · {} not mine · {} "
                     "income · {} repayments · {} lent",
                     count(sum, "added", false), count(sum, "matched", false),
                     count(sum, "needsLook", false), count(sum, "notExpense", false),
                     count(sum, "notMine", false), count(sum, "income", true),
                     count(sum, "repayments", true), count(sum, "lent", true)))
                .str());
  // Columns 0 and 3, the line number and the amount, are aligned right. LINE holds the id of the
  // line, which is not the same as the number under "#".
  table tb{.headers = {"#", "DATE", "DESCRIPTION", "AMOUNT", "TYPE", "ACTION", "CATEGORY", "LINE"},
           .rows = {},
           .right = {0, 3}};
  for (const jsonx::Value& line : jsonx::List(answer, "lines"))
    tb.rows.push_back({jsonx::Str(line, "lineNo"), jsonx::Str(line, "occurredOn"),
                       descriptionCell(t, line), amountCell(t, line, l.currency), lineType(line),
                       actionCell(t, jsonx::Str(line, "action")), categoryCell(t, line, l),
                       kit::idCell(t, jsonx::Str(line, "id"))});
  tb.print(s.stream(), t);
  // The confirm hint appears only while the import is in review; for other statuses the output
  // ends with the table.
  if (jsonx::Str(imp, "status") == "review")
    t.Println(
        styled(t, &ui::Term::Dim, "Confirm with: ").str() +
        styled(t, &ui::Term::Accent, "budgora imports confirm " + jsonx::Str(imp, "id")).str());
  s.flush();
}

void printLineSaved(const kit::screen& s, const jsonx::Value& answer, const kit::lookups&) {
  const jsonx::Value& line = jsonx::Get(answer, "line");
  s.done("Saved line " + jsonx::Str(line, "lineNo") + ": " + lineType(line) + " · " +
         jsonx::Str(line, "action"));
}

void printAccountSaved(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l) {
  const jsonx::Value& imp = jsonx::Get(answer, "import");
  const std::string id = jsonx::Str(imp, "accountId");
  // The name is chosen in steps: no id gives "no account", a known id gives its name, and an id
  // whose name is missing or only spaces gives the id itself.
  std::string name = id.empty() ? "no account" : l.accountName(id);
  if (name.empty() || trimSpace(name).empty()) name = id;
  s.done("Saved: " + clean(jsonx::Str(imp, "fileName")) + " is for " + clean(name));
}

}  // namespace budgora::cmd::imports
