// Decimal money, exchange rates, days and instants, and expense cursors: the
// pure pieces under the ledger, as tables of cases.
#include <gtest/gtest.h>

#include <optional>

#include "sandbox/ids.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/expenses.h"
#include "sandbox/ledger/money.h"

namespace budgora::sandbox {
namespace {

// Checks the pure functions for money, dates, ids and list cursors with tables of input and
// expected result, without a server or stored data. Amounts are integers in hundredths and rates
// integers in millionths, so the results are exact and no check needs a tolerance. Parsers answer
// bad input with an empty optional, which the tables write as std::nullopt. Most checks are
// non-fatal and print their input, so one run shows every failing row.
TEST(Money, ParseAmount) {
  const std::pair<const char*, std::optional<int64_t>> cases[] = {
      {"12.50", 1250},
      {"12.5", 1250},
      {"12", 1200},
      {"0.01", 1},
      {"0", 0},
      {"007.10", 710},
      {"999999999999.99", 99'999'999'999'999},  // 12 whole digits: the largest
      {"1000000000000", std::nullopt},          // 13 whole digits
      {"12.505", std::nullopt},
      {"12.", std::nullopt},
      {".5", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"$12.50", std::nullopt},
      {"12,50", std::nullopt},
      {" 12", std::nullopt},
      {"12 ", std::nullopt},
      {"1e3", std::nullopt},
      {"abc", std::nullopt},
      {"1.2.3", std::nullopt},
      {"١٢", std::nullopt},  // non-ASCII digits
      {"99999999999999999999999999999999", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(money::parseAmount(text), want) << text;
}

TEST(Money, FormatAmountHasTwoDecimals) {
  // Negative amounts can be shown though parseAmount refuses to read them, so the two are not
  // inverses below zero. INT64_MIN has no positive counterpart in 64 bits: a formatter that simply
  // negated its argument would overflow on that row.
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0.00"},
      {1, "0.01"},
      {10, "0.10"},
      {1250, "12.50"},
      {-5, "-0.05"},
      {-1250, "-12.50"},
      {99'999'999'999'999, "999999999999.99"},
      {INT64_MIN, "-92233720368547758.08"},
  };
  for (const auto& [minor, want] : cases) EXPECT_EQ(money::formatAmount(minor), want) << minor;
}

TEST(Money, RatesParseAndFormat) {
  // Six decimals are the most a rate can hold, so 1.2345678 with its seven is refused rather than
  // rounded. Zero is refused as well, unlike an amount of zero.
  const std::pair<const char*, std::optional<int64_t>> parsed[] = {
      {"0.92", 920'000},       {"1", 1'000'000},    {"0.0061", 6'100},
      {"1.271739", 1'271'739}, {"0", std::nullopt}, {"1.2345678", std::nullopt},
      {"-1", std::nullopt},    {"", std::nullopt},
  };
  for (const auto& [text, want] : parsed) EXPECT_EQ(money::parseRate(text), want) << text;
  // At least two decimals are shown, and zeros after the second are dropped: 1'500'000 gives
  // "1.50" and 6'100 gives "0.0061".
  const std::pair<int64_t, const char*> shown[] = {
      {920'000, "0.92"},       {1'000'000, "1.00"},         {6'100, "0.0061"},
      {1'271'739, "1.271739"}, {163'934'426, "163.934426"}, {1'500'000, "1.50"},
  };
  for (const auto& [micro, want] : shown) EXPECT_EQ(money::formatRate(micro), want) << micro;
}

TEST(Money, RatesGoThroughEuroRoundedHalfUp) {
  struct Case {
    const char* from;
    const char* to;
    std::optional<int64_t> micro;
  };
  // Each currency has a value in euros, and a pair is the quotient of two of them, rounded once at
  // the sixth decimal. EUR to USD is 1 / 0.92 = 1.0869565, so 1'086'957.
  const Case cases[] = {
      {"USD", "EUR", 920'000},      {"EUR", "USD", 1'086'957},  // 1 / 0.92 = 1.0869565...
      {"GBP", "USD", 1'271'739},                                // 1.17 / 0.92 = 1.2717391...
      {"EUR", "JPY", 163'934'426},                              // 1 / 0.0061 = 163.9344262...
      {"JPY", "EUR", 6'100},        {"EUR", "EUR", 1'000'000},
      {"usd", "EUR", std::nullopt},  // codes are upper case
      {"XYZ", "EUR", std::nullopt}, {"EUR", "XYZ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(money::rate(c.from, c.to), c.micro) << c.from << c.to;
  // The list is sorted text, so a new currency has to be added here as well.
  EXPECT_EQ(money::knownCurrencies(), "BRL, CHF, EUR, GBP, JPY, USD");
}

TEST(Money, ConvertRoundsHalfUpAndRefusesOverflow) {
  struct Case {
    int64_t minor;
    int64_t rate;
    std::optional<int64_t> want;
  };
  // The result is minor x rate / 1'000'000, with halves rounded up. For 14 x 100'000 that is 1.4
  // and gives 1, for 15 it is 1.5 and gives 2. JPY amounts are in hundredths too: 100 JPY is
  // 10000, and 10000 x 6'100 / 1'000'000 = 61. The stored maximum itself passes at rate 1, and one
  // millionth more is refused, as is a negative amount.
  const Case cases[] = {
      {1250, 920'000, 1150},  // 12.50 USD -> 11.50 EUR
      {1, 920'000, 1},        // 0.0092 -> 0.01 (half up from .92)
      {1, 400'000, 0},        // 0.004 -> 0.00
      {5, 100'000, 1},        // 0.005 exactly -> 0.01: halves go up
      {15, 100'000, 2},       // 0.015 -> 0.02
      {14, 100'000, 1},       // 0.014 -> 0.01
      {10000, 6'100, 61},     // 100 JPY -> 0.61 EUR
      {99'999'999'999'999, 1'000'000, 99'999'999'999'999},
      // The largest typed amount times the largest rate: the product needs
      // more than 64 bits and the result is above the stored maximum.
      {99'999'999'999'999, 163'934'426, std::nullopt},
      {money::kMaxMinor, 1'000'000, money::kMaxMinor},
      {money::kMaxMinor, 1'000'001, std::nullopt},
      {-1, 1'000'000, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(money::convert(c.minor, c.rate), c.want) << c.minor << " x " << c.rate;
}

TEST(Calendar, DatesAndMonths) {
  // 2000 is a leap year because 400 divides it, while 1900 among the bad dates is not, being
  // divisible by 100 only. Year 0000 is refused, so the range is 0001 to 9999.
  for (const char* good : {"2024-02-29", "2000-02-29", "2026-12-31", "0001-01-01", "9999-12-31"})
    EXPECT_TRUE(calendar::isDate(good)) << good;
  for (const char* bad :
       {"2023-02-29", "1900-02-29", "2026-04-31", "2026-13-01", "2026-00-10", "2026-01-00",
        "0000-01-01", "2026-1-01", "2026/01/01", "2026-01-011", "", "2026-01-0x"})
    EXPECT_FALSE(calendar::isDate(bad)) << bad;
  for (const char* good : {"2026-01", "2026-12"}) EXPECT_TRUE(calendar::isMonth(good)) << good;
  for (const char* bad : {"2026-13", "2026-00", "2026-1", "202601", "2026-01-01", ""})
    EXPECT_FALSE(calendar::isMonth(bad)) << bad;
}

TEST(Calendar, DaysAndInstantsRoundTrip) {
  EXPECT_EQ(calendar::daysFromCivil(1970, 1, 1), 0);
  EXPECT_EQ(calendar::civilFromDays(0), "1970-01-01");
  EXPECT_EQ(calendar::civilFromDays(-1), "1969-12-31");
  EXPECT_EQ(calendar::civilFromDays(calendar::daysFromCivil(2024, 2, 29) + 1), "2024-03-01");
  // Samples days from before year 1 to shortly before year 9999. The step of 997 is prime, so the
  // samples do not keep landing on the same weekday or the same place in the leap cycle. Days
  // before 0001-01-01 are let through because isDate refuses their years.
  for (int64_t d = -800'000; d < 2'900'000; d += 997) {
    std::string text = calendar::civilFromDays(d);
    ASSERT_TRUE(calendar::isDate(text) || d < calendar::daysFromCivil(1, 1, 1)) << d;
  }

  // The results are milliseconds since 1970 in UTC. An offset is subtracted, so 01:00 at +01:00 is
  // 0. A zone is required, since a time without one does not name an instant, and an offset needs
  // its colon.
  const std::pair<const char*, std::optional<int64_t>> parsed[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"1970-01-01T00:00:01.5Z", 1500},
      {"1970-01-01T00:00:00.123456Z", 123},
      {"1970-01-01T01:00:00+01:00", 0},
      {"1969-12-31T23:00:00-01:00", 0},
      {"2025-01-31t09:30:00z", 1738315800000},
      {"2025-01-31T09:30:00", std::nullopt},
      {"2025-01-31 09:30:00Z", std::nullopt},
      {"2025-02-30T09:30:00Z", std::nullopt},
      {"2025-01-31T24:00:00Z", std::nullopt},
      {"2025-01-31T09:30:00.Z", std::nullopt},
      {"2025-01-31T09:30:00+0100", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, want] : parsed) EXPECT_EQ(calendar::parseInstant(text), want) << text;

  EXPECT_EQ(calendar::formatInstant(1738315800000), "2025-01-31T09:30:00Z");
  EXPECT_EQ(calendar::formatInstant(1738315800120), "2025-01-31T09:30:00.120Z");
  // Instants before 1970 must round down to the second: -1 is the last millisecond of 1969.
  // Division that truncates toward zero would give second 0 with a negative remainder.
  EXPECT_EQ(calendar::formatInstant(-1), "1969-12-31T23:59:59.999Z");
  for (int64_t ms : {int64_t{0}, int64_t{1738315800120}, int64_t{-86'400'001}})
    EXPECT_EQ(calendar::parseInstant(calendar::formatInstant(ms)), ms);
}

TEST(Ids, UUIDsAreVersion4) {
  // Checks the shape of a lower-case UUID: dashes at exactly four places, the version digit 4 at
  // index 14, and at index 19 a digit whose top two bits are 10, which is one of 8, 9, a or b.
  auto wellFormed = [](const std::string& u) {
    if (u.size() != 36) return false;
    for (size_t i = 0; i < u.size(); ++i) {
      bool dash = i == 8 || i == 13 || i == 18 || i == 23;
      if (dash != (u[i] == '-')) return false;
      if (!dash && !std::isxdigit(static_cast<unsigned char>(u[i]))) return false;
      if (!dash && std::isupper(static_cast<unsigned char>(u[i]))) return false;
    }
    return u[14] == '4' && std::string_view("89ab").find(u[19]) != std::string_view::npos;
  };
  std::string a = newUUID(), b = newUUID();
  EXPECT_TRUE(wellFormed(a)) << a;
  EXPECT_NE(a, b);
  // With all bits set or all clear, the only digits that differ from the rest are the fixed ones.
  // The variant digit keeps its two low bits, so f becomes b and 0 becomes 8.
  EXPECT_EQ(uuidFromBits(~0ull, ~0ull), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  EXPECT_EQ(uuidFromBits(0, 0), "00000000-0000-4000-8000-000000000000");
  // The length 4 is given because a string built from the bare literal would end at the zero byte.
  // The decoder refuses the "+" and "/" of plain base64 and also padding.
  EXPECT_EQ(base64urlDecode(base64urlEncode(std::string("a\0|b", 4))), std::string("a\0|b", 4));
  EXPECT_FALSE(base64urlDecode("ab+/"));
  EXPECT_FALSE(base64urlDecode("a=="));
}

TEST(Cursor, RoundTripsAndRefusesAnythingElse) {
  // The id contains "|", which also separates the fields of a cursor, so decoding must not cut the
  // id at it.
  ListKey k{"2026-03-04", 1772611200123, "weird|id"};
  std::string c = encodeCursor(k);
  auto back = decodeCursor(c);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->occurredOn, k.occurredOn);
  EXPECT_EQ(back->createdAt, k.createdAt);
  EXPECT_EQ(back->id, k.id);

  std::vector<std::string> bad = {"",
                                  "x",
                                  "%%%",
                                  std::string(600, 'A'),
                                  base64urlEncode("e1|2026-03-04|1|id"),  // no check
                                  base64urlEncode("nothing at all")};
  // Every single-character change of a real cursor is refused.
  for (size_t i = 0; i < c.size(); ++i) {
    std::string t = c;
    t[i] = t[i] == 'A' ? 'B' : 'A';
    bad.push_back(t);
  }
  bad.push_back(c + "A");
  bad.push_back(c.substr(0, c.size() - 1));
  for (const auto& t : bad) EXPECT_FALSE(decodeCursor(t)) << t;
}

}  // namespace
}  // namespace budgora::sandbox
