// The reports as processes against the sandbox: every report's plain layout
// byte for byte and its JSON document, the list, the projection report's
// months from today, and the refusals made before any request.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "e2e/ledger_support.h"
#include "e2e/outlook_support.h"

using namespace budgora;
using namespace budgora::ledgertest;
using apptest::errLines;
using namespace budgora::outlooktest;

namespace {

// Starts each test from the same seeded ledger and an empty request log, then runs the program as
// a process and compares what it prints. The log matters as much as the text: some tests count
// what was asked of the service, and one requires that nothing was asked at all. A test that needs
// other data seeds again on top of this.
class Reports : public Ledger {
 protected:
  void SetUp() override {
    Ledger::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // lines below would go on to use a sandbox that may not have started.
    if (HasFatalFailure()) return;
    seed(kSeed);
    // Drops whatever was logged during setup, so that the log holds only the test's own runs.
    sb_->clearLog();
  }
};

// Each layout as it reads on plain output, from the same seeded months.
TEST_F(Reports, EveryLayoutByteForByte) {
  // The figures hang together, so a change to the seed moves several tables at once. Eating out is
  // 60.00 less a 10.00 refund, hence €50.00 with a count of 2. The trend average divides by all
  // twelve months, empty ones included: 1019.97 / 12 gives €85.00. Pace is budget / days × day: on
  // day 27, 800 / 31 × 27 = 696.77 is below the 699.99 spent and is flagged, while day 28 allows
  // 722.58 and is not. A category with nothing the month before shows a dash, as there is no base
  // for a percentage.
  const std::pair<std::string, std::string> cases[] = {
      {"by-category", R"(Spending by category · May 2026
Total: €699.99 (living €459.99 · business €240.00)
CATEGORY           SPENT  COUNT  SHARE
Groceries        €400.00      2    57%
Work (business)  €240.00      1    34%
Eating out        €50.00      2     7%
Leisure            €9.99      1     1%
)"},
      {"month-vs-last", R"(This month vs last · May 2026
This month: €699.99 · April 2026: €309.99 · Change: +€390.00
CATEGORY             NOW   BEFORE    CHANGE     %
Groceries        €400.00  €200.00  +€200.00  100%
Work (business)  €240.00    €0.00  +€240.00     —
Eating out        €50.00  €100.00   -€50.00  -50%
Leisure            €9.99    €9.99     €0.00    0%
)"},
      {"trend-12", R"(12-month trend · May 2026
Average: €85.00 · Budget: €800.00
MONTH      TOTAL  COUNT
2025-06    €0.00      0
2025-07    €0.00      0
2025-08    €0.00      0
2025-09    €0.00      0
2025-10    €0.00      0
2025-11    €0.00      0
2025-12    €0.00      0
2026-01    €0.00      0
2026-02    €0.00      0
2026-03    €9.99      1
2026-04  €309.99      3
2026-05  €699.99      6
)"},
      {"daily-pace", R"(Daily pace · May 2026
Budget: €800.00 · Spent: €699.99 · Day 31 of 31
DATE          SPENT   SO FAR     PACE
2026-05-01    €0.00    €0.00   €25.81
2026-05-02    €0.00    €0.00   €51.61
2026-05-03  €300.00  €300.00   €77.42  ahead of pace
2026-05-04    €0.00  €300.00  €103.23  ahead of pace
2026-05-05    €0.00  €300.00  €129.03  ahead of pace
2026-05-06    €0.00  €300.00  €154.84  ahead of pace
2026-05-07    €0.00  €300.00  €180.65  ahead of pace
2026-05-08    €0.00  €300.00  €206.45  ahead of pace
2026-05-09    €0.00  €300.00  €232.26  ahead of pace
2026-05-10  €100.00  €400.00  €258.06  ahead of pace
2026-05-11    €0.00  €400.00  €283.87  ahead of pace
2026-05-12   €60.00  €460.00  €309.68  ahead of pace
2026-05-13    €0.00  €460.00  €335.48  ahead of pace
2026-05-14    €0.00  €460.00  €361.29  ahead of pace
2026-05-15  €240.00  €700.00  €387.10  ahead of pace
2026-05-16    €0.00  €700.00  €412.90  ahead of pace
2026-05-17    €0.00  €700.00  €438.71  ahead of pace
2026-05-18    €0.00  €700.00  €464.52  ahead of pace
2026-05-19    €0.00  €700.00  €490.32  ahead of pace
2026-05-20  -€10.00  €690.00  €516.13  ahead of pace
2026-05-21    €0.00  €690.00  €541.94  ahead of pace
2026-05-22    €0.00  €690.00  €567.74  ahead of pace
2026-05-23    €0.00  €690.00  €593.55  ahead of pace
2026-05-24    €0.00  €690.00  €619.35  ahead of pace
2026-05-25    €9.99  €699.99  €645.16  ahead of pace
2026-05-26    €0.00  €699.99  €670.97  ahead of pace
2026-05-27    €0.00  €699.99  €696.77  ahead of pace
2026-05-28    €0.00  €699.99  €722.58
2026-05-29    €0.00  €699.99  €748.39
2026-05-30    €0.00  €699.99  €774.19
2026-05-31    €0.00  €699.99  €800.00
)"},
      {"top-merchants", R"(Top merchants · May 2026
DESCRIPTION    TOTAL  COUNT
market       €400.00      2
Desk         €240.00      1
Pizza         €50.00      2
Music          €9.99      1
)"},
      {"biggest", R"(Biggest expenses · May 2026
DATE        DESCRIPTION  CATEGORY     AMOUNT  ID
2026-05-03  Market       Groceries   €300.00  x1
2026-05-15  Desk         Work        €240.00  x4
2026-05-10  market       Groceries   €100.00  x2
2026-05-12  Pizza        Eating out   €60.00  x3
2026-05-25  Music        Leisure       €9.99  x9
)"},
      {"recurring", R"(Recurring charges · May 2026
Likely subscriptions since December 2025 · about €9.99 a month
DESCRIPTION  MONTHS  AVERAGE   LAST  ON
Music             3    €9.99  €9.99  2026-05-25
)"},
      {"not-mine", R"(Not mine · May 2026
Not mine: €80.00 in 3 expenses
WHO   TOTAL  COUNT  CARDS
ana  €60.00      2  ••1412 ••9876
Bo   €20.00      1  —
)"},
      {"people", R"(People · May 2026
Owed to you: €130.00 (as of 2026-05-31)
WHO            BALANCE  SINCE       NOT MINE     LENT  REPAID    CHANGE
Ana   owes you €130.00  2026-01-01    €60.00  €100.00  €30.00  +€130.00
Bo   doesn't settle up  —             €20.00    €0.00   €0.00   +€20.00
)"},
      {"cash-flow", R"(Cash flow · May 2026
MONTH       INCOME   LIVING  BUSINESS        NET  SAVED    AT HAND
2025-06      €0.00    €0.00     €0.00      €0.00      —  €2,019.97
2025-07      €0.00    €0.00     €0.00      €0.00      —  €2,019.97
2025-08      €0.00    €0.00     €0.00      €0.00      —  €2,019.97
2025-09      €0.00    €0.00     €0.00      €0.00      —  €2,019.97
2025-10      €0.00    €0.00     €0.00      €0.00      —  €2,019.97
2025-11      €0.00    €0.00     €0.00      €0.00      —  €2,019.97
2025-12      €0.00    €0.00     €0.00      €0.00      —  €2,019.97
2026-01      €0.00    €0.00     €0.00      €0.00      —  €2,019.97
2026-02      €0.00    €0.00     €0.00      €0.00      —  €2,019.97
2026-03      €0.00    €9.99     €0.00     -€9.99      —  €2,009.98
2026-04  €2,000.00  €309.99     €0.00  €1,690.01    85%  €3,699.99
2026-05  €2,000.00  €459.99   €240.00  €1,300.01    65%  €5,000.00
* this month so far
Average of 3 months: income €1,333.33 · living €259.99 · business €80.00 · net €993.34 · saved 75%
Money at hand: €5,000.00 (as of 2026-05-31) (an old balance: set a new one with `budgora accounts balance set`) · card debt €300.00
Runway: unknown (no income recorded or set; `budgora profile income <amount>`)
)"},
  };
  // In the cash-flow text, money at hand is worked backwards from the €5,000.00 balance: May's net
  // of 1,300.01 leaves 3,699.99 for April, and April's 1,690.01 leaves 2,009.98 for March. Its
  // averages cover only the three months with activity, so living is 779.97 / 3 = 259.99, and the
  // saved share is total net over total income, 2,980.03 / 4,000, shown as 75%.
  for (const auto& [id, text] : cases) {
    auto r = run({"reports", "show", id, "--month", "2026-05"});
    EXPECT_EQ(r.code, 0) << id << ": " << r.err;
    // Each raw string opens directly on the title and closes after a line break, so a missing
    // final newline or a stray trailing space fails here too.
    EXPECT_EQ(r.out, text) << id;
    EXPECT_EQ(errLines(r.err), "") << id;
  }
  // One request each, the month sent.
  EXPECT_EQ(queries("/api/v1/reports/trend-12"), std::vector<std::string>{"month=2026-05"});
}

// --json prints the service's answer re-keyed to snake_case, for every id.
TEST_F(Reports, JsonIsTheAnswerInSnakeCase) {
  // The loop variable is a std::string, not a const char*, because the path below is built with +,
  // which two plain C strings do not support.
  for (const std::string id :
       {"by-category", "budget-vs-actual", "month-vs-last", "trend-12", "daily-pace",
        "top-merchants", "biggest", "recurring", "not-mine", "people", "cash-flow", "projection"}) {
    auto shown = run({"--json", "reports", "show", id, "--month", "2026-05"});
    ASSERT_EQ(shown.code, 0) << id << ": " << shown.err;
    // The expected document comes from the service through the raw `api` command, for the same
    // month, so no per-report JSON has to be kept here.
    auto raw = run({"api", "GET", "reports/" + id + "?month=2026-05"});
    ASSERT_EQ(raw.code, 0) << id << ": " << raw.err;
    auto doc = jsonx::Decode(shown.out), answer = jsonx::Decode(raw.out);
    ASSERT_TRUE(doc && answer) << id;
    // Only the raw answer goes through Snake; the report's output must have been re-keyed already,
    // or the keys differ.
    EXPECT_EQ(sorted(*doc), sorted(jsonx::Snake(*answer))) << id;
    // Guards against both sides agreeing on the wrong document.
    EXPECT_EQ(jsonx::Str(*doc, "id"), id);
  }
  // The comparison above uses the same Snake helper for its expectation, so literal keys are
  // pinned here as well: one at the top level and one inside a list element. The total is 699.99
  // less the 240.00 of business spending.
  auto by = run({"--json", "reports", "show", "by-category", "--month", "2026-05"});
  auto doc = jsonx::Decode(by.out);
  ASSERT_TRUE(doc);
  EXPECT_EQ(jsonx::Str(*doc, "living_total"), "459.99");
  EXPECT_EQ(jsonx::Str(*doc, "items", 0, "color_key"), "groc");
}

TEST_F(Reports, ListIsTheGroupCommand) {
  // The ids stand in the same order here, in the JSON test's list and in the unknown-report
  // message below; adding or renaming a report means changing all three.
  const std::string want = R"(ID                TITLE                 WHAT IT SHOWS
by-category       Spending by category  Where the month's money went, category by category
budget-vs-actual  Budget vs actual      Each budget against what was spent
month-vs-last     This month vs last    Each category against the month before
trend-12          12-month trend        Spending month by month over the last year, against the budget
daily-pace        Daily pace            Spending day by day against the budget's even pace
top-merchants     Top merchants         The descriptions the most money went to
biggest           Biggest expenses      The month's largest single expenses
recurring         Recurring charges     Charges seen in at least 3 of the last 6 months
not-mine          Not mine              Spending for other people, by person and card
people            People                Who owes you, and what the month changed
cash-flow         Cash flow             Income, spending, net and money at hand over 12 months
projection        Projection            Money at hand over the next 12 months
)";
  // The first element names its type so that the compiler can deduce the list's element type; the
  // bare braces after it then convert to it.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"reports"}, {"reports", "list"}, {"report"}}) {
    auto r = run(args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, want) << args.size();
  }
}

