// The timeline, the projection and the alerts, computed from seeded ledgers:
// figures worked out by hand in hundredths, the what-ifs as a table, and the
// refusals of bad parameters.
#include <gtest/gtest.h>

#include "dates.h"
#include "ledger_helpers.h"

namespace budgora::sandbox::testing {
namespace {

// Seeds a ledger, asks the timeline, projection and alerts endpoints for their figures and
// compares them with amounts worked out by hand. One group of tests uses fixed months of 2026, the
// other builds its dates from the current day, so that partial months, averages and renewals fall
// where they should whenever it runs. Amounts are compared as text, and turned into hundredths
// only where a sum has to be checked. What-if parameters replace the recorded figures, which lets
// the projection be tested on an empty ledger.
class Outlook : public LedgerTest {};

// A number member's text as sent ("0.8000"), "" when absent.
std::string numberText(const jsonx::Value& v, const std::string& key) {
  // Reads the number as it was written in the JSON. Through a double, "0.8000" and "0.8" would be
  // equal and the four decimals could not be checked.
  const jsonx::Value& n = jsonx::Get(v, key);
  return n.asNumber() ? n.asNumber()->text : "";
}

// "-12.50" in hundredths.
int64_t cents(const std::string& text) {
  // The sign is taken off first and put back at the end. Parsed with its sign, the "-0" of "-0.50"
  // would be 0 and the minus would be lost.
  const bool negative = text.starts_with('-');
  const std::string digits = negative ? text.substr(1) : text;
  const size_t dot = digits.find('.');
  // Exactly two decimals are required, because the digits after the dot are added as they stand:
  // "12.5" would otherwise count as 12.05. For "12.50" the dot is at 2, and 2 + 3 is the length of
  // 5.
  EXPECT_TRUE(dot != std::string::npos && dot + 3 == digits.size()) << text;
  const int64_t v = std::stoll(digits.substr(0, dot)) * 100 + std::stoll(digits.substr(dot + 1));
  return negative ? -v : v;
}

// Each entry is there for a rule. The archived account's 99999 would stand out in any total, the
// card's 300 is debt and not liquid money, the dinner belongs to someone else, and the refund has
// to lower spending. Both balances are dated after the last June expense, so nothing has to be
// taken off them.
const std::string kPastMonths = R"({
  "accounts": [
    {"id": "chk", "name": "Checking", "kind": "checking",
     "balance": {"balance": "5000.00", "asOf": "2026-06-30", "id": "b1"}},
    {"id": "visa", "name": "Visa", "kind": "credit_card", "balance": "300.00"},
    {"id": "usd", "name": "Savings", "kind": "savings", "currency": "USD",
     "balance": {"balance": "1000", "asOf": "2026-06-15"}},
    {"id": "old", "name": "Old", "kind": "checking", "archived": true, "balance": "99999"}],
  "expenses": [
    {"occurredOn": "2026-04-10", "description": "Market", "amount": "400", "categoryId": "c0000000-0000-4000-8000-000000000001"},
    {"occurredOn": "2026-05-05", "description": "Market", "amount": "600", "categoryId": "c0000000-0000-4000-8000-000000000001"},
    {"occurredOn": "2026-05-06", "description": "Laptop stand", "amount": "250", "categoryId": "c0000000-0000-4000-8000-000000000010"},
    {"occurredOn": "2026-05-20", "description": "Market", "amount": "50", "kind": "refund", "categoryId": "c0000000-0000-4000-8000-000000000001"},
    {"occurredOn": "2026-06-02", "description": "Market", "amount": "300", "categoryId": "c0000000-0000-4000-8000-000000000001"},
    {"occurredOn": "2026-06-03", "description": "Dinner", "amount": "80", "owner": "other", "otherLabel": "Ana"}],
  "income": [
    {"description": "Pay", "amount": "2000", "occurredOn": "2026-04-25", "kind": "salary"},
    {"description": "Pay", "amount": "2000", "occurredOn": "2026-05-25", "kind": "salary"},
    {"description": "ACME", "amount": "100.50", "occurredOn": "2026-05-10", "kind": "dividends"}]
})";

