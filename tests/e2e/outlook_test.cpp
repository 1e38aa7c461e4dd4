// timeline, projection and alerts as processes against the sandbox: the
// checks made before any request, the query each sends, the what-ifs as a
// table, the printed layouts and the JSON documents.
#include <gtest/gtest.h>

#include "e2e/ledger_support.h"
#include "e2e/outlook_support.h"

using namespace budgora;
using namespace budgora::ledgertest;
using namespace budgora::outlooktest;
using apptest::errLines;

namespace {

// Adds nothing to Ledger; it gives these tests a suite of their own with the shared sandbox,
// seeding and run helpers.
class Outlook : public Ledger {};

TEST_F(Outlook, FlagsAreCheckedBeforeAnyRequest) {
  // The limits differ by command: timeline takes up to 36 months and projection up to 24, so both
  // are tried one past the end and at 0. The basis must be exactly 3 or 6; "36" makes sure that a
  // value merely containing those digits is refused.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"timeline", "--months", "0"}, "--months must be 1-36"},
      {{"timeline", "--months", "37"}, "--months must be 1-36"},
      {{"timeline", "--month", "2026-1"}, "--month must be YYYY-MM"},
      {{"timeline", "--basis", "4"}, "--basis must be 3 or 6"},
      {{"cash-flow", "--basis", "36"}, "--basis must be 3 or 6"},
      {{"projection", "--months", "25"}, "--months must be 1-24"},
      {{"projection", "--months", "0"}, "--months must be 1-24"},
      {{"projection", "--basis", "4"}, "--basis must be 3 or 6"},
  };
  for (const auto& [args, message] : cases) {
    auto r = run(args);
    EXPECT_EQ(r.code, 2) << args[1] << " " << args[2];
    // The usage line names the command by its main name, also when it was called as cash-flow.
    EXPECT_EQ(errLines(r.err),
              usageLine("budgora " + std::string(args[0] == "cash-flow" ? "timeline" : args[0]),
                        message));
    EXPECT_EQ(r.out, "");
  }
  // The log is not cleared between the cases, so this one check covers all of them.
  EXPECT_TRUE(sb_->requests().empty());
}

TEST_F(Outlook, TimelineQueryAndLayout) {
  seed(kSeed);
  sb_->clearLog();
  // --month names the last month shown and --months counts back from it, so the rows are April and
  // May.
  auto r = run({"timeline", "--month", "2026-05", "--months", "2"});
  ASSERT_EQ(r.code, 0) << r.err;
  // May's living costs are 300 + 100 + 60 - 10 refunded + 9.99 = 459.99; the "Not mine" expenses
  // stay out and the desk counts as business. April ends with May's 5000.00 less May's net of
  // 1,300.01, so 3,699.99. The average also takes in March, which has a single 9.99: (9.99 +
  // 309.99 + 459.99) / 3 = 259.99, and 4000 of income over three months is 1,333.33.
  EXPECT_EQ(r.out,
            "MONTH       INCOME   LIVING  BUSINESS        NET  SAVED    AT HAND\n"
            "2026-04  €2,000.00  €309.99     €0.00  €1,690.01    85%  €3,699.99\n"
            "2026-05  €2,000.00  €459.99   €240.00  €1,300.01    65%  €5,000.00\n"
            "* this month so far\n"
            "Average of 3 months: income €1,333.33 · living €259.99 · business €80.00 · net "
            "€993.34 · saved 75%\n"
            "Money at hand: €5,000.00 (as of 2026-05-31) (an old balance: set a new one with "
            "`budgora accounts balance set`) · card debt €300.00\n"
            "Runway: unknown (no income recorded or set; `budgora profile income <amount>`)\n");
  // These two runs matter only for the queries they leave in the log, which is checked for all
  // three runs at once.
  ASSERT_EQ(run({"cashflow", "--months", "24", "--basis", "6"}).code, 0);
  ASSERT_EQ(run({"timeline"}).code, 0);
  // No --basis sends none: the service's default applies.
  EXPECT_EQ(queries("/api/v1/timeline"),
            (std::vector<std::string>{"month=2026-05&months=2", "basis=6&months=24", "months=12"}));

  auto j = run({"--json", "timeline", "--month", "2026-05", "--months", "1"});
  ASSERT_EQ(j.code, 0) << j.err;
  auto doc = jsonx::Decode(j.out);
  ASSERT_TRUE(doc) << j.out;
  EXPECT_EQ(jsonx::Str(*doc, "months", 0, "liquid_end"), "5000.00");
  // The rate is a fraction with four decimals: 1300.01 / 2000 = 0.650005, written 0.6500. The
  // table shows the same figure as 65%.
  EXPECT_EQ(jsonx::Str(*doc, "months", 0, "savings_rate"), "0.6500");
  EXPECT_EQ(jsonx::Str(*doc, "liquid", "card_debt"), "300.00");
  EXPECT_EQ(jsonx::Str(*doc, "runway", "income_source"), "none");
}

