/*
 * Works out the figures shown for subscriptions: monthly cost, totals, and suggestions drawn from
 * past charges. Each amount is converted to the main currency where a rate exists, then scaled
 * from its period to a month. Single subscriptions and the totals share these helpers, so their
 * figures agree. Suggestions go the other way, from expenses to likely subscriptions, and skip
 * those already saved. The searches for the latest charge rely on the ledger holding expenses
 * newest first.
 */
#include <algorithm>
#include <map>
#include <set>

#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/member_input.h"
#include "sandbox/ledger/money.h"
#include "sandbox/ledger/subscriptions.h"

namespace budgora::sandbox {

namespace {

// The monthly equivalent of one period: amount × num / den.
struct perMonth {
  // The default of 1/1 leaves the amount as it is.
  int64_t num = 1, den = 1;
};

// A weekly 1000 becomes 1000 × 52 / 12, rounded to 4333. Any period not named here, "monthly"
// included, counts as monthly.
perMonth perMonthOf(std::string_view period) {
  if (period == "yearly") return {1, 12};
  if (period == "weekly") return {52, 12};
  if (period == "quarterly") return {1, 3};
  return {};
}

// Half up, for amounts that are not negative.
int64_t monthly(int64_t minor, perMonth f) { return (2 * minor * f.num + f.den) / (2 * f.den); }

// A subscription without a currency is taken to be in the main one.
std::string currencyOf(const jsonx::Object& s, const std::string& main) {
  std::string cur = textOf(s, "currency");
  return cur.empty() ? main : cur;
}

// The amount in the main currency, or nullopt without a rate.
std::optional<int64_t> inMain(const jsonx::Object& s, const std::string& main) {
  const int64_t minor = hundredths(textOf(s, "amount"));
  const std::string cur = currencyOf(s, main);
  // The same currency needs no rate, so this cannot fail for lack of one.
  if (cur == main) return minor;
  auto rate = money::rate(cur, main);
  if (!rate) return std::nullopt;
  return money::convert(minor, *rate);
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// An empty needle has to be refused, since find would report it in every text and a subscription
// without matchText would then match all charges.
bool containsText(std::string_view hay, std::string_view needle) {
  return !needle.empty() && lower(hay).find(lower(needle)) != std::string::npos;
}

// An unknown category gives an empty group, which subscriptionTotals adds to living.
std::string groupOf(const Ledger& l, const jsonx::Object& s) {
  const jsonx::Object* cat = l.category(textOf(s, "categoryId"));
  return cat ? textOf(*cat, "group") : "";
}

}  // namespace

// Turns a YYYY-MM-DD date into a running day count, so that subtracting two gives the days between
// them. Text that does not start with digits at these places makes stoi throw.
int64_t dayNumber(std::string_view day) {
  auto num = [&](size_t at, size_t n) { return std::stoi(std::string(day.substr(at, n))); };
  return calendar::daysFromCivil(num(0, 4), unsigned(num(5, 2)), unsigned(num(8, 2)));
}

// Keeps the day where the target month has it and otherwise takes that month's last day:
// 2024-01-31 plus one month is 2024-02-29. Negative months go back.
std::string plusMonths(std::string_view day, int months) {
  int y = std::stoi(std::string(day.substr(0, 4))), m = std::stoi(std::string(day.substr(5, 2)));
  int d = std::stoi(std::string(day.substr(8, 2)));
  // Counting months from zero lets division split year and month: 2024-12 plus 1 gives 24300,
  // which is year 2025 and month 0, so January.
  const int total = y * 12 + (m - 1) + months;
  y = total / 12;
  m = total % 12 + 1;
  // Back from the first of the next month: the last day of this one.
  const std::string last = calendar::civilFromDays(
      calendar::daysFromCivil(m == 12 ? y + 1 : y, unsigned(m == 12 ? 1 : m + 1), 1) - 1);
  d = std::min(d, std::stoi(last.substr(8, 2)));
  return calendar::civilFromDays(calendar::daysFromCivil(y, unsigned(m), unsigned(d)));
}

// Adds the derived members to a copy; the stored subscription is not changed.
jsonx::Object subscriptionJSON(const Ledger& l, const jsonx::Object& s, const std::string& main) {
  jsonx::Object out = s;
  const perMonth f = perMonthOf(textOf(s, "period"));
  out.set("currency", currencyOf(s, main));
  out.set("monthlyAmount", money::formatAmount(monthly(hundredths(textOf(s, "amount")), f)));
  auto m = inMain(s, main);
  // Converts first and scales to a month after. Empty text tells the reader that there is no rate.
  out.set("monthlyMain", m ? money::formatAmount(monthly(*m, f)) : "");
  out.set("group", groupOf(l, s));
  std::string lastOn;
  if (const std::string match = textOf(s, "matchText"); !match.empty())
    for (const auto& e : l.expenses())
      if (e->kind == "expense" && containsText(e->description, match)) {
        jsonx::Object last;
        last.append("on", e->occurredOn);
        last.append("amount", money::formatAmount(e->amount));
        out.set("lastCharge", std::move(last));
        lastOn = e->occurredOn;
        break;
      }
  const std::string cancelledOn = textOf(s, "cancelledOn");
  // A charge on the day of cancelling does not count. Testing the newest charge is enough, for if
  // any came later, the newest did. Without a charge lastOn is empty and sorts before every date.
  out.set("chargedAfterCancel",
          textOf(s, "status") == "cancelled" && !cancelledOn.empty() && lastOn > cancelledOn);
  return out;
}

// Covers active subscriptions only. Those without a rate are in the count but not in the sums, and
// their currencies are listed once each under notConverted.
jsonx::Object subscriptionTotals(const Ledger& l, const std::string& main) {
  int64_t living = 0, business = 0, count = 0;
  std::set<std::string> missing;
  for (const auto& s : l.items("subscriptions")) {
    if (textOf(s, "status") != "active") continue;
    ++count;
    auto m = inMain(s, main);
    if (!m) {
      missing.insert(currencyOf(s, main));
      continue;
    }
    (groupOf(l, s) == "business" ? business : living) +=
        monthly(*m, perMonthOf(textOf(s, "period")));
  }
  jsonx::Object t;
  t.append("currency", main);
  t.append("monthly", money::formatAmount(living + business));
  t.append("living", money::formatAmount(living));
  t.append("business", money::formatAmount(business));
  // Twelve times the rounded monthly sum: a single yearly 10000 counts as 833 a month and shows
  // here as 9996.
  t.append("yearly", money::formatAmount((living + business) * 12));
  t.append("count", count);
  jsonx::Array codes;
  for (const auto& code : missing) codes.emplace_back(code);
  t.append("notConverted", std::move(codes));
  return t;
}

// Proposes groups of like charges that look monthly or yearly and match no saved subscription by
// name or match text.
jsonx::Array suggestions(const Ledger& l, const std::string& today) {
  // One group per description (case folded) and amount; expenses come newest first.
  std::map<std::pair<std::string, int64_t>, std::vector<const Expense*>> groups;
  // The amount is part of the key, so a changed price starts a new group. Charges dated after
  // today are left out.
  for (const auto& e : l.expenses())
    if (e->kind == "expense" && e->owner == "mine" && e->occurredOn <= today)
      groups[{lower(e->description), e->amount}].push_back(e.get());
  std::set<std::string> recent;  // this month and the three before it
  // For today 2024-05-10 the set holds 2024-02 to 2024-05.
  for (int back = 0; back < 4; ++back) recent.insert(plusMonths(today, -back).substr(0, 7));
  struct found {
    const Expense* last;
    std::string period, next;
    size_t count;
  };
  std::vector<found> out;
  for (const auto& [key, charges] : groups) {
    bool saved = false;
    for (const auto& s : l.items("subscriptions"))
      saved = saved || sameText(textOf(s, "name"), charges[0]->description) ||
              containsText(charges[0]->description, textOf(s, "matchText"));
    if (saved) continue;
    std::set<std::string> months;
    for (const Expense* e : charges)
      if (recent.contains(e->occurredOn.substr(0, 7))) months.insert(e->occurredOn.substr(0, 7));
    const std::string& last = charges[0]->occurredOn;
    // Three of the four recent months are enough, which allows for a charge not yet made this
    // month. The continue keeps the group from being offered as yearly too.
    if (months.size() >= 3) {
      out.push_back({charges[0], "monthly", plusMonths(last, 1), charges.size()});
      continue;
    }
    // Neighbours are newest first, so the gap is not negative. It may be 30 days off 365 either
    // way: 2023-03-01 to 2024-03-05 is 370 days and passes. The break adds a group only once.
    for (size_t i = 1; i < charges.size(); ++i) {
      const int64_t gap = dayNumber(charges[i - 1]->occurredOn) - dayNumber(charges[i]->occurredOn);
      if (gap >= 335 && gap <= 395) {
        out.push_back({charges[0], "yearly", plusMonths(last, 12), charges.size()});
        break;
      }
    }
  }
  // Groups with the most charges come first; ties keep the map's order, by folded description and
  // then amount.
  std::ranges::stable_sort(out, [](const found& a, const found& b) { return a.count > b.count; });
  jsonx::Array items;
  for (const auto& f : out) {
    jsonx::Object s;
    s.append("description", f.last->description);
    s.append("period", f.period);
    s.append("amount", money::formatAmount(f.last->amount));
    s.append("lastOn", f.last->occurredOn);
    s.append("nextExpected", f.next);
    s.append("categoryId", f.last->categoryId);
    s.append("count", int64_t(f.count));
    items.emplace_back(std::move(s));
  }
  return items;
}

}  // namespace budgora::sandbox
