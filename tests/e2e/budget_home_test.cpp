// Categories, the budget, home, history and undo as processes against the
// sandbox: the body of each write, the checks made before any request, the
// printed layouts, and undo's round trips.
#include <gtest/gtest.h>

#include "e2e/ledger_support.h"

using namespace budgora;
using namespace budgora::ledgertest;
using apptest::errLines;

namespace {

// Runs the program against one small seeded ledger and compares what it sends, prints and stores
// with values worked out from that seed. Two tests are tables of command lines: one checks the
// body of each write, the other the usage errors and how many requests came before them. The
// layout tests compare whole printouts, so a change to the seed changes their expected sums. The
// undo test goes the other way and changes the ledger step by step, carrying batch ids from each
// write to the undo that reverses it.
const std::string kFood = fixedId('c', 21), kCafe = fixedId('c', 22), kBus = fixedId('c', 23),
                  kDesk = fixedId('c', 24);

// The seeded expenses are 120 for Food, 50 for Cafe and 10 for Desk. Living spending is thus 120 +
// 50 = 170, business spending 10, and the month's total 180; the layout tests below rest on these
// sums. Other is archived, so it also shows which outputs leave archived categories out.
class Budgeting : public Ledger {
 protected:
  void SetUp() override {
    Ledger::SetUp();
    // A fatal gtest failure in the base SetUp only returns from that function, so it has to be
    // asked for here before seeding goes on.
    if (HasFatalFailure()) return;
    // Food over its budget, Cafe at it, Bus with nothing spent, Desk a business
    // category without one; the living budget is 200.
    seed(R"({"categories": [
      {"id": ")" +
         kFood + R"(", "name": "Food", "colorKey": "groc", "budget": "100.00",
       "rules": [{"id": "r1", "text": "Costco goes here"}]},
      {"id": ")" +
         kCafe + R"(", "name": "Cafe", "colorKey": "eat", "budget": "50.00"},
      {"id": ")" +
         kBus + R"(", "name": "Bus", "colorKey": "trans", "budget": "30.00"},
      {"id": ")" +
         kDesk + R"(", "name": "Desk", "colorKey": "c11", "group": "business"},
      {"id": ")" +
         kOther + R"(", "name": "Other", "archived": true}],
      "budgets": [{"id": "month", "total": "200.00", "businessTotal": null}],
      "expenses": [
      {"id": ")" +
         fixedId('e', 1) + R"(", "occurredOn": "2024-03-28", "description": "Market",
       "amount": "120.00", "categoryId": ")" +
         kFood + R"("},
      {"id": ")" +
         fixedId('e', 2) + R"(", "occurredOn": "2024-03-29", "description": "Latte",
       "amount": "50.00", "categoryId": ")" +
         kCafe + R"("},
      {"id": ")" +
         fixedId('e', 3) + R"(", "occurredOn": "2024-03-30", "description": "Pens",
       "amount": "10.00", "categoryId": ")" +
         kDesk + R"("}]})");
    // The tests count requests exactly, so nothing logged during set-up may remain.
    sb_->clearLog();
  }

  // Text that doesn't decode is reported as a failure and gives an empty value, so the caller goes
  // on without dereferencing nothing.
  jsonx::Value parse(const std::string& text) {
    auto v = jsonx::Decode(text);
    EXPECT_TRUE(v) << text;
    return v ? *v : jsonx::Value();
  }
  // Lets the tables write FOOD and CAFE where the ids belong: "/api/v1/categories/FOOD/rules" gets
  // kFood in its middle. The match is case-sensitive, so a name such as "Food" stays. Each search
  // starts again from the beginning, so an id must not contain the word it replaces, or the loop
  // would never end.
  std::string withIds(std::string s) {
    for (auto [from, to] : {std::pair<std::string, std::string>{"FOOD", kFood}, {"CAFE", kCafe}})
      for (auto at = s.find(from); at != std::string::npos; at = s.find(from))
        s.replace(at, from.size(), to);
    return s;
  }
};

}  // namespace

