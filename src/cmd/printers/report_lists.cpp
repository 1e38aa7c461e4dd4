// The listing reports: top merchants, the biggest expenses, recurring
// charges, "Not mine" and people.
#include <fmt/format.h>

#include "cmd/printers/layouts.h"

namespace budgora::cmd::printers::layouts {

// The rows keep the order in which the answer lists the items, and one currency, read from the
// report itself, formats the totals. With no items the table is still printed, just without rows.
void topMerchants(const kit::screen& s, const jsonx::Value& r) {
  const std::string cur = jsonx::Str(r, "currency");
  table tb{.headers = {"DESCRIPTION", "TOTAL", "COUNT"}, .rows = {}, .right = {1, 2}};
  for (const jsonx::Value& it : jsonx::List(r, "items"))
    tb.rows.push_back({one(jsonx::Str(it, "description"), 50), money(jsonx::Str(it, "total"), cur),
                       jsonx::Str(it, "count")});
  tb.print(s.stream(), s.out());
}

// The rows need the category map for their names and dots, so this layout takes one parameter more
// than the others and printReport calls it outside its table of layouts.
void biggest(const kit::screen& s, const jsonx::Value& r, const categories& cats) {
  expenseTable(s, jsonx::List(r, "items"), jsonx::Str(r, "currency"), cats);
}

void recurring(const kit::screen& s, const jsonx::Value& r) {
  const std::string cur = jsonx::Str(r, "currency");
  s.stream() << fmt::format("Likely subscriptions since {} · about {} a month\n",
                            monthName(jsonx::Str(r, "fromMonth")),
                            money(jsonx::Str(r, "monthlyTotal"), cur));
  table tb{.headers = {"DESCRIPTION", "MONTHS", "AVERAGE", "LAST", "ON"},
           .rows = {},
           .right = {1, 2, 3}};
  for (const jsonx::Value& it : jsonx::List(r, "items"))
    tb.rows.push_back({one(jsonx::Str(it, "description"), 44), jsonx::Str(it, "months"),
                       money(jsonx::Str(it, "averageAmount"), cur),
                       money(jsonx::Str(it, "lastAmount"), cur), jsonx::Str(it, "lastOn")});
  tb.print(s.stream(), s.out());
}

void notMine(const kit::screen& s, const jsonx::Value& r) {
  const std::string cur = jsonx::Str(r, "currency");
  s.stream() << fmt::format("Not mine: {} in {} expenses\n", money(jsonx::Str(r, "total"), cur),
                            cell(jsonx::Str(r, "count")).str());
  table tb{.headers = {"WHO", "TOTAL", "COUNT", "CARDS"}, .rows = {}, .right = {1, 2}};
  for (const jsonx::Value& it : jsonx::List(r, "items")) {
    // Each entry of "cards" gets two dots in front, and the entries are joined by a blank: "1234"
    // and "5678" become "••1234 ••5678". An item without cards shows "—" instead of an empty cell.
    std::vector<std::string> cards;
    for (const std::string& card : strList(jsonx::List(it, "cards"))) cards.push_back("••" + card);
    tb.rows.push_back({jsonx::Str(it, "label"), money(jsonx::Str(it, "total"), cur),
                       jsonx::Str(it, "count"),
                       cards.empty() ? "—" : fmt::format("{}", fmt::join(cards, " "))});
  }
  tb.print(s.stream(), s.out());
}

void people(const kit::screen& s, const jsonx::Value& r) {
  const ui::Term& t = s.out();
  const std::string cur = jsonx::Str(r, "currency");
  s.stream() << fmt::format("Owed to you: {} (as of {})\n", money(jsonx::Str(r, "owedToYou"), cur),
                            cell(jsonx::Str(r, "asOf")).str());
  table tb{.headers = {"WHO", "BALANCE", "SINCE", "NOT MINE", "LENT", "REPAID", "CHANGE"},
           .rows = {},
           .right = {1, 3, 4, 5, 6}};
  for (const jsonx::Value& it : jsonx::List(r, "items")) {
    // The last four columns are read from the nested "month" object, while the balance and its
    // start date sit on the item itself. So BALANCE is a standing amount shown beside the
    // movements of one month.
    const jsonx::Value& m = jsonx::Get(it, "month");
    const std::string since = jsonx::Str(it, "balanceSince");
    // A person whose settlesUp is false gets words in place of a balance, whatever "balance"
    // holds. The month's columns are filled in as for the others, and a blank start date becomes
    // "—".
    tb.rows.push_back({jsonx::Str(it, "label"),
                       jsonx::Bool(it, "settlesUp") ? balanceText(t, jsonx::Str(it, "balance"), cur)
                                                    : cell("doesn't settle up"),
                       trimSpace(since).empty() ? cell("—") : cell(since),
                       money(jsonx::Str(m, "notMine"), cur), money(jsonx::Str(m, "lent"), cur),
                       money(jsonx::Str(m, "repaid"), cur),
                       signed_(t, jsonx::Str(m, "change"), cur)});
  }
  tb.print(s.stream(), t);
}

}  // namespace budgora::cmd::printers::layouts
