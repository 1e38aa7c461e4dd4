// What the user owns and owes, as the service figures it: account balances
// on a day, asset values on a day (recorded or from market prices), gains,
// and the sums in the main currency that the account, asset, net worth and
// home answers share. Everything in hundredths; conversions through the
// fixed rate table.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/err.h"
#include "jsonx/jsonx.h"
#include "sandbox/ledger/ledger.h"
#include "sandbox/ledger/market.h"

namespace budgora::sandbox {

inline constexpr const char* kAccounts = "accounts";
inline constexpr const char* kBalances = "account-balances";
inline constexpr const char* kAssets = "assets";
inline constexpr const char* kValues = "asset-values";

// Names or codes as a JSON array, in their order.
template <typename List>
jsonx::Array textArray(const List& list) {
  jsonx::Array out;
  for (const auto& s : list) out.emplace_back(s);
  return out;
}

// "12.50", "-3.00" in hundredths; nullopt for anything else.
std::optional<int64_t> signedMinor(std::string_view text);
// An amount of either sign in `from` as `to` counts it; nullopt without a rate.
std::optional<int64_t> inCurrency(int64_t minor, std::string_view from, std::string_view to);
// part / whole × 100 with two decimals, halves away from zero ("12.34", "-0.50"); whole > 0.
std::string percent(int64_t part, int64_t whole);

// The account's own currency, the main one when it names none.
std::string accountCurrency(const jsonx::Object& account, const std::string& main);
// Its balances, newest first (day, then the time they were written).
std::vector<const jsonx::Object*> balancesOf(const Ledger& l, std::string_view accountId);
// {"id", "asOf", "balance"} of the newest balance, or null: the account's
// `balance` member, kept in step by every balance write.
jsonx::Value latestBalance(const Ledger& l, std::string_view accountId);

// Every account's `balance` member set from its balances (left as it is for
// an account that has none).
void syncAccountBalances(Ledger& l);

struct AccountSums {
  int64_t liquid = 0;    // checking, savings, investment, cash
  int64_t cardDebt = 0;  // what the cards owe
  int64_t other = 0;     // "other" accounts
  std::vector<std::string> noBalance;
  std::set<std::string> notConverted;
  int64_t net() const { return liquid + other - cardDebt; }
};
// The accounts that are not archived, each at its latest balance on or before `day`.
AccountSums accountSums(const Ledger& l, const std::string& main, std::string_view day);

// Units held, scaled by 1e8; nullopt for a text that is not a positive
// decimal of at most 10 whole digits and 8 decimals.
std::optional<int64_t> parseQuantity(std::string_view text);
std::string formatQuantity(int64_t scaled);

// The market symbol an asset is valued from: one of the table with a quantity.
const market::Symbol* marketSymbol(const jsonx::Object& asset);
bool soldBy(const jsonx::Object& asset, std::string_view day);

struct AssetValue {
  int64_t value = 0;
  std::string asOf;
  std::string id;
  std::string source;
  std::optional<int64_t> unitPrice;
  std::optional<market::Quote> quote;
};
// Its value on `day`: from the market for a market asset held by then, else
// the newest recorded value on or before the day.
std::optional<AssetValue> assetValueOn(const Ledger& l, const jsonx::Object& asset,
                                       std::string_view day);
// Recorded values, newest first.
std::vector<const jsonx::Object*> valuesOf(const Ledger& l, std::string_view assetId);
// {"amount", "pct"}: what it is worth (or was sold for) less the price paid;
// null without both.
jsonx::Value gainOf(const jsonx::Object& asset, const std::optional<AssetValue>& v);

struct AssetSums {
  int64_t value = 0, available = 0, cost = 0, gain = 0;
  int64_t count = 0;
  std::map<std::string, int64_t> byKind;
  std::vector<std::string> noValue;
  std::set<std::string> notConverted;
  bool stale = false;
};
// The assets that count on `day`: not archived, not sold by then.
AssetSums assetSums(const Ledger& l, const std::string& main, std::string_view day);
bool hasActiveAssets(const Ledger& l);

// A day keeps one record (a balance, a value): `fresh` goes into the
// collection, and the one of its day among `mine` comes out. The changes, the
// old one's first.
std::vector<Change> recordOfADay(Ledger& l, const char* collection, const char* entity,
                                 const std::vector<const jsonx::Object*>& mine,
                                 const jsonx::Object& fresh);

// The day member `key` of a write body: today when it is missing or null,
// else a real day that is not after today.
Result<std::string> pastDay(const jsonx::Object& body, const char* key, const std::string& today);

// The home answer's `netWorth` for today, or nullopt when the user has no assets.
std::optional<jsonx::Object> homeNetWorth(const Ledger& l, const std::string& main,
                                          const std::string& today);

}  // namespace budgora::sandbox
