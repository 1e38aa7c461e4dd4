// Every report computed from one seeded pair of months, with the figures
// worked out by hand in hundredths, and the list of reports.
#include <gtest/gtest.h>

#include "dates.h"
#include "ledger_helpers.h"

namespace budgora::sandbox::testing {
namespace {

// Seeds the same ledger before each test and compares the reports with figures that follow from
// it. report() fetches one report and checks the members that all of them share, then hands back
// the document; column() flattens one member of a list into texts, so a whole column is compared
// in one line. The tests share the seed and the budget, so changing a seeded amount shifts the
// expected figures in several of them.
class Reports : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    // The user's own May spending is 300 + 100 + 60 + 240 - 10 + 9.99 = 699.99, April's is 309.99
    // and March's 9.99. x6 to x8 belong to other people and stay out of those totals. Names differ
    // in case on purpose of the grouping checks: "Market" and "market", "Music" and "MUSIC", "Ana"
    // and "ana".
    seed(R"({
      "people": [{"id": "p1", "label": "Ana", "settlesUp": true}, {"id": "p2", "label": "Bo"}],
      "people-entries": [
        {"id": "e1", "personId": "p1", "kind": "lent", "amount": "100", "occurredOn": "2026-05-02"},
        {"id": "e2", "personId": "p1", "kind": "repaid", "amount": "30", "occurredOn": "2026-05-28"}],
      "expenses": [
        {"id": "x1", "occurredOn": "2026-05-03", "description": "Market", "amount": "300", "categoryId": "c0000000-0000-4000-8000-000000000001"},
        {"id": "x2", "occurredOn": "2026-05-10", "description": "market", "amount": "100", "categoryId": "c0000000-0000-4000-8000-000000000001"},
        {"id": "x3", "occurredOn": "2026-05-12", "description": "Pizza", "amount": "60", "categoryId": "c0000000-0000-4000-8000-000000000002"},
        {"id": "x4", "occurredOn": "2026-05-15", "description": "Desk", "amount": "240", "categoryId": "c0000000-0000-4000-8000-000000000010"},
        {"id": "x5", "occurredOn": "2026-05-20", "description": "Pizza", "amount": "10", "kind": "refund", "categoryId": "c0000000-0000-4000-8000-000000000002"},
        {"id": "x6", "occurredOn": "2026-05-21", "description": "Dinner", "amount": "45", "owner": "other", "otherLabel": "Ana", "cardLast4": "9876"},
        {"id": "x7", "occurredOn": "2026-05-22", "description": "Taxi", "amount": "15", "owner": "other", "otherLabel": "ana", "cardLast4": "1412"},
        {"id": "x8", "occurredOn": "2026-05-23", "description": "Gift", "amount": "20", "owner": "other", "otherLabel": "Bo"},
        {"id": "x9", "occurredOn": "2026-05-25", "description": "Music", "amount": "9.99", "categoryId": "c0000000-0000-4000-8000-000000000009"},
        {"id": "a1", "occurredOn": "2026-04-05", "description": "Market", "amount": "200", "categoryId": "c0000000-0000-4000-8000-000000000001"},
        {"id": "a2", "occurredOn": "2026-04-06", "description": "Pizza", "amount": "100", "categoryId": "c0000000-0000-4000-8000-000000000002"},
        {"id": "a3", "occurredOn": "2026-04-25", "description": "Music", "amount": "9.99", "categoryId": "c0000000-0000-4000-8000-000000000009"},
        {"id": "m3", "occurredOn": "2026-03-25", "description": "MUSIC", "amount": "9.99", "categoryId": "c0000000-0000-4000-8000-000000000009"}]
    })");
    // The two parts add up to the 800.00 that the trend and pace reports show as the budget.
    ASSERT_EQ(put("/api/v1/budget", R"({"total": "500", "businessTotal": "300"})").status, 200);
  }

  jsonx::Value report(const std::string& id, const std::string& month = "2026-05") {
    // The shared checks use EXPECT, as ASSERT cannot be used in a function that returns a value; a
    // failed request is reported here and the document is still returned.
    Answer a = get("/api/v1/reports/" + id + "?month=" + month);
    EXPECT_EQ(a.status, 200) << id << ": " << a.body;
    EXPECT_EQ(jsonx::Str(a.doc, "id"), id);
    EXPECT_FALSE(jsonx::Str(a.doc, "title").empty()) << id;
    EXPECT_EQ(jsonx::Str(a.doc, "month"), month);
    EXPECT_EQ(jsonx::Str(a.doc, "currency"), "EUR");
    return a.doc;
  }

  // One member of every item, in order.
  static std::vector<std::string> column(const jsonx::Value& doc, const std::string& list,
                                         const std::string& key) {
    std::vector<std::string> out;
    for (const auto& item : jsonx::List(doc, list)) {
      const jsonx::Value& v = jsonx::Get(item, key);
      // Numbers keep their JSON text, so they compare digit for digit with no rounding. Null and
      // other kinds become visible marks, which keeps the column as long as the list.
      out.push_back(v.asString()   ? *v.asString()
                    : v.asNumber() ? v.asNumber()->text
                    : v.isNull()   ? "null"
                                   : "?");
    }
    return out;
  }
  using Texts = std::vector<std::string>;
};