// A bad month is refused first, then an id that is not exactly one of the twelve.
TEST_F(Reports, RefusalsComeBeforeAnyRequest) {
  // The second case has both faults and expects only the month's message, which proves the order
  // of the checks. The third shows that ids are case-sensitive, and the fourth that a path-like
  // word is rejected as an id instead of becoming part of a request path.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"reports", "show", "trend-12", "--month", "2026-1"}, "--month must be YYYY-MM"},
      {{"reports", "show", "Trend-12", "--month", "2026-1"}, "--month must be YYYY-MM"},
      {{"reports", "show", "Trend-12"},
       "unknown report \"Trend-12\"; ids: by-category, budget-vs-actual, month-vs-last, "
       "trend-12, daily-pace, top-merchants, biggest, recurring, not-mine, people, cash-flow, "
       "projection"},
      {{"reports", "show", "../me"}, "unknown report \"../me\"; ids: by-category"},
  };
  for (const auto& [args, message] : cases) {
    auto r = run(args);
    // The third word labels a failure, so every case needs at least three words.
    EXPECT_EQ(r.code, 2) << args[2];
    // A substring search, because the last case gives only the beginning of the id list.
    EXPECT_NE(errLines(r.err).find("budgora: " + message), std::string::npos) << errLines(r.err);
    EXPECT_EQ(r.out, "");
  }
  // Unfiltered and placed after the loop, so one request of any kind from any of the four runs
  // fails the test.
  EXPECT_TRUE(sb_->requests().empty());
}