// Each what-if as the query it sends and the start line it prints.
TEST_F(Outlook, ProjectionWhatIfs) {
  // An empty end means that the case leaves the end line unchecked. With a monthly surplus or
  // deficit the final balance depends on how much of this month is left, so only the cases with a
  // net of zero state it.
  struct Case {
    std::vector<std::string> flags;
    std::string query, start, end;
  };
  // Nothing is seeded in this test, so the recorded spending is zero wherever it is not replaced
  // by a what-if.
  const std::string zero = "spending €0.00/month (last 3 months)";
  // The label in brackets tells where a figure comes from. A typed 0 is labelled what-if and sent,
  // while a flag that is absent or empty is labelled none and not sent. Starting at -500 with no
  // movement stays at -500, so the first month below zero is the current one.
  const Case cases[] = {
      {{}, "months=12", "Start: €0.00 (none) · income €0.00/month (none) · " + zero, "End: €0.00"},
      // What if income stopped: a typed 0 is sent.
      {{"--income", "0", "--months", "24"},
       "monthlyIncome=0&months=24",
       "Start: €0.00 (none) · income €0.00/month (what-if) · " + zero,
       "End: €0.00"},
      {{"--spending", "9000", "--start", "150000"},
       "monthlySpending=9000&months=12&startBalance=150000",
       "Start: €150,000.00 (what-if) · income €0.00/month (none) · spending €9,000.00/month "
       "(what-if)",
       ""},
      // A currency sign typed in front is not sent; an empty flag sends nothing.
      {{"--income", " R$ 2500 ", "--spending", ""},
       "monthlyIncome=2500&months=12",
       "Start: €0.00 (none) · income €2,500.00/month (what-if) · " + zero,
       ""},
      {{"--start", "-500", "--months", "2", "--basis", "6"},
       "basis=6&months=2&startBalance=-500",
       "Start: -€500.00 (what-if) · income €0.00/month (none) · spending €0.00/month (last 6 "
       "months)",
       "End: -€500.00 · below zero in " + monthAhead(0)},
  };
  for (const Case& c : cases) {
    // Each case compares the full list of queries, so those of the case before must be gone.
    sb_->clearLog();
    std::vector<std::string> args = {"projection"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = run(args);
    ASSERT_EQ(r.code, 0) << c.query << ": " << r.err;
    EXPECT_EQ(queries("/api/v1/projection"), std::vector<std::string>{c.query});
    EXPECT_TRUE(r.out.starts_with(c.start + "\n")) << r.out;
    if (!c.end.empty()) {
      EXPECT_NE(r.out.find("\n" + c.end + "\n"), std::string::npos) << r.out;
    }
  }
  // Without what-ifs there is neither a lowest month nor a "below zero" part.
  auto flat = run({"projection", "--months", "2"});
  EXPECT_EQ(flat.out.find("lowest"), std::string::npos);
  EXPECT_EQ(flat.out.find("below zero"), std::string::npos);

  // 200 a month out of 195: above zero for what is left of this month, whatever
  // the day, and below it from the next.
  auto j = run({"--json", "projection", "--income", "100", "--spending", "300", "--start", "195",
                "--months", "3"});
  ASSERT_EQ(j.code, 0) << j.err;
  auto doc = jsonx::Decode(j.out);
  ASSERT_TRUE(doc) << j.out;
  EXPECT_EQ(jsonx::Str(*doc, "start", "balance"), "195.00");
  EXPECT_EQ(jsonx::Str(*doc, "basis", "income_source"), "what-if");
  EXPECT_EQ(jsonx::List(*doc, "months").size(), 3u);
  EXPECT_EQ(jsonx::Str(*doc, "below_zero_month"), monthAhead(1));
  EXPECT_EQ(jsonx::Str(*doc, "lowest", "month"), monthAhead(2));
  // The amount changes with the day of the run, so only its presence is checked.
  EXPECT_FALSE(jsonx::Str(*doc, "end_balance").empty());
}

TEST_F(Outlook, AlertsOrTheNoteThatThereAreNone) {
  auto none = run({"alerts"});
  EXPECT_EQ(none.code, 0) << none.err;
  EXPECT_EQ(none.out, "");
  // The note goes to stderr and stdout stays empty, so a script that reads the alerts sees none.
  EXPECT_EQ(errLines(none.err), "Nothing needs a look right now.\n");

  // The expense is dated the first of the current month, so it counts against this month's budget
  // and is not in the future on any day the test runs. 150 spent of 100 leaves the 50.00 of the
  // alert.
  seed(R"({"budgets": [{"id": "month", "total": "100.00"}],
           "expenses": [{"description": "Rent", "amount": "150", "occurredOn": ")" +
       monthAhead(0) + R"(-01", "categoryId": ")" + kGroceries + R"("}]})");
  auto some = run({"alerts"});
  EXPECT_EQ(some.code, 0) << some.err;
  EXPECT_EQ(some.out, "over_budget: Living costs are 50.00 EUR over the monthly budget\n");
  auto j = run({"--json", "alerts"});
  auto doc = jsonx::Decode(j.out);
  ASSERT_TRUE(doc) << j.out;
  EXPECT_EQ(jsonx::Str(*doc, "items", 0, "kind"), "over_budget");
}

}  // namespace