TEST_F(Reports, ListsEveryReportInOrder) {
  Answer a = get("/api/v1/reports");
  ASSERT_EQ(a.status, 200) << a.body;
  // The order is part of the check, not only the set of ids.
  EXPECT_EQ(ids(a.doc), (Texts{"by-category", "budget-vs-actual", "month-vs-last", "trend-12",
                               "daily-pace", "top-merchants", "biggest", "recurring", "not-mine",
                               "people", "cash-flow", "projection"}));
  for (const auto& item : jsonx::List(a.doc, "items"))
    EXPECT_FALSE(jsonx::Str(item, "summary").empty()) << jsonx::Str(item, "id");
  // Ids are case-sensitive.
  EXPECT_EQ(get("/api/v1/reports/Trend-12").status, 404);
  // The month needs two digits; "2026-1" is refused, not read as January.
  expectInvalid(get("/api/v1/reports/trend-12?month=2026-1"), "month", "short month");
}

TEST_F(Reports, SpendingByCategoryAndAgainstLastMonth) {
  const jsonx::Value by = report("by-category");
  // 459.99 living + 240.00 business.
  EXPECT_EQ(jsonx::Str(by, "total"), "699.99");
  EXPECT_EQ(jsonx::Str(by, "livingTotal"), "459.99");
  EXPECT_EQ(jsonx::Str(by, "businessTotal"), "240.00");
  // Largest spending first, with living and business categories mixed.
  EXPECT_EQ(column(by, "items", "name"), (Texts{"Groceries", "Work", "Eating out", "Leisure"}));
  // Eating out is 60 less the refund of 10.
  EXPECT_EQ(column(by, "items", "spent"), (Texts{"400.00", "240.00", "50.00", "9.99"}));
  // The refund lowers the amount but still counts as a record, hence 2 for Eating out.
  EXPECT_EQ(column(by, "items", "count"), (Texts{"2", "1", "2", "1"}));
  // Shares are of the full total: 400 / 699.99 = 0.5714 and 9.99 / 699.99 = 0.0143.
  EXPECT_EQ(column(by, "items", "share"), (Texts{"0.5714", "0.3429", "0.0714", "0.0143"}));
  EXPECT_EQ(column(by, "items", "group"), (Texts{"living", "business", "living", "living"}));

  const jsonx::Value vs = report("month-vs-last");
  EXPECT_EQ(jsonx::Str(vs, "previousMonth"), "2026-04");
  EXPECT_EQ(jsonx::Str(vs, "previousTotal"), "309.99");
  // 699.99 - 309.99.
  EXPECT_EQ(jsonx::Str(vs, "change"), "390.00");
  // The order follows this month's spending, not the size of the change.
  EXPECT_EQ(column(vs, "items", "name"), (Texts{"Groceries", "Work", "Eating out", "Leisure"}));
  EXPECT_EQ(column(vs, "items", "previous"), (Texts{"200.00", "0.00", "100.00", "9.99"}));
  EXPECT_EQ(column(vs, "items", "change"), (Texts{"200.00", "240.00", "-50.00", "0.00"}));
  // Nothing before: no share of change.
  EXPECT_EQ(column(vs, "items", "changeShare"), (Texts{"1.0000", "null", "-0.5000", "0.0000"}));
}

