// Market data, reference rates and net worth: prices that are the same for
// the same day and move from day to day, weekends and lagging feeds, and the
// net worth month by month from the balances and values of each month's end.
#include <gtest/gtest.h>

#include <set>

#include "wealth_helpers.h"

namespace budgora::sandbox::testing {
namespace {

// Exercises the market, fx, net-worth and home endpoints over HTTP and compares the money text in
// the JSON replies with exact strings. Expected prices are not written down: quotes taken on
// different pinned days are compared with each other, so the price source may change its numbers
// but not its rules. The rates and net-worth figures are literal. All dates rest on the fixture's
// today being 2026-03-11, a Wednesday, and pinDay moves that day for every later request in the
// same test.
class Market : public WealthTest {
 protected:
  // Uses EXPECT rather than ASSERT because gtest's fatal assertions return without a value and so
  // cannot stand in a function that returns one. After a bad status the caller still gets the
  // document and its own checks fail too.
  jsonx::Value quote(const std::string& symbols) {
    Answer a = get("/api/v1/market/quotes?symbols=" + symbols);
    EXPECT_EQ(a.status, 200) << a.body;
    return a.doc;
  }
};

// Each query is sent as it would stand in a URL, so the %20 around "vale" are real spaces which
// the search has to trim. Only the first hit is checked; the order of the rest is left open.
TEST_F(Market, SearchFindsBareTickersFirst) {
  struct Case {
    const char* q;
    const char* first;
  };
  for (const Case& c : std::vector<Case>{{"PETR4", "PETR4.BR"},
                                         {"btc", "BTC:USD"},
                                         {"aapl", "AAPL"},
                                         {"apple", "AAPL"},
                                         {"%20vale%20", "VALE3.BR"}}) {
    Answer a = get(std::string("/api/v1/market/search?q=") + c.q);
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(jsonx::Str(a.doc, "items", 0, "symbol"), c.first) << c.q;
  }
  EXPECT_TRUE(jsonx::List(get("/api/v1/market/search?q=BOVA11").doc, "items").empty());
  // Forty characters are counted as characters: "é" is two bytes.
  std::string accented;
  // 40 times "é" is 80 bytes once decoded, so a limit counted in bytes would refuse this query.
  // Adding one "e" makes 41 characters and must be refused.
  for (int i = 0; i < 40; ++i) accented += "%C3%A9";
  EXPECT_EQ(get("/api/v1/market/search?q=" + accented).status, 200);
  expectInvalid(get("/api/v1/market/search?q=" + accented + "e"), "q", "41 characters");
  expectInvalid(get("/api/v1/market/search?q=%20"), "q", "blank");
}

TEST_F(Market, PricesByTradingDay) {
  // Items come back in the order asked for, which is why the checks below can use fixed indexes: 0
  // is the US share, 1 the crypto pair and 2 the lagging feed.
  const jsonx::Value wed = quote("AAPL,BTC:USD,HGLG11.BR,NOPE");
  ASSERT_EQ(jsonx::List(wed, "items").size(), 3u) << "the unknown one is left out";
  EXPECT_EQ(jsonx::Str(wed, "items", 0, "priceDate"), "2026-03-11");
  EXPECT_EQ(jsonx::Str(wed, "items", 0, "currency"), "USD");
  // A feed two trading days behind.
  EXPECT_EQ(jsonx::Str(wed, "items", 2, "priceDate"), "2026-03-09");
  // The previous close is the price of the trading day before.
  pinDay("2026-03-10");
  const jsonx::Value tue = quote("AAPL");
  // Wednesday's reply is kept and compared with one made while the day is pinned to Tuesday, so
  // the two prices come from separate requests and must still agree.
  EXPECT_EQ(jsonx::Str(wed, "items", 0, "prevClose"), jsonx::Str(tue, "items", 0, "price"));
  // On a Sunday a share's price is Friday's; crypto trades that day.
  pinDay("2026-03-08");
  const jsonx::Value sun = quote("AAPL,BTC:USD");
  EXPECT_EQ(jsonx::Str(sun, "items", 0, "priceDate"), "2026-03-06");
  EXPECT_EQ(jsonx::Str(sun, "items", 1, "priceDate"), "2026-03-08");
  pinDay("2026-03-06");
  // Sunday and Friday must give one and the same price, not merely the same priceDate.
  EXPECT_EQ(jsonx::Str(quote("AAPL"), "items", 0, "price"), jsonx::Str(sun, "items", 0, "price"));

  // Prices move over a fortnight.
  std::set<std::string> seen;
  // The leading zero keeps the text a valid date for days 1 to 9. BTC is used because it trades at
  // weekends too, while a share would repeat Friday's price on those days. More than 10 different
  // prices in 14 days leaves room for a few chance repeats.
  for (int d = 1; d <= 14; ++d) {
    pinDay(std::string("2026-02-") + (d < 10 ? "0" : "") + std::to_string(d));
    seen.insert(jsonx::Str(quote("BTC:USD"), "items", 0, "price"));
  }
  EXPECT_GT(seen.size(), 10u);
  pinDay("2026-03-11");
  // Back on the first day after many other days were asked for, the price is unchanged: it depends
  // on the symbol and the day, not on earlier requests.
  EXPECT_EQ(jsonx::Str(quote("AAPL"), "items", 0, "price"), jsonx::Str(wed, "items", 0, "price"));

  std::string many;
  // Builds "S0,S1,...,S20", which is 21 symbols. The names are unknown ones, and an unknown symbol
  // alone is just left out, so the refusal has to come from the count.
  for (int i = 0; i < 21; ++i) many += (i ? ",S" : "S") + std::to_string(i);
  expectInvalid(get("/api/v1/market/quotes?symbols=" + many), "symbols", "21 symbols");
  expectInvalid(get("/api/v1/market/quotes?symbols=,"), "symbols", "a lone comma");
}

TEST_F(Market, ReferenceRates) {
  Answer eurUsd = get("/api/v1/fx?from=USD&to=EUR");
  ASSERT_EQ(eurUsd.status, 200) << eurUsd.body;
  // The rate is the amount of `to` for one unit of `from`: one dollar is 0.92 euros.
  EXPECT_EQ(jsonx::Str(eurUsd.doc, "rate"), "0.92");
  EXPECT_EQ(jsonx::Str(eurUsd.doc, "date"), "2026-03-11");
  EXPECT_FALSE(jsonx::Str(eurUsd.doc, "source").empty());
  // Into the main currency by default; a Saturday's rate is Friday's.
  Answer sat = get("/api/v1/fx?from=GBP&date=2026-03-07");
  EXPECT_EQ(jsonx::Str(sat.doc, "to"), "EUR");
  EXPECT_EQ(jsonx::Str(sat.doc, "rate"), "1.17");
  // The reply carries the date of the rate actually used, not the Saturday that was asked for.
  EXPECT_EQ(jsonx::Str(sat.doc, "date"), "2026-03-06");
  expectInvalid(get("/api/v1/fx?from=XXX"), "from", "unknown currency");
  expectInvalid(get("/api/v1/fx?from=USD&to=usd"), "to", "lower case");
  expectInvalid(get("/api/v1/fx?from=USD&date=2026-03-12"), "date", "after today");
  expectInvalid(get("/api/v1/fx?from=USD&date=2026-02-30"), "date", "no such day");
}

TEST_F(Market, NetWorthMonthByMonth) {
  // Has to run before the seed, since the member is left out altogether while there are no assets.
  EXPECT_FALSE(jsonx::Obj(get("/api/v1/home").doc)->contains("netWorth")) << "no assets yet";
  // The card's balance is a positive amount owed and is subtracted from the accounts. Only the
  // flat has a paidAmount, so cost and gain can rest on it alone, and only the flat is not
  // available.
  seed(R"({"accounts": [
      {"id": "chk", "name": "Checking", "kind": "checking"},
      {"id": "card", "name": "Visa", "kind": "credit_card"}],
    "account-balances": [
      {"accountId": "chk", "asOf": "2025-12-15", "balance": "1000.00", "createdAt": "x"},
      {"accountId": "chk", "asOf": "2026-02-10", "balance": "1500.00", "createdAt": "x"},
      {"accountId": "card", "asOf": "2026-01-31", "balance": "200.00", "createdAt": "x"}],
    "assets": [
      {"id": "flat", "name": "Flat", "kind": "property", "available": false, "paidAmount": "90000"},
      {"id": "fund", "name": "Fund", "kind": "fund", "currency": "USD", "available": true},
      {"id": "boat", "name": "Boat", "kind": "vehicle", "available": true, "soldOn": "2026-02-01",
       "soldAmount": "3000"}],
    "asset-values": [
      {"assetId": "flat", "asOf": "2025-11-01", "value": "100000.00", "createdAt": "x"},
      {"assetId": "fund", "asOf": "2026-01-05", "value": "1000.00", "createdAt": "x"},
      {"assetId": "boat", "asOf": "2025-12-01", "value": "2500.00", "createdAt": "x"}]})");
  Answer nw = get("/api/v1/net-worth?months=4");
  ASSERT_EQ(nw.status, 200) << nw.body;
  struct Row {
    const char *month, *accounts, *assets, *netWorth, *availableAssets, *availableWealth;
  };
  // The fund's 1000 USD count 920 EUR; the boat counts until it was sold.
  const std::vector<Row> want = {
      {"2025-12", "1000.00", "102500.00", "103500.00", "2500.00", "3500.00"},
      {"2026-01", "800.00", "103420.00", "104220.00", "3420.00", "4220.00"},
      {"2026-02", "1300.00", "100920.00", "102220.00", "920.00", "2220.00"},
      {"2026-03", "1300.00", "100920.00", "102220.00", "920.00", "2220.00"},
  };
  const auto& months = jsonx::List(nw.doc, "months");
  // Fatal, because the loop below indexes the reply by the rows wanted.
  ASSERT_EQ(months.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(jsonx::Str(months[i], "month"), want[i].month);
    EXPECT_EQ(jsonx::Str(months[i], "accounts"), want[i].accounts) << want[i].month;
    EXPECT_EQ(jsonx::Str(months[i], "assets"), want[i].assets) << want[i].month;
    EXPECT_EQ(jsonx::Str(months[i], "netWorth"), want[i].netWorth) << want[i].month;
    EXPECT_EQ(jsonx::Str(months[i], "availableAssets"), want[i].availableAssets) << want[i].month;
    EXPECT_EQ(jsonx::Str(months[i], "availableWealth"), want[i].availableWealth) << want[i].month;
  }
  EXPECT_EQ(jsonx::Str(nw.doc, "netWorth"), "102220.00");
  // The date is today, although the newest balance is from 2026-02-10.
  EXPECT_EQ(jsonx::Str(nw.doc, "asOf"), "2026-03-11");
  EXPECT_EQ(jsonx::Str(nw.doc, "accounts", "cardDebt"), "200.00");
  EXPECT_EQ(jsonx::Num(nw.doc, "assets", "count"), 2);
  EXPECT_EQ(jsonx::Str(nw.doc, "assets", "cost"), "90000.00");
  EXPECT_EQ(jsonx::Str(nw.doc, "assets", "gain"), "10000.00");
  // 10000 / 90000 = 11.11 percent. The fund's 920 has no cost and adds nothing to the gain.
  EXPECT_EQ(jsonx::Str(nw.doc, "assets", "gainPct"), "11.11");
  EXPECT_EQ(jsonx::Str(nw.doc, "assets", "byKind", "property"), "100000.00");
  EXPECT_EQ(jsonx::Str(nw.doc, "assets", "byKind", "fund"), "920.00");
  EXPECT_FALSE(jsonx::Obj(nw.doc, "assets", "byKind")->contains("vehicle"));
  EXPECT_EQ(jsonx::List(get("/api/v1/net-worth").doc, "months").size(), 12u);
  for (const char* bad : {"0", "37", "x", "1.5"})
    expectInvalid(get(std::string("/api/v1/net-worth?months=") + bad), "months", bad);

  Answer home = get("/api/v1/home");
  // The home page must agree with the last month of the net-worth reply, so both have to change
  // together.
  EXPECT_EQ(jsonx::Str(home.doc, "netWorth", "netWorth"), "102220.00");
  EXPECT_EQ(jsonx::Str(home.doc, "netWorth", "availableWealth"), "2220.00");
  EXPECT_EQ(jsonx::Str(home.doc, "netWorth", "currency"), "EUR");
  EXPECT_FALSE(jsonx::Bool(home.doc, "netWorth", "stale"));
}

}  // namespace
}  // namespace budgora::sandbox::testing
