// The market data the sandbox values assets with: a fixed table of symbols
// whose prices move with the day by a rule of their own (no randomness, so
// the same day always answers the same price), and the reference exchange
// rates with their day and source. Prices are in hundredths of the symbol's
// currency.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jsonx/jsonx.h"

namespace budgora::sandbox::market {

struct Symbol {
  std::string_view symbol;  // "AAPL", "PETR4.BR", "BTC:USD"
  std::string_view name;
  std::string_view exchange;
  std::string_view currency;
  std::string_view kind;  // an asset kind
  int64_t base;           // hundredths, the price the day's moves are taken from
  int lag;                // trading days the published price is behind
  bool everyDay;          // trades on weekends too (crypto)
  bool stale;             // its feed is behind: every quote of it says so
};

const std::vector<Symbol>& table();
// The symbol typed, ignoring case: the exact one, else the bare ticker with
// ".BR" or ":USD" after it; nullptr when the table has none of them.
const Symbol* lookup(std::string_view typed);
// Exactly this symbol, ignoring case.
const Symbol* exact(std::string_view typed);
// Symbols whose symbol or bare ticker begins with the text or whose name
// holds it (ignoring case), the ones `lookup` finds first; at most 20.
std::vector<const Symbol*> search(std::string_view text);

struct Quote {
  const Symbol* symbol = nullptr;
  std::string priceDate;  // the trading day the price is from
  int64_t price = 0;      // hundredths
  int64_t prevClose = 0;  // the trading day before
  bool stale = false;
};
// The price published on `day` (YYYY-MM-DD).
Quote quoteOn(const Symbol& s, std::string_view day);
// {"symbol", "name", "currency", "price", "prevClose", "priceDate", "priceTime", "stale"}.
jsonx::Object quoteJSON(const Quote& q);

// The reference rates are published on weekdays: the day a rate asked for
// `day` comes from.
std::string rateDay(std::string_view day);
inline constexpr std::string_view kRateSource = "Budgora reference rates";

}  // namespace budgora::sandbox::market
