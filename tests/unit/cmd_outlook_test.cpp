// The printers of the timeline, the projection, the reports' bars and shares
// and the account's renewal alerts: pure functions of an answer, tried
// against the text they must print.
#include <gtest/gtest.h>

#include "cmd/account/account.h"
#include "cmd/printers/printers.h"
#include "unit/printing.h"

namespace budgora::cmd {
namespace {

// Turns a test's literal into a value. The check is EXPECT and not ASSERT because gtest's fatal
// assertions can only be used in functions that return void. A literal that does not parse
// therefore marks the test as failed, and the caller goes on with a default value.
jsonx::Value doc(std::string_view text) {
  auto v = jsonx::Decode(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : jsonx::Value();
}

TEST(SharePercent, RoundsHalvesAwayFromZeroOnTheDigits) {
  // Each pair is a share as decimal text and the whole percent it must give: 0.255 is 25.5%, which
  // goes up to 26, and -0.256 is -25.6%, which goes to -26. A share that rounds to nothing loses
  // its sign, so -0.004 gives "0" and not "-0". Shares over 1 are not capped, and the exponent
  // form 1e-2 is read too.
  const std::pair<std::string, std::string> cases[] = {
      {"0.254", "25"},  {"0.255", "26"},   {"-0.123", "-12"},   {"-0.256", "-26"},
      {"-0.25", "-25"}, {"1", "100"},      {"1.2", "120"},      {"0.005", "1"},
      {"-0.004", "0"},  {"0.9999", "100"}, {"12.3456", "1235"}, {"1e-2", "1"},
  };
  for (const auto& [text, want] : cases) {
    auto got = printers::wholePercent(jsonx::Value::number(text));
    ASSERT_TRUE(got) << text;
    EXPECT_EQ(*got, want) << text;
  }
  // A text that is no number and an empty value both give no result, which keeps "unknown" apart
  // from 0%. percentOr is what turns the missing result into the dash the tables show.
  EXPECT_FALSE(printers::wholePercent(jsonx::Value("abc")));
  EXPECT_FALSE(printers::wholePercent(jsonx::Value()));
  EXPECT_EQ(printers::percentOr(jsonx::Value()), "—");
}

TEST(CompareAmounts, ExactOnDecimalTexts) {
  // The wanted number is the sign of a against b: 1 when a is larger, 0 when they are equal, -1
  // when it is smaller.
  struct Case {
    std::string a, b;
    int want;
  };
  // The pairs are ones a plain text comparison gets wrong: "1000" sorts before "999.99", "-5"
  // after "-4.99", and "100" differs from "100.00". Leading zeros, trailing zeros and the sign of
  // a zero must not count, so 0012.5 equals 12.50 and -0.00 equals 0.
  const Case cases[] = {{"100.01", "100", 1},  {"100", "100.00", 0}, {"99.99", "100", -1},
                        {"-5", "-4.99", -1},   {"-0.00", "0", 0},    {"1000", "999.99", 1},
                        {"0012.5", "12.50", 0}};
  for (const Case& c : cases) {
    auto got = printers::compareAmounts(c.a, c.b);
    ASSERT_TRUE(got) << c.a << " " << c.b;
    EXPECT_EQ(*got, c.want) << c.a << " " << c.b;
  }
  // Exponents and the empty text give no result instead of counting as some amount. wholePercent
  // above does read exponents, so the two functions do not accept the same texts.
  EXPECT_FALSE(printers::compareAmounts("1e3", "1"));
  EXPECT_FALSE(printers::compareAmounts("", "1"));
}

// November is a full month: 1000 - 700 - 45 = 255, with a rate of 0.255 that prints as 26%.
// December is partial, has no savingsRate and a null liquidEnd, so both cells become dashes. The
// averages pair a positive net with a negative rate, so the printed "saved -12%" can only come
// from the field itself and not from a sum.
const char* kTimeline = R"({"currency": "EUR", "months": [
    {"month": "2026-11", "partial": false, "income": {"total": "1000.00"}, "living": "700.00",
     "business": "45.00", "net": "255.00", "savingsRate": 0.255, "liquidEnd": "1200.00"},
    {"month": "2026-12", "partial": true, "income": {"total": "0.00"}, "living": "20.00",
     "business": "0.00", "net": "-20.00", "liquidEnd": null}],
  "averages": {"basis": 3, "income": "1000.00", "living": "877.00", "business": "0.00",
               "net": "123.00", "savingsRate": -0.123},
  "liquid": {"total": "1180.00", "asOf": "2026-11-30", "stale": true, "cardDebt": "50.00"},
  "runway": {"months": "4.2", "liquid": "1180.00", "monthlyOutflow": "280.00",
             "incomeSource": "recorded"}})";

