// Home, budget and history in-process: the dashboard's figures are exact and
// the service's texts reach the terminal cleaned.
#include <gtest/gtest.h>

#include "cmd/home/home.h"
#include "unit/inprocess.h"

namespace budgora::cmd {
namespace {

// The figures are picked for the subtraction: 1000.125 - 0.12 is 1000.005, a half cent that must
// round up to 1,000.01, and 20000000000000000.05 - 0.01 has more digits than a double can hold.
const std::string kHome = R"({"month": "2026-12", "currency": "EUR", "spentTotal": "1000.10",
  "livingSpent": "0.12", "businessSpent": "0.01", "budgetTotal": "1000.125",
  "businessBudget": "20000000000000000.05", "daysLeft": "12", "isCurrentMonth": true,
  "categories": [], "recent": [], "alerts": []})";

TEST(HomeGroup, LeftIsExactInDecimals) {
  InProcess p;
  p.routes = {{"GET home", kHome}};
  ASSERT_EQ(p.run({"home"}), 0) << p.err;
  // Binary floating point makes the first "1,000.00" (1000.005 is just under
  // in binary) and loses the cents of the second altogether.
  EXPECT_NE(p.out.find("Left:       €1,000.01\n"), std::string::npos) << p.out;
  EXPECT_NE(p.out.find("(left €20,000,000,000,000,000.04)\n"), std::string::npos) << p.out;
  // The whole dashboard comes from one request; the currency is part of the answer, so the user is
  // not fetched.
  EXPECT_EQ(p.lines(), std::vector<std::string>{"GET home"});
}

// The dashboard at a colour terminal quotes daysLeft; a hostile one must not
// reach the terminal as an escape.
TEST(HomeGroup, TheColourDashboardCleansWhatItQuotes) {
  std::string hostile = kHome;
  hostile.replace(hostile.find("\"12\""), 4, R"("\u001b]0;owned\u0007\u001b[5m9")");
  auto v = jsonx::Decode(hostile);
  ASSERT_TRUE(v);
  std::ostringstream o, e;
  // Built by hand to force colour onto a string stream. printHome draws from the decoded value, so
  // store and session can stay null.
  app a{.apiURL = "",
        .http = httpclient::Client::New("test"),
        .store = nullptr,
        .session = nullptr,
        .stdOut = &o,
        .stdErr = &e,
        .out = ui::NewWithColor(o, true),
        .errs = ui::NewWithColor(e, false),
        .in = nullptr,
        .inFd = -1,
        .json = false,
        .quiet = false};
  home::printHome(kit::screen(a), *v, {});
  // Looks for the two injected sequences alone, since the colours themselves are escapes that
  // belong in the output.
  EXPECT_EQ(o.str().find("\x1b]"), std::string::npos);
  EXPECT_EQ(o.str().find("\x1b[5m"), std::string::npos);
  EXPECT_NE(o.str().find("days left"), std::string::npos) << o.str();
}

TEST(BudgetGroup, ShowAndSet) {
  InProcess p;
  // The share 1e308 is far outside a 64-bit integer. An unchecked conversion commonly yields the
  // smallest such integer, which is the number searched for below.
  p.routes = {{"GET reports/budget-vs-actual?month=2026-11",
               R"({"title": "Budget vs actual", "month": "2026-11", "currency": "EUR",
                   "items": [{"name": "Food", "budget": "100", "spent": "50", "left": "50",
                              "usedShare": 1e308}]})"}};
  ASSERT_EQ(p.run({"budget", "show", "--month", "2026-11"}), 0) << p.err;
  EXPECT_EQ(p.out.find("-9223372036854775808"), std::string::npos) << p.out;

  InProcess s;
  s.routes = {{"GET me", R"({"user": {"mainCurrency": "EUR"}})"},
              {"GET categories", R"({"items": [{"id": "c1", "name": "Food"}]})"},
              {"PUT budget", R"({"budgetTotal": "2500", "businessBudget": null, "batchId": "b"})"}};
  // `food` has to find the category Food whatever the case and be sent as its id c1, and `none`
  // has to become a null budget, which removes the limit instead of setting it to zero.
  ASSERT_EQ(s.run({"budget", "set", "--total", "2500", "--category", "food=none"}), 0) << s.err;
  EXPECT_EQ(s.out, "Budget saved: €2,500 a month\n");
  EXPECT_EQ(s.lines(),
            (std::vector<std::string>{
                "GET categories", "GET me",
                R"(PUT budget {"categories":[{"budget":null,"id":"c1"}],"total":"2500"})"}));
}

TEST(HistoryGroup, ListAndUndoInOrder) {
  InProcess p;
  p.routes = {{"GET changes?limit=30",
               R"({"items": [{"batchId": "b2", "createdAt": "2026-12-01T10:00:00Z",
                              "actor": "ai", "summary": "Recorded Tea", "count": 1,
                              "undoneAt": null}], "nextCursor": ""})"}};
  ASSERT_EQ(p.run({"history"}), 0) << p.err;
  EXPECT_EQ(p.out,
            "WHEN                  BY  WHAT          COUNT  BATCH\n"
            "2026-12-01T10:00:00Z  ai  Recorded Tea  1      b2\n");

  InProcess u;
  u.routes = {{"POST changes/b2/undo", R"({"ok": true})"},
              {"POST changes/b1/undo", R"({"ok": true})"}};
  ASSERT_EQ(u.run({"undo", "b2", "b1"}), 0) << u.err;
  // Stops the test before the two lines below index into the list.
  ASSERT_EQ(u.sent.size(), 2u);
  // The batches are given as b2, b1, so this order is that of the arguments and not a sorted one.
  EXPECT_NE(u.sent[0].url.find("changes/b2/undo"), std::string::npos);
  EXPECT_NE(u.sent[1].url.find("changes/b1/undo"), std::string::npos);
  EXPECT_EQ(u.out, "Undid b2\nUndid b1\n");
}

}  // namespace
}  // namespace budgora::cmd
