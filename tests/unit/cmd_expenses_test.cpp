// The expenses group in-process: the body each flag makes (with the rules
// that are this group's own), and the text of its answers.
#include <gtest/gtest.h>

#include "unit/inprocess.h"

namespace budgora::cmd {
namespace {

// Routes pair a request, method and path, with the JSON it is answered with. The main currency
// here is what puts the € in the printed amounts.
const std::pair<std::string, std::string> kMe = {"GET me", R"({"user": {"mainCurrency": "EUR"}})"};
// Lets the tests go both ways: `groceries` typed in lower case is sent as c1, and c2 in an answer
// is printed as `Studio (business)`.
const std::pair<std::string, std::string> kCategories = {
    "GET categories",
    R"({"items": [{"id": "c1", "name": "Groceries", "colorKey": "groc", "group": "living"},
                  {"id": "c2", "name": "Studio", "colorKey": "c11", "group": "business"}]})"};
// The query is part of the key, so the route stands for the lookup that includes archived
// accounts.
const std::pair<std::string, std::string> kAccounts = {
    "GET accounts?includeArchived=true", R"({"items": [{"id": "a1", "name": "Visa"}]})"};
// Answers both the POST and the PATCH. The body test judges what was sent, so this need not agree
// with the case being run.
const std::string kSaved = R"({"expense": {"id": "e1", "description": "Tea", "amount": "3.50",
                                "occurredOn": "2026-12-01"}, "batchId": "b1"})";

// Only the write's body: which lookups went beside it is another test's concern.
std::string written(const InProcess& p) {
  // Gives the first write, or an empty string if there was none; that fails the prefix check,
  // since no expected body is empty.
  for (const std::string& l : p.lines())
    if (l.starts_with("POST ") || l.starts_with("PATCH ")) return l;
  return "";
}

// Each case is a command line and the start of the write it must cause. Names are resolved on the
// way, `visa` to a1 and `eur` to EUR, and the body's keys are in alphabetical order.
TEST(ExpensesGroup, BodiesFollowThisGroupsRules) {
  const struct {
    std::vector<std::string> args;
    std::string body;
  } cases[] = {
      // A leading "$" comes off the amount of add, and only "$".
      {{"expenses", "add", "$3.50", "Tea"},
       R"(POST expenses {"amount":"3.50","description":"Tea","occurredOn":")"},
      {{"expenses", "add", "€3.50", "Tea", "--date", "2026-12-01"},
       R"(POST expenses {"amount":"€3.50","description":"Tea","occurredOn":"2026-12-01"})"},
      {{"expenses", "add", "30", "Dinner", "--label", "Ana", "--date", "2026-12-01"},
       R"(POST expenses {"amount":"30","description":"Dinner","occurredOn":"2026-12-01","otherLabel":"Ana","owner":"other"})"},
      {{"expenses", "add", "5", "Back", "--refund", "--category", "groceries", "--account", "visa",
        "--currency", "eur", "--date", "2026-12-01"},
       R"(POST expenses {"accountId":"a1","amount":"5","categoryId":"c1","currency":"EUR","description":"Back","kind":"refund","occurredOn":"2026-12-01"})"},
      // An empty --date on edit is no change, and the amount of edit is sent as typed.
      {{"expenses", "edit", "e1", "--date", "", "--amount", "$4"},
       R"(PATCH expenses/e1 {"amount":"$4"})"},
      // --mine forgets whose it was, unless --label names someone in the same edit.
      {{"expenses", "edit", "e1", "--mine"},
       R"(PATCH expenses/e1 {"otherLabel":null,"owner":"mine"})"},
      {{"expenses", "edit", "e1", "--mine", "--label", "Bo"},
       R"(PATCH expenses/e1 {"otherLabel":"Bo","owner":"mine"})"},
      {{"expenses", "edit", "e1", "--expense", "--account", "none", "--note", " "},
       R"(PATCH expenses/e1 {"accountId":null,"kind":"expense","note":null})"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.args));
    // A new instance for each case, so written() cannot pick up the write of an earlier one.
    InProcess p;
    p.routes = {
        kMe, kCategories, kAccounts, {"POST expenses", kSaved}, {"PATCH expenses/e1", kSaved}};
    EXPECT_EQ(p.run(k.args), 0) << p.err;
    // A prefix is compared because the first case passes no --date: its date is filled in at run
    // time, so the expected text stops right after the opening quote of occurredOn. The other
    // cases spell out the body to its closing brace.
    EXPECT_TRUE(written(p).starts_with(k.body)) << written(p);
  }
}

TEST(ExpensesGroup, GetPrintsWithItsNamesInOneRoundOfRequests) {
  InProcess p;
  p.routes = {kMe,
              kCategories,
              kAccounts,
              {"GET expenses/e1",
               R"({"expense": {"id": "e1", "description": "Paint", "occurredOn": "2026-12-02",
                   "amount": "40", "categoryId": "c2", "accountId": "a1", "kind": "refund",
                   "owner": "other", "otherLabel": "", "cardLast4": "1412", "source": "app",
                   "createdAt": "2026-12-02T09:00:00Z"}})"}};
  ASSERT_EQ(p.run({"expenses", "get", "e1"}), 0) << p.err;
  // The list is alphabetical, not the order of sending. Comparing it whole also shows that no
  // lookup is made twice.
  EXPECT_EQ(p.lines(), (std::vector<std::string>{"GET accounts?includeArchived=true",
                                                 "GET categories", "GET expenses/e1", "GET me"}));
  // The stored amount is positive; the kind turns 40 into -€40. With owner `other` and an empty
  // otherLabel there is no name to show, so the line just says yes.
  EXPECT_EQ(p.out,
            "Description  Paint\n"
            "Date         2026-12-02\n"
            "Amount       -€40\n"
            "Category     Studio (business)\n"
            "Account      Visa\n"
            "Kind         refund\n"
            "Not mine     yes\n"
            "Card         ••1412\n"
            "Source       app\n"
            "Added        2026-12-02T09:00:00Z\n"
            "ID           e1\n");
}

// Without a subcommand the group lists, and the page size defaults to 50. The table has no account
// column, so no accounts route is set up.
TEST(ExpensesGroup, ListPrintsTheTableAndTheNet) {
  InProcess p;
  p.routes = {kMe,
              kCategories,
              {"GET expenses?month=2026-11&limit=50",
               R"({"items": [{"id": "e1", "description": "Milk", "occurredOn": "2026-11-03",
                              "amount": "2.40", "categoryId": "c1"},
                             {"id": "e2", "description": "Back", "occurredOn": "2026-11-02",
                              "amount": "1", "kind": "refund", "categoryId": "zz"}],
                   "nextCursor": "n2"})"}};
  ASSERT_EQ(p.run({"expenses", "--month", "2026-11"}), 0) << p.err;
  // The refund counts against the total: 2.40 - 1 = 1.40. Category zz is not among the known ones
  // and prints as a dash, and the cursor from the answer becomes the hint for the next page.
  EXPECT_EQ(p.out,
            "DATE        DESCRIPTION  CATEGORY   AMOUNT  ID\n"
            "2026-11-03  Milk         Groceries   €2.40  e1\n"
            "2026-11-02  Back         —             -€1  e2\n"
            "2 expenses · net €1.40 · more: --cursor n2 (or --all)\n");
}

}  // namespace
}  // namespace budgora::cmd