TEST(Timeline, PlainLayout) {
  Printing p;
  printers::printTimeline(kit::screen(p.a), doc(kTimeline));
  // The whole text is compared, so spacing counts. The widest cell or heading sets a column's
  // width, amounts are aligned right, and the star of the partial month widens the first column by
  // one. The stale flag is what adds the hint to set a new balance.
  EXPECT_EQ(p.out.str(),
            "MONTH        INCOME   LIVING  BUSINESS      NET  SAVED    AT HAND\n"
            "2026-11   €1,000.00  €700.00    €45.00  €255.00    26%  €1,200.00\n"
            "2026-12*      €0.00   €20.00     €0.00  -€20.00      —          —\n"
            "* this month so far\n"
            "Average of 3 months: income €1,000.00 · living €877.00 · business €0.00 · net "
            "€123.00 · saved -12%\n"
            "Money at hand: €1,180.00 (as of 2026-11-30) (an old balance: set a new one with "
            "`budgora accounts balance set`) · card debt €50.00\n"
            "Runway: 4.2 months (€1,180.00 at hand / €280.00 a month)\n");
}

TEST(Timeline, RunwayForms) {
  // The first two answers both lack months and have a zero outflow, so only incomeSource tells
  // "unknown" from "not burning money". The third has months, which are printed as sent.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"incomeSource": "none", "liquid": "0.00", "monthlyOutflow": "0.00"})",
       "Runway: unknown (no income recorded or set; `budgora profile income <amount>`)\n"},
      {R"({"incomeSource": "recorded", "liquid": "10.00", "monthlyOutflow": "0.00"})",
       "Runway: not burning money (net is not negative on average)\n"},
      {R"({"incomeSource": "profile", "months": "0.5", "liquid": "10.00", "monthlyOutflow": "20.00"})",
       "Runway: 0.5 months (€10.00 at hand / €20.00 a month)\n"},
  };
  for (const auto& [runway, line] : cases) {
    Printing p;
    // With no months the columns shrink to their headings. The answer also leaves out averages and
    // liquid, and those lines disappear completely, so the runway line follows straight after the
    // footnote.
    printers::printTimeline(kit::screen(p.a),
                            doc(R"({"currency": "EUR", "months": [], "runway": )" + runway + "}"));
    EXPECT_EQ(p.out.str(),
              "MONTH  INCOME  LIVING  BUSINESS  NET  SAVED  AT HAND\n"
              "* this month so far\n" +
                  line)
        << runway;
  }
}

TEST(Timeline, NegativeNetIsRedOnlyInColour) {
  Printing colour(true);
  printers::printTimeline(kit::screen(colour.a), doc(kTimeline));
  // The red code must stand directly before the minus sign. The search ends with the amount, so it
  // leaves open what comes after it.
  EXPECT_NE(colour.out.str().find("\x1b[31m-€20.00"), std::string::npos) << colour.out.str();
  Printing plain;
  printers::printTimeline(kit::screen(plain.a), doc(kTimeline));
  // One escape byte anywhere in the plain output fails this, not just one around the negative
  // amount.
  EXPECT_EQ(plain.out.str().find('\x1b'), std::string::npos);
}

