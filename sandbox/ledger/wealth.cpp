/*
 * Values accounts and assets on a given day and adds them up in the main currency, as whole
 * hundredths. For each owner the stored records are sorted newest first, and the first one not
 * after the day counts; assets with a market symbol and a quantity are priced from quotes instead.
 * The two sum functions convert each figure and set aside, by name or currency, what has no value
 * or no rate, and homeNetWorth joins their results. Days are compared as YYYY-MM-DD texts
 * throughout. On the writing side, recordOfADay replaces a day's record but leaves the account's
 * own `balance` member to syncAccountBalances.
 */
#include "sandbox/ledger/wealth.h"

#include <fmt/format.h>

#include <algorithm>

#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/member_input.h"
#include "sandbox/ledger/money.h"

namespace budgora::sandbox {
namespace {

// One whole unit in scaled form. It goes with the eight decimals written into parseQuantity and
// formatQuantity, so the three must change together.
constexpr int64_t kQuantityScale = 100'000'000;

// Puts the later day first, then the later writing time, then the larger id. The id settles full
// ties, so the order does not depend on how the sort treats equal items.
bool newerItem(const jsonx::Object* a, const jsonx::Object* b) {
  if (int c = textOf(*a, "asOf").compare(textOf(*b, "asOf")); c != 0) return c > 0;
  if (int c = textOf(*a, "createdAt").compare(textOf(*b, "createdAt")); c != 0) return c > 0;
  return textOf(*a, "id") > textOf(*b, "id");
}

// The result points into the collection and copies nothing, so it must not be used once items have
// been added or taken out.
std::vector<const jsonx::Object*> newestFirst(const Items& items, std::string_view owner,
                                              std::string_view id) {
  std::vector<const jsonx::Object*> out;
  for (const auto& item : items)
    if (textOf(item, owner) == id) out.push_back(&item);
  std::ranges::sort(out, newerItem);
  return out;
}

// Relies on the newest-first order: the first match is the answer. With records of 05-20, 05-03
// and 04-30, the day 05-10 gives the one of 05-03. An empty day sets no limit and gives the
// newest.
const jsonx::Object* newestOnOrBefore(const std::vector<const jsonx::Object*>& newest,
                                      std::string_view day) {
  for (const jsonx::Object* item : newest)
    if (day.empty() || textOf(*item, "asOf") <= day) return item;
  return nullptr;
}

bool isLiquid(const std::string& kind) {
  return kind == "checking" || kind == "savings" || kind == "investment" || kind == "cash";
}

// A market asset counts from the day it was bought (or added).
// (A day that is not one, as a seed may hold, leaves it held all along.)
std::string heldSince(const jsonx::Object& asset) {
  std::string since = textOf(asset, "paidOn");
  if (since.empty()) since = textOf(asset, "createdAt").substr(0, 10);
  // The empty text sorts before every day, so the comparison in assetValueOn never holds such an
  // asset back.
  return calendar::isDate(since) ? since : "";
}

}  // namespace

// Takes off one leading minus and leaves the rest to parseAmount, then puts the sign back on the
// number.
std::optional<int64_t> signedMinor(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  auto a = money::parseAmount(text);
  if (!a) return std::nullopt;
  return negative ? -*a : *a;
}

std::optional<int64_t> inCurrency(int64_t minor, std::string_view from, std::string_view to) {
  if (from == to) return minor;
  auto r = money::rate(from, to);
  if (!r) return std::nullopt;
  // Converts the size without its sign and restores the sign afterwards, so a debt and a credit of
  // the same size come out equally large.
  auto out = money::convert(minor < 0 ? -minor : minor, *r);
  if (!out) return std::nullopt;
  return minor < 0 ? -*out : *out;
}

std::string percent(int64_t part, int64_t whole) {
  // Hundredths of a per cent, rounded half away from zero.
  const __int128 scaled = static_cast<__int128>(part < 0 ? -part : part) * 10000;
  // Adding half of `whole` before the division rounds to the nearest: 1 of 3 is (10000 + 1) / 3 =
  // 3333, shown as "33.33". The wide type is needed because a large amount times 10000 can
  // overflow 64 bits.
  const int64_t mag = static_cast<int64_t>((scaled + whole / 2) / whole);
  std::string text = money::formatAmount(mag);
  // A small loss that rounds to nothing is shown as "0.00", without a minus.
  return part < 0 && mag != 0 ? "-" + text : text;
}

std::string accountCurrency(const jsonx::Object& account, const std::string& main) {
  std::string c = textOf(account, "currency");
  return c.empty() ? main : c;
}

std::vector<const jsonx::Object*> balancesOf(const Ledger& l, std::string_view accountId) {
  return newestFirst(l.items(kBalances), "accountId", accountId);
}

jsonx::Value latestBalance(const Ledger& l, std::string_view accountId) {
  auto all = balancesOf(l, accountId);
  if (all.empty()) return nullptr;
  jsonx::Object o;
  o.append("id", textOf(*all[0], "id"));
  o.append("asOf", textOf(*all[0], "asOf"));
  o.append("balance", textOf(*all[0], "balance"));
  return o;
}

void syncAccountBalances(Ledger& l) {
  for (auto& a : l.items(kAccounts)) {
    jsonx::Value latest = latestBalance(l, textOf(a, "id"));
    // An account without a history keeps the member it has, since accountBalance falls back on it.
    if (!latest.isNull()) a.set("balance", std::move(latest));
  }
}

std::optional<int64_t> accountBalance(const Ledger& l, std::string_view accountId,
                                      std::string_view day) {
  if (const jsonx::Object* b = newestOnOrBefore(balancesOf(l, accountId), day))
    return signedMinor(textOf(*b, "balance"));
  // A seeded account may carry its latest balance without a history.
  const jsonx::Object* a = l.account(accountId);
  const jsonx::Value* stored = a ? a->find("balance") : nullptr;
  const jsonx::Object* member = stored ? stored->asObject() : nullptr;
  // This day test also matters for an account whose recorded balances are all later than `day`:
  // its `balance` member would otherwise bring a later figure into an earlier day.
  if (!member || (!day.empty() && textOf(*member, "asOf") > day)) return std::nullopt;
  return signedMinor(textOf(*member, "balance"));
}

// Archived accounts are passed over silently. The others either count or are reported: by name
// when they have no usable balance, by currency when there is no rate.
AccountSums accountSums(const Ledger& l, const std::string& main, std::string_view day) {
  AccountSums s;
  for (const auto& a : l.items(kAccounts)) {
    if (flagOf(a, "archived")) continue;
    auto balance = accountBalance(l, textOf(a, "id"), day);
    if (!balance) {
      s.noBalance.push_back(textOf(a, "name"));
      continue;
    }
    const std::string currency = accountCurrency(a, main);
    auto counted = inCurrency(*balance, currency, main);
    if (!counted) {
      s.notConverted.insert(currency);
      continue;
    }
    const std::string kind = textOf(a, "kind");
    // A card's balance is added as what is owed, and net() subtracts it: 1,500.00 in checking and
    // 200.00 on a card make 1,300.00.
    if (kind == "credit_card")
      s.cardDebt += *counted;
    else if (isLiquid(kind))
      s.liquid += *counted;
    else
      s.other += *counted;
  }
  return s;
}

std::optional<int64_t> parseQuantity(std::string_view text) {
  const size_t dot = text.find('.');
  std::string_view whole = text.substr(0, dot);
  std::string_view frac = dot == std::string_view::npos ? "" : text.substr(dot + 1);
  // Ten whole digits and eight decimals make at most 18 digits, which fit in 64 bits, so the loop
  // below needs no overflow check. ".5" is refused here and "1." on the next line.
  if (whole.empty() || whole.size() > 10 || frac.size() > 8) return std::nullopt;
  if (dot != std::string_view::npos && frac.empty()) return std::nullopt;
  int64_t out = 0;
  // Reads the whole digits, then exactly eight decimals, with zeros for those not written: "0.5"
  // becomes 50000000. A sign or a second point is not a digit and ends in nullopt.
  for (size_t i = 0; i < whole.size() + 8; ++i) {
    const char c = i < whole.size()                 ? whole[i]
                   : i - whole.size() < frac.size() ? frac[i - whole.size()]
                                                    : '0';
    if (c < '0' || c > '9') return std::nullopt;
    out = out * 10 + (c - '0');
  }
  if (out <= 0) return std::nullopt;
  return out;
}

std::string formatQuantity(int64_t scaled) {
  std::string frac = std::to_string(scaled % kQuantityScale);
  // Puts back the leading zeros lost in the number: 100000001 leaves a remainder of 1, which must
  // read "1.00000001" and not "1.1". Trailing zeros then go, so 150000000 gives "1.5".
  frac.insert(0, 8 - frac.size(), '0');
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  return std::to_string(scaled / kQuantityScale) + (frac.empty() ? "" : "." + frac);
}

const market::Symbol* marketSymbol(const jsonx::Object& asset) {
  // An asset only gets a symbol if its quantity parses; assetValueOn depends on this when it
  // dereferences the quantity unchecked.
  if (!parseQuantity(textOf(asset, "quantity"))) return nullptr;
  return market::exact(textOf(asset, "symbol"));
}

// The day of the sale already counts as sold. An empty day asks whether it was sold at all.
bool soldBy(const jsonx::Object& asset, std::string_view day) {
  const std::string sold = textOf(asset, "soldOn");
  return !sold.empty() && (day.empty() || sold <= day);
}

std::vector<const jsonx::Object*> valuesOf(const Ledger& l, std::string_view assetId) {
  return newestFirst(l.items(kValues), "assetId", assetId);
}

std::optional<AssetValue> assetValueOn(const Ledger& l, const jsonx::Object& asset,
                                       std::string_view day) {
  if (const market::Symbol* s = marketSymbol(asset)) {
    // A market asset not yet held has no value, and its recorded values are not tried instead.
    if (heldSince(asset) > day) return std::nullopt;
    market::Quote q = market::quoteOn(*s, day);
    const __int128 units = *parseQuantity(textOf(asset, "quantity"));
    AssetValue v;
    // Units are scaled and the price is in hundredths, so the product is divided by the scale,
    // rounding half up. For 1.5 units at 10.01, 150000000 * 1001 / 100000000 is 1501.5, which
    // becomes 1502, or 15.02. The product can exceed 64 bits, hence the wide type.
    v.value = static_cast<int64_t>((units * q.price + kQuantityScale / 2) / kQuantityScale);
    v.asOf = q.priceDate;
    v.id = "market-" + q.priceDate;
    v.source = "market";
    v.unitPrice = q.price;
    // Moved in last, because the fields above are still read from `q`.
    v.quote = std::move(q);
    return v;
  }
  const jsonx::Object* item = newestOnOrBefore(valuesOf(l, textOf(asset, "id")), day);
  if (!item) return std::nullopt;
  AssetValue v;
  // A record whose value cannot be read counts as zero here and not as missing.
  v.value = signedMinor(textOf(*item, "value")).value_or(0);
  v.asOf = textOf(*item, "asOf");
  v.id = textOf(*item, "id");
  v.source = textOf(*item, "source");
  v.unitPrice = signedMinor(textOf(*item, "unitPrice"));
  return v;
}

jsonx::Value gainOf(const jsonx::Object& asset, const std::optional<AssetValue>& v) {
  auto paid = signedMinor(textOf(asset, "paidAmount"));
  std::optional<int64_t> worth;
  if (soldBy(asset, ""))
    worth = signedMinor(textOf(asset, "soldAmount"));
  else if (v)
    worth = v->value;
  if (!paid || !worth) return nullptr;
  jsonx::Object g;
  g.append("amount", money::formatAmount(*worth - *paid));
  if (*paid > 0) g.append("pct", percent(*worth - *paid, *paid));
  return g;
}

AssetSums assetSums(const Ledger& l, const std::string& main, std::string_view day) {
  AssetSums s;
  for (const auto& a : l.items(kAssets)) {
    if (flagOf(a, "archived") || soldBy(a, day)) continue;
    // Counted before the value is looked up, so assets without a value or a rate are included in
    // the count though not in the sums.
    ++s.count;
    auto v = assetValueOn(l, a, day);
    if (!v) {
      s.noValue.push_back(textOf(a, "name"));
      continue;
    }
    const std::string currency = textOf(a, "currency").empty() ? main : textOf(a, "currency");
    auto value = inCurrency(v->value, currency, main);
    if (!value) {
      s.notConverted.insert(currency);
      continue;
    }
    // One stale quote marks the whole sum as stale.
    if (v->quote && v->quote->stale) s.stale = true;
    s.value += *value;
    s.byKind[textOf(a, "kind")] += *value;
    if (flagOf(a, "available")) s.available += *value;
    if (auto paid = signedMinor(textOf(a, "paidAmount")))
      if (auto cost = inCurrency(*paid, currency, main)) {
        // Cost and gain cover only assets with a known price paid, so the gain need not equal
        // value less cost. One worth 100 and bought for 80, with another worth 50 and no price,
        // gives value 150, cost 80 and gain 20.
        s.cost += *cost;
        s.gain += *value - *cost;
      }
  }
  return s;
}

bool hasActiveAssets(const Ledger& l) {
  return std::ranges::any_of(l.items(kAssets), [](const jsonx::Object& a) {
    return !flagOf(a, "archived") && !soldBy(a, "");
  });
}

std::vector<Change> recordOfADay(Ledger& l, const char* collection, const char* entity,
                                 const std::vector<const jsonx::Object*>& mine,
                                 const jsonx::Object& fresh) {
  std::vector<Change> changes;
  Items& all = l.items(collection);
  const std::string day = textOf(fresh, "asOf");
  for (const jsonx::Object* old : mine)
    if (textOf(*old, "asOf") == day) {
      // The id is copied first, since takeItem removes the item `old` points to. Leaving the loop
      // right after keeps the other pointers in `mine` from being used on a changed collection.
      const std::string oldId = textOf(*old, "id");
      changes.push_back(Change{entity, oldId, takeItem(all, oldId), nullptr});
      break;
    }
  changes.push_back(Change{entity, textOf(fresh, "id"), nullptr, fresh});
  all.push_back(fresh);
  return changes;
}

Result<std::string> pastDay(const jsonx::Object& body, const char* key, const std::string& today) {
  const jsonx::Value* v = body.find(key);
  if (!v || v->isNull()) return today;
  const std::string* s = v->asString();
  if (!s || !calendar::isDate(*s))
    return fail(fmt::format("{} must be a real day YYYY-MM-DD", key));
  // Both are real days in the same form, so comparing the texts compares the dates; today itself
  // is accepted.
  if (*s > today) return fail(fmt::format("{} must not be after today ({})", key, today));
  return *s;
}

std::optional<jsonx::Object> homeNetWorth(const Ledger& l, const std::string& main,
                                          const std::string& today) {
  if (!hasActiveAssets(l)) return std::nullopt;
  const AccountSums acc = accountSums(l, main, today);
  const AssetSums assets = assetSums(l, main, today);
  jsonx::Object o;
  // Card debt lowers both figures; they differ only in whether all assets count or just those
  // flagged available. What the sums set aside for want of a value or a rate is not reported here.
  o.append("netWorth", money::formatAmount(acc.net() + assets.value));
  o.append("availableWealth", money::formatAmount(acc.net() + assets.available));
  o.append("currency", main);
  o.append("stale", assets.stale);
  return o;
}

}  // namespace budgora::sandbox
