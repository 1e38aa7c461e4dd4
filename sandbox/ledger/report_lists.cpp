// The reports that list things: where the money went by description, the
// biggest expenses, what looks recurring, "Not mine" spending by person, and
// the people who settle up.
#include <algorithm>
#include <map>
#include <set>

#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/flows.h"
#include "sandbox/ledger/member_input.h"
#include "sandbox/ledger/month.h"
#include "sandbox/ledger/people.h"
#include "sandbox/ledger/reports.h"

namespace budgora::sandbox::reports {
namespace {

using flows::amount;

// Caps topMerchants and biggest only; the other reports here list everything they find.
constexpr size_t kTop = 10;

// Changes the bytes A to Z only, so accented letters keep their case: "CAFE" and "Cafe" share a
// key, while "É" and "é" stay apart.
std::string folded(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// The kind carries the sign, so a refund lowers the sum it joins: 5000 charged and 2000 refunded
// leave 3000.
int64_t signedAmount(const Expense& e) { return e.kind == "refund" ? -e.amount : e.amount; }

// Expenses grouped by description (ASCII case folded); each group keeps the
// newest one's text, since expenses come newest first.
struct Group {
  std::string description;
  int64_t total = 0, count = 0;
  // Borrowed from the ledger and valid only while its expenses stay unchanged. They keep the
  // input's order, so front() is the newest when the input is newest first.
  std::vector<const Expense*> charges;
};
// The map hands the groups out in order of their folded key. The stable sorts in topMerchants and
// recurring keep that order between equal groups, so the output does not vary from call to call.
std::vector<Group> byDescription(const std::vector<const Expense*>& expenses) {
  std::map<std::string, Group> groups;
  for (const Expense* e : expenses) {
    Group& g = groups[folded(e->description)];
    // Empty charges mark a group that operator[] has just made, so this check has to come before
    // the push_back below.
    if (g.charges.empty()) g.description = e->description;
    g.total += signedAmount(*e);
    ++g.count;
    g.charges.push_back(e);
  }
  std::vector<Group> out;
  for (auto& [key, g] : groups) out.push_back(std::move(g));
  return out;
}

}  // namespace

// Refunds count as entries and lower the total, so a description refunded by more than it was
// charged has a negative total and sorts to the end.
jsonx::Object topMerchants(const State& st, const std::string& month) {
  std::vector<Group> groups = byDescription(mineIn(st.ledger, month));
  std::ranges::stable_sort(groups,
                           [](const Group& a, const Group& b) { return a.total > b.total; });
  jsonx::Array items;
  for (size_t i = 0; i < groups.size() && i < kTop; ++i) {
    jsonx::Object o;
    o.append("description", groups[i].description);
    o.append("total", amount(groups[i].total));
    o.append("count", groups[i].count);
    items.emplace_back(std::move(o));
  }
  jsonx::Object doc;
  doc.append("items", std::move(items));
  return doc;
}

// Ranks single charges without grouping them. Refunds are left out and do not reduce the charge
// they belong to.
jsonx::Object biggest(const State& st, const std::string& month) {
  std::vector<const Expense*> list;
  for (const Expense* e : mineIn(st.ledger, month))
    if (e->kind == "expense") list.push_back(e);
  // Stable: equal amounts stay newest first.
  std::ranges::stable_sort(
      list, [](const Expense* a, const Expense* b) { return a->amount > b->amount; });
  jsonx::Array items;
  for (size_t i = 0; i < list.size() && i < kTop; ++i) items.emplace_back(expenseJSON(*list[i]));
  jsonx::Object doc;
  doc.append("items", std::move(items));
  return doc;
}

// Charges of one description in at least three of the six months up to this one.
jsonx::Object recurring(const State& st, const std::string& month) {
  // Five back plus the month itself makes six: for 2024-06 the window opens at 2024-01.
  const std::string from = flows::addMonths(month, -5);
  std::vector<const Expense*> charges;
  for (int i = 0; i < 6; ++i)
    for (const Expense* e : mineIn(st.ledger, flows::addMonths(from, i)))
      if (e->kind == "expense") charges.push_back(e);
  // The loop above appends whole months from the oldest on, so the list is not newest first yet.
  // byDescription needs that order for the text it keeps, and lastAmount and lastOn below read the
  // front charge.
  std::ranges::stable_sort(charges,
                           [](const Expense* a, const Expense* b) { return newerFirst(*a, *b); });
  struct Found {
    // Points into groups, which is const and declared before found, so the pointers hold until the
    // function returns.
    const Group* g;
    size_t months;
    // Per charge, not per month: charges of 1000, 1000 and 1300 average 3300 / 3 = 1100.
    int64_t average;
  };
  const std::vector<Group> groups = byDescription(charges);
  std::vector<Found> found;
  for (const Group& g : groups) {
    std::set<std::string> months;
    // The first seven characters are the year and month. The set counts a month once, so two
    // charges in January and one each in February and March make three months.
    for (const Expense* e : g.charges) months.insert(e->occurredOn.substr(0, 7));
    if (months.size() >= 3) found.push_back({&g, months.size(), flows::divRound(g.total, g.count)});
  }
  // More months come first, and among equal counts the larger average.
  std::ranges::stable_sort(found, [](const Found& a, const Found& b) {
    return std::pair(a.months, a.average) > std::pair(b.months, b.average);
  });
  jsonx::Array items;
  int64_t monthly = 0;
  for (const Found& f : found) {
    monthly += f.average;
    jsonx::Object o;
    o.append("description", f.g->description);
    o.append("months", int64_t(f.months));
    o.append("averageAmount", amount(f.average));
    o.append("lastAmount", amount(f.g->charges.front()->amount));
    o.append("lastOn", f.g->charges.front()->occurredOn);
    items.emplace_back(std::move(o));
  }
  jsonx::Object doc;
  doc.append("fromMonth", from);
  doc.append("monthlyTotal", amount(monthly));
  doc.append("items", std::move(items));
  return doc;
}

// Walks the ledger itself because mineIn keeps only expenses owned by "mine". The grand total and
// the totals by person are summed in the same pass, so they agree.
jsonx::Object notMine(const State& st, const std::string& month) {
  struct Who {
    std::string label;
    int64_t total = 0, count = 0;
    std::set<std::string> cards;
  };
  std::map<std::string, Who> byLabel;
  int64_t total = 0, count = 0;
  for (const auto& e : st.ledger.expenses()) {
    if (e->owner != "other" || !std::string_view(e->occurredOn).starts_with(month)) continue;
    // Expenses without a label gather in one entry whose label is empty.
    const std::string label = e->otherLabel.value_or("");
    Who& w = byLabel[folded(label)];
    // A count of zero means the entry is new, so the first spelling met is the one shown; this
    // must run before the count goes up.
    if (w.count == 0) w.label = label;
    w.total += signedAmount(*e);
    ++w.count;
    // The set drops repeats and sorts the cards. An expense without card digits still counts in
    // the sums.
    if (!e->cardLast4.empty()) w.cards.insert(e->cardLast4);
    total += signedAmount(*e);
    ++count;
  }
  std::vector<Who> list;
  for (auto& [key, w] : byLabel) list.push_back(std::move(w));
  std::ranges::stable_sort(list, [](const Who& a, const Who& b) { return a.total > b.total; });
  jsonx::Array items;
  for (const Who& w : list) {
    jsonx::Array cards;
    for (const auto& c : w.cards) cards.emplace_back(c);
    jsonx::Object o;
    o.append("label", w.label);
    o.append("total", amount(w.total));
    o.append("count", w.count);
    o.append("cards", std::move(cards));
    items.emplace_back(std::move(o));
  }
  jsonx::Object doc;
  doc.append("total", amount(total));
  doc.append("count", count);
  doc.append("items", std::move(items));
  return doc;
}

// Balances as of the month's last day (today for this month), and what the
// month itself added.
jsonx::Object people(const State& st, const std::string& month) {
  const Ledger& l = st.ledger;
  // Dates written year first compare as text in calendar order: seen from 2024-05-10, March gives
  // 2024-03-31 and May gives 2024-05-10.
  const std::string asOf = std::min(flows::lastDay(month), calendar::dayOf(st.nowMs()));
  int64_t owed = 0;
  jsonx::Array items;
  for (const auto& p : l.items("people")) {
    const jsonx::Object now = personJSON(l, p, asOf);
    const int64_t balance = hundredths(textOf(now, "balance"));
    // A negative balance is not set off against what others owe, and people who do not settle up
    // stay out of the sum.
    if (flagOf(p, "settlesUp") && balance > 0) owed += balance;
    int64_t notMine = 0, lent = 0, repaid = 0;
    // These expenses link to a person by label text, not by id, so one whose label matches nobody
    // adds to no person here.
    for (const auto& e : l.expenses())
      if (e->owner == "other" && e->otherLabel && sameText(*e->otherLabel, textOf(p, "label")) &&
          std::string_view(e->occurredOn).starts_with(month))
        notMine += signedAmount(*e);
    // Entries link by person id. Every kind other than "repaid" is added to lent.
    for (const auto& entry : l.items("people-entries")) {
      if (textOf(entry, "personId") != textOf(p, "id") ||
          !std::string_view(textOf(entry, "occurredOn")).starts_with(month))
        continue;
      (textOf(entry, "kind") == "repaid" ? repaid : lent) += hundredths(textOf(entry, "amount"));
    }
    jsonx::Object m;
    m.append("notMine", amount(notMine));
    m.append("lent", amount(lent));
    m.append("repaid", amount(repaid));
    // With 2000 spent for the person, 1000 lent and 500 repaid, the month's change is 2500.
    m.append("change", amount(notMine + lent - repaid));
    jsonx::Object o;
    o.append("id", textOf(p, "id"));
    o.append("label", textOf(p, "label"));
    o.append("settlesUp", flagOf(p, "settlesUp"));
    o.append("balance", textOf(now, "balance"));
    o.append("balanceSince", textOf(now, "balanceSince"));
    o.append("month", std::move(m));
    items.emplace_back(std::move(o));
  }
  jsonx::Object doc;
  doc.append("owedToYou", amount(owed));
  doc.append("asOf", asOf);
  doc.append("items", std::move(items));
  return doc;
}

}  // namespace budgora::sandbox::reports