TEST(Projection, LinesAndTheirOptionalParts) {
  // The object is left open so that each half of the test can add members before the closing
  // brace. The sums carry over: 10 - 8 - 25 = -23 takes 100 to 77, and January's +10 takes it to
  // 87. The tab and the escape character are there to show what happens to control characters in
  // service text.
  const char* base = R"({"currency": "EUR",
    "start": {"balance": "100.00", "source": "balances", "asOf": "2026-12-01"},
    "basis": {"income": "50.00", "incomeSource": "last 3 months", "spending": "40.00",
              "spendingSource": "what-if"},
    "months": [{"month": "2026-12", "partial": true, "income": "10.00", "spending": "8.00",
                "plannedNet": "-25.00", "net": "-23.00", "balance": "77.00",
                "planned": [{"kind": "expense", "dueOn": "2026-12-20", "amount": "25.00",
                             "description": "Car\ttax"}]},
               {"month": "2027-01", "partial": false, "income": "50.00", "spending": "40.00",
                "plannedNet": "0.00", "net": "10.00", "balance": "87.00",
                "planned": [{"kind": "income", "dueOn": "2027-01-05", "amount": "1.00",
                             "description": "Refund"}]}],
    "endBalance": "87.00", "belowZeroMonth": "", "notes": ["Balances are \u001b[31mold"])";
  Printing p;
  printers::printProjection(kit::screen(p.a), doc(std::string(base) + "}"));
  // A plannedNet of zero prints as a dash, yet January's item is still listed below. The sign of a
  // planned item comes from its kind, as the amounts carry none. The tab comes out as a space and
  // the escape character is dropped, which leaves the harmless letters "[31m".
  EXPECT_EQ(p.out.str(),
            "Start: €100.00 (balances, 2026-12-01) · income €50.00/month (last 3 months) · "
            "spending €40.00/month (what-if)\n"
            "MONTH     INCOME  SPENDING  PLANNED      NET  BALANCE\n"
            "2026-12*  €10.00     €8.00  -€25.00  -€23.00   €77.00\n"
            "2027-01   €50.00    €40.00        —   €10.00   €87.00\n"
            "* the rest of this month\n"
            "End: €87.00\n"
            "Planned: 2026-12-20 -€25.00 Car tax; 2027-01-05 +€1.00 Refund\n"
            "· Balances are [31mold\n");
  Printing low;
  // belowZeroMonth now occurs twice in the object, first empty in the base and then as 2027-01.
  // The expected line relies on the later one winning when the text is decoded.
  printers::printProjection(
      kit::screen(low.a),
      doc(std::string(base) +
          R"(, "lowest": {"balance": "-5.00", "month": "2027-01"}, "belowZeroMonth": "2027-01"})"));
  EXPECT_NE(low.out.str().find("End: €87.00 · lowest -€5.00 in 2027-01 · below zero in 2027-01\n"),
            std::string::npos)
      << low.out.str();
}

