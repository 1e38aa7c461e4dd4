// Assets through the routes: recorded and market values, gains and totals
// in hundredths, selling and archiving, values of a day, and the refusals.
#include <gtest/gtest.h>

#include "wealth_helpers.h"

namespace budgora::sandbox::testing {
namespace {

// These tests add assets through the routes or seed them, then check the answer, the listing and
// its totals against figures worked out apart in whole hundredths. An asset is valued in one of
// two ways, by recorded values or by a market price times a quantity, and the tests cover both and
// the step from market back to manual. Writes are taken back by their batch id through the generic
// undo. The life of one asset, from purchase through new values, sale and archiving, runs as a
// single sequence in which each step builds on the last.
class Assets : public WealthTest {
 protected:
  // Gives back the whole answer, since the tests read the computed values as well as the id.
  // EXPECT is used because ASSERT cannot stand in a function that returns a value.
  Answer addAsset(const std::string& body) {
    Answer a = post("/api/v1/assets", body);
    EXPECT_EQ(a.status, 201) << a.body;
    return a;
  }
  static std::string idOf(const Answer& a) { return jsonx::Str(a.doc, "asset", "id"); }
};

// "12.34" × "2.5" in hundredths, halves up: figured here by hand, apart from the sandbox.
int64_t cents(const std::string& amount) {
  // Needs a non-negative amount with a dot and exactly two decimals: "12.34" gives 12 * 100 + 34 =
  // 1234. The part after the dot is read as a whole number, so "0.5" would count as 5 hundredths,
  // not 50.
  const size_t dot = amount.find('.');
  return std::stoll(amount.substr(0, dot)) * 100 + std::stoll(amount.substr(dot + 1));
}
// The reverse of cents, for zero and above: 5 gives "0.05" and 1234 gives "12.34". A negative
// would get a sign in both parts, so callers put the minus in front themselves.
std::string amountText(int64_t c) {
  return std::to_string(c / 100) + "." + (c % 100 < 10 ? "0" : "") + std::to_string(c % 100);
}

TEST_F(Assets, GainsAndTotalsAreExact) {
  struct Case {
    const char* paid;
    const char* value;
    const char* gain;
    const char* pct;  // "" when there is none
  };
  // The percentage is gain over paid, rounded to two decimals: 0.01 / 0.07 = 14.2857 becomes
  // 14.29, and -2.00 / 3.00 becomes -66.67. Nothing paid means no percentage, since there is
  // nothing to divide by. The last row needs more than 32 bits in hundredths, and its gain is too
  // small to show as a percentage.
  const std::vector<Case> cases = {
      {"100.00", "150.00", "50.00", "50.00"},
      {"3.00", "1.00", "-2.00", "-66.67"},
      {"0.03", "0.01", "-0.02", "-66.67"},
      {"7.00", "7.00", "0.00", "0.00"},
      {"0.00", "5.00", "5.00", ""},
      {"3.00", "4.00", "1.00", "33.33"},
      {"0.07", "0.08", "0.01", "14.29"},
      {"0.10", "0.20", "0.10", "100.00"},
      {"999999999.99", "1000000000.00", "0.01", "0.00"},
  };
  std::string assets = "[", values = "[";
  for (size_t i = 0; i < cases.size(); ++i) {
    // The ids follow the row numbers, so item i of the listing can be compared with row i of the
    // table.
    const std::string id = "a" + std::to_string(i);
    assets += std::string(i ? "," : "") + R"({"id": ")" + id + R"(", "name": ")" + id +
              R"(", "kind": "other", "paidAmount": ")" + cases[i].paid + R"(", "available": true})";
    values += std::string(i ? "," : "") + R"({"assetId": ")" + id +
              R"(", "asOf": "2026-03-01", "value": ")" + cases[i].value + R"(", "createdAt": "x"})";
  }
  // The asset array is opened above and closed here, and so is the array of values.
  seed(R"({"assets": )" + assets + R"(], "asset-values": )" + values + "]}");
  Answer list = get("/api/v1/assets");
  ASSERT_EQ(list.status, 200) << list.body;
  ASSERT_EQ(jsonx::List(list.doc, "items").size(), cases.size());
  // Summed in whole hundredths, so the expected totals carry no rounding of their own.
  int64_t value = 0, cost = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const jsonx::Value& a = jsonx::List(list.doc, "items")[i];
    EXPECT_EQ(jsonx::Str(a, "gain", "amount"), cases[i].gain) << cases[i].paid;
    EXPECT_EQ(jsonx::Str(a, "gain", "pct"), cases[i].pct) << cases[i].paid;
    EXPECT_EQ(jsonx::Str(a, "value", "value"), cases[i].value);
    EXPECT_EQ(jsonx::Str(a, "valueSource"), "manual");
    value += cents(cases[i].value);
    cost += cents(cases[i].paid);
  }
  const jsonx::Value& t = jsonx::Get(list.doc, "totals");
  // The rows add up to a value of 1000000167.29 and a cost of 1000000113.19, a gain of 54.10. A
  // row added to the table must keep the sum of values at or above the cost, because amountText
  // takes no negatives.
  EXPECT_EQ(jsonx::Str(t, "value"), amountText(value));
  EXPECT_EQ(jsonx::Str(t, "cost"), amountText(cost));
  EXPECT_EQ(jsonx::Str(t, "gain"), amountText(value - cost));
  // Each seeded asset is marked available, so the available part equals the whole value.
  EXPECT_EQ(jsonx::Str(t, "availableAssets"), amountText(value));
  // The default accounts have no balance: net worth is the assets alone.
  EXPECT_EQ(jsonx::Str(t, "accountsNet"), "0.00");
  EXPECT_EQ(jsonx::Str(t, "netWorth"), amountText(value));
}