TEST_F(Outlook, TimelineAddsUpMonthsBalancesAndAverages) {
  seed(kPastMonths);
  Answer a = get("/api/v1/timeline?months=3&month=2026-06&basis=3");
  ASSERT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(jsonx::Str(a.doc, "currency"), "EUR");
  const auto& months = jsonx::List(a.doc, "months");
  ASSERT_EQ(months.size(), 3u);
  struct Row {
    std::string month, income, living, business, net, rate, liquidEnd;
  };
  // Not mine (Dinner) is left out; the refund lowers May's living costs; the
  // savings account counts at the table rate (1000 USD = 920.00 EUR).
  const Row want[] = {{"2026-04", "2000.00", "400.00", "0.00", "1600.00", "0.8000", "4919.50"},
                      {"2026-05", "2100.50", "550.00", "250.00", "1300.50", "0.6191", "6220.00"},
                      {"2026-06", "0.00", "300.00", "0.00", "-300.00", "", "5920.00"}};
  for (size_t i = 0; i < 3; ++i) {
    const jsonx::Value& m = months[i];
    SCOPED_TRACE(want[i].month);
    EXPECT_EQ(jsonx::Str(m, "month"), want[i].month);
    EXPECT_FALSE(jsonx::Bool(m, "partial"));
    EXPECT_EQ(jsonx::Str(m, "income", "total"), want[i].income);
    EXPECT_EQ(jsonx::Str(m, "living"), want[i].living);
    EXPECT_EQ(jsonx::Str(m, "business"), want[i].business);
    EXPECT_EQ(jsonx::Str(m, "net"), want[i].net);
    EXPECT_EQ(numberText(m, "savingsRate"), want[i].rate);
    EXPECT_EQ(jsonx::Str(m, "liquidEnd"), want[i].liquidEnd);
  }
  // The kinds with income beside the total, and no others.
  std::vector<std::string> keys;
  for (const auto& [k, v] : *jsonx::Obj(months[1], "income")) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"dividends", "salary", "total"}));
  EXPECT_EQ(jsonx::Str(months[1], "income", "dividends"), "100.50");
  EXPECT_FALSE(jsonx::Obj(months[2])->contains("savingsRate"));

  const jsonx::Value& avg = jsonx::Get(a.doc, "averages");
  EXPECT_EQ(numberText(avg, "basis"), "3");
  // Averages are over all three months, also the one without income: (2000 + 2100.50 + 0) / 3 =
  // 1366.83. The savings rate is that of the averages, 866.83 / 1366.83 = 0.6342, and not the mean
  // of the monthly rates, which June does not have.
  EXPECT_EQ(jsonx::Str(avg, "income"), "1366.83");
  EXPECT_EQ(jsonx::Str(avg, "living"), "416.67");
  EXPECT_EQ(jsonx::Str(avg, "business"), "83.33");
  EXPECT_EQ(jsonx::Str(avg, "net"), "866.83");
  EXPECT_EQ(numberText(avg, "savingsRate"), "0.6342");

  const jsonx::Value& liquid = jsonx::Get(a.doc, "liquid");
  EXPECT_EQ(jsonx::Str(liquid, "total"), "5920.00");
  EXPECT_EQ(jsonx::Str(liquid, "asOf"), "2026-06-30");
  EXPECT_TRUE(jsonx::Bool(liquid, "stale"));
  // The card's debt is reported beside the liquid total and is not subtracted from it.
  EXPECT_EQ(jsonx::Str(liquid, "cardDebt"), "300.00");
  // No income in the months before this one and none in the profile.
  EXPECT_FALSE(jsonx::Obj(a.doc, "runway")->contains("months"));
  EXPECT_EQ(jsonx::Str(a.doc, "runway", "incomeSource"), "none");
}