// Each write sends the members of the flags given, in one request.
TEST_F(Budgeting, WritesSendTheirBodies) {
  // `args` is what the user types; the rest is the request expected from it. The cases fix these
  // rules: a category word matches in any case; "none", "NONE" and an empty budget all send null,
  // as does a blank description; " R$ 2500 " is sent as "2500", without currency sign or spaces;
  // --business=false means the group "living". A flag not given leaves its member out, so it can't
  // be mistaken for clearing the value. `budget set` is the exception: it sends `categories` even
  // when empty.
  struct Case {
    std::vector<std::string> args;
    std::string method, path, body;
  } cases[] = {
      {{"categories", "add", "Pets", "--budget", "80", "--description", "vet", "--color", "groc"},
       "POST",
       "/api/v1/categories",
       R"({"name": "Pets", "budget": "80", "description": "vet", "colorKey": "groc"})"},
      {{"categories", "add", "Biz", "--business", "--description", " "},
       "POST",
       "/api/v1/categories",
       R"({"name": "Biz", "group": "business", "description": null})"},
      {{"categories", "edit", "food", "--budget", "none"},
       "PATCH",
       "/api/v1/categories/FOOD",
       R"({"budget": null})"},
      {{"categories", "edit", "food", "--budget", ""},
       "PATCH",
       "/api/v1/categories/FOOD",
       R"({"budget": null})"},
      {{"categories", "edit", "food", "--budget", "NONE", "--business=false"},
       "PATCH",
       "/api/v1/categories/FOOD",
       R"({"budget": null, "group": "living"})"},
      {{"categories", "archive", "Cafe"},
       "PATCH",
       "/api/v1/categories/CAFE",
       R"({"archived": true})"},
      {{"categories", "rules", "add", "food", "Farmers market too"},
       "POST",
       "/api/v1/categories/FOOD/rules",
       R"({"text": "Farmers market too"})"},
      {{"budget", "set", "--total", " R$ 2500 "},
       "PUT",
       "/api/v1/budget",
       R"({"total": "2500", "categories": []})"},
      {{"budget", "set", "--total", "none", "--business", "300"},
       "PUT",
       "/api/v1/budget",
       R"({"total": null, "businessTotal": "300", "categories": []})"},
      {{"budget", "set", "--category", "Food= 45 ", "--category", "cafe=none"},
       "PUT",
       "/api/v1/budget",
       R"({"categories": [{"id": "FOOD", "budget": "45"}, {"id": "CAFE", "budget": null}]})"},
      {{"categories", "edit", "Food", "--name", "Meals", "--sort", "2", "--group", "business"},
       "PATCH",
       "/api/v1/categories/FOOD",
       R"({"name": "Meals", "sort": 2, "group": "business"})"},
  };
  for (const auto& k : cases) {
    // Clearing the log for each case keeps an earlier write with the same method and path, such as
    // the repeated edits of Food, from being taken for this one's.
    sb_->clearLog();
    auto r = run(k.args);
    EXPECT_EQ(r.code, 0) << k.args[1] << ": " << r.err;
    // Both sides pass through `sorted`, so the order in which the program writes the members
    // doesn't matter.
    EXPECT_EQ(sorted(sentBody(k.method, withIds(k.path))), sorted(parse(withIds(k.body))))
        << k.args[1] << " " << k.args[2];
  }
}

// What the program checks itself is a usage error before any request (a
// category word costs the one lookup of the list).
TEST_F(Budgeting, ChecksBeforeAnyRequest) {
  const std::string keys =
      "house, groc, eat, bill, trans, shop, health, leis, travel, edu, other, c11, c12, c13, c14, "
      "c15, c16";
  // `lookups` is the exact number of requests allowed before the error, and it also pins the order
  // of the checks. `--category Food` has no "=" and fails at once, with 0. `--category Food=1
  // --category =450` costs 1, because Food is looked up before the second value is found to be
  // malformed. `categories edit Food` also looks the name up before noticing that there is nothing
  // to change. For `undo B1 ..` it is 0: the bad second id stops the command before B1 is undone.
  struct Case {
    std::vector<std::string> args;
    std::string path, msg;
    size_t lookups;
  } cases[] = {
      {{"categories", "add", "Pets", "--color", "purple"},
       "budgora categories add",
       "--color must be one of " + keys,
       0},
      {{"categories", "add", "Pets", "--group", "work"},
       "budgora categories add",
       "--group must be living or business",
       0},
      {{"categories", "add", "Pets", "--group", "business", "--business"},
       "budgora categories add",
       "pass --group or --business, not both",
       0},
      {{"categories", "edit", "Food"},
       "budgora categories edit",
       "nothing to change; pass at least one flag",
       1},
      {{"categories", "delete", "Food", "--move-to", "Gone", "--yes"},
       "budgora categories delete",
       "no category \"Gone\"; yours are: Food, Cafe, Bus, Desk",
       1},
      {{"categories", "get", "Nope"},
       "budgora categories get",
       "no category \"Nope\"; yours are: Food, Cafe, Bus, Desk",
       1},
      {{"budget", "--month", "2024-3"}, "budgora budget", "--month must be YYYY-MM", 0},
      {{"home", "--month", "March"}, "budgora home", "--month must be YYYY-MM", 0},
      {{"budget", "set"},
       "budgora budget set",
       "pass --total, --business and/or --category name=amount",
       0},
      {{"budget", "set", "--category", "Food"},
       "budgora budget set",
       "--category \"Food\" must be name=amount",
       0},
      {{"budget", "set", "--total", "9", "--category", "Food=1", "--category", "=450"},
       "budgora budget set",
       "--category \"=450\" must be name=amount",
       1},
      {{"history", "--all", "--limit", "0"}, "budgora history", "--limit must be 1-200", 0},
      {{"undo", "B1", ".."}, "budgora undo", "invalid id \"..\"", 0},
  };
  for (const auto& k : cases) {
    sb_->clearLog();
    auto r = run(k.args);
    EXPECT_EQ(r.code, 2) << k.msg;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(errLines(r.err), usageLine(k.path, k.msg));
    // An exact count also proves that no write slipped out, since the one request allowed is the
    // lookup.
    EXPECT_EQ(sb_->requests().size(), k.lookups) << k.msg;
  }
}

