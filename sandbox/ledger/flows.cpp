/*
 * Computes monthly income and spending, averages, account holdings and day-to-day changes from the
 * ledger, which it only reads. Amounts are whole hundredths and turn into text only at the edges.
 * Months and days stay ISO texts, so comparing them as strings orders them in time. monthOf gives
 * one month's figures and averageOf builds on it; holdingsOf adds up account balances in the main
 * currency. DailyNet is built once from a ledger and then answers from its own running totals, so
 * it does not see later changes.
 */
#include "sandbox/ledger/flows.h"

#include <fmt/format.h>

#include <algorithm>

#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/collections.h"
#include "sandbox/ledger/money.h"
#include "sandbox/ledger/month.h"

namespace budgora::sandbox::flows {
namespace {

// Does no checking: each character is taken as a digit, so callers must pass well-formed months.
int number(std::string_view text) {
  int v = 0;
  for (char c : text) v = v * 10 + (c - '0');
  return v;
}

// An account's latest balance as the accounts' own records keep it: a
// `balance` member that is either the decimal text or an object holding it
// with its day. Anything else counts as no balance.
struct Balance {
  int64_t minor = 0;
  std::string asOf;
};
std::optional<Balance> balanceOf(const jsonx::Object& account) {
  const jsonx::Value* v = account.find("balance");
  if (!v) return std::nullopt;
  if (const std::string* text = v->asString()) {
    auto minor = signedAmount(*text);
    if (!minor) return std::nullopt;
    // A plain text balance has no day; the empty one sorts before every date and so never becomes
    // the newest.
    return Balance{*minor, ""};
  }
  const jsonx::Object* o = v->asObject();
  if (!o) return std::nullopt;
  auto minor = signedAmount(textOf(*o, "balance"));
  if (!minor) return std::nullopt;
  std::string asOf = textOf(*o, "asOf");
  // A day that is not a real date is dropped, but the balance still counts.
  return Balance{*minor, calendar::isDate(asOf) ? asOf : ""};
}

}  // namespace

std::string addMonths(std::string_view month, int by) {
  // Kept inside the years a month can name, so that no text outside them is made.
  constexpr int kLast = 9999 * 12 + 11;
  // Counts months from year 0, so that a step across a year needs no special case: "2025-01" less
  // one is 24299, which is year 2024 with remainder 11, so "2024-12". The lower bound of 12 is
  // 0001-01.
  const int total =
      std::clamp(number(month.substr(0, 4)) * 12 + number(month.substr(5, 2)) - 1 + by, 12, kLast);
  return fmt::format("{:04}-{:02}", total / 12, total % 12 + 1);
}

int daysInMonth(std::string_view month) {
  const int y = number(month.substr(0, 4)), m = number(month.substr(5, 2));
  // The subtraction below needs the first day of the next month, and December has none in its own
  // year.
  if (m == 12) return 31;
  return int(calendar::daysFromCivil(y, unsigned(m + 1), 1) -
             calendar::daysFromCivil(y, unsigned(m), 1));
}

std::string lastDay(std::string_view month) {
  return fmt::format("{}-{:02}", month, daysInMonth(month));
}

int64_t divRound(int64_t a, int64_t b) {
  // 128 bits leave room for the doubling below and for negating the smallest 64-bit value.
  const __int128 n = a < 0 ? -__int128(a) : __int128(a);
  // Adding half the divisor before dividing rounds halves up, and working without the sign makes
  // that away from zero: -5 / 2 becomes (10 + 2) / 4 = 3, so -3.
  const auto q = static_cast<int64_t>((2 * n + b) / (2 * __int128(b)));
  return a < 0 ? -q : q;
}

std::optional<int64_t> signedAmount(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  auto minor = money::parseAmount(text);
  if (!minor) return std::nullopt;
  return negative ? -*minor : *minor;
}

std::string amount(int64_t minor) { return money::formatAmount(minor); }

std::optional<int64_t> inCurrency(int64_t minor, std::string_view from, std::string_view to) {
  // The same currency needs no rate, so this works even for one that the table lacks.
  if (from == to) return minor;
  auto rate = money::rate(from, to);
  if (!rate) return std::nullopt;
  // Converts the size and puts the sign back afterwards, so a debt and an equal credit come out as
  // exact opposites.
  auto converted = money::convert(minor < 0 ? -minor : minor, *rate);
  if (!converted) return std::nullopt;
  return minor < 0 ? -*converted : *converted;
}

Month monthOf(const Ledger& l, std::string_view month) {
  Month m;
  m.month = std::string(month);
  const MonthSums s = sumMonth(l, month);
  m.living = s.living;
  m.business = s.business;
  for (const auto& item : l.items("income")) {
    const std::string day = textOf(item, "occurredOn");
    // Only a full ten-character day within the month counts.
    if (!std::string_view(day).starts_with(month) || day.size() != 10) continue;
    // An unreadable amount adds 0, though its kind still gets an entry in the map.
    const int64_t minor = money::parseAmount(textOf(item, "amount")).value_or(0);
    m.incomeByKind[textOf(item, "kind")] += minor;
    m.income += minor;
  }
  return m;
}

Average averageOf(const Ledger& l, std::string_view last, int basis) {
  int64_t income = 0, living = 0, business = 0;
  for (int back = 0; back < basis; ++back) {
    const Month m = monthOf(l, addMonths(last, -back));
    income += m.income;
    living += m.living;
    business += m.business;
  }
  // `basis` must be above zero, as it is the divisor. Months without records count as zero and
  // pull the average down.
  return {basis, divRound(income, basis), divRound(living, basis), divRound(business, basis)};
}

Holdings holdingsOf(const Ledger& l, const std::string& main) {
  Holdings h;
  for (const auto& account : l.items("accounts")) {
    const std::string kind = textOf(account, "kind");
    if (flagOf(account, "archived") || kind == "other") continue;
    auto b = balanceOf(account);
    if (!b) continue;
    std::string currency = textOf(account, "currency");
    if (currency.empty()) currency = main;
    auto converted = inCurrency(b->minor, currency, main);
    if (!converted) {
      // A currency without a rate is named and its account left out, so the totals cover only what
      // could be converted.
      h.notConverted.insert(currency);
      continue;
    }
    h.any = true;
    (kind == "credit_card" ? h.cardDebt : h.liquid) += *converted;
    h.asOf = std::max(h.asOf, b->asOf);
  }
  return h;
}

DailyNet::DailyNet(const Ledger& l) {
  // The map keeps the days sorted, which both the running total and the binary search in upTo rely
  // on.
  std::map<std::string, int64_t> byDay;
  for (const auto& e : l.expenses())
    if (e->owner == "mine") byDay[e->occurredOn] += e->kind == "refund" ? e->amount : -e->amount;
  for (const auto& item : l.items("income"))
    byDay[textOf(item, "occurredOn")] += money::parseAmount(textOf(item, "amount")).value_or(0);
  int64_t sum = 0;
  cumulative_.reserve(byDay.size());
  // Stores the total after each day: +100 on the 1st and -30 on the 3rd become 100 and 70.
  for (const auto& [day, net] : byDay) cumulative_.emplace_back(day, sum += net);
}

int64_t DailyNet::upTo(std::string_view day) const {
  // Finds the first entry later than `day`, so the one before it holds the total. In that example
  // the 2nd gives 100, and a day before the 1st gives 0.
  auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), day,
                             [](std::string_view d, const auto& entry) { return d < entry.first; });
  return it == cumulative_.begin() ? 0 : std::prev(it)->second;
}

int64_t DailyNet::between(std::string_view from, std::string_view to) const {
  // The change on `from` itself is left out, as a balance of that day is taken to include it: from
  // the 1st to the 3rd gives 70 - 100 = -30.
  return upTo(to) - upTo(from);
}

std::optional<int64_t> profileIncome(const Ledger& l) {
  if (!findCollection("profile")) return std::nullopt;
  const jsonx::Object* p = findItem(l.items("profile"), "me");
  if (!p) return std::nullopt;
  auto minor = money::parseAmount(textOf(*p, "monthlyIncome"));
  // An income of zero is treated like none at all.
  if (!minor || *minor <= 0) return std::nullopt;
  return minor;
}

}  // namespace budgora::sandbox::flows