TEST_F(Outlook, RunwayUsesTheProfileIncomeWhenNoneIsRecorded) {
  seed(kPastMonths);
  // The rents fall on the 5th of the last three full months. They come off the balances only when
  // dated after them, so the 3220 expected below needs all three months to lie after June 2026.
  for (int back = 1; back <= 3; ++back)
    ASSERT_EQ(
        post("/api/v1/expenses", R"({"description": "Rent", "amount": "900", "occurredOn": ")" +
                                     dayInMonth(-back, 5) + R"("})")
            .status,
        201);
  ASSERT_EQ(patch("/api/v1/profile", R"({"monthlyIncome": "100"})").status, 200);
  Answer a = get("/api/v1/timeline?months=1");
  ASSERT_EQ(a.status, 200) << a.body;
  EXPECT_TRUE(jsonx::Bool(a.doc, "months", 0, "partial"));
  EXPECT_EQ(jsonx::Str(a.doc, "months", 0, "month"), monthFromNow(0));
  // 5920 less the 2700 of rent since the balances; 900 a month out, 100 in.
  const jsonx::Value& r = jsonx::Get(a.doc, "runway");
  EXPECT_EQ(jsonx::Str(r, "liquid"), "3220.00");
  // The outflow is net of the profile's income: 900 - 100 = 800. Then 3220 / 800 = 4.025, which is
  // shown with one decimal as 4.0.
  EXPECT_EQ(jsonx::Str(r, "monthlyOutflow"), "800.00");
  EXPECT_EQ(jsonx::Str(r, "months"), "4.0");
  EXPECT_EQ(jsonx::Str(r, "incomeSource"), "profile");
  EXPECT_EQ(jsonx::Str(a.doc, "liquid", "total"), "3220.00");
}

TEST_F(Outlook, TimelineMonthsWithoutBalancesOrInTheFuture) {
  // The last month asked for is next month, so the first of the two is the current one. Only a
  // month in progress is partial; one that has not begun is not.
  Answer a = get("/api/v1/timeline?months=2&month=" + monthFromNow(1));
  ASSERT_EQ(a.status, 200) << a.body;
  EXPECT_FALSE(jsonx::Obj(a.doc)->contains("liquid"));
  // Without any balance each month still has its liquidEnd, as null, while the liquid summary as a
  // whole is left out.
  for (const auto& m : jsonx::List(a.doc, "months")) EXPECT_TRUE(jsonx::IsNull(m, "liquidEnd"));
  EXPECT_TRUE(jsonx::Bool(a.doc, "months", 0, "partial"));
  EXPECT_FALSE(jsonx::Bool(a.doc, "months", 1, "partial"));
}

TEST_F(Outlook, ParametersAreChecked) {
  // The numbers just outside each range are tried, and also text that begins like a number, such
  // as "3x", which a lenient parser would read as 3. A start balance may be negative, as the
  // what-if cases show, but not written "--5".
  const std::pair<std::string, std::string> bad[] = {
      {"/api/v1/timeline?months=0", "months must be 1-36"},
      {"/api/v1/timeline?months=37", "months must be 1-36"},
      {"/api/v1/timeline?months=3x", "months must be 1-36"},
      {"/api/v1/timeline?month=2026-13", "month must be YYYY-MM"},
      {"/api/v1/timeline?basis=4", "basis must be 3 or 6"},
      {"/api/v1/projection?months=25", "months must be 1-24"},
      {"/api/v1/projection?basis=12", "basis must be 3 or 6"},
      {"/api/v1/projection?monthlyIncome=-5", "monthlyIncome"},
      {"/api/v1/projection?monthlySpending=1e3", "monthlySpending"},
      {"/api/v1/projection?startBalance=--5", "startBalance"},
  };
  for (const auto& [path, message] : bad) {
    Answer a = get(path);
    EXPECT_EQ(a.status, 400) << path;
    // Only a part of the message is looked for, so the wording around it may change. The amount
    // parameters are checked just for being named.
    EXPECT_NE(jsonx::Str(a.doc, "error", "message").find(message), std::string::npos)
        << path << ": " << a.body;
  }
}