TEST_F(Assets, MarketAssetFollowsItsPrice) {
  Answer found = get("/api/v1/market/search?q=petr4");
  ASSERT_EQ(found.status, 200) << found.body;
  EXPECT_EQ(jsonx::Str(found.doc, "items", 0, "symbol"), "PETR4.BR");
  // The short lower-case symbol is enough. The full symbol, exchange, currency and kind are not
  // sent, so the checks below show that they are filled in from the market.
  Answer added = addAsset(R"({"name": "Petrobras", "symbol": "petr4", "quantity": "200.5",
                              "paidAmount": "7000"})");
  const jsonx::Value& a = jsonx::Get(added.doc, "asset");
  EXPECT_EQ(jsonx::Str(a, "symbol"), "PETR4.BR");
  EXPECT_EQ(jsonx::Str(a, "exchange"), "B3");
  EXPECT_EQ(jsonx::Str(a, "currency"), "BRL");
  EXPECT_EQ(jsonx::Str(a, "kind"), "stock");
  EXPECT_EQ(jsonx::Str(a, "valueSource"), "market");
  EXPECT_TRUE(jsonx::Bool(a, "available"));
  Answer quote = get("/api/v1/market/quotes?symbols=PETR4.BR");
  ASSERT_EQ(jsonx::List(quote.doc, "items").size(), 1u);
  // Read from the quotes route and not written here, so the test holds for whatever price is
  // served.
  const std::string price = jsonx::Str(quote.doc, "items", 0, "price");
  EXPECT_EQ(jsonx::Str(a, "quote", "price"), price);
  EXPECT_EQ(jsonx::Str(a, "value", "asOf"), jsonx::Str(quote.doc, "items", 0, "priceDate"));
  // 200.5 units: price × 2005 / 10, halves up.
  const int64_t worth = (cents(price) * 2005 + 5) / 10;
  EXPECT_EQ(jsonx::Str(a, "value", "value"), amountText(worth));
  // 7000 paid is 700000 hundredths. The price may put the worth on either side of it, so the sign
  // is chosen here: a worth of 6017.01 gives "-982.99".
  EXPECT_EQ(jsonx::Str(a, "gain", "amount"),
            worth >= 700000 ? amountText(worth - 700000) : "-" + amountText(700000 - worth));
  // Its value is the market's: no recorded value is taken.
  Answer refused = post("/api/v1/assets/" + idOf(added) + "/values", R"({"value": "1"})");
  // The body is valid, so this is a conflict with the state of the asset and not a bad request.
  EXPECT_EQ(refused.status, 409) << refused.body;
  Answer shown = get("/api/v1/assets/" + idOf(added));
  // The one value listed is the market's; the amount paid does not add an entry for this asset.
  ASSERT_EQ(jsonx::List(shown.doc, "values").size(), 1u);
  EXPECT_EQ(jsonx::Str(shown.doc, "values", 0, "source"), "market");
  EXPECT_EQ(jsonx::Str(shown.doc, "values", 0, "unitPrice"), price);
  // Without its symbol it is valued by hand again.
  Answer manual = patch("/api/v1/assets/" + idOf(added), R"({"symbol": null})");
  ASSERT_EQ(manual.status, 200) << manual.body;
  EXPECT_EQ(jsonx::Str(manual.doc, "asset", "valueSource"), "manual");
  // Removing the symbol drops the quantity with it. The value is then null, since none was
  // recorded by hand while the market supplied it.
  EXPECT_FALSE(jsonx::Obj(manual.doc, "asset")->contains("quantity"));
  EXPECT_TRUE(jsonx::IsNull(manual.doc, "asset", "value"));
}

