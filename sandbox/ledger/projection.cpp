// The months ahead: money at hand from today's balances (or a what-if start),
// moved each month by the average income and spending of recent complete
// months (or what-if figures), by the planned items, and by the renewals of
// subscriptions whose charges the expenses do not show yet.
#include <fmt/format.h>

#include <algorithm>

#include "sandbox/http/router.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/flows.h"
#include "sandbox/ledger/money.h"
#include "sandbox/ledger/outlook.h"
#include "sandbox/ledger/subscriptions.h"

namespace budgora::sandbox {
namespace {

using flows::amount;

// `minor` carries no direction of its own: projectionJSON adds it for "income" and subtracts it
// for any other kind.
struct Event {
  std::string kind;  // "income" or "expense"
  std::string dueOn;
  int64_t minor = 0;  // main currency
  std::string description;
};

// Both days are YYYY-MM-DD, so they are compared as plain text.
struct Horizon {
  std::string from, to;  // days, inclusive
};

void plannedEvents(const Ledger& l, const std::string& main, const Horizon& hz,
                   std::vector<Event>& out, std::vector<std::string>& notes) {
  // A set, so the note names each currency once and in a steady order, however many items use it.
  std::set<std::string> missing;
  for (const auto& p : l.items("planned")) {
    const std::string due = textOf(p, "dueOn");
    if (due < hz.from || due > hz.to) continue;
    std::string currency = textOf(p, "currency");
    if (currency.empty()) currency = main;
    auto minor =
        flows::inCurrency(money::parseAmount(textOf(p, "amount")).value_or(0), currency, main);
    // An amount without a rate cannot be added to the others, so the item is skipped and its
    // currency is remembered for the note.
    if (!minor) {
      missing.insert(currency);
      continue;
    }
    // Any kind other than "income" is taken as an expense.
    out.push_back({textOf(p, "kind") == "income" ? "income" : "expense", due, *minor,
                   textOf(p, "description")});
  }
  if (!missing.empty()) {
    std::string codes;
    for (const auto& code : missing) codes += (codes.empty() ? "" : ", ") + code;
    notes.push_back("Planned items in " + codes + " are left out: no exchange rate");
  }
}

// The days a subscription renews on inside the horizon, counted from its next
// renewal (forward or back) by its period.
std::vector<std::string> renewals(const jsonx::Object& s, const Horizon& hz) {
  const std::string next = textOf(s, "nextRenewal");
  std::vector<std::string> out;
  // Without a real date there is nothing to count from, and the year and month cut out below
  // depend on this form.
  if (!calendar::isDate(next)) return out;
  const std::string period = textOf(s, "period");
  if (period == "weekly") {
    const int64_t anchor = dayNumber(next), from = dayNumber(hz.from), to = dayNumber(hz.to);
    // Rounds up to the first renewal on or after `from`. With the anchor at day 100 and `from` at
    // 110, k is (10 + 6) / 7 = 2 and the first day is 114, as 107 is too early. An anchor at or
    // past `from` is itself the start; no earlier days are made up.
    int64_t k = anchor >= from ? 0 : (from - anchor + 6) / 7;
    for (int64_t d = anchor + 7 * k; d <= to; d += 7) out.push_back(calendar::civilFromDays(d));
    return out;
  }
  // Any period that is not weekly, yearly or quarterly is treated as monthly.
  const int step = period == "yearly" ? 12 : period == "quarterly" ? 3 : 1;
  // Whole months between the two, with the days ignored, so it can be off by one period; starting
  // one period early covers that. For a quarterly renewal on 2025-01-15 and `from` 2025-06-10,
  // `apart` is 5 and k starts at 5 / 3 - 1 = 0: January and April are dropped, and 2025-07-15 is
  // the first kept.
  const int apart = (std::stoi(hz.from.substr(0, 4)) - std::stoi(next.substr(0, 4))) * 12 +
                    std::stoi(hz.from.substr(5, 2)) - std::stoi(next.substr(5, 2));
  // Start a period before the first that can fall in the horizon; the checks drop it.
  for (int k = std::max(0, apart / step - 1);; ++k) {
    // Each day is counted from `next` itself and not from the day before it in the list, so a
    // shift at the end of a short month is not carried into later ones.
    const std::string day = plusMonths(next, k * step);
    if (day > hz.to) break;
    if (day >= hz.from) out.push_back(day);
  }
  return out;
}

void subscriptionEvents(const Ledger& l, const std::string& main, const Horizon& hz,
                        std::vector<Event>& out, std::vector<std::string>& notes) {
  std::vector<std::string> counted;
  for (const auto& s : l.items("subscriptions")) {
    if (textOf(s, "status") != "active") continue;
    // Charges the expenses already show are in the average spending.
    const jsonx::Object answer = subscriptionJSON(l, s, main);
    // A subscription with a recorded charge would otherwise count twice, once in the average and
    // once here.
    if (answer.find("lastCharge")) continue;
    auto minor = flows::inCurrency(money::parseAmount(textOf(s, "amount")).value_or(0),
                                   textOf(answer, "currency"), main);
    if (!minor) continue;
    bool any = false;
    for (const auto& day : renewals(s, hz)) {
      out.push_back({"expense", day, *minor, textOf(s, "name")});
      any = true;
    }
    // Named once however many renewals fall in the horizon, and not at all when none does.
    if (any) counted.push_back(textOf(s, "name"));
  }
  if (!counted.empty()) {
    std::string names;
    for (const auto& n : counted) names += (names.empty() ? "" : ", ") + n;
    notes.push_back("Subscriptions without a recorded charge count on their renewal days: " +
                    names);
  }
}

jsonx::Object eventJSON(const Event& e) {
  jsonx::Object o;
  o.append("kind", e.kind);
  o.append("dueOn", e.dueOn);
  o.append("amount", amount(e.minor));
  o.append("description", e.description);
  return o;
}

Reply projection(Call& c) {
  auto ask = projectionAsk(c.query);
  if (!ask) return apiError(400, "VALIDATION", ask.error().message());
  return json(200, projectionJSON(c.st, *ask));
}

}  // namespace

jsonx::Object projectionJSON(const State& st, const ProjectionAsk& ask) {
  const Ledger& l = st.ledger;
  const std::string main = st.mainCurrency();
  const std::string today = calendar::dayOf(st.nowMs());
  const std::string thisMonth = today.substr(0, 7);
  std::vector<std::string> notes;

  jsonx::Object start;
  int64_t balance = 0;
  const flows::Holdings h = flows::holdingsOf(l, main);
  // The start is chosen in order: the what-if figure, then the recorded balances, then 0 with a
  // note.
  if (ask.start) {
    balance = *ask.start;
    start.append("balance", amount(balance));
    start.append("source", "what-if");
  } else if (h.any) {
    const flows::DailyNet daily(l);
    // Balances may be some days old, so the net recorded between their day and today is added. If
    // `asOf` is empty, today stands at both ends.
    balance = h.liquid + daily.between(h.asOf.empty() ? today : h.asOf, today);
    start.append("balance", amount(balance));
    start.append("source", "balances");
    start.append("asOf", h.asOf);
    if (!h.asOf.empty() && h.asOf < today)
      notes.push_back("The start adds the income and spending recorded since the balances of " +
                      h.asOf);
  } else {
    start.append("balance", amount(0));
    start.append("source", "none");
    notes.push_back(
        "No account balance yet, so the start is 0 (set one with `budgora accounts balance set`)");
  }

  // The average ends with last month, because the current one is not complete and would pull it
  // down.
  const flows::Average avg = flows::averageOf(l, flows::addMonths(thisMonth, -1), ask.basis);
  const std::string averaged = fmt::format("last {} months", ask.basis);
  int64_t income = 0, spending = 0;
  std::string incomeSource, spendingSource;
  if (ask.income) {
    income = *ask.income;
    incomeSource = "what-if";
  } else if (avg.income > 0) {
    // An average of 0 falls through to the profile's figure, and only if that is missing too does
    // income stay 0 with a note.
    income = avg.income;
    incomeSource = averaged;
  } else if (auto rough = flows::profileIncome(l)) {
    income = *rough;
    incomeSource = "profile";
    notes.push_back("No income recorded in the " + averaged +
                    ": the profile's rough monthly income is used");
  } else {
    incomeSource = "none";
    notes.push_back("No income recorded in the " + averaged + " and none set in the profile");
  }
  if (ask.spending) {
    spending = *ask.spending;
    spendingSource = "what-if";
  } else {
    // Spending has no fallback like the one for income: with nothing recorded the average is
    // simply used as it is.
    spending = avg.living + avg.business;
    spendingSource = averaged;
  }
  jsonx::Object basis;
  basis.append("income", amount(income));
  basis.append("incomeSource", incomeSource);
  basis.append("spending", amount(spending));
  basis.append("spendingSource", spendingSource);

  // The current month is the first of `ask.months`, hence the minus one: 3 months asked for in May
  // run to 31 July.
  const Horizon hz{today, flows::lastDay(flows::addMonths(thisMonth, ask.months - 1))};
  std::vector<Event> events;
  plannedEvents(l, main, hz, events, notes);
  // A what-if spending is the whole of it: nothing more is added on top.
  if (!ask.spending) subscriptionEvents(l, main, hz, events, notes);
  // Events on the same day go by description, and full ties keep the order they were added in,
  // planned items before subscriptions.
  std::ranges::stable_sort(events, [](const Event& a, const Event& b) {
    return std::tie(a.dueOn, a.description) < std::tie(b.dueOn, b.description);
  });

  jsonx::Array months;
  const int64_t startBalance = balance;
  std::optional<std::pair<int64_t, std::string>> lowest;
  std::string belowZero;
  for (int i = 0; i < ask.months; ++i) {
    const std::string month = flows::addMonths(thisMonth, i);
    int64_t in = income, out = spending;
    if (i == 0) {
      // Only the days after today are still to come.
      const int days = flows::daysInMonth(month);
      // The averages are cut to the share of days left. On 10 June 20 of 30 days remain, so an
      // income of 3000.00 counts as 2000.00; on the last day of a month it counts as 0.
      const int rest = days - std::stoi(today.substr(8, 2));
      in = flows::divRound(income * rest, days);
      out = flows::divRound(spending * rest, days);
    }
    int64_t planned = 0;
    jsonx::Array items;
    for (const Event& e : events) {
      // `month` is YYYY-MM, so the prefix test picks the events of that month. They count in full
      // even in the partial first month, since the horizon already leaves out days before today.
      if (!e.dueOn.starts_with(month)) continue;
      planned += e.kind == "income" ? e.minor : -e.minor;
      items.emplace_back(eventJSON(e));
    }
    const int64_t net = in - out + planned;
    balance += net;
    // Month-end balances are compared, and only those under the start qualify. From 1000, the
    // balances 800, 600 and 900 give 600 in the second month. The strict test keeps the earliest
    // month when two are equally low.
    if (balance < startBalance && (!lowest || balance < lowest->first)) lowest = {balance, month};
    // Keeps the first month that ends below zero, even if the balance recovers later; it stays
    // empty when none does.
    if (balance < 0 && belowZero.empty()) belowZero = month;
    jsonx::Object m;
    m.append("month", month);
    m.append("partial", i == 0);
    m.append("income", amount(in));
    m.append("spending", amount(out));
    m.append("plannedNet", amount(planned));
    m.append("net", amount(net));
    m.append("balance", amount(balance));
    m.append("planned", std::move(items));
    months.emplace_back(std::move(m));
  }

  jsonx::Object doc;
  doc.append("currency", main);
  doc.append("start", std::move(start));
  doc.append("basis", std::move(basis));
  doc.append("months", std::move(months));
  doc.append("endBalance", amount(balance));
  // The member is left out when the balance never ends a month below where it started.
  if (lowest) {
    jsonx::Object low;
    low.append("balance", amount(lowest->first));
    low.append("month", lowest->second);
    doc.append("lowest", std::move(low));
  }
  doc.append("belowZeroMonth", belowZero);
  jsonx::Array noteList;
  for (auto& n : notes) noteList.emplace_back(std::move(n));
  doc.append("notes", std::move(noteList));
  return doc;
}

void addProjectionRoutes(Router& r) { r.add("GET", "/api/v1/projection", projection); }

}  // namespace budgora::sandbox
