// The reports about how much went where: by category, against the month
// before, over twelve months, and day by day against the budget's pace.
#include <fmt/format.h>

#include <algorithm>

#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/flows.h"
#include "sandbox/ledger/month.h"
#include "sandbox/ledger/reports.h"

namespace budgora::sandbox::reports {
namespace {

using flows::amount;

// Lets dailyPace net a refund against the day it is dated: a day with 3000 spent and 1000 refunded
// shows 2000.
int64_t signedAmount(const Expense& e) { return e.kind == "refund" ? -e.amount : e.amount; }

// The members that rows of byCategory and monthVsLast have in common; each caller appends its own
// figures after them.
jsonx::Object categoryCell(const jsonx::Object& cat) {
  jsonx::Object o;
  o.append("id", textOf(cat, "id"));
  o.append("name", textOf(cat, "name"));
  o.append("colorKey", textOf(cat, "colorKey"));
  o.append("group", groupOf(cat));
  return o;
}

// Refunds count as entries too. A category without entries gets no key, and byCategory relies on
// that to leave it out.
std::map<std::string, int64_t> countsByCategory(const Ledger& l, std::string_view month) {
  std::map<std::string, int64_t> out;
  for (const Expense* e : mineIn(l, month)) ++out[e->categoryId];
  return out;
}

}  // namespace

// Matches the month as a prefix of the date, so "2024-03" takes 2024-03-15. The ledger's order is
// kept, and the pointers stay owned by the ledger: use them before its expenses change.
std::vector<const Expense*> mineIn(const Ledger& l, std::string_view month) {
  std::vector<const Expense*> out;
  for (const auto& e : l.expenses())
    if (e->owner == "mine" && std::string_view(e->occurredOn).starts_with(month))
      out.push_back(e.get());
  return out;
}

// Keeps "no budget" apart from a budget of zero. With living at 100000 and business unset the
// result is 100000; only when both are unset is there none.
std::optional<int64_t> overallBudget(const Ledger& l) {
  const BudgetTotals t = budgetTotals(l);
  if (!t.living && !t.business) return std::nullopt;
  return t.living.value_or(0) + t.business.value_or(0);
}

jsonx::Object byCategory(const State& st, const std::string& month) {
  const Ledger& l = st.ledger;
  const MonthSums s = sumMonth(l, month);
  const auto counts = countsByCategory(l, month);
  std::vector<const jsonx::Object*> shown;
  // Filtering by count rather than by sum keeps a category whose refunds cancel its spending to
  // zero.
  for (const jsonx::Object* cat : shownCategories(l, s))
    if (counts.contains(textOf(*cat, "id"))) shown.push_back(cat);
  std::ranges::stable_sort(shown, [&](const jsonx::Object* a, const jsonx::Object* b) {
    return spentIn(s, *a) > spentIn(s, *b);
  });
  jsonx::Array items;
  for (const jsonx::Object* cat : shown) {
    jsonx::Object o = categoryCell(*cat);
    o.append("spent", amount(spentIn(s, *cat)));
    // at() finds its key because shown holds only categories that counts contains.
    o.append("count", counts.at(textOf(*cat, "id")));
    // The check avoids dividing by a total of zero or less. A category with more refunds than
    // spending gets a share of 0, not a negative one, though its spent figure stays negative.
    o.append("share", s.total() > 0 ? share(std::max<int64_t>(0, spentIn(s, *cat)), s.total())
                                    : jsonx::Value::number("0"));
    items.emplace_back(std::move(o));
  }
  jsonx::Object doc;
  doc.append("total", amount(s.total()));
  doc.append("livingTotal", amount(s.living));
  doc.append("businessTotal", amount(s.business));
  doc.append("items", std::move(items));
  return doc;
}

jsonx::Object monthVsLast(const State& st, const std::string& month) {
  const Ledger& l = st.ledger;
  const std::string previous = flows::addMonths(month, -1);
  const MonthSums now = sumMonth(l, month), before = sumMonth(l, previous);
  std::vector<const jsonx::Object*> shown;
  for (const jsonx::Object* cat : shownCategories(l, now)) {
    const std::string id = textOf(*cat, "id");
    // A category with entries in just one of the two months is kept, so spending that stopped
    // shows up as a drop.
    if (now.byCategory.contains(id) || before.byCategory.contains(id)) shown.push_back(cat);
  }
  // Largest spending this month first; equal sums, such as several zeros, are ordered by the month
  // before.
  std::ranges::stable_sort(shown, [&](const jsonx::Object* a, const jsonx::Object* b) {
    return std::pair(spentIn(now, *a), spentIn(before, *a)) >
           std::pair(spentIn(now, *b), spentIn(before, *b));
  });
  jsonx::Array items;
  for (const jsonx::Object* cat : shown) {
    const int64_t spent = spentIn(now, *cat), prev = spentIn(before, *cat);
    jsonx::Object o = categoryCell(*cat);
    o.append("spent", amount(spent));
    o.append("previous", amount(prev));
    o.append("change", amount(spent - prev));
    // Without positive spending before there is no base to compare with, so the member is left
    // out. Going from 4000 to 5000 gives the share of 1000 in 4000.
    if (prev > 0) o.append("changeShare", share(spent - prev, prev));
    items.emplace_back(std::move(o));
  }
  jsonx::Object doc;
  doc.append("total", amount(now.total()));
  doc.append("previousMonth", previous);
  doc.append("previousTotal", amount(before.total()));
  doc.append("change", amount(now.total() - before.total()));
  doc.append("items", std::move(items));
  return doc;
}

jsonx::Object trend12(const State& st, const std::string& month) {
  const Ledger& l = st.ledger;
  jsonx::Array months;
  int64_t sum = 0;
  // Counts down so that the oldest month comes first: for 2024-12 the list runs from 2024-01 to
  // 2024-12.
  for (int back = 11; back >= 0; --back) {
    const std::string m = flows::addMonths(month, -back);
    const int64_t total = sumMonth(l, m).total();
    sum += total;
    jsonx::Object o;
    o.append("month", m);
    o.append("total", amount(total));
    o.append("count", int64_t(mineIn(l, m).size()));
    months.emplace_back(std::move(o));
  }
  jsonx::Object doc;
  // The divisor stays 12 even when some months have no expenses, so empty months pull the average
  // down.
  doc.append("average", amount(flows::divRound(sum, 12)));
  doc.append("budget", amountOrNull(overallBudget(l)));
  doc.append("months", std::move(months));
  return doc;
}

jsonx::Object dailyPace(const State& st, const std::string& month) {
  const Ledger& l = st.ledger;
  const std::string today = calendar::dayOf(st.nowMs());
  const int days = flows::daysInMonth(month);
  // Year-first text compares in calendar order. A past month has all its days elapsed, a future
  // one none, and the current one as many as today's day number.
  const int elapsed = month < today.substr(0, 7)   ? days
                      : month > today.substr(0, 7) ? 0
                                                   : std::stoi(today.substr(8, 2));
  // Indexed by day of the month, so slot 0 stays unused and day 31 still fits.
  std::vector<int64_t> byDay(size_t(days) + 1, 0);
  for (const Expense* e : mineIn(l, month))
    byDay[size_t(std::stoi(e->occurredOn.substr(8, 2)))] += signedAmount(*e);
  const auto budget = overallBudget(l);
  jsonx::Array list;
  int64_t cumulative = 0;
  for (int d = 1; d <= days; ++d) {
    cumulative += byDay[size_t(d)];
    jsonx::Object o;
    o.append("date", fmt::format("{}-{:02}", month, d));
    o.append("spent", amount(byDay[size_t(d)]));
    // Days after today get null, so the running line ends today while the pace goes on to the
    // month's end.
    o.append("cumulative", d <= elapsed ? jsonx::Value(amount(cumulative)) : jsonx::Value());
    // Multiplying before dividing keeps the rounding to one step and makes the last day equal the
    // budget exactly. With 300000 over 30 days, day 10 stands at 100000.
    o.append("pace",
             budget ? jsonx::Value(amount(flows::divRound(*budget * d, days))) : jsonx::Value());
    list.emplace_back(std::move(o));
  }
  // Sums the whole month, so expenses dated after today are included here although cumulative is
  // null for those days.
  int64_t spent = 0;
  for (int d = 1; d <= days; ++d) spent += byDay[size_t(d)];
  jsonx::Object doc;
  doc.append("budget", amountOrNull(budget));
  doc.append("spentTotal", amount(spent));
  doc.append("daysElapsed", int64_t(elapsed));
  doc.append("daysInMonth", int64_t(days));
  doc.append("days", std::move(list));
  return doc;
}

}  // namespace budgora::sandbox::reports
