/*
 * Answers prices from a fixed table, computed from the symbol and the day alone, with no state
 * between calls. A typed text is resolved to a row by exact, lookup or search, which return
 * pointers into the static table. quoteOn then settles on a trading day, going back over weekends
 * and the symbol's lag, and closeOn derives that day's price from the row's base and a hash.
 * Changing a base or the hash therefore changes past prices too.
 */
#include "sandbox/ledger/market.h"

#include <algorithm>

#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/money.h"
#include "sandbox/ledger/subscriptions.h"

namespace budgora::sandbox::market {
namespace {

// Folds ASCII letters only: É and é stay different.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool sameFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

bool startsFolded(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && sameFolded(s.substr(0, prefix.size()), prefix);
}

bool containsFolded(std::string_view s, std::string_view part) {
  if (part.size() > s.size()) return false;
  for (size_t i = 0; i + part.size() <= s.size(); ++i)
    if (sameFolded(s.substr(i, part.size()), part)) return true;
  return false;
}

// The ticker without its market suffix: "PETR4" of "PETR4.BR", "BTC" of "BTC:USD".
std::string_view bare(std::string_view symbol) {
  // find gives npos for a missing separator, so the earlier one wins and a symbol with neither
  // comes back whole.
  return symbol.substr(0, std::min(symbol.find('.'), symbol.find(':')));
}

// 1970-01-01 was a Thursday.
bool weekend(int64_t day) {
  // Day 0 gives 4, Thursday; day 2 gives 6, Saturday. The + 7 is for days before 1970, where % can
  // be negative: day -4 gives -4 + 11 = 7, so 0, Sunday.
  const int64_t wd = ((day % 7) + 7 + 4) % 7;  // 0 Sunday … 6 Saturday
  return wd == 0 || wd == 6;
}

// Weekends are the only days off; holidays count as trading days. A Sunday goes back two days to
// Friday.
int64_t tradingDayOnOrBefore(const Symbol& s, int64_t day) {
  while (!s.everyDay && weekend(day)) --day;
  return day;
}

int64_t previousTradingDay(const Symbol& s, int64_t day) {
  return tradingDayOnOrBefore(s, day - 1);
}

// The SplitMix64 mixing step, in wrapping unsigned arithmetic. Neighbouring days get unrelated
// values, so the daily step shows no trend.
uint64_t mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

uint64_t symbolHash(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (char c : s) h = (h ^ uint8_t(c)) * 1099511628211ull;
  return h;
}

// The close of one trading day: the base moved by a slow swing of up to 9%
// over half a year and a daily step of up to 2%, in basis points.
int64_t closeOn(const Symbol& s, int64_t day) {
  const uint64_t h = symbolHash(s.symbol);
  const int64_t phase = (day + int64_t(h % 180)) % 180;
  // A triangle wave: phase 0 gives -900, 45 gives 0, 90 gives 900, then it falls back towards
  // -900. The hash shifts the phase so that symbols need not peak on the same day.
  const int64_t swing = ((phase < 90 ? phase : 180 - phase) - 45) * 20;
  const int64_t step = int64_t(mix(h ^ uint64_t(day)) % 401) - 200;
  // The product is 128 bits wide so that a large base cannot overflow, and adding 5000 rounds to
  // the nearest hundredth. Base 22450 with swing 900 and step 100 is 22450 * 11000 / 10000 =
  // 24695.
  const __int128 moved = static_cast<__int128>(s.base) * (10000 + swing + step);
  return std::max<int64_t>(1, static_cast<int64_t>((moved + 5000) / 10000));
}

}  // namespace

const std::vector<Symbol>& table() {
  // The last four columns are base, lag, everyDay and stale: 16190, 2 means a base of 161.90,
  // published two trading days late. Row order is the order search lists its matches in. Callers
  // hold pointers to the rows, so the vector must not change once built.
  static const std::vector<Symbol> kTable = {
      {"AAPL", "Apple Inc.", "NASDAQ", "USD", "stock", 22450, 0, false, false},
      {"MSFT", "Microsoft Corporation", "NASDAQ", "USD", "stock", 41820, 0, false, false},
      {"GOOGL", "Alphabet Inc. Class A", "NASDAQ", "USD", "stock", 17230, 0, false, false},
      {"AMZN", "Amazon.com Inc.", "NASDAQ", "USD", "stock", 19110, 0, false, false},
      {"NVDA", "NVIDIA Corporation", "NASDAQ", "USD", "stock", 13275, 0, false, false},
      {"TSLA", "Tesla Inc.", "NASDAQ", "USD", "stock", 24890, 0, false, false},
      {"KO", "The Coca-Cola Company", "NYSE", "USD", "stock", 6912, 0, false, false},
      {"JNJ", "Johnson & Johnson", "NYSE", "USD", "stock", 15460, 0, false, false},
      {"V", "Visa Inc.", "NYSE", "USD", "stock", 28730, 0, false, false},
      {"O", "Realty Income Corporation", "NYSE", "USD", "reit", 5621, 0, false, false},
      {"SPY", "SPDR S&P 500 ETF Trust", "NYSE Arca", "USD", "etf", 56240, 0, false, false},
      {"VOO", "Vanguard S&P 500 ETF", "NYSE Arca", "USD", "etf", 51690, 0, false, false},
      {"QQQ", "Invesco QQQ Trust", "NASDAQ", "USD", "etf", 48120, 0, false, false},
      {"VWCE.DE", "Vanguard FTSE All-World UCITS ETF", "XETRA", "EUR", "etf", 12134, 0, false,
       false},
      {"SAP.DE", "SAP SE", "XETRA", "EUR", "stock", 23815, 0, false, false},
      {"ASML.AS", "ASML Holding N.V.", "Euronext Amsterdam", "EUR", "stock", 68740, 0, false,
       false},
      {"NESN.SW", "Nestlé S.A.", "SIX", "CHF", "stock", 8652, 0, false, false},
      {"HSBA.L", "HSBC Holdings plc", "LSE", "GBP", "stock", 812, 0, false, false},
      {"7203.T", "Toyota Motor Corporation", "TSE", "JPY", "stock", 281550, 0, false, false},
      {"PETR4.BR", "Petrobras PN", "B3", "BRL", "stock", 3841, 0, false, false},
      {"VALE3.BR", "Vale ON", "B3", "BRL", "stock", 6127, 0, false, false},
      {"ITUB4.BR", "Itaú Unibanco PN", "B3", "BRL", "stock", 3365, 0, false, false},
      {"BBDC4.BR", "Banco Bradesco PN", "B3", "BRL", "stock", 1382, 0, false, false},
      {"WEGE3.BR", "WEG ON", "B3", "BRL", "stock", 5210, 0, false, false},
      {"HGLG11.BR", "CSHG Logística FII", "B3", "BRL", "reit", 16190, 2, false, false},
      {"KNRI11.BR", "Kinea Renda Imobiliária FII", "B3", "BRL", "reit", 14775, 3, false, true},
      {"MXRF11.BR", "Maxi Renda FII", "B3", "BRL", "reit", 1004, 2, false, false},
      {"TSRY.F", "Global Treasury Income Fund", "Funds", "EUR", "fund", 10412, 1, false, false},
      {"BTC:USD", "Bitcoin", "Crypto", "USD", "crypto", 9684210, 0, true, false},
      {"ETH:USD", "Ethereum", "Crypto", "USD", "crypto", 341275, 0, true, false},
      {"SOL:USD", "Solana", "Crypto", "USD", "crypto", 18733, 0, true, false},
  };
  return kTable;
}

const Symbol* exact(std::string_view typed) {
  for (const Symbol& s : table())
    if (sameFolded(s.symbol, typed)) return &s;
  return nullptr;
}

const Symbol* lookup(std::string_view typed) {
  if (typed.empty()) return nullptr;
  // Each suffix is tried over the whole table before the next, so an exact symbol beats a
  // completed one. "petr4" finds PETR4.BR and "btc" finds BTC:USD, but "sap" finds nothing, as .DE
  // is not tried. The length test keeps "V" from matching VOO.
  for (std::string_view suffix : {"", ".BR", ":USD"})
    for (const Symbol& s : table())
      if (s.symbol.size() == typed.size() + suffix.size() && startsFolded(s.symbol, typed) &&
          sameFolded(s.symbol.substr(typed.size()), suffix))
        return &s;
  return nullptr;
}

std::vector<const Symbol*> search(std::string_view text) {
  std::vector<const Symbol*> out;
  // The best match goes first, and the loop skips it when it comes round again.
  if (const Symbol* best = lookup(text)) out.push_back(best);
  for (const Symbol& s : table()) {
    if (out.size() == 20) break;
    if (std::ranges::find(out, &s) != out.end()) continue;
    if (startsFolded(s.symbol, text) || startsFolded(bare(s.symbol), text) ||
        containsFolded(s.name, text))
      out.push_back(&s);
  }
  return out;
}

Quote quoteOn(const Symbol& s, std::string_view day) {
  int64_t d = tradingDayOnOrBefore(s, dayNumber(day));
  // The lag is counted from a trading day. With a lag of 2, a Sunday first becomes Friday, then
  // Thursday, then Wednesday; without that first move the lag would come out a day short.
  for (int i = 0; i < s.lag; ++i) d = previousTradingDay(s, d);
  Quote q;
  q.symbol = &s;
  q.priceDate = calendar::civilFromDays(d);
  q.price = closeOn(s, d);
  q.prevClose = closeOn(s, previousTradingDay(s, d));
  q.stale = s.stale;
  return q;
}

jsonx::Object quoteJSON(const Quote& q) {
  jsonx::Object o;
  o.append("symbol", std::string(q.symbol->symbol));
  o.append("name", std::string(q.symbol->name));
  o.append("currency", std::string(q.symbol->currency));
  o.append("price", money::formatAmount(q.price));
  // A number, as the feed gives it.
  o.append("prevClose", jsonx::Number{money::formatAmount(q.prevClose)});
  o.append("priceDate", q.priceDate);
  o.append("priceTime", q.priceDate + "T00:00:00Z");
  o.append("stale", q.stale);
  return o;
}

std::string rateDay(std::string_view day) {
  int64_t d = dayNumber(day);
  while (weekend(d)) --d;
  return calendar::civilFromDays(d);
}

}  // namespace budgora::sandbox::market