TEST_F(Assets, ValuesOfADaySoldAndArchived) {
  Answer house = addAsset(R"({"name": "Flat", "kind": "property", "paidAmount": "200000",
                              "paidOn": "2020-05-01"})");
  const std::string id = idOf(house);
  // The price paid is the first value, on the day it was paid; property is not available.
  EXPECT_EQ(jsonx::Str(house.doc, "asset", "value", "value"), "200000.00");
  EXPECT_EQ(jsonx::Str(house.doc, "asset", "value", "asOf"), "2020-05-01");
  EXPECT_FALSE(jsonx::Bool(house.doc, "asset", "available"));
  Answer v1 =
      post("/api/v1/assets/" + id + "/values", R"({"value": "250000", "asOf": "2026-01-10"})");
  ASSERT_EQ(v1.status, 201) << v1.body;
  // The same day as v1, so it takes the place of the 250000 and does not stand beside it.
  Answer v2 = post("/api/v1/assets/" + id + "/values",
                   R"({"value": "260000.5", "asOf": "2026-01-10", "note": "survey"})");
  ASSERT_EQ(v2.status, 201) << v2.body;
  EXPECT_EQ(jsonx::Str(v2.doc, "asset", "value", "value"), "260000.50");
  Answer history = get("/api/v1/assets/" + id + "/values?limit=1");
  ASSERT_EQ(history.status, 200) << history.body;
  EXPECT_EQ(jsonx::Str(history.doc, "items", 0, "note"), "survey");
  // One item per page: the second page holds the price paid and is the last, which proves that
  // January 10 has a single value.
  Answer rest = get("/api/v1/assets/" + id +
                    "/values?limit=1&cursor=" + jsonx::Str(history.doc, "nextCursor"));
  EXPECT_EQ(jsonx::Str(rest.doc, "items", 0, "source"), "paid");
  EXPECT_TRUE(jsonx::IsNull(rest.doc, "nextCursor"));
  // The replaced value comes back with an undo.
  ASSERT_EQ(undo(batchOf(v2)).status, 200);
  EXPECT_EQ(jsonx::Str(get("/api/v1/assets/" + id).doc, "asset", "value", "value"), "250000.00");

  Answer sold =
      patch("/api/v1/assets/" + id, R"({"soldOn": "2026-03-01", "soldAmount": "270000"})");
  ASSERT_EQ(sold.status, 200) << sold.body;
  // Once sold, the gain is measured from the sale and not from the latest value: 270000 - 200000 =
  // 70000, which is 35.00 percent of the price paid.
  EXPECT_EQ(jsonx::Str(sold.doc, "asset", "gain", "amount"), "70000.00");
  EXPECT_EQ(jsonx::Str(sold.doc, "asset", "gain", "pct"), "35.00");
  EXPECT_TRUE(ids(get("/api/v1/assets").doc).empty());
  Answer withSold = get("/api/v1/assets?includeSold=true");
  EXPECT_EQ(ids(withSold.doc), (std::vector<std::string>{id}));
  // A sold asset can be listed on request but adds nothing to the total value.
  EXPECT_EQ(jsonx::Str(withSold.doc, "totals", "value"), "0.00");
  // Clearing the day of sale clears the amount with it. The sale has to be undone before
  // archiving, or the empty listing below would prove nothing about the archived flag.
  Answer unsold = patch("/api/v1/assets/" + id, R"({"soldOn": null})");
  EXPECT_TRUE(jsonx::IsNull(unsold.doc, "asset", "soldAmount"));
  Answer archived = patch("/api/v1/assets/" + id, R"({"archived": true})");
  EXPECT_FALSE(batchOf(archived).empty());
  EXPECT_TRUE(ids(get("/api/v1/assets").doc).empty());
  Answer again = patch("/api/v1/assets/" + id, R"({"archived": true})");
  // Setting the value it already has changes nothing, so there is no batch to undo.
  EXPECT_FALSE(again.doc.asObject()->contains("batchId"));

  // The id is from v1, whose value was replaced and then restored by the undo, and it still names
  // that value.
  const std::string valueId = jsonx::Str(v1.doc, "value", "id");
  Answer gone = del("/api/v1/assets/" + id + "/values/" + valueId);
  ASSERT_EQ(gone.status, 200) << gone.body;
  ASSERT_EQ(undo(batchOf(gone)).status, 200);
  // January's value is back beside the price paid.
  EXPECT_EQ(jsonx::List(get("/api/v1/assets/" + id + "/values").doc, "items").size(), 2u);
}