// The months after this one: full months carry the whole monthly figure, and
// each balance is the one before plus the month's net.
void expectChained(const jsonx::Value& doc, const std::string& start) {
  int64_t balance = cents(start);
  for (const auto& m : jsonx::List(doc, "months")) {
    const int64_t net = cents(jsonx::Str(m, "net")), now = cents(jsonx::Str(m, "balance"));
    EXPECT_EQ(net, cents(jsonx::Str(m, "income")) - cents(jsonx::Str(m, "spending")) +
                       cents(jsonx::Str(m, "plannedNet")))
        << jsonx::Str(m, "month");
    EXPECT_EQ(now, balance + net) << jsonx::Str(m, "month");
    // Goes on from the reported balance and not from the computed one, so one wrong month is
    // reported once and does not make all later months fail.
    balance = now;
  }
}

TEST_F(Outlook, ProjectionWhatIfs) {
  struct Case {
    std::string query;
    std::string start, income, spending, belowZero;
    bool lowest;
  };
  // The lowest point is given only when some balance falls below the start. In the second case
  // each full month adds 3000 - 2000 = 1000, so there is none. In the third the balance stays at
  // -50, which is below zero from this month on but never lower than where it began.
  const Case cases[] = {
      // What if income stopped: 9000 a month out of 8800 lasts out what is left of
      // this month, whatever the day, and not the next.
      {"monthlyIncome=0&monthlySpending=9000&startBalance=8800&months=3", "8800.00", "0.00",
       "9000.00", monthFromNow(1), true},
      {"monthlyIncome=3000&monthlySpending=2000&startBalance=100&months=3", "100.00", "3000.00",
       "2000.00", "", false},
      // Below zero from the start, and never lower than it.
      {"monthlyIncome=0&monthlySpending=0&startBalance=-50&months=2", "-50.00", "0.00", "0.00",
       monthFromNow(0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    Answer a = get("/api/v1/projection?" + c.query);
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(jsonx::Str(a.doc, "start", "balance"), c.start);
    EXPECT_EQ(jsonx::Str(a.doc, "start", "source"), "what-if");
    EXPECT_EQ(jsonx::Str(a.doc, "basis", "income"), c.income);
    EXPECT_EQ(jsonx::Str(a.doc, "basis", "incomeSource"), "what-if");
    EXPECT_EQ(jsonx::Str(a.doc, "basis", "spending"), c.spending);
    EXPECT_EQ(jsonx::Str(a.doc, "belowZeroMonth"), c.belowZero);
    EXPECT_EQ(jsonx::Obj(a.doc)->contains("lowest"), c.lowest);
    const auto& months = jsonx::List(a.doc, "months");
    // Fatal, because an empty list has no first or last element to read below.
    ASSERT_FALSE(months.empty());
    EXPECT_TRUE(jsonx::Bool(months[0], "partial"));
    EXPECT_EQ(jsonx::Str(months[0], "month"), monthFromNow(0));
    // The last month is used because it is a full one and carries the whole monthly figure; the
    // current month is partial and may hold less.
    EXPECT_EQ(jsonx::Str(months.back(), "income"), c.income);
    EXPECT_EQ(jsonx::Str(a.doc, "endBalance"), jsonx::Str(months.back(), "balance"));
    expectChained(a.doc, c.start);
  }
}

TEST_F(Outlook, ProjectionFromAveragesPlannedItemsAndUnseenSubscriptions) {
  std::string expenses, income;
  // The rent grows with distance, 1000 last month up to 6000 six months ago, so a basis of three
  // and one of six give different averages. The income is the same every month.
  for (int back = 1; back <= 6; ++back) {
    const std::string sep = back > 1 ? "," : "";
    expenses += sep + R"({"description": "Rent", "amount": ")" + std::to_string(back * 1000) +
                R"(", "occurredOn": ")" + dayInMonth(-back, 3) + R"("})";
    income += sep + R"({"description": "Pay", "amount": "3000", "occurredOn": ")" +
              dayInMonth(-back, 1) + R"("})";
  }
  // The music charge differs in case from the subscription's matchText and must still be
  // recognised as its payment. The insurance has no matching expense. The item due in 2020 lies
  // before every projected month and must not appear in the later ones checked below.
  seed(R"({"expenses": [)" + expenses + R"(,
             {"description": "MUSIC CO monthly", "amount": "9.99", "occurredOn": ")" +
       dayInMonth(-1, 9) + R"("}],
           "income": [)" +
       income + R"(],
           "planned": [
             {"id": "p1", "description": "Bonus", "amount": "100", "currency": "USD",
              "kind": "income", "dueOn": ")" +
       dayInMonth(1, 10) + R"("},
             {"id": "p2", "description": "Long ago", "amount": "5", "dueOn": "2020-01-01"}],
           "subscriptions": [
             {"name": "Insurance", "amount": "240", "period": "yearly", "nextRenewal": ")" +
       dayInMonth(2, 15) + R"("},
             {"name": "Music", "amount": "9.99", "period": "monthly", "matchText": "music co",
              "nextRenewal": ")" +
       dayInMonth(1, 9) + R"("}]})");
  Answer three = get("/api/v1/projection?months=4&startBalance=1000");
  ASSERT_EQ(three.status, 200) << three.body;
  // 1000, 2000 and 3000 (and the 9.99) over the last three months.
  EXPECT_EQ(jsonx::Str(three.doc, "basis", "income"), "3000.00");
  EXPECT_EQ(jsonx::Str(three.doc, "basis", "incomeSource"), "last 3 months");
  // (1000 + 2000 + 3000 + 9.99) / 3 = 2003.33.
  EXPECT_EQ(jsonx::Str(three.doc, "basis", "spending"), "2003.33");
  Answer six = get("/api/v1/projection?months=4&basis=6&startBalance=1000");
  // (21000 + 9.99) / 6 = 3501.665, which rounds up to 3501.67.
  EXPECT_EQ(jsonx::Str(six.doc, "basis", "spending"), "3501.67");
  EXPECT_EQ(jsonx::Str(six.doc, "basis", "spendingSource"), "last 6 months");

  const auto& months = jsonx::List(three.doc, "months");
  ASSERT_EQ(months.size(), 4u);
  // The bonus in USD at the table rate; Music is already in the spending, Insurance is not.
  EXPECT_EQ(jsonx::Str(months[1], "plannedNet"), "92.00");
  EXPECT_EQ(jsonx::Str(months[1], "planned", 0, "description"), "Bonus");
  EXPECT_EQ(jsonx::Str(months[1], "planned", 0, "kind"), "income");
  // The bonus stands alone although Music renews in the same month: its 9.99 is already part of
  // the average, and listing it would count it twice.
  EXPECT_EQ(jsonx::List(months[1], "planned").size(), 1u);
  EXPECT_EQ(jsonx::Str(months[2], "plannedNet"), "-240.00");
  EXPECT_EQ(jsonx::Str(months[2], "planned", 0, "dueOn"), dayInMonth(2, 15));
  // The insurance is yearly, so it must not come back in the month after its renewal.
  EXPECT_TRUE(jsonx::List(months[3], "planned").empty());
  expectChained(three.doc, "1000.00");
  bool noted = false;
  // A renewal added on top of the average has to be explained by name in a note; the wording is
  // left open.
  for (const auto& n : jsonx::List(three.doc, "notes"))
    noted = noted || (n.asString() && n.asString()->find("Insurance") != std::string::npos);
  EXPECT_TRUE(noted) << three.body;

  // A what-if spending is the whole of it: no renewal on top.
  Answer whatIf = get("/api/v1/projection?months=4&monthlySpending=100");
  // This is the month that held the insurance's -240 in the projection from averages.
  EXPECT_EQ(jsonx::Str(jsonx::List(whatIf.doc, "months")[2], "plannedNet"), "0.00");
  // Without balances the start is 0 and says so.
  EXPECT_EQ(jsonx::Str(whatIf.doc, "start", "source"), "none");
  EXPECT_EQ(jsonx::Str(whatIf.doc, "start", "balance"), "0.00");
}

