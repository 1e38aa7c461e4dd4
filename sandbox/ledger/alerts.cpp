// What needs a look now: budgets overrun this month, categories whose
// spending jumped against the months before, subscriptions renewing soon (by
// the account's renewal-alert settings), people whose debt to the user grew
// since last month, and a short runway.
#include <fmt/format.h>

#include <algorithm>

#include "sandbox/http/router.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/flows.h"
#include "sandbox/ledger/member_input.h"
#include "sandbox/ledger/money.h"
#include "sandbox/ledger/month.h"
#include "sandbox/ledger/outlook.h"
#include "sandbox/ledger/people.h"
#include "sandbox/ledger/subscriptions.h"
#include "sandbox/oauth/settings.h"

namespace budgora::sandbox {
namespace {

// Collects the alerts in the order in which they are added, which is the order of the answer.
// Amounts given to `money` must already be in the main currency, whose code it appends.
struct Alerts {
  std::string currency;
  jsonx::Array items;
  std::string money(int64_t minor) const { return flows::amount(minor) + " " + currency; }
  void add(std::string kind, std::string message) {
    jsonx::Object o;
    o.append("kind", std::move(kind));
    o.append("message", std::move(message));
    items.emplace_back(std::move(o));
  }
};

void budgets(const Ledger& l, const MonthSums& s, Alerts& a) {
  const BudgetTotals t = budgetTotals(l);
  // A budget that is not set is skipped, and spending exactly the budget raises nothing: the
  // comparisons are strict.
  if (t.living && s.living > *t.living)
    a.add("over_budget",
          "Living costs are " + a.money(s.living - *t.living) + " over the monthly budget");
  if (t.business && s.business > *t.business)
    a.add("over_budget",
          "Business spending is " + a.money(s.business - *t.business) + " over its budget");
  for (const jsonx::Object* cat : shownCategories(l, s)) {
    auto budget = categoryBudget(*cat);
    if (budget && spentIn(s, *cat) > *budget)
      a.add("category_over", textOf(*cat, "name") + " is " + a.money(spentIn(s, *cat) - *budget) +
                                 " over its budget");
  }
}

// Half as much again as the three months before, and at least 50 more.
void jumps(const Ledger& l, const MonthSums& now, Alerts& a) {
  // The earlier months are summed once here and not again for each category.
  std::vector<MonthSums> before;
  for (int back = 1; back <= 3; ++back)
    before.push_back(sumMonth(l, flows::addMonths(now.month, -back)));
  for (const jsonx::Object* cat : shownCategories(l, now)) {
    int64_t sum = 0;
    for (const auto& s : before) sum += spentIn(s, *cat);
    const int64_t usual = flows::divRound(sum, 3), spent = spentIn(now, *cat);
    // Integers keep the factor 1.5 exact. With 9000, 10000 and 11000 before, `usual` is 10000:
    // 15000 raises nothing, 15001 does. With a usual 4000 the second limit decides, and 9000 is
    // needed. A category without earlier spending has no usual amount and is skipped.
    if (usual > 0 && 2 * spent > 3 * usual && spent - usual >= 5000)
      a.add("spending_jump",
            fmt::format("{}: {} so far this month, against about {} a month before",
                        textOf(*cat, "name"), a.money(spent), a.money(usual)));
  }
}

void renewalsSoon(const State& st, const std::string& today, Alerts& a) {
  const RenewalAlerts want = renewalAlertsOf(st.user);
  if (!want.enabled) return;
  // The window includes both ends: on 2024-03-30 with 3 days, renewals up to 2024-04-02 count.
  const std::string last = calendar::civilFromDays(dayNumber(today) + want.days);
  for (const auto& s : st.ledger.items("subscriptions")) {
    const std::string next = textOf(s, "nextRenewal");
    // Dates in this form sort as text, which is why isDate is asked before the comparisons.
    if (textOf(s, "status") != "active" || !calendar::isDate(next) || next < today || next > last)
      continue;
    std::string currency = textOf(s, "currency");
    if (currency.empty()) currency = a.currency;
    auto minor = flows::inCurrency(money::parseAmount(textOf(s, "amount")).value_or(0), currency,
                                   a.currency);
    const bool period = std::ranges::find(want.periods, textOf(s, "period")) != want.periods.end();
    // Either test is enough: a listed period, or an amount of at least the minimum. An amount that
    // cannot be converted never counts as large, but its period can still raise the alert.
    const bool large = want.minAmount && minor && *minor >= *want.minAmount;
    if (!period && !large) continue;
    a.add("renewal_soon", fmt::format("{} renews on {}: {} {}", textOf(s, "name"), next,
                                      textOf(s, "amount"), currency));
  }
}

void owedGrew(const Ledger& l, const std::string& today, Alerts& a) {
  // The last day of the month before: for 2024-03-15 this is 2024-02-29.
  const std::string before = flows::lastDay(flows::addMonths(today.substr(0, 7), -1));
  for (const auto& p : l.items("people")) {
    if (!flagOf(p, "settlesUp")) continue;
    // Both balances come from personJSON, taken at two days, so they are computed the same way and
    // can be compared.
    const int64_t now = hundredths(textOf(personJSON(l, p, today), "balance"));
    const int64_t then = hundredths(textOf(personJSON(l, p, before), "balance"));
    if (now > 0 && now > then)
      a.add("owed_grew",
            fmt::format("{} owes you {}, up from {} at the end of {}", textOf(p, "label"),
                        a.money(now), a.money(then), before.substr(0, 7)));
  }
}

Reply alerts(Call& c) {
  jsonx::Object doc;
  doc.append("items", alertItems(c.st));
  return json(200, std::move(doc));
}

}  // namespace

// Uses one reading of the clock for the day and one sum of the month for both budgets and jumps,
// so these agree with each other.
jsonx::Array alertItems(const State& st) {
  const std::string today = calendar::dayOf(st.nowMs());
  Alerts a{st.mainCurrency(), {}};
  const MonthSums now = sumMonth(st.ledger, today.substr(0, 7));
  budgets(st.ledger, now, a);
  jumps(st.ledger, now, a);
  renewalsSoon(st, today, a);
  owedGrew(st.ledger, today, a);
  const Runway r = runwayOf(st, 3);
  // Counted in tenths of a month: 29 raises the alert, 30 does not, and no result raises none.
  if (r.tenthsOfMonths && *r.tenthsOfMonths < 30)
    a.add("short_runway", "At the pace of the last 3 months the money at hand lasts about " +
                              tenths(*r.tenthsOfMonths) + " months");
  // A member of a local is not moved on return by itself; without std::move the array would be
  // copied.
  return std::move(a.items);
}

void addAlertRoutes(Router& r) { r.add("GET", "/api/v1/alerts", alerts); }

}  // namespace budgora::sandbox