// A month at the scale gets 30 cells, one over the budget is red; plain
// output has no bar at all.
TEST(Trend12, BarsScaleToTheLargestAndRedOverBudget) {
  // The largest total, 150, sets the scale and gets the 30 cells, so 50 gets 50 / 150 × 30 = 10.
  // Only 150 is over the budget of 100.
  const jsonx::Value r = doc(R"({"title": "Trend", "month": "2026-12", "currency": "EUR",
      "average": "75.00", "budget": "100.00", "months": [
        {"month": "2026-11", "total": "50.00", "count": 1},
        {"month": "2026-12", "total": "150.00", "count": 2}]})");
  Printing colour(true);
  printers::printReport(kit::screen(colour.a), "trend-12", r);
  std::string thirty, ten;
  // The block character takes several bytes in UTF-8, so the bar is built by appending strings and
  // not by repeating one char.
  for (int i = 0; i < 30; ++i) thirty += "█";
  for (int i = 0; i < 10; ++i) ten += "█";
  const std::string out = colour.out.str();
  // The colour code and the reset enclose the bar on both sides, so a bar that is one cell longer
  // or shorter does not match.
  EXPECT_NE(out.find("\x1b[31m" + thirty + "\x1b[0m"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[36m" + ten + "\x1b[0m"), std::string::npos) << out;
  Printing plain;
  printers::printReport(kit::screen(plain.a), "trend-12", r);
  EXPECT_EQ(plain.out.str(),
            "Trend · December 2026\n"
            "Average: €75.00 · Budget: €100.00\n"
            "MONTH      TOTAL  COUNT\n"
            "2026-11   €50.00      1\n"
            "2026-12  €150.00      2\n");
}

// The edge cases of the layouts, each as the line it must print.
TEST(ReportLayouts, EdgeLines) {
  // The answer holds only the members that matter to the case; the loop wraps them in the shared
  // title, month and currency.
  struct Case {
    std::string id, answer, line;
  };
  // The line break right after "Total: €12.00" proves that no split follows when the business part
  // is zero. A missing changeShare gives a dash, and a rise carries a plus sign. In daily-pace,
  // 2.00 against a pace of 1.00 is ahead, while 2.00 against 2.00 gets no remark.
  const Case cases[] = {
      {"by-category", R"("total": "12.00", "livingTotal": "12.00", "businessTotal": "0.00")",
       "Total: €12.00\n"},
      {"by-category", R"("total": "12.00", "livingTotal": "10.00", "businessTotal": "2.00")",
       "Total: €12.00 (living €10.00 · business €2.00)\n"},
      {"month-vs-last",
       R"("items": [{"name": "Food", "spent": "75.00", "previous": "100.00", "change": "-25.00",
                     "changeShare": -0.25}])",
       "Food      €75.00  €100.00  -€25.00  -25%\n"},
      {"month-vs-last",
       R"("items": [{"name": "Food", "spent": "74.40", "previous": "100.00", "change": "-25.60",
                     "changeShare": -0.256}])",
       "Food      €74.40  €100.00  -€25.60  -26%\n"},
      {"month-vs-last",
       R"("items": [{"name": "Desk", "group": "business", "spent": "5.00", "previous": "0.00",
                     "change": "5.00"}])",
       "Desk (business)  €5.00   €0.00  +€5.00  —\n"},
      {"not-mine", R"("items": [{"label": "Ana", "total": "3.00", "count": 1, "cards": []}])",
       "Ana  €3.00      1  —\n"},
      {"not-mine",
       R"("items": [{"label": "Ana", "total": "3.00", "count": 2, "cards": ["1412", "9876"]}])",
       "Ana  €3.00      2  ••1412 ••9876\n"},
      {"daily-pace",
       R"("budget": "31.00", "days": [
           {"date": "2026-12-01", "spent": "2.00", "cumulative": "2.00", "pace": "1.00"},
           {"date": "2026-12-02", "spent": "0.00", "cumulative": "2.00", "pace": "2.00"},
           {"date": "2026-12-03", "spent": "0.00", "cumulative": null, "pace": "3.00"}])",
       "2026-12-01  €2.00   €2.00  €1.00  ahead of pace\n2026-12-02  €0.00   €2.00  €2.00\n"},
  };
  for (const Case& c : cases) {
    Printing p;
    printers::printReport(
        kit::screen(p.a), c.id,
        doc(R"({"title": "T", "month": "2026-12", "currency": "EUR", )" + c.answer + "}"));
    EXPECT_NE(p.out.str().find(c.line), std::string::npos) << c.id << "\n" << p.out.str();
  }
}

TEST(RenewalAlertsLine, Forms) {
  // A missing and a null setting read the same. When alerts are disabled the days are ignored.
  // Periods are joined with commas, and the amount follows after "or" only if there are periods
  // before it; with neither, the line says "nothing".
  const std::pair<std::string, std::string> cases[] = {
      {R"({})", "-"},
      {R"({"renewalAlerts": null})", "-"},
      {R"({"renewalAlerts": {"enabled": false, "days": 3}})", "off"},
      {R"({"renewalAlerts": {"enabled": true, "periods": ["yearly", "quarterly"],
           "minAmount": "500.00", "days": 14}})",
       "on: yearly, quarterly or €500.00 and more, 14 days ahead"},
      {R"({"renewalAlerts": {"enabled": true, "periods": [], "minAmount": "20.00", "days": 7}})",
       "on: €20.00 and more, 7 days ahead"},
      {R"({"renewalAlerts": {"enabled": true, "periods": [], "minAmount": null, "days": 7}})",
       "on: nothing, 7 days ahead"},
  };
  for (const auto& [user, line] : cases)
    EXPECT_EQ(account::renewalAlertsLine(doc(user), "EUR"), line) << user;
}

}  // namespace
}  // namespace budgora::cmd
