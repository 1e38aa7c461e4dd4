// `market`, `fx` and `networth` as processes against the sandbox: the
// symbols and queries sent, the quote table with its change column and the
// warning for missing symbols, the search table, the rate line, and the net
// worth view month by month; `home` with its net worth line.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "e2e/ledger_support.h"
#include "support/pty.h"
#include "ui/ui.h"

using namespace budgora;
using namespace budgora::ledgertest;
using apptest::errLines;

namespace {

// Fixture for the market tests. It adds one step to Ledger: tests whose figures depend on the
// calendar call pinSandboxDay() before they seed, while the others use canned answers or dates
// given in the command.
class Market : public Ledger {
 protected:
  // The sandbox's clock at noon UTC of 2026-03-11 (before the real today, so
  // the signed-in token stays valid): its months and prices are fixed.
  void pinSandboxDay() {
    using namespace std::chrono;
    // Noon leaves twelve hours on either side, so the time the commands take cannot carry the
    // sandbox into another date.
    const auto target = sys_days(year(2026) / 3 / 11) + hours(12);
    // The offset already applied is counted in, so the distance is measured from the sandbox's own
    // present and not from the real clock.
    const auto now = floor<seconds>(system_clock::now()) + sb_->clockOffset();
    // The distance is signed. With the sandbox at noon on 2026-03-12 it is -86400 seconds, and the
    // clock moves back a day.
    sb_->advanceClock(duration_cast<seconds>(target - now));
  }
};

const char* kQuotes = R"({"items": [
  {"symbol": "AAPL", "name": "Apple Inc.", "currency": "USD", "price": "101.00", "prevClose": 100,
   "priceDate": "2026-03-06", "priceTime": "2026-03-06T21:00:00Z", "stale": false},
  {"symbol": "PETR4.BR", "name": "Petrobras PN", "currency": "BRL", "price": "36.51",
   "prevClose": 0, "priceDate": "2026-03-04", "priceTime": "2026-03-04T21:00:00Z", "stale": false},
  {"symbol": "KNRI11.BR", "name": "Kinea Renda Imobiliária FII", "currency": "BRL",
   "price": "140.00", "prevClose": 140.35, "priceDate": "2026-03-05", "stale": true},
  {"symbol": "ETH:USD", "name": "Ethereum", "currency": "USD", "price": "3000.00",
   "priceDate": "2026-03-06", "stale": false}]})";

