// The pure pieces of the wealth groups: how typed kinds are read, which
// symbols a quote asks for, the search item a symbol picks, the change of a
// quote, gains and price badges as plain text, and zero as the totals read it.
#include <gtest/gtest.h>

#include "cmd/accounts/accounts.h"
#include "cmd/assets/assets.h"
#include "cmd/market/market.h"
#include "ui/ui.h"

using namespace budgora;
using namespace budgora::cmd;

namespace {

// Uses EXPECT because ASSERT returns without a value and cannot stand in a function that returns
// one. Text that does not decode fails the test and yields an empty Value, so the failed result is
// never dereferenced.
jsonx::Value parse(const std::string& text) {
  auto v = jsonx::Decode(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : jsonx::Value();
}

// Member order matters: c refers to a command added under root, so root must be built first and
// must outlive every use of c.
struct Fixture {
  std::unique_ptr<Command> root = Command::make("budgora");
  Command& c = root->add(Command::make("x"));
};

TEST(WealthKinds, TypedKindsAreRead) {
  Fixture f;
  // Case and outer spaces are ignored, and "fixed income", "Fixed-Income" and "fixedincome" all
  // come out as fixed_income. FII is an alias that gives reit.
  const std::pair<const char*, const char*> assetCases[] = {
      {"FII", "reit"},
      {" Fixed-Income ", "fixed_income"},
      {"fixed income", "fixed_income"},
      {"fixedincome", "fixed_income"},
      {"ETF", "etf"},
      {"Crypto", "crypto"},
  };
  for (const auto& [typed, want] : assetCases) {
    auto k = assets::assetKind(f.c, typed);
    ASSERT_TRUE(k) << typed;
    EXPECT_EQ(*k, want) << typed;
  }
  // Separators are not simply stripped: a doubled hyphen is refused, and "fi i" does not collapse
  // into the alias fii.
  for (const char* bad : {"", "house", "fixed--income", "fi i"}) {
    auto k = assets::assetKind(f.c, bad);
    ASSERT_FALSE(k) << bad;
    EXPECT_NE(k.error().message().find("--kind must be property, vehicle"), std::string::npos)
        << k.error().message();
  }
  const std::pair<const char*, const char*> accountCases[] = {{"Card", "credit_card"},
                                                              {"credit-card", "credit_card"},
                                                              {" SAVINGS", "savings"},
                                                              {"credit_card", "credit_card"}};
  for (const auto& [typed, want] : accountCases) {
    auto k = accounts::accountKind(f.c, typed);
    ASSERT_TRUE(k) << typed;
    EXPECT_EQ(*k, want) << typed;
  }
  // Account kinds are stricter than asset kinds here: the hyphen and underscore spellings pass,
  // but a space inside the name is refused.
  EXPECT_FALSE(accounts::accountKind(f.c, "credit card"));
  EXPECT_EQ(assets::kindLabel("fixed_income"), "Fixed income");
  // A kind without a label is shown as it came.
  EXPECT_EQ(assets::kindLabel("warrant"), "warrant");
}

TEST(WealthQuotes, SymbolsAsked) {
  Fixture f;
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> want;  // empty: refused
  } cases[] = {
      {{"aapl,", " petr4.br"}, {"AAPL", "PETR4.BR"}},
      {{"a,b,,c", " d "}, {"A", "B", "C", "D"}},
      {{","}, {}},
      {{" ", ",,"}, {}},
  };
  for (const auto& k : cases) {
    // Each argument is split at commas, its pieces trimmed and upper-cased, and empty pieces
    // dropped, so "a,b,,c" and " d " give A, B, C, D. If no symbol remains, the call is refused.
    auto got = market::quoteSymbols(f.c, k.args);
    if (k.want.empty()) {
      EXPECT_FALSE(got) << k.args[0];
      continue;
    }
    ASSERT_TRUE(got) << k.args[0];
    EXPECT_EQ(*got, k.want);
  }
  // Twenty symbols are the most one quote takes. The 21 here are all the same, so repeats count
  // towards the limit.
  std::vector<std::string> twenty(20, "x"), more(21, "x");
  EXPECT_TRUE(market::quoteSymbols(f.c, twenty));
  EXPECT_FALSE(market::quoteSymbols(f.c, more));
  // Symbols compare without case: "btc:usd" in the answer covers the asked BTC:USD, leaving only
  // NOPE missing.
  EXPECT_EQ(
      market::missingSymbols({"AAPL", "NOPE", "BTC:USD"},
                             parse(R"({"items": [{"symbol": "btc:usd"}, {"symbol": "AAPL"}]})")),
      std::vector<std::string>{"NOPE"});
}

TEST(WealthQuotes, TickerPicksTheMatchOrTheFirst) {
  const jsonx::Value answer = parse(R"({"items": [
      {"symbol": "PETR3.BR", "name": "ON"}, {"symbol": "petr4.br", "name": "PN"},
      {"symbol": "PETR4", "name": "bare"}]})");
  // The first item matching any of the three forms, in the answer's order.
  EXPECT_EQ(jsonx::Str(assets::pickTicker(answer, " petr4 "), "name"), "PN");
  // No item has exactly this symbol, so the first one is taken.
  EXPECT_EQ(jsonx::Str(assets::pickTicker(answer, "PETR"), "name"), "ON");
  // With no items the result is still an object, just an empty one.
  EXPECT_TRUE(jsonx::Obj(assets::pickTicker(parse(R"({"items": []})"), "X"))->empty());
  EXPECT_EQ(jsonx::Str(assets::pickTicker(parse(R"({"items": [{"symbol": "BTC:USD"}]})"), "btc"),
                       "symbol"),
            "BTC:USD");
}