TEST_F(Budgeting, TheBudgetLayoutAndItsOneRequest) {
  auto r = run({"budget", "--month", "2024-03"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Living has 200 - 170 = 30 left. Its budget is the month's own total, not the sum of the
  // categories' budgets, which would be 100 + 50 + 30 = 180. Food shows 100 - 120 = -20 and 120 /
  // 100 = 120%, so the percentage isn't capped. Without a budget, what is left and the share used
  // have no value and print as a dash, as for Desk.
  EXPECT_EQ(r.out, textLines({
                       "Budget vs actual · March 2024",
                       "Living:   budget €200.00 · spent €170.00 · left €30.00",
                       "Business: budget — · spent €10.00 · left —",
                       "CATEGORY          BUDGET    SPENT     LEFT  USED",
                       "Food             €100.00  €120.00  -€20.00  120%",
                       "Cafe              €50.00   €50.00    €0.00  100%",
                       "Bus               €30.00    €0.00   €30.00    0%",
                       "Desk (business)        —   €10.00        —     —",
                   }));
  ASSERT_EQ(sb_->requests().size(), 1u);
  EXPECT_EQ(sb_->requests()[0].rawQuery, "month=2024-03");
  // `budget` alone means `budget show`. This run comes after the request count because it adds to
  // the log itself.
  EXPECT_EQ(run({"budget", "show", "--month", "2024-03"}).out, r.out);
}

// At a colour terminal the bars show 0 %, 100 % and over (red, full).
TEST_F(Budgeting, BudgetBarsAtAColourTerminal) {
  // Colours and bars depend on stdout being a terminal, so the program runs on a pseudo-terminal
  // here instead of through `run`.
  auto r = testpty::Run(terminal({"budget", "--month", "2024-03"}));
  ASSERT_TRUE(r.has_value()) << r.error();
  ASSERT_EQ(r->exitCode, 0) << r->output;
  std::string full, light;
  // A bar is 16 cells wide. Each block character takes several bytes in UTF-8, so the bars are
  // built by appending strings and not by repeating a char.
  for (int i = 0; i < 16; ++i) full += "█", light += "░";
  const std::string& out = r->output;
  // The colour code must stand directly before the 16 cells and the reset directly after them, so
  // the bar is of one kind throughout. Food's 120% therefore fills the bar and doesn't run past
  // it; only red instead of yellow tells it from Cafe's 100%.
  EXPECT_NE(out.find("\x1b[31m" + full + "\x1b[0m"), std::string::npos) << out;  // over
  EXPECT_NE(out.find("\x1b[33m" + full + "\x1b[0m"), std::string::npos) << out;  // at it
  EXPECT_NE(out.find("\x1b[2m" + light + "\x1b[0m"), std::string::npos) << out;  // nothing
}

TEST_F(Budgeting, HomeInPlainTextFromOneRequest) {
  auto r = run({"home", "--month", "2024-03"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Spent covers both groups, 170 + 10 = 180, but Left compares the budget with living alone: 200
  // - 170 = 30, not 20. The recent expenses run from the newest date to the oldest, the reverse of
  // the seeding order.
  EXPECT_EQ(r.out, textLines({
                       "Month:      2024-03",
                       "Spent:      €180.00",
                       "Living:     €170.00",
                       "Business:   €10.00",
                       "Budget:     €200.00",
                       "Left:       €30.00",
                       "Income:     €0.00 (0)",
                       "Days left:  0",
                       "",
                       "CATEGORY           SPENT   BUDGET  ID",
                       "Food             €120.00  €100.00  " + kFood,
                       "Cafe              €50.00   €50.00  " + kCafe,
                       "Bus                €0.00   €30.00  " + kBus,
                       "Desk (business)   €10.00        —  " + kDesk,
                       "",
                       "Recent (last 7 days):",
                       "DATE        DESCRIPTION  CATEGORY   AMOUNT  ID",
                       "2024-03-30  Pens         Desk       €10.00  " + fixedId('e', 3),
                       "2024-03-29  Latte        Cafe       €50.00  " + fixedId('e', 2),
                       "2024-03-28  Market       Food      €120.00  " + fixedId('e', 1),
                   }));
  // The totals, the category table and the recent expenses all come from a single response.
  EXPECT_EQ(sb_->requests().size(), 1u);
}

TEST_F(Budgeting, CategoriesListedInPlainText) {
  auto r = run({"categories"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The archived Other is missing from the default list. RULES holds a count, and the text of each
  // rule follows below the table with its id and category.
  EXPECT_EQ(r.out, textLines({
                       "NAME   BUDGET  GROUP     COLOR  ARCHIVED  RULES  ID",
                       "Food  €100.00  living    groc   false     1      " + kFood,
                       "Cafe   €50.00  living    eat    false     0      " + kCafe,
                       "Bus    €30.00  living    trans  false     0      " + kBus,
                       "Desk        —  business  c11    false     0      " + kDesk,
                       "rule r1 (Food): Costco goes here",
                   }));
  r = run({"categories", "list", "--archived"});
  // Other was seeded with neither a colour nor a group, and is listed as c16 and living.
  EXPECT_NE(r.out.find("Other        —  living    c16    true"), std::string::npos) << r.out;
}

// add → undo → gone; delete → undo → back with the same id; an undo that a
// later change blocks fails with the service's message and exit 1.
TEST_F(Budgeting, UndoRoundTrips) {
  auto added = run({"expenses", "add", "9.90", "Cinema", "--json"});
  ASSERT_EQ(added.code, 0) << added.err;
  const std::string id = jsonx::Str(parse(added.out), "expense", "id");
  // A write reports the batch it made, and that id, not the expense's, is what `undo` takes.
  const std::string addBatch = jsonx::Str(parse(added.out), "batch_id");
  auto r = run({"undo", addBatch});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Undid " + addBatch + "\n");
  EXPECT_EQ(storedExpense(id), nullptr);

  ASSERT_EQ(run({"expenses", "delete", fixedId('e', 2), "--yes"}).code, 0);
  // The id is read right after the delete, before another write can take its place as the last
  // batch.
  const std::string delBatch = lastBatchId();
  ASSERT_EQ(run({"undo", delBatch}).code, 0);
  ASSERT_NE(storedExpense(fixedId('e', 2)), nullptr);
  // The restored expense has its old amount as well as its old id.
  EXPECT_EQ(jsonx::Str(*storedExpense(fixedId('e', 2)), "amount"), "50.00");

  ASSERT_EQ(run({"expenses", "edit", fixedId('e', 1), "--amount", "5"}).code, 0);
  const std::string first = lastBatchId();
  ASSERT_EQ(run({"expenses", "edit", fixedId('e', 1), "--amount", "6"}).code, 0);
  const std::string second = lastBatchId();
  // Both edits touch the same expense, so the first can't be undone while the second stands.
  // Passing the blocked id first shows that a failure doesn't stop the ids after it; the exit code
  // is still 1.
  r = run({"undo", first, second});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "Undid " + second + "\n") << "the later id is still tried";
  EXPECT_EQ(errLines(r.err), "budgora: " + first + ": the batch " + second +
                                 " changed these records again; undo it first\n");
  // A batch can be undone once. The id appears twice in the error: first as the program's prefix
  // for the argument that failed, then inside the service's own message.
  r = run({"undo", delBatch});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(errLines(r.err),
            "budgora: " + delBatch + ": the batch " + delBatch + " was already undone\n");

  // The test has made at least four changes by now (an add, a delete and two edits), so a page of
  // two must end with a cursor for the rest. An undone change stays in the history and is marked
  // there.
  r = run({"history", "--limit", "2"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Changed expense Market (undone)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("more: --cursor "), std::string::npos) << r.out;
}