TEST_F(Reports, TrendAndDailyPace) {
  const jsonx::Value t = report("trend-12");
  EXPECT_EQ(jsonx::Str(t, "budget"), "800.00");
  // (9.99 + 309.99 + 699.99) / 12 = 84.9975.
  EXPECT_EQ(jsonx::Str(t, "average"), "85.00");
  const Texts months = column(t, "months", "month");
  // The window ends with the month asked for and reaches back eleven more.
  ASSERT_EQ(months.size(), 12u);
  EXPECT_EQ(months.front(), "2025-06");
  EXPECT_EQ(months.back(), "2026-05");
  const Texts totals = column(t, "months", "total"), counts = column(t, "months", "count");
  // February to May; February is there with 0.00 although it has no expenses.
  EXPECT_EQ(Texts(totals.end() - 4, totals.end()), (Texts{"0.00", "9.99", "309.99", "699.99"}));
  // May's six are x1 to x5 and x9, without the three that belong to others.
  EXPECT_EQ(Texts(counts.end() - 3, counts.end()), (Texts{"1", "3", "6"}));

  const jsonx::Value p = report("daily-pace");
  EXPECT_EQ(jsonx::Str(p, "budget"), "800.00");
  EXPECT_EQ(jsonx::Str(p, "spentTotal"), "699.99");
  EXPECT_EQ(jsonx::Get(p, "daysElapsed").asNumber()->text, "31");
  EXPECT_EQ(jsonx::Get(p, "daysInMonth").asNumber()->text, "31");
  const auto& days = jsonx::List(p, "days");
  ASSERT_EQ(days.size(), 31u);
  // The list starts at day 1, so index 2 is the 3rd.
  EXPECT_EQ(jsonx::Str(days[2], "date"), "2026-05-03");
  EXPECT_EQ(jsonx::Str(days[2], "spent"), "300.00");
  EXPECT_EQ(jsonx::Str(days[2], "pace"), "77.42");  // 800 × 3 / 31
  // Through the 20th: 300 + 100 + 60 + 240 - 10. The refund lowers the running total on its own
  // day; Music on the 25th adds the last 9.99.
  EXPECT_EQ(jsonx::Str(days[19], "cumulative"), "690.00");
  EXPECT_EQ(jsonx::Str(days[30], "cumulative"), "699.99");
  EXPECT_EQ(jsonx::Str(days[30], "pace"), "800.00");

  // This month: the days after today have no running total yet.
  const jsonx::Value now = report("daily-pace", monthFromNow(0));
  const auto& later = jsonx::List(now, "days");
  // The day of the month counts from 1, so later[today - 1] is today and later[today] is tomorrow.
  const size_t today = size_t(unsigned(todayUTC().day()));
  EXPECT_FALSE(jsonx::IsNull(later[today - 1], "cumulative"));
  // On the last day of a month the list has no tomorrow to look at.
  if (today < later.size()) {
    EXPECT_TRUE(jsonx::IsNull(later[today], "cumulative"));
  }
}

TEST_F(Reports, MerchantsBiggestAndRecurring) {
  const jsonx::Value top = report("top-merchants");
  // Descriptions meet without regard to case; the newest one names the group.
  EXPECT_EQ(column(top, "items", "description"), (Texts{"market", "Desk", "Pizza", "Music"}));
  EXPECT_EQ(column(top, "items", "total"), (Texts{"400.00", "240.00", "50.00", "9.99"}));
  EXPECT_EQ(column(top, "items", "count"), (Texts{"2", "1", "2", "1"}));

  // Ordered by amount: 300, 240, 100, 60, 9.99. The refund x5 and the expenses of other people are
  // not listed.
  EXPECT_EQ(ids(report("biggest")), (Texts{"x1", "x4", "x2", "x3", "x9"}));

  const jsonx::Value r = report("recurring");
  // Six months, counting the one asked for.
  EXPECT_EQ(jsonx::Str(r, "fromMonth"), "2025-12");
  EXPECT_EQ(jsonx::Str(r, "monthlyTotal"), "9.99");
  // Music was paid in March, April and May, with "MUSIC" joining the same group. Market and Pizza
  // appear in only two of the months and are not listed.
  EXPECT_EQ(column(r, "items", "description"), (Texts{"Music"}));
  EXPECT_EQ(column(r, "items", "months"), (Texts{"3"}));
  EXPECT_EQ(column(r, "items", "lastOn"), (Texts{"2026-05-25"}));
}