// The projection report is the next 12 months from today whatever the month;
// without balances or recent figures every month is zero.
TEST_F(Reports, ProjectionReportStartsThisMonth) {
  // Replaces the accounts, income and expenses of the common seed, leaving no starting balance and
  // nothing to average.
  seed(R"({"accounts": [], "income": [], "expenses": []})");
  auto r = run({"reports", "show", "projection", "--month", "2026-05"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Built at run time because the rows follow today's date; the requested month shows up only in
  // the title.
  std::string want =
      "Projection · May 2026\n"
      "Start: €0.00 (none) · income €0.00/month (none) · spending €0.00/month (last 3 months)\n"
      "MONTH     INCOME  SPENDING  PLANNED    NET  BALANCE\n";
  for (int i = 0; i < 12; ++i) {
    const std::string month = monthAhead(i);
    // The first row is the current month, marked with an asterisk that the footnote explains; the
    // other rows carry a space there so that the columns stay aligned.
    want += month + (i == 0 ? "*" : " ") + "   €0.00     €0.00        —  €0.00    €0.00\n";
  }
  want +=
      "* the rest of this month\n"
      "End: €0.00\n"
      "· No account balance yet, so the start is 0 (set one with `budgora accounts balance set`)\n"
      "· No income recorded in the last 3 months and none set in the profile\n";
  EXPECT_EQ(r.out, want);
  // The month is still sent to the service, even though it does not move the projected rows.
  EXPECT_EQ(queries("/api/v1/reports/projection"), std::vector<std::string>{"month=2026-05"});
}

}  // namespace
