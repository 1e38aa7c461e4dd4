// The market data, the exchange rates and the net worth month by month.
#include <fmt/format.h>

#include <charconv>

#include "sandbox/http/router.h"
#include "sandbox/ledger/assets.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/member_input.h"
#include "sandbox/ledger/money.h"
#include "sandbox/ledger/wealth.h"

namespace budgora::sandbox {
namespace {

// The limit is also spelled out in the error text of quotes; change both together.
constexpr size_t kMaxQuotes = 20;

std::string today(const Call& c) { return calendar::dayOf(c.st.nowMs()); }

// Characters, not bytes: UTF-8 continuation bytes do not count.
size_t characters(std::string_view s) {
  // "é" is the bytes C3 A9; A9 masked with C0 is 80, so only C3 counts and the result is 1.
  return size_t(std::ranges::count_if(s, [](char ch) { return (uint8_t(ch) & 0xC0) != 0x80; }));
}

std::string trimmed(std::string_view s) {
  const size_t from = s.find_first_not_of(" \t");
  if (from == std::string_view::npos) return "";
  return std::string(s.substr(from, s.find_last_not_of(" \t") - from + 1));
}

Reply search(Call& c) {
  const std::string q = trimmed(first(c.query, "q"));
  // Checked after trimming, so blanks around the text do not use up the 40 characters. The empty
  // case must be caught here, because market::search would match each row with it.
  if (q.empty() || characters(q) > 40) return invalidReply(Err("q must be 1 to 40 characters"));
  jsonx::Array items;
  for (const market::Symbol* s : market::search(q)) {
    jsonx::Object o;
    o.append("symbol", std::string(s->symbol));
    o.append("name", std::string(s->name));
    o.append("exchange", std::string(s->exchange));
    o.append("currency", std::string(s->currency));
    o.append("kind", std::string(s->kind));
    items.emplace_back(std::move(o));
  }
  jsonx::Object doc;
  doc.append("items", std::move(items));
  return json(200, std::move(doc));
}

// Symbols the table does not have are left out; the caller names them.
Reply quotes(Call& c) {
  std::vector<std::string> asked;
  const std::string list = first(c.query, "symbols");
  // A missing comma counts as one at the end of the list, and stepping past it ends the loop.
  // "AAPL, ,KO" gives AAPL and KO, the blank piece being dropped; a repeated name is kept and
  // answered twice.
  for (size_t at = 0; at <= list.size();) {
    const size_t comma = std::min(list.find(',', at), list.size());
    if (std::string s = trimmed(std::string_view(list).substr(at, comma - at)); !s.empty())
      asked.push_back(std::move(s));
    at = comma + 1;
  }
  // Counts the names asked for, unknown and repeated ones included, not the symbols found.
  if (asked.empty() || asked.size() > kMaxQuotes)
    return invalidReply(Err("symbols must name 1 to 20 symbols, separated by commas"));
  const std::string day = today(c);
  jsonx::Array items;
  // exact, not lookup: a bare "PETR4" is left out, while "petr4.br" is answered.
  for (const std::string& s : asked)
    if (const market::Symbol* found = market::exact(s))
      items.emplace_back(market::quoteJSON(market::quoteOn(*found, day)));
  jsonx::Object doc;
  doc.append("items", std::move(items));
  return json(200, std::move(doc));
}

Reply fx(Call& c) {
  const std::string from = first(c.query, "from");
  std::string to = first(c.query, "to");
  if (to.empty()) to = c.st.mainCurrency();
  // Only `to` has a default. Both codes are checked before the rate is dereferenced below without
  // a test.
  for (const auto& [key, code] : {std::pair{"from", from}, std::pair{"to", to}})
    if (!money::eurValue(code))
      return invalidReply(Err(fmt::format("{} must be one of {}", key, money::knownCurrencies())));
  std::string day = first(c.query, "date");
  const std::string now = today(c);
  if (day.empty()) day = now;
  if (!calendar::isDate(day)) return invalidReply(Err("date must be a real day YYYY-MM-DD"));
  // Comparing as text orders days correctly only in the fixed YYYY-MM-DD form, so isDate has to
  // come first.
  if (day > now) return invalidReply(Err(fmt::format("date must not be after today ({})", now)));
  jsonx::Object doc;
  doc.append("from", from);
  doc.append("to", to);
  // money::rate takes no day, so the day asked for affects only the date member, where a Saturday
  // becomes the Friday before.
  doc.append("rate", money::formatRate(*money::rate(from, to)));
  doc.append("date", market::rateDay(day));
  doc.append("source", std::string(market::kRateSource));
  return json(200, std::move(doc));
}

// The last day of each of `n` months up to this one, which ends today.
std::vector<std::pair<std::string, std::string>> monthEnds(const std::string& today, int n) {
  int y = std::stoi(today.substr(0, 4)), m = std::stoi(today.substr(5, 2));
  // Filled from the back, so the oldest month comes first. For 2024-03-15 and n = 3 the ends are
  // 2024-01-31, 2024-02-29 and 2024-03-15. n must not be negative.
  std::vector<std::pair<std::string, std::string>> out(static_cast<size_t>(n));
  for (int i = n - 1; i >= 0; --i) {
    const std::string month = fmt::format("{:04}-{:02}", y, m);
    // The last day is the day before the first of the next month, which gets leap years right
    // without a table of lengths. December looks to January of y + 1.
    const std::string end =
        i == n - 1
            ? today
            : calendar::civilFromDays(
                  calendar::daysFromCivil(m == 12 ? y + 1 : y, unsigned(m == 12 ? 1 : m + 1), 1) -
                  1);
    out[size_t(i)] = {month, end};
    if (--m == 0) m = 12, --y;
  }
  return out;
}

// Works out today's totals, then the same two sums again for each month's end. The last row ends
// today, so it is taken on the same day as the totals.
Reply netWorth(Call& c) {
  int months = 12;
  if (const std::string text = first(c.query, "months"); !text.empty()) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), months);
    // The whole text must be a number: "12x" leaves end short of the last character and is
    // refused. The cap also bounds the work, as each month runs both sums again.
    if (ec != std::errc() || end != text.data() + text.size() || months < 1 || months > 36)
      return invalidReply(Err("months must be 1-36"));
  }
  const Ledger& l = c.st.ledger;
  const std::string main = c.st.mainCurrency(), day = today(c);
  const AccountSums acc = accountSums(l, main, day);
  const AssetSums assets = assetSums(l, main, day);
  auto amount = [](int64_t minor) { return money::formatAmount(minor); };

  jsonx::Object accounts;
  accounts.append("net", amount(acc.net()));
  accounts.append("liquid", amount(acc.liquid));
  accounts.append("cardDebt", amount(acc.cardDebt));
  jsonx::Object byKind;
  // Goes through assetKinds rather than the map, so the members follow that order and kinds
  // without a sum are left out.
  for (const std::string& kind : assetKinds())
    if (auto it = assets.byKind.find(kind); it != assets.byKind.end())
      byKind.append(kind, amount(it->second));
  jsonx::Object held;
  held.append("value", amount(assets.value));
  held.append("count", assets.count);
  held.append("available", amount(assets.available));
  held.append("cost", amount(assets.cost));
  held.append("gain", amount(assets.gain));
  // Without a cost there is nothing to divide by, so the member is left out rather than sent as 0.
  if (assets.cost > 0) held.append("gainPct", percent(assets.gain, assets.cost));
  held.append("byKind", std::move(byKind));

  // A set, so an entry that both sums report appears once.
  std::set<std::string> notConverted = acc.notConverted;
  notConverted.insert(assets.notConverted.begin(), assets.notConverted.end());
  jsonx::Array rows;
  for (const auto& [month, end] : monthEnds(day, months)) {
    const int64_t net = accountSums(l, main, end).net();
    const AssetSums then = assetSums(l, main, end);
    jsonx::Object row;
    row.append("month", month);
    row.append("accounts", amount(net));
    row.append("assets", amount(then.value));
    row.append("netWorth", amount(net + then.value));
    row.append("availableAssets", amount(then.available));
    row.append("availableWealth", amount(net + then.available));
    rows.emplace_back(std::move(row));
  }
  jsonx::Object doc;
  doc.append("currency", main);
  doc.append("netWorth", amount(acc.net() + assets.value));
  doc.append("availableWealth", amount(acc.net() + assets.available));
  doc.append("asOf", day);
  doc.append("accounts", std::move(accounts));
  doc.append("assets", std::move(held));
  doc.append("months", std::move(rows));
  doc.append("notConverted", textArray(notConverted));
  doc.append("stale", assets.stale);
  return json(200, std::move(doc));
}

}  // namespace

void addMarketRoutes(Router& r) {
  r.add("GET", "/api/v1/market/search", search);
  r.add("GET", "/api/v1/market/quotes", quotes);
  r.add("GET", "/api/v1/fx", fx);
  r.add("GET", "/api/v1/net-worth", netWorth);
}

}  // namespace budgora::sandbox