TEST_F(Reports, NotMineAndPeople) {
  const jsonx::Value n = report("not-mine");
  // 45 + 15 + 20.
  EXPECT_EQ(jsonx::Str(n, "total"), "80.00");
  EXPECT_EQ(jsonx::Get(n, "count").asNumber()->text, "3");
  // "Ana" and "ana" are one person here, 45 + 15; Bo has the other 20.
  EXPECT_EQ(column(n, "items", "total"), (Texts{"60.00", "20.00"}));
  EXPECT_EQ(column(n, "items", "count"), (Texts{"2", "1"}));
  const auto& cards = jsonx::List(jsonx::List(n, "items")[0], "cards");
  ASSERT_EQ(cards.size(), 2u);
  // The cards come sorted by number: 9876 was used a day before 1412 but stands second.
  EXPECT_EQ(*cards[0].asString(), "1412");
  EXPECT_EQ(*cards[1].asString(), "9876");
  // Bo's expense names no card, which gives an empty list.
  EXPECT_TRUE(jsonx::List(jsonx::List(n, "items")[1], "cards").empty());

  const jsonx::Value p = report("people");
  // Balances are taken at the last day of the month asked for.
  EXPECT_EQ(jsonx::Str(p, "asOf"), "2026-05-31");
  // Ana: 60 not mine + 100 lent - 30 repaid; Bo does not settle up.
  EXPECT_EQ(jsonx::Str(p, "owedToYou"), "130.00");
  EXPECT_EQ(column(p, "items", "label"), (Texts{"Ana", "Bo"}));
  // Bo's 20.00 is still listed as a balance; it is only left out of owedToYou, which would
  // otherwise be 150.00.
  EXPECT_EQ(column(p, "items", "balance"), (Texts{"130.00", "20.00"}));
  const jsonx::Value& month = jsonx::Get(jsonx::List(p, "items")[0], "month");
  EXPECT_EQ(jsonx::Str(month, "notMine"), "60.00");
  EXPECT_EQ(jsonx::Str(month, "lent"), "100.00");
  EXPECT_EQ(jsonx::Str(month, "repaid"), "30.00");
  // Equal to the balance, because Ana has no entries before May.
  EXPECT_EQ(jsonx::Str(month, "change"), "130.00");
}

TEST_F(Reports, CashFlowAndProjectionAreTheTimelineAndTheProjection) {
  const jsonx::Value cf = report("cash-flow");
  const auto& months = jsonx::List(cf, "months");
  ASSERT_EQ(months.size(), 12u);
  EXPECT_EQ(jsonx::Str(months.back(), "month"), "2026-05");
  // The same split of May as in the by-category report.
  EXPECT_EQ(jsonx::Str(months.back(), "living"), "459.99");
  EXPECT_EQ(jsonx::Str(months.back(), "business"), "240.00");
  EXPECT_TRUE(jsonx::Obj(cf)->contains("averages"));
  // The next twelve months from today, whatever month is asked for.
  const jsonx::Value pr = report("projection");
  ASSERT_EQ(jsonx::List(pr, "months").size(), 12u);
  // May was asked for, yet the first month is the current one.
  EXPECT_EQ(jsonx::Str(jsonx::List(pr, "months")[0], "month"), monthFromNow(0));
  EXPECT_TRUE(jsonx::Obj(pr)->contains("endBalance"));
}

// The first and the last months there are: months before or after them are
// never made, and every report still answers.
TEST_F(Reports, TheEndsOfTheCalendar) {
  const jsonx::Value pace = report("daily-pace", "9999-12");
  EXPECT_EQ(jsonx::List(pace, "days").size(), 31u);
  EXPECT_EQ(jsonx::Str(jsonx::List(pace, "days").back(), "date"), "9999-12-31");
  const jsonx::Value trend = report("trend-12", "0001-03");
  // Comparing as text works because years and months are padded with zeros. Twelve months ending
  // in 0001-03 would reach back before year 1, so the list has to stop at 0001-01.
  for (const std::string& m : column(trend, "months", "month")) EXPECT_GE(m, "0001-01");
  // With no earlier month to go to, the first month is its own previous one.
  EXPECT_EQ(jsonx::Str(report("month-vs-last", "0001-01"), "previousMonth"), "0001-01");
  for (const char* id : {"recurring", "cash-flow", "by-category", "people"}) {
    // The result can be dropped, since report() itself checks the status and the echoed month.
    report(id, "0001-01");
    report(id, "9999-12");
  }
  Answer t = get("/api/v1/timeline?month=0001-02&months=36");
  ASSERT_EQ(t.status, 200) << t.body;
  // Of the 36 months asked for, those before 0001-01 are cut off; the list begins there.
  EXPECT_EQ(jsonx::Str(jsonx::List(t.doc, "months").front(), "month"), "0001-01");
}

}  // namespace
}  // namespace budgora::sandbox::testing
