/*
 * Prints the service's answers about subscriptions: the list with its totals, one subscription in
 * detail, the suggestions, and the lines that confirm a change. Each printer reads fields from the
 * JSON answer, with category names, account names and the main currency taken from the lookups
 * where needed. Tables go to the screen's stream and are flushed before further lines are written
 * through the Term, which keeps the two in order. Which currency goes with an amount differs by
 * field, so check that before moving a money call.
 */
#include <fmt/format.h>

#include "cmd/subscriptions/subscriptions.h"

namespace budgora::cmd::subscriptions {

namespace {

// The category's name, or "—", and " (business)" for the business group.
cell categoryCell(const std::map<std::string, jsonx::Value>& cats, const jsonx::Value& item) {
  cell name;
  // An id that is not in the map leaves the name empty, and the next step turns that into a dash.
  // The suffix comes last, so an unknown category in the business group reads "— (business)".
  if (auto it = cats.find(jsonx::Str(item, "categoryId")); it != cats.end())
    name = cell(jsonx::Str(it->second, "name"));
  if (trimSpace(name.str()).empty()) name = "—";
  if (jsonx::Str(item, "group") == "business") name += " (business)";
  return name;
}

// A status other than these three is shown as it came and without colour, so a new one from the
// service still appears.
cell statusCell(const ui::Term& t, const jsonx::Value& s) {
  const std::string status = jsonx::Str(s, "status");
  if (status == "active") return styled(t, &ui::Term::Green, status);
  if (status == "paused") return styled(t, &ui::Term::Yellow, status);
  if (status == "cancelled")
    return styled(t, &ui::Term::Dim, "cancelled " + jsonx::Str(s, "cancelledOn"));
  return status;
}

cell lastChargeCell(const ui::Term& t, const jsonx::Value& s) {
  const jsonx::Value& last = jsonx::Get(s, "lastCharge");
  // Without a charge there is nothing to mark, so chargedAfterCancel is read only past this point.
  if (!last.isObject()) return "—";
  cell on(jsonx::Str(last, "on"));
  if (jsonx::Bool(s, "chargedAfterCancel")) on += styled(t, &ui::Term::Red, " after cancelling");
  return on;
}

// A text of nothing but white space counts as missing; any other keeps its spaces.
cell orDash(std::string_view text) { return trimSpace(text).empty() ? cell("—") : cell(text); }

void totalsLines(const ui::Term& t, const jsonx::Value& totals) {
  const std::string cur = jsonx::Str(totals, "currency");
  t.Write(fmt::format(
      "Active: {} a month (living {} · business {}) · {} a year · {} active\n",
      money(jsonx::Str(totals, "monthly"), cur), money(jsonx::Str(totals, "living"), cur),
      money(jsonx::Str(totals, "business"), cur), money(jsonx::Str(totals, "yearly"), cur),
      cell(jsonx::Str(totals, "count")).str()));
  // The currencies left out of the sums above for want of a rate. The separator goes in front of
  // each code but the first, so "SEK" and "NOK" give "SEK, NOK".
  const std::vector<std::string> missing = strList(jsonx::List(totals, "notConverted"));
  if (!missing.empty()) {
    std::string joined;
    for (const auto& code : missing) joined += (joined.empty() ? "" : ", ") + code;
    t.Println(styled(t, &ui::Term::Dim, "No exchange rate (not counted): " + joined).str());
  }
  t.Flush();
}

}  // namespace

void printSubscriptions(const kit::screen& sc, const jsonx::Value& answer, const kit::lookups& l) {
  const ui::Term& t = sc.out();
  const jsonx::Array& items = jsonx::List(answer, "items");
  // The currency of the MONTHLY column, read from inside "totals"; each row's AMOUNT uses the
  // subscription's own currency instead.
  const std::string cur = jsonx::Str(answer, "totals", "currency");
  // An empty list replaces only the table. The totals further down are still printed when the
  // answer has them.
  if (items.empty()) {
    sc.info("No subscriptions match. See likely ones: budgora subscriptions suggestions");
  } else {
    // The numbers in `right` are column positions counted from 0, here AMOUNT and MONTHLY. Adding
    // or moving a column before them means changing these too, and the cells of each row must keep
    // the order of the headers.
    table tb{
        .headers = {"NAME", "STATUS", "AMOUNT", "MONTHLY", "NEXT", "CATEGORY", "LAST CHARGE", "ID"},
        .rows = {},
        .right = {2, 3}};
    for (const jsonx::Value& s : items) {
      const std::string monthly = jsonx::Str(s, "monthlyMain");
      tb.rows.push_back({jsonx::Str(s, "name"), statusCell(t, s),
                         money(jsonx::Str(s, "amount"), jsonx::Str(s, "currency")) + "/" +
                             periodShort(jsonx::Str(s, "period")),
                         monthly.empty() ? "—" : money(monthly, cur),
                         orDash(jsonx::Str(s, "nextRenewal")), categoryCell(l.categories, s),
                         lastChargeCell(t, s), kit::idCell(t, jsonx::Str(s, "id"))});
    }
    tb.print(sc.stream(), t);
    sc.flush();
  }
  // An answer without a totals object gets no totals line, rather than one full of dashes.
  if (jsonx::Get(answer, "totals").isObject()) totalsLines(t, jsonx::Get(answer, "totals"));
}

// The first six rows and the ID always appear, with a dash where a renewal date or category is
// missing. The rows between them are added only when they have something to say, in the order they
// are pushed.
void printSubscription(const kit::screen& sc, const jsonx::Value& s, const kit::lookups& l) {
  const std::string cur = jsonx::Str(s, "currency");
  std::vector<std::pair<std::string, cell>> rows = {
      {"Name", jsonx::Str(s, "name")},
      {"Status", jsonx::Str(s, "status")},
      {"Amount", money(jsonx::Str(s, "amount"), cur) + " " + jsonx::Str(s, "period")},
      {"Monthly", money(jsonx::Str(s, "monthlyAmount"), cur)},
      {"Next renewal", orDash(jsonx::Str(s, "nextRenewal"))},
      {"Category", categoryCell(l.categories, s)},
  };
  if (const std::string account = jsonx::Str(s, "accountId"); !account.empty()) {
    // An account whose name is blank in the lookups is shown by its id, so the row still tells
    // which one it is.
    const std::string name = l.accountName(account);
    rows.emplace_back("Account", trimSpace(name).empty() ? account : name);
  }
  // The quotes make spaces at either end of the match text visible.
  if (const std::string m = jsonx::Str(s, "matchText"); !m.empty())
    rows.emplace_back("Matches", "\"" + m + "\"");
  // The charge is shown in the lookups' currency, unlike the Amount and Monthly rows, which use
  // the subscription's own.
  if (const jsonx::Value& last = jsonx::Get(s, "lastCharge"); last.isObject())
    rows.emplace_back("Last charge", money(jsonx::Str(last, "amount"), l.currency) + " on " +
                                         jsonx::Str(last, "on"));
  // Once cancelled, the date and the protocol get their rows even when empty, so a missing
  // protocol shows as a dash. The warning depends on the status as well as on the flag.
  if (jsonx::Str(s, "status") == "cancelled") {
    rows.emplace_back("Cancelled", orDash(jsonx::Str(s, "cancelledOn")));
    rows.emplace_back("Protocol", orDash(jsonx::Str(s, "cancellationProtocol")));
    if (jsonx::Bool(s, "chargedAfterCancel"))
      rows.emplace_back("Warning", "charged after it was cancelled");
  }
  if (const std::string note = jsonx::Str(s, "note"); !note.empty())
    rows.emplace_back("Note", note);
  rows.emplace_back("ID", jsonx::Str(s, "id"));
  sc.twoCol(rows);
}

void printSuggestions(const kit::screen& sc, const jsonx::Value& answer, const kit::lookups& l) {
  const jsonx::Array& items = jsonx::List(answer, "items");
  // Returning here also skips the closing hint, which makes sense only with a suggestion to save.
  if (items.empty()) {
    sc.info("No new subscriptions found in your expenses.");
    return;
  }
  const std::string& cur = l.currency;
  const ui::Term& t = sc.out();
  // LAST holds an amount and ON its date; LAST and SEEN, columns 2 and 6 from 0, are the ones
  // aligned right.
  table tb{.headers = {"DESCRIPTION", "PERIOD", "LAST", "ON", "NEXT", "CATEGORY", "SEEN"},
           .rows = {},
           .right = {2, 6}};
  for (const jsonx::Value& s : items) {
    cell category;
    // Looked up here rather than through categoryCell, so no business suffix is added to a
    // suggestion.
    if (auto it = l.categories.find(jsonx::Str(s, "categoryId")); it != l.categories.end())
      category = cell(jsonx::Str(it->second, "name"));
    // Folds the description to one line of at most 40 code points, so that a long one cannot
    // stretch the table. The amount takes the lookups' currency, as no currency is read from the
    // suggestion.
    tb.rows.push_back({one(jsonx::Str(s, "description"), 40), jsonx::Str(s, "period"),
                       money(jsonx::Str(s, "amount"), cur), jsonx::Str(s, "lastOn"),
                       orDash(jsonx::Str(s, "nextExpected")),
                       trimSpace(category.str()).empty() ? cell("—") : category,
                       jsonx::Str(s, "count")});
  }
  tb.print(sc.stream(), t);
  sc.flush();
  t.Println(styled(t, &ui::Term::Dim,
                   "Save one: budgora subscriptions add <name> <amount> --period monthly --match "
                   "\"<text in the charge>\"")
                .str());
  t.Flush();
}

namespace {

// The second line of a change: "status …", the protocol of a cancelled one,
// the undo hint.
std::string changeDetail(const jsonx::Value& answer) {
  // A cancelled subscription with protocol "A7" gives "status cancelled · protocol A7", then the
  // undo hint if there is one. A protocol still present under another status is left out.
  const jsonx::Value& s = jsonx::Get(answer, "subscription");
  const std::string status = jsonx::Str(s, "status");
  std::string line = "status " + status;
  const std::string protocol = jsonx::Str(s, "cancellationProtocol");
  if (status == "cancelled" && !protocol.empty()) line += " · protocol " + clean(protocol);
  if (const std::string undo = undoHint(answer); !undo.empty()) line += " · " + undo;
  return line;
}

}  // namespace

// The word is moved into the returned function because the view can be called after the caller's
// string is gone. It is joined to the name with nothing between, so it must bring its own space:
// "Paused " and "Gym" give "Paused Gym".
kit::view changed(std::string word) {
  return
      [word = std::move(word)](const kit::screen& s, const jsonx::Value& v, const kit::lookups&) {
        s.done(word + clean(jsonx::Str(v, "subscription", "name")), changeDetail(v));
      };
}

// For a new subscription the second line carries its id and the undo hint instead of the status.
// Amount "30" in USD with period "monthly" and name "Gym" reads "Saved Gym · $30 monthly".
void printAdded(const kit::screen& sc, const jsonx::Value& answer, const kit::lookups&) {
  const jsonx::Value& s = jsonx::Get(answer, "subscription");
  sc.done(fmt::format("Saved {} · {} {}", clean(jsonx::Str(s, "name")),
                      money(jsonx::Str(s, "amount"), jsonx::Str(s, "currency")),
                      clean(jsonx::Str(s, "period"))),
          kit::idAndUndo(jsonx::Str(s, "id"), answer));
}

}  // namespace budgora::cmd::subscriptions