TEST_F(Market, QuoteSymbolsAndTable) {
  answer("GET", "/api/v1/market/quotes", 200, kQuotes);
  // Commas and arguments both separate symbols: five symbols come from four arguments. Blanks are
  // trimmed, a trailing comma adds nothing, letters become capitals and the typed order is kept in
  // the query.
  auto r = run({"market", "quote", "aapl,", " petr4.br", "knri11.br,eth:usd", "bova11"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(queries("/api/v1/market/quotes"),
            std::vector<std::string>{"symbols=AAPL%2CPETR4.BR%2CKNRI11.BR%2CETH%3AUSD%2CBOVA11"});
  // A symbol without a price is only a warning on stderr: the exit code stays 0 and the table
  // holds the rows that were found.
  EXPECT_EQ(errLines(r.err),
            "budgora: warning: no price for BOVA11 (find the exact symbol with "
            "`budgora market search`)\n");
  // Prices from other days say so; a missing or zero previous close has no change.
  EXPECT_EQ(r.out,
            textLines({
                "SYMBOL     NAME                             PRICE  CHANGE  WHEN",
                "AAPL       Apple Inc.                     $101.00  +1.00%  price from Mar 6, 2026",
                "PETR4.BR   Petrobras PN                   R$36.51       —  price from Mar 4, 2026",
                "KNRI11.BR  Kinea Renda Imobiliária FII   R$140.00  -0.25%  stale",
                "ETH:USD    Ethereum                     $3,000.00       —  price from Mar 6, 2026",
            }));

  // The warning also with --json, whose document is the answer.
  r = run({"market", "price", "AAPL", "NOPE", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(errLines(r.err).find("no price for NOPE"), std::string::npos) << r.err;
  // Decoding the whole of stdout also proves that the warning did not get mixed into the document.
  auto doc = jsonx::Decode(r.out);
  ASSERT_TRUE(doc) << r.out;
  // The service's prevClose comes out as prev_close, and the number 100 keeps its own digits and
  // is not padded to 100.00.
  EXPECT_EQ(jsonx::Str(*doc, "items", 0, "prev_close"), "100");

  std::vector<std::string> many = {"market", "quotes"};
  // S0 to S20 make 21 symbols, one more than a single call accepts.
  for (int i = 0; i < 21; ++i) many.push_back("S" + std::to_string(i));
  // The first two lists hold nothing but separators, so no symbol is left after splitting; the
  // third goes over the upper limit.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"market", "quote", ","}, {"market", "quote", " , ,"}, many}) {
    // The runs above have left requests in the log; without clearing it the check for an empty log
    // would fail for the wrong reason.
    sb_->clearLog();
    r = run(args);
    EXPECT_EQ(r.code, 2) << args.size();
    EXPECT_EQ(errLines(r.err), usageLine("budgora market quote", "give 1 to 20 symbols"));
    EXPECT_TRUE(sb_->requests().empty());
  }
}

TEST_F(Market, ColouredChange) {
  answer("GET", "/api/v1/market/quotes", 200, kQuotes);
  // The command runs on a pseudo-terminal here, because the colours are what is tested and the
  // piped runs above expect plain text.
  auto r = testpty::Run(terminal({"market", "quote", "AAPL", "KNRI11.BR"}));
  ASSERT_TRUE(r.has_value()) << r.error();
  ASSERT_EQ(r->exitCode, 0) << r->output;
  std::ostringstream sink;
  // This Term is there only to build the expected escape sequences; nothing reads the sink. Taking
  // them from the ui code keeps the test free of literal colour codes.
  ui::Term t = ui::NewWithColor(sink, true);
  // A rise is green, a fall red and the stale mark yellow. Only these fragments are looked up, so
  // the test does not depend on the layout around them.
  EXPECT_NE(r->output.find(t.Green("+1.00%")), std::string::npos) << r->output;
  EXPECT_NE(r->output.find(t.Red("-0.25%")), std::string::npos) << r->output;
  EXPECT_NE(r->output.find(t.Yellow("stale")), std::string::npos) << r->output;
}

TEST_F(Market, Search) {
  auto r = run({"market", "search", " petr4 "});
  ASSERT_EQ(r.code, 0) << r.err;
  // The text is trimmed before it is sent. The rows below come from the sandbox's own market data,
  // as no answer has been set yet.
  EXPECT_EQ(queries("/api/v1/market/search"), std::vector<std::string>{"q=petr4"});
  EXPECT_EQ(r.out, textLines({"SYMBOL    NAME          EXCHANGE  CURRENCY  KIND",
                              "PETR4.BR  Petrobras PN  B3        BRL       Stock"}));
  sb_->clearLog();
  r = run({"market", "search", "vanguard", "s&p"});
  // Separate arguments are joined with one space, which is encoded as a plus. The ampersand must
  // become %26, or it would end the q parameter after "s".
  EXPECT_EQ(queries("/api/v1/market/search"), std::vector<std::string>{"q=vanguard+s%26p"});

  // The trailing 1 limits this answer to one request, so the BOVA11 search further down gets the
  // sandbox's own result again. The blank exchange and the empty currency both have to print as a
  // dash, and a kind such as "warrant" is printed as it came.
  answer("GET", "/api/v1/market/search", 200, R"({"items": [
      {"symbol": "X1", "name": "A fund with a very long name that goes on and on and on",
       "exchange": " ", "currency": "", "kind": "warrant"}]})",
         {}, {}, 1);
  r = run({"market", "search", "x1"});
  // The name has 55 characters and is cut to 48 columns: 47 characters and the ellipsis.
  EXPECT_EQ(r.out, textLines({
                       "SYMBOL  NAME                                              EXCHANGE  "
                       "CURRENCY  KIND",
                       "X1      A fund with a very long name that goes on and o…  —         —"
                       "         warrant",
                   }));

  r = run({"market", "search", "BOVA11"});
  // Finding nothing is not a failure: the exit code is 0, stdout stays empty for scripts, and the
  // hint goes to stderr.
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(errLines(r.err),
            "Nothing found for \"BOVA11\". A holding that is not in the market data is added "
            "with a value: budgora assets add <name> --kind etf --value 1000\n");

  std::string accented;
  // Each é takes two bytes in UTF-8, so a limit counted in bytes would refuse this text although
  // it has just 40 characters.
  for (int i = 0; i < 40; ++i) accented += "é";
  r = run({"market", "search", accented});
  EXPECT_EQ(r.code, 0) << "40 characters of 80 bytes";
  // The first two texts have 41 characters, one over the limit, with and without accents. The
  // third is trimmed to nothing and falls under the lower limit of 1.
  for (const std::string& bad : {accented + "e", std::string(41, 'a'), std::string("  ")}) {
    sb_->clearLog();
    r = run({"market", "search", bad});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(errLines(r.err),
              usageLine("budgora market search", "the search text must be 1 to 40 characters"));
    EXPECT_TRUE(sb_->requests().empty());
  }
}