TEST_F(Outlook, AlertsFromBudgetsSpendingSubscriptionsPeopleAndRunway) {
  const std::string groc = kGroceries;
  std::string expenses;
  // One food expense of 100 in each of the last three months makes the usual level that today's
  // spending is measured against. Each piece ends with a comma because the Feast entry always
  // follows.
  for (int back = 1; back <= 3; ++back)
    expenses += R"({"description": "Food", "amount": "100", "categoryId": ")" + groc +
                R"(", "occurredOn": ")" + dayInMonth(-back, 1) + R"("},)";
  // Budgets are set at two levels that the same 400 breaks: 200 for the category here and 300 for
  // the whole in the request after the seed. The checking balance is as of today, so the three
  // older expenses do not lower it.
  seed(R"({"categories": [
             {"id": ")" +
       groc + R"(", "name": "Groceries", "budget": "200"},
             {"id": "c0000000-0000-4000-8000-000000000011", "name": "Other"}],
           "accounts": [{"id": "chk", "name": "Checking", "balance": {"balance": "200", "asOf": ")" +
       dayFromNow(0) + R"("}}],
           "expenses": [)" +
       expenses + R"(
             {"description": "Feast", "amount": "400", "categoryId": ")" +
       groc + R"(", "occurredOn": ")" + dayFromNow(0) + R"("}],
           "people": [{"id": "p1", "label": "Ana", "settlesUp": true}],
           "people-entries": [{"id": "e1", "personId": "p1", "kind": "lent", "amount": "30",
                               "occurredOn": ")" +
       dayFromNow(0) + R"("}],
           "subscriptions": [
             {"name": "Insurance", "amount": "240", "period": "yearly", "nextRenewal": ")" +
       dayFromNow(3) + R"("},
             {"name": "Snacks", "amount": "5", "period": "monthly", "nextRenewal": ")" +
       dayFromNow(3) + R"("}]})");
  ASSERT_EQ(put("/api/v1/budget", R"({"total": "300"})").status, 200);
  Answer a = get("/api/v1/alerts");
  ASSERT_EQ(a.status, 200) << a.body;
  std::vector<std::string> kinds;
  std::string text;
  for (const auto& item : jsonx::List(a.doc, "items")) {
    kinds.push_back(jsonx::Str(item, "kind"));
    text += jsonx::Str(item, "message") + "\n";
  }
  // Today's 400 is over both budgets and four times the usual 100; the small
  // monthly one is neither a warned period nor above the minimum; with no
  // income recorded or set, the runway is unknown and not an alert.
  EXPECT_EQ(kinds, (std::vector<std::string>{"over_budget", "category_over", "spending_jump",
                                             "renewal_soon", "owed_grew"}))
      << text;
  // 400 against 300 is 100 over, and 400 against the category's 200 is 200 over.
  EXPECT_NE(text.find("Living costs are 100.00 EUR over the monthly budget"), std::string::npos);
  EXPECT_NE(text.find("Groceries is 200.00 EUR over its budget"), std::string::npos);
  EXPECT_NE(text.find("Insurance renews on " + dayFromNow(3)), std::string::npos);
  // The loan is dated today, so the amount it is compared with is zero.
  EXPECT_NE(text.find("Ana owes you 30.00 EUR, up from 0.00 EUR"), std::string::npos);

  // Off: no renewal alerts. With 1 a month in the profile, 200 at hand lasts
  // about two months at 100 a month.
  ASSERT_EQ(patch("/api/v1/me", R"({"renewalAlerts": {"enabled": false}})").status, 200);
  // Setting an income makes the runway known, as none was recorded. The net outflow is 100 - 1 =
  // 99 a month, and 200 / 99 is about 2.0 months.
  ASSERT_EQ(patch("/api/v1/profile", R"({"monthlyIncome": "1"})").status, 200);
  // The list is filled a second time, so the kinds of the first reply have to go. The other four
  // alerts must survive the two settings unchanged and in their order, with the runway last.
  kinds.clear();
  Answer after = get("/api/v1/alerts");
  for (const auto& item : jsonx::List(after.doc, "items"))
    kinds.push_back(jsonx::Str(item, "kind"));
  EXPECT_EQ(kinds, (std::vector<std::string>{"over_budget", "category_over", "spending_jump",
                                             "owed_grew", "short_runway"}));
}

}  // namespace
}  // namespace budgora::sandbox::testing
