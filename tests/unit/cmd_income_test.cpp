// The income group in-process: each command line's request, and each
// answer's text.
#include <gtest/gtest.h>

#include "unit/inprocess.h"

namespace budgora::cmd {
namespace {

const std::pair<std::string, std::string> kMe = {"GET me", R"({"user": {"mainCurrency": "EUR"}})"};
// One account that can be named by its last four digits or by its name; both spellings must lead
// to the id a1.
const std::pair<std::string, std::string> kAccounts = {
    "GET accounts?includeArchived=true",
    R"({"items": [{"id": "a1", "name": "Main checking", "last4": "1412"}]})"};

// One command line with the single route special to it, the requests expected and the exact text.
// The routes for the user and the accounts are added by runAll.
struct Case {
  std::vector<std::string> args;
  std::pair<std::string, std::string> answer;
  std::vector<std::string> sent;
  std::string out;
};

// Each case gets its own InProcess, so no request carries over. The user and account routes are
// there for every case, but a lookup counts only if the command really makes it, because the sent
// lines are compared in full.
void runAll(const std::vector<Case>& cases) {
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.args));
    InProcess p;
    p.routes = {kMe, kAccounts, k.answer};
    EXPECT_EQ(p.run(k.args), 0) << p.err;
    EXPECT_EQ(p.lines(), k.sent);
    EXPECT_EQ(p.out, k.out);
  }
}

TEST(IncomeGroup, RequestsAndText) {
  // Shared by `get` and `add`. It differs from what `add` is given on purpose: 5.000,50 goes out
  // and €5,000 is printed, so the text must come from the answer.
  const std::string one =
      R"({"income": {"id": "i1", "description": "Salary", "occurredOn": "2026-12-01",
          "amount": "5000", "kind": "salary", "accountId": "a1", "source": "cli",
          "createdAt": "2026-12-01T10:00:00Z", "originalCurrency": "USD",
          "originalAmount": "5400", "fxRate": "0.9259"}, "batchId": "b1"})";
  // The table rows keep the digits of the service, €120.5, while the totals line has two decimals:
  // 5000 + 120.5 gives €5,120.50. A row without an account shows a dash. In the edit, `none` and
  // the empty note both become null, and as no name has to be looked up the accounts are not
  // fetched.
  runAll({
      {{"income", "--month", "2026-11", "--kind", "salary", "--account", "1412"},
       {"GET income?accountId=a1&kind=salary&month=2026-11&limit=50",
        R"({"items": [{"id": "i1", "description": "Salary", "occurredOn": "2026-11-30",
            "amount": "5000", "kind": "salary", "accountId": "a1"},
           {"id": "i2", "description": "Div", "occurredOn": "2026-11-02",
            "amount": "120.5", "kind": "dividends"}], "nextCursor": ""})"},
       {"GET accounts?includeArchived=true",
        "GET income?accountId=a1&kind=salary&month=2026-11&limit=50", "GET me"},
       "DATE        DESCRIPTION  KIND       ACCOUNT        AMOUNT  ID\n"
       "2026-11-30  Salary       salary     Main checking  €5,000  i1\n"
       "2026-11-02  Div          dividends  —              €120.5  i2\n"
       "2 income · total €5,120.50 (dividends €120.50, salary €5,000.00)\n"},
      {{"income", "get", "i1"},
       {"GET income/i1", one},
       {"GET accounts?includeArchived=true", "GET income/i1", "GET me"},
       "Description  Salary\n"
       "Date         2026-12-01\n"
       "Amount       €5,000\n"
       "Kind         salary\n"
       "Original     $5,400 at 0.9259\n"
       "Account      Main checking\n"
       "Source       cli\n"
       "Added        2026-12-01T10:00:00Z\n"
       "ID           i1\n"},
      {{"income", "add", "R$5.000,50", "Salary", "--kind", "salary", "--date", "2026-12-01",
        "--account", "Main checking", "--currency", "usd"},
       {"POST income", one},
       {"GET accounts?includeArchived=true", "GET me",
        R"(POST income {"accountId":"a1","amount":"5.000,50","currency":"USD","description":"Salary","kind":"salary","occurredOn":"2026-12-01"})"},
       "Recorded €5,000 · Salary (salary) on 2026-12-01\nid i1 · undo: budgora undo b1\n"},
      {{"income", "edit", "i1", "--amount", "€12", "--account", "none", "--note", ""},
       {"PATCH income/i1",
        R"({"income": {"description": "Salary", "amount": "12"}, "batchId": "b2"})"},
       {"GET me", R"(PATCH income/i1 {"accountId":null,"amount":"12","note":null})"},
       "Saved Salary · €12\nundo: budgora undo b2\n"},
  });
}

// The checks run in their order before anything is sent; `income edit`
// refuses an empty --date where expenses would skip it.
TEST(IncomeGroup, RefusalsBeforeAnyRequest) {
  // The row with both a bad kind and a bad date expects the date message, which fixes the order of
  // those two checks. The delete is refused because there is no terminal to ask at and --yes was
  // not given.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"income", "--limit", "0"}, "--limit must be 1-200"},
      {{"income", "--kind", "gift"}, "--kind must be"},
      {{"income", "add", "5", "x", "--date", "12/01"}, "--date must be YYYY-MM-DD"},
      {{"income", "edit", "i1", "--date", ""}, "--date must be YYYY-MM-DD"},
      {{"income", "add", "5", "x", "--kind", "gift", "--date", "bad"}, "--date must be"},
      {{"income", "edit", "i1"}, "nothing to change; pass at least one flag"},
      {{"income", "delete", "i1"}, "--yes"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.args));
    InProcess p;
    EXPECT_EQ(p.run(k.args), 2);
    EXPECT_NE(p.err.find(k.err), std::string::npos) << p.err;
    // No routes are set up, as a refusal has to come before the first request, lookups included.
    EXPECT_TRUE(p.sent.empty());
  }
}

}  // namespace
}  // namespace budgora::cmd
