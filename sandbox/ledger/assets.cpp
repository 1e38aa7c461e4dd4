/*
 * Turns an asset's write body into the stored object, and a stored asset into its answer. On the
 * write path applyAsset reads members in a fixed order straight into the caller's object;
 * completeNewAsset has to come after it, since it fills only what is still absent and looks at the
 * kind. On the read path assetJSON adds the figures of one day to a copy, leaving the stored asset
 * as it was. The totals combine account sums and asset sums for the same day and main currency,
 * and amounts stay integers until they are formatted for an item or an answer.
 */
#include "sandbox/ledger/assets.h"

#include <fmt/format.h>

#include <algorithm>

#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/item_input.h"
#include "sandbox/ledger/money.h"
#include "sandbox/ledger/wealth.h"

namespace budgora::sandbox {
namespace {

// An asset with no currency text counts as being in the main currency, so later conversions have a
// currency to start from.
std::string assetCurrency(const jsonx::Object& asset, const std::string& main) {
  std::string c = textOf(asset, "currency");
  return c.empty() ? main : c;
}

// The match is exact, including case. A refusal lists the kinds in quotes and in assetKinds()
// order, so a kind added there shows up in the message by itself.
Result<> readKind(const jsonx::Value& v, jsonx::Object& asset) {
  const std::string* s = v.asString();
  if (!s || std::ranges::find(assetKinds(), *s) == assetKinds().end()) {
    std::string list;
    for (const auto& k : assetKinds()) list += (list.empty() ? "\"" : ", \"") + k + "\"";
    return fail("kind must be one of " + list);
  }
  asset.set("kind", *s);
  return {};
}

// True for null, for an empty text and for one made only of spaces, because the search then finds
// no other character. A tab does not count as blank, and a number or boolean gives false.
bool clears(const jsonx::Value& v) {
  return v.isNull() || (v.asString() && v.asString()->find_first_not_of(' ') == std::string::npos);
}

// A symbol of the market table, stored as the table writes it; a cleared one
// takes the quantity with it.
Result<> readSymbol(const jsonx::Value& v, jsonx::Object& asset) {
  if (clears(v)) {
    // The symbol stays as an empty text while exchange and quantity are erased. The currency is
    // left alone, so the asset keeps the one its former symbol gave it.
    asset.set("symbol", "");
    asset.erase("exchange");
    asset.erase("quantity");
    return {};
  }
  const std::string* s = v.asString();
  if (!s) return fail("symbol must be a text or null");
  const market::Symbol* found = market::lookup(*s);
  if (!found)
    return fail(fmt::format(
        "symbol {} is not in the market data; add the asset with a value instead", shownText(*s)));
  // The table's currency replaces whatever the asset had, so a market asset is counted in the
  // currency its symbol is quoted in.
  asset.set("symbol", std::string(found->symbol));
  asset.set("exchange", std::string(found->exchange));
  asset.set("currency", std::string(found->currency));
  return {};
}

// Stores the quantity as formatQuantity writes it, not as it was sent. Whether a symbol goes with
// it is checked later in applyAsset, once both members have been read.
Result<> readQuantity(const jsonx::Value& v, jsonx::Object& asset) {
  if (v.isNull()) {
    asset.erase("quantity");
    return {};
  }
  const std::string* s = v.asString();
  auto q = s ? parseQuantity(*s) : std::nullopt;
  if (!q) return fail("quantity must be a positive number with at most 10 digits and 8 decimals");
  asset.set("quantity", formatQuantity(*q));
  return {};
}

// An amount member that null clears.
Result<> readNullableAmount(const jsonx::Object& body, const char* key, jsonx::Object& asset) {
  const jsonx::Value* v = body.find(key);
  if (!v) return {};
  if (v->isNull()) {
    asset.set(key, nullptr);
    return {};
  }
  // The value is wrapped in an object of its own so that MemberInput checks it by its usual amount
  // rules and writes it to the asset. Null was handled above, and a missing key returned early
  // without touching the asset.
  jsonx::Object one;
  one.append(key, *v);
  MemberInput in(one, asset);
  in.amount(key);
  if (auto n = in.done(); !n) return fail(n.error());
  return {};
}

}  // namespace

const std::vector<std::string>& assetKinds() {
  static const std::vector<std::string> kKinds = {"property", "vehicle", "stock",        "etf",
                                                  "reit",     "fund",    "fixed_income", "crypto",
                                                  "business", "other"};
  return kKinds;
}

// Writes into `asset` as it reads, so after a failure the object may hold some of the new members.
// A caller that must keep the old state on an error should pass a copy.
Result<int> applyAsset(const jsonx::Object& body, const Ledger& l, jsonx::Object& asset) {
  MemberInput in(body, asset);
  in.text("name")
      .currency("currency")
      .date("paidOn", true)
      .reference("accountId", l, "account")
      .nullableText("note", 10000)
      .boolean("available")
      .date("soldOn", true)
      .boolean("archived");
  auto n = in.done();
  if (!n) return n;
  int read = *n;
  for (const char* key : {"paidAmount", "soldAmount"}) {
    if (auto ok = readNullableAmount(body, key, asset); !ok) return fail(ok.error());
    read += body.contains(key);
  }
  if (const jsonx::Value* v = body.find("kind")) {
    if (auto ok = readKind(*v, asset); !ok) return fail(ok.error());
    ++read;
  }
  if (const jsonx::Value* v = body.find("quantity")) {
    if (auto ok = readQuantity(*v, asset); !ok) return fail(ok.error());
    ++read;
  }
  // The symbol comes last on purpose. Its currency then wins over a "currency" in the same body,
  // and a null symbol also erases a quantity read just before it.
  if (const jsonx::Value* v = body.find("symbol")) {
    if (auto ok = readSymbol(*v, asset); !ok) return fail(ok.error());
    ++read;
  }
  // Looks at the finished asset and not the body, so a quantity sent alone passes when the stored
  // asset already has a symbol.
  if (asset.contains("quantity") && textOf(asset, "symbol").empty())
    return fail("quantity needs a symbol: it counts units of a market symbol");
  // Taking back "sold" takes back what it was sold for.
  if (textOf(asset, "soldOn").empty()) asset.set("soldAmount", nullptr);
  return read;
}

void completeNewAsset(jsonx::Object& asset, const std::string& main) {
  if (textOf(asset, "currency").empty()) asset.set("currency", main);
  // Filled only when absent, so an "available" that was sent is kept. Without one, a "vehicle"
  // becomes available and a "property" does not.
  if (!asset.contains("available")) {
    const std::string kind = textOf(asset, "kind");
    asset.set("available", kind != "property" && kind != "business");
  }
  for (const char* key : {"paidAmount", "paidOn", "accountId", "note", "soldAmount"})
    if (!asset.contains(key)) asset.set(key, nullptr);
}

// asOf is the day the value holds for, while createdAt is the moment of writing taken from the
// ledger's stamp, so the two can name different days.
jsonx::Object valueItem(Ledger& l, int64_t nowMs, const std::string& assetId,
                        const std::string& asOf, int64_t value, const std::string& source,
                        const jsonx::Value& note) {
  jsonx::Object v = freshItem(l, kValues);
  v.set("assetId", assetId);
  v.set("asOf", asOf);
  v.set("value", money::formatAmount(value));
  v.set("source", source);
  v.set("note", note);
  v.set("createdAt", calendar::formatInstant(l.stamp(nowMs)));
  return v;
}

jsonx::Object assetJSON(const Ledger& l, const jsonx::Object& asset, const std::string& main,
                        const std::string& today) {
  // All that follows is set on this copy, so the figures for `today` do not reach the stored
  // asset.
  jsonx::Object o = asset;
  const std::string currency = assetCurrency(asset, main);
  o.set("currency", currency);
  auto v = assetValueOn(l, asset, today);
  if (v) {
    jsonx::Object value;
    value.append("value", money::formatAmount(v->value));
    value.append("asOf", v->asOf);
    o.set("value", std::move(value));
    // `main` is left out when there is no value or when the conversion gives none, whereas `value`
    // is present in both cases, as null if unknown.
    if (auto inMain = inCurrency(v->value, currency, main)) {
      jsonx::Object m;
      m.append("value", money::formatAmount(*inMain));
      m.append("currency", main);
      o.set("main", std::move(m));
    }
  } else {
    o.set("value", nullptr);
  }
  if (v && v->quote) {
    jsonx::Object q = market::quoteJSON(*v->quote);
    for (const char* key : {"symbol", "name", "currency", "prevClose"}) q.erase(key);
    o.set("quote", std::move(q));
  }
  // Depends on the asset having a market symbol, not on a quote being found, so it can say
  // "market" while `value` is null.
  o.set("valueSource", marketSymbol(asset) ? "market" : "manual");
  o.set("gain", gainOf(asset, v));
  return o;
}

// Uses the same sums as assetTotals, so a change to either formula belongs in both. An account net
// of 1000 with assets worth 500, of which 200 are available, gives a net worth of 1500 and an
// available wealth of 1200.
void addWealth(jsonx::Object& totals, const Ledger& l, const std::string& main,
               const std::string& today) {
  const int64_t net = accountSums(l, main, today).net();
  const AssetSums s = assetSums(l, main, today);
  totals.append("assets", money::formatAmount(s.value));
  totals.append("netWorth", money::formatAmount(net + s.value));
  totals.append("availableWealth", money::formatAmount(net + s.available));
}

jsonx::Object assetTotals(const Ledger& l, const std::string& main, const std::string& today) {
  const AccountSums acc = accountSums(l, main, today);
  const AssetSums s = assetSums(l, main, today);
  jsonx::Object t;
  t.append("currency", main);
  t.append("netWorth", money::formatAmount(acc.net() + s.value));
  t.append("availableWealth", money::formatAmount(acc.net() + s.available));
  t.append("value", money::formatAmount(s.value));
  t.append("availableAssets", money::formatAmount(s.available));
  t.append("accountsNet", money::formatAmount(acc.net()));
  t.append("cost", money::formatAmount(s.cost));
  t.append("gain", money::formatAmount(s.gain));
  // The percentage is taken against the cost, so it is left out when the cost is zero.
  if (s.cost > 0) t.append("gainPct", percent(s.gain, s.cost));
  t.append("noValue", textArray(s.noValue));
  t.append("notConverted", textArray(s.notConverted));
  t.append("stale", s.stale);
  return t;
}

}  // namespace budgora::sandbox