TEST_F(Market, ExchangeRates) {
  auto r = run({"fx", "usd"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Only the source currency is sent when no second one is typed, and the target in the printed
  // line comes from the answer. This check has to precede the --json run below, which would add a
  // second query to the list.
  EXPECT_EQ(queries("/api/v1/fx"), std::vector<std::string>{"from=USD"});
  // The date of the latest rates moves with the day the test runs, so it is read from the JSON
  // form of the same command.
  EXPECT_EQ(r.out, "1 USD = 0.92 EUR (" +
                       jsonx::Str(*jsonx::Decode(run({"fx", "USD", "--json"}).out), "date") +
                       ", Budgora reference rates)\n");
  sb_->clearLog();
  r = run({"fx", "gbp", "brl", "--date", "2026-03-07"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(queries("/api/v1/fx"), std::vector<std::string>{"date=2026-03-07&from=GBP&to=BRL"});
  // March 7, 2026 is a Saturday. The printed date is the one the service answers with, the Friday
  // before, and not the one asked for.
  EXPECT_EQ(r.out, "1 GBP = 6.882353 BRL (2026-03-06, Budgora reference rates)\n");
  sb_->clearLog();
  r = run({"fx", "USD", "--date", "7 March"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(errLines(r.err), usageLine("budgora fx", "--date must be YYYY-MM-DD"));
  EXPECT_TRUE(sb_->requests().empty());
}

TEST_F(Market, NetWorthMonthByMonth) {
  // The day is pinned first, so that the three months asked for below are January to March 2026,
  // the months the seed has figures for.
  pinSandboxDay();
  // The balances and values start in different months, so every row of the table differs from the
  // one before. The flat is not available and has a paid amount; the fund is available, in
  // dollars, and has none.
  seed(R"({"accounts": [
      {"id": "chk", "name": "Checking", "kind": "checking"},
      {"id": "card", "name": "Visa", "kind": "credit_card"}],
    "account-balances": [
      {"accountId": "chk", "asOf": "2026-01-15", "balance": "1000.00", "createdAt": "x"},
      {"accountId": "card", "asOf": "2026-02-10", "balance": "1500.00", "createdAt": "x"},
      {"accountId": "chk", "asOf": "2026-03-01", "balance": "2500.00", "createdAt": "x"}],
    "assets": [
      {"id": "flat", "name": "Flat", "kind": "property", "available": false,
       "paidAmount": "90000.00"},
      {"id": "fund", "name": "Fund", "kind": "fund", "currency": "USD", "available": true}],
    "asset-values": [
      {"assetId": "flat", "asOf": "2026-02-01", "value": "100000.00", "createdAt": "x"},
      {"assetId": "fund", "asOf": "2026-01-05", "value": "1000.00", "createdAt": "x"}]})");
  auto r = run({"networth", "--months", "3"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(queries("/api/v1/net-worth"), std::vector<std::string>{"months=3"});
  // The dollar fund is worth 1000 × 0.92 = 920 euros. In February the accounts are 1000 - 1500 =
  // -500; adding 100,920 of assets gives 100,420, while available wealth counts just the fund:
  // -500 + 920 = 420. In March checking rises to 2500, so the accounts are at 1000 and the net
  // worth is 101,920. The gain covers the flat alone: 10,000 over 90,000 paid is 11.11%.
  EXPECT_EQ(r.out,
            textLines({
                "Net worth: €101,920.00 · Available wealth: €1,920.00 (as of 2026-03-11)",
                "Accounts net: €1,000.00 (money at hand €2,500.00 · card debt €1,500.00)",
                "Assets: €100,920.00 in 2 assets (available €920.00) · Gain: +€10,000.00 "
                "(+11.11%)",
                "By kind: Property €100,000.00 · Fund €920.00",
                "",
                "MONTH      ACCOUNTS       ASSETS    NET WORTH  AVAILABLE ASSETS  AVAILABLE WEALTH",
                "2026-01   €1,000.00      €920.00    €1,920.00           €920.00         €1,920.00",
                "2026-02    -€500.00  €100,920.00  €100,420.00           €920.00           €420.00",
                "2026-03*  €1,000.00  €100,920.00  €101,920.00           €920.00         €1,920.00",
                "* this month so far (today)",
            }));
  sb_->clearLog();
  r = run({"net-worth", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(queries("/api/v1/net-worth"), std::vector<std::string>{"months=12"});
  auto doc = jsonx::Decode(r.out);
  ASSERT_TRUE(doc) << r.out;
  // All twelve months are listed, also those before the first seeded balance.
  EXPECT_EQ(jsonx::List(*doc, "months").size(), 12u);
  EXPECT_EQ(jsonx::Str(*doc, "assets", "by_kind", "property"), "100000.00");
  // The two values just outside the range 1 to 36 are refused before a request is made.
  for (const char* bad : {"0", "37"}) {
    sb_->clearLog();
    r = run({"networth", "--months", bad});
    EXPECT_EQ(r.code, 2) << bad;
    EXPECT_EQ(errLines(r.err), usageLine("budgora networth", "--months must be 1-36"));
    EXPECT_TRUE(sb_->requests().empty());
  }

  // Home carries today's net worth once there are assets.
  r = run({"home"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The line breaks at both ends make this match the whole line and not part of a longer one.
  EXPECT_NE(r.out.find("\nNet worth:  €101,920.00 (available wealth €1,920.00)\n"),
            std::string::npos)
      << r.out;
  seed(R"({"assets": []})");
  r = run({"home"});
  EXPECT_EQ(r.out.find("Net worth"), std::string::npos) << r.out;
}

TEST_F(Market, ColouredNetWorth) {
  pinSandboxDay();
  seed(R"({"accounts": [{"id": "card", "name": "Visa", "kind": "credit_card"}],
    "account-balances": [
      {"accountId": "card", "asOf": "2026-03-01", "balance": "500.00", "createdAt": "x"}],
    "assets": [{"id": "car", "name": "Car", "kind": "vehicle", "available": true}],
    "asset-values": [
      {"assetId": "car", "asOf": "2026-03-02", "value": "100.00", "createdAt": "x"}]})");
  // A car of 100 less a card debt of 500 gives -400, which makes the net worth negative for the
  // colour check.
  auto r = testpty::Run(terminal({"networth", "--months", "1"}));
  ASSERT_TRUE(r.has_value()) << r.error();
  ASSERT_EQ(r->exitCode, 0) << r->output;
  std::ostringstream sink;
  ui::Term t = ui::NewWithColor(sink, true);
  // The amount in the summary follows the bold label without a colour of its own, so the red
  // -€400.00 checked next has to come from another place in the output.
  EXPECT_NE(r->output.find(t.Bold("Net worth:") + " -€400.00"), std::string::npos) << r->output;
  EXPECT_NE(r->output.find(t.Red("-€400.00")), std::string::npos) << r->output;
  EXPECT_NE(r->output.find(t.Dim("* this month so far (today)")), std::string::npos) << r->output;
}

// A feed that is behind marks the asset's price and the totals.
TEST_F(Market, StalePricesAreSaid) {
  pinSandboxDay();
  // The asset has a symbol and a quantity but no recorded value, so its worth rests on the market
  // price, and the sandbox marks the price of this symbol as stale.
  seed(R"({"assets": [{"id": "fii", "name": "Kinea", "kind": "reit", "symbol": "KNRI11.BR",
                       "quantity": "10", "currency": "BRL", "available": true}]})");
  auto r = run({"assets"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find(" · stale  fii\n"), std::string::npos) << r.out;
  // Matching the end of the output makes sure the note comes after the listing, as its last line.
  EXPECT_TRUE(
      r.out.ends_with("\nSome market prices could not be updated just now (stale); the "
                      "last known ones are used.\n"))
      << r.out;
  r = run({"networth", "--months", "1"});
  EXPECT_TRUE(r.out.ends_with("(stale); the last known ones are used.\n")) << r.out;
}

}  // namespace