TEST(WealthQuotes, ChangeAgainstThePreviousClose) {
  std::ostringstream sink;
  const ui::Term t = ui::NewWithColor(sink, false);
  // The change is (price - prevClose) / prevClose: 99.75 against 100 gives -0.25%. Either value
  // may be a string or a number, and no change carries no sign. A previous close that is missing,
  // zero or negative, or a price that is no number, gives a dash.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"price": "101", "prevClose": 100})", "+1.00%"},
      {R"({"price": "99.75", "prevClose": 100})", "-0.25%"},
      {R"({"price": "100", "prevClose": "100.00"})", "0.00%"},
      {R"({"price": "5", "prevClose": 0})", "—"},
      {R"({"price": "5"})", "—"},
      {R"({"price": "5", "prevClose": -3})", "—"},
      {R"({"price": "x", "prevClose": 3})", "—"},
  };
  for (const auto& [quote, want] : cases)
    EXPECT_EQ(market::changeCell(t, parse(quote)).str(), want) << quote;
}

TEST(WealthWords, GainsBadgesAndZero) {
  std::ostringstream sink;
  const ui::Term t = ui::NewWithColor(sink, false);
  // The sign goes before the currency symbol, and the percentage appears only when the item has
  // one.
  EXPECT_EQ(assets::gainText(t, parse(R"({"amount": "50.00", "pct": "25.00"})"), "EUR").str(),
            "+€50.00 (+25.00%)");
  EXPECT_EQ(assets::gainText(t, parse(R"({"amount": "-2.00"})"), "USD").str(), "-$2.00");
  EXPECT_EQ(assets::gainText(t, jsonx::Value(), "USD").str(), "—");
  EXPECT_EQ(assets::priceBadge(t, jsonx::Value(), "USD").str(), "—");
  // The price keeps its own decimals: 3.5 is not padded to 3.50.
  EXPECT_EQ(assets::priceBadge(t, parse(R"({"price": "3.5", "stale": true})"), "USD").str(),
            "$3.5 · stale");
  // A priceTime that cannot be read gives way to priceDate.
  EXPECT_EQ(assets::priceWhen(t, parse(R"({"priceDate": "2020-02-03", "priceTime": "x"})")).str(),
            "price from Feb 3, 2020");
  // Zero may carry a sign and decimals, but empty text is not zero, and neither is a tiny amount
  // such as -0.001.
  for (const char* zero : {"0", "0.00", "-0.0", "+0"}) EXPECT_TRUE(assets::isZero(zero)) << zero;
  for (const char* other : {"0.01", "-0.001", "", "zero", "1e-9"})
    EXPECT_FALSE(assets::isZero(other)) << other;
}

TEST(WealthSearch, TextIsCountedInCharacters) {
  Fixture f;
  std::string accented;
  // Each é takes two bytes, so these 40 characters are 80 bytes and pass only if the limit counts
  // characters.
  for (int i = 0; i < 40; ++i) accented += "é";
  // The outer spaces would make 43 characters, so trimming comes before the count.
  auto ok = market::searchText(f.c, {"  " + accented + " "});
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, accented);
  EXPECT_EQ(*market::searchText(f.c, {"vanguard", "s&p"}), "vanguard s&p");
  // One more letter makes 41 characters and is refused.
  EXPECT_FALSE(market::searchText(f.c, {accented + "e"}));
  EXPECT_FALSE(market::searchText(f.c, {" ", ""}));
}

}  // namespace