TEST_F(Assets, Refusals) {
  // A valid asset, so the refusals under its id can only come from their bodies or from the
  // value's id.
  const std::string id = idOf(addAsset(R"({"name": "Car", "kind": "vehicle", "value": "9000"})"));
  expectInvalid(post("/api/v1/assets", R"({"kind": "vehicle"})"), "name", "no name");
  expectInvalid(post("/api/v1/assets", R"({"name": "X", "kind": "house"})"), "kind", "bad kind");
  expectInvalid(post("/api/v1/assets", R"({"name": "X", "symbol": "BOVA11"})"), "market data",
                "a symbol the market does not have");
  // A quantity makes sense only with a market symbol. With both present the value is computed, so
  // sending one as well is refused too.
  expectInvalid(post("/api/v1/assets", R"({"name": "X", "quantity": "3"})"), "symbol",
                "a quantity without a symbol");
  expectInvalid(post("/api/v1/assets", R"({"name": "X", "symbol": "AAPL", "quantity": "1",
                                           "value": "10"})"),
                "quantity", "a value with a quantity");
  expectInvalid(post("/api/v1/assets", R"({"name": "X", "quantity": "0", "symbol": "AAPL"})"),
                "quantity", "no units");
  // One day past the fixed today.
  expectInvalid(post("/api/v1/assets", R"({"name": "X", "value": "1", "valueOn": "2026-03-12"})"),
                "valueOn", "a value after today");
  // An asset cannot be worth less than nothing, while an account's balance may be negative.
  expectInvalid(post("/api/v1/assets/" + id + "/values", R"({"value": "-1"})"), "value",
                "a negative value");
  expectInvalid(patch("/api/v1/assets/" + id, "{}"), "nothing to change", "empty change");
  EXPECT_EQ(post("/api/v1/assets/nope/values", R"({"value": "1"})").status, 404);
  EXPECT_EQ(del("/api/v1/assets/" + id + "/values/nope").status, 404);
}

}  // namespace
}  // namespace budgora::sandbox::testing
