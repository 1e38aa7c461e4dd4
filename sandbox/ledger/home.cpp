// The home answer: the month as the app's Home screen shows it, computed from
// the stored expenses, income and budgets.
#include <fmt/format.h>

#include "sandbox/http/router.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/money.h"
#include "sandbox/ledger/month.h"
#include "sandbox/ledger/wealth.h"

namespace budgora::sandbox {
namespace {

// Answers the home request for one month. The handler reads the month, sums it once and takes the
// budget totals once, then passes those figures to the helpers for categories and alerts, so that
// both work from the same sums. Amounts stay whole minor units while they are added and compared,
// and become text only on the way into the JSON. Whether the month is the current one decides the
// days left, the alerts and the day on which the recent list ends.
std::string amount(int64_t minor) { return money::formatAmount(minor); }

jsonx::Object totalAndCount(int64_t total, int64_t count) {
  jsonx::Object o;
  o.append("total", amount(total));
  o.append("count", count);
  return o;
}

// The month's income, when the ledger keeps an "income" collection: read by
// name, so that the home answer needs no change when that collection comes.
std::optional<jsonx::Object> incomeOf(const Ledger& l, std::string_view month) {
  // No collection leaves "income" out of the answer, while a collection with nothing in the month
  // gives a zero total and count.
  if (!findCollection("income")) return std::nullopt;
  int64_t total = 0, count = 0;
  for (const auto& item : l.items("income")) {
    // A prefix test: "2024-03-15" belongs to "2024-03".
    if (!std::string_view(textOf(item, "occurredOn")).starts_with(month)) continue;
    // An item whose amount does not parse is left out of both the total and the count.
    if (auto minor = money::parseAmount(textOf(item, "amount"))) {
      total += *minor;
      ++count;
    }
  }
  return totalAndCount(total, count);
}

jsonx::Array categoriesOf(const Ledger& l, const MonthSums& s) {
  jsonx::Array out;
  for (const jsonx::Object* cat : shownCategories(l, s)) {
    jsonx::Object o;
    o.append("id", textOf(*cat, "id"));
    o.append("name", textOf(*cat, "name"));
    o.append("colorKey", textOf(*cat, "colorKey"));
    o.append("group", groupOf(*cat));
    o.append("spent", amount(spentIn(s, *cat)));
    o.append("budget", amountOrNull(categoryBudget(*cat)));
    out.emplace_back(std::move(o));
  }
  return out;
}

jsonx::Object alert(std::string kind, std::string message) {
  jsonx::Object o;
  o.append("kind", std::move(kind));
  o.append("message", std::move(message));
  return o;
}

// Over the monthly budget, and each category over its own.
jsonx::Array alertsOf(const Ledger& l, const MonthSums& s, const BudgetTotals& t) {
  jsonx::Array out;
  // Strictly over: spending exactly the budget raises no alert, and without a budget there is
  // nothing to compare.
  if (t.living && s.living > *t.living)
    out.emplace_back(alert("over_budget", "Living costs are " + amount(s.living - *t.living) +
                                              " over the monthly budget"));
  for (const jsonx::Object* cat : shownCategories(l, s)) {
    auto budget = categoryBudget(*cat);
    if (budget && spentIn(s, *cat) > *budget)
      out.emplace_back(alert(
          "category_over",
          textOf(*cat, "name") + " is " + amount(spentIn(s, *cat) - *budget) + " over its budget"));
  }
  return out;
}

// Mine, newest first, on the seven days up to `last`.
jsonx::Array recentOf(const Ledger& l, const std::string& last) {
  const std::string& y = last;
  // Reads year, month and day from fixed positions, so `last` must be a full YYYY-MM-DD date.
  const int64_t end =
      calendar::daysFromCivil(std::stoi(y.substr(0, 4)), unsigned(std::stoi(y.substr(5, 2))),
                              unsigned(std::stoi(y.substr(8, 2))));
  // Both ends count, so six days back makes seven: 2024-03-10 starts at 2024-03-04. Early in a
  // month this reaches into the month before.
  const std::string first = calendar::civilFromDays(end - 6);
  jsonx::Array out;
  // Dates in this form sort as text in calendar order, so plain comparison is enough. Nothing is
  // sorted here; the result keeps the order of l.expenses().
  for (const auto& e : l.expenses())
    if (e->owner == "mine" && e->occurredOn >= first && e->occurredOn <= last)
      out.emplace_back(expenseJSON(*e));
  return out;
}

Reply home(Call& c) {
  auto month = monthParam(c.query, c.st.nowMs());
  if (!month) return apiError(400, "VALIDATION", month.error().message());
  const Ledger& l = c.st.ledger;
  const MonthSums s = sumMonth(l, *month);
  const BudgetTotals t = budgetTotals(l);
  const std::string today = calendar::dayOf(c.st.nowMs());
  const bool current = today.starts_with(*month);
  const int y = std::stoi(month->substr(0, 4));
  const unsigned m = unsigned(std::stoi(month->substr(5, 2)));
  // December has to roll over to January of the next year.
  const int64_t firstOfNext =
      m == 12 ? calendar::daysFromCivil(y + 1, 1, 1) : calendar::daysFromCivil(y, m + 1, 1);
  // The day before the next month starts, which gets month lengths and leap years right: for
  // 2024-02 it is 2024-02-29.
  const std::string lastDay = calendar::civilFromDays(firstOfNext - 1);
  // Today is not counted: on the 28th of a 30-day month 2 are left, on the last day 0.
  const int64_t daysLeft =
      current
          ? firstOfNext - 1 - calendar::daysFromCivil(y, m, unsigned(std::stoi(today.substr(8))))
          : 0;
  jsonx::Object doc;
  doc.append("month", *month);
  doc.append("isCurrentMonth", current);
  doc.append("daysLeft", daysLeft);
  doc.append("currency", c.st.mainCurrency());
  // Left out rather than sent as null when no living budget is set; the business budget below
  // works the same way.
  if (t.living) doc.append("budgetTotal", amount(*t.living));
  doc.append("spentTotal", amount(s.total()));
  doc.append("livingSpent", amount(s.living));
  doc.append("businessSpent", amount(s.business));
  if (t.business) doc.append("businessBudget", amount(*t.business));
  if (auto income = incomeOf(l, *month)) doc.append("income", std::move(*income));
  if (auto worth = homeNetWorth(l, c.st.mainCurrency(), today))
    doc.append("netWorth", std::move(*worth));
  doc.append("categories", categoriesOf(l, s));
  doc.append("notMine", totalAndCount(s.notMine, s.notMineCount));
  // A month other than the current one still gets the member, as an empty list.
  doc.append("alerts", current ? alertsOf(l, s, t) : jsonx::Array());
  doc.append("recent", recentOf(l, current ? today : lastDay));
  return json(200, std::move(doc));
}

}  // namespace

void addHomeRoutes(Router& r) { r.add("GET", "/api/v1/home", home); }

}  // namespace budgora::sandbox
