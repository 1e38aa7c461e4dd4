// Names on the command line turned into ids, through the expense commands:
// categories and accounts by name, id or last four digits, the messages when
// nothing matches, one fetch of each list per run, and what a failed lookup of
// the lists or of the main currency does to the output.
#include <gtest/gtest.h>

#include "e2e/ledger_support.h"

using namespace budgora;
using namespace budgora::ledgertest;
using apptest::errLines;

namespace {

const std::string kList = "budgora expenses list";

class Refs : public Ledger {
 protected:
  // The id the listing filtered on (the query member `key`), or the error line.
  std::string resolved(const std::string& flag, const std::string& word, const std::string& key) {
    sb_->clearLog();
    auto r = run({"expenses", "list", "--month", "2024-03", "--json", flag, word});
    if (r.code != 0) return "exit " + std::to_string(r.code) + ": " + errLines(r.err);
    auto seen = sb_->requests("GET", "/api/v1/expenses");
    return seen.size() == 1 ? seen[0].queryParam(key) : "requests: " + std::to_string(seen.size());
  }
  std::string category(const std::string& word) {
    return resolved("--category", word, "categoryId");
  }
  std::string account(const std::string& word) { return resolved("--account", word, "accountId"); }

  void seedMarch() {
    seed(R"({"expenses": [
      {"id": "x1", "occurredOn": "2024-03-05", "description": "Weekly shop", "amount": "10.00",
       "categoryId": ")" +
         kGroceries + R"(", "createdAt": "2024-03-05T09:00:00Z"},
      {"id": "x2", "occurredOn": "2024-03-04", "description": "Shoes back", "amount": "2.50",
       "kind": "refund", "categoryId": ")" +
         kShopping + R"(", "createdAt": "2024-03-04T09:00:00Z"},
      {"id": "x3", "occurredOn": "2024-03-03", "description": "Hotel NYC", "amount": "92.00",
       "originalCurrency": "USD", "originalAmount": "100.00", "fxRate": "0.92",
       "categoryId": ")" +
         kTravel + R"(", "createdAt": "2024-03-03T09:00:00Z"}]})");
  }
};

std::string notFound(const std::string& msg) { return "exit 2: " + usageLine(kList, msg); }

}  // namespace

TEST_F(Refs, CategoriesOfAFreshAccount) {
  struct Case {
    std::string word, want;
  } cases[] = {
      {"groceries", kGroceries},
      {"GROCERIES", kGroceries},
      {"  Eating out\t", kEatingOut},
      {"C0000000-0000-4000-8000-000000000003", kTransport},
      {kWork, kWork},
      // Archived, still found by name, but not offered in the message.
      {"gifts", kGifts},
      {"Pets", notFound("no category \"Pets\"; yours are: " + kDefaultCategoryNames)},
      {" Pe\"t\\s ", notFound("no category \"Pe\\\"t\\\\s\"; yours are: " + kDefaultCategoryNames)},
      {"Eating", notFound("no category \"Eating\"; yours are: " + kDefaultCategoryNames)},
  };
  for (const auto& k : cases) EXPECT_EQ(category(k.word), k.want) << k.word;
  EXPECT_EQ(sb_->requests("GET", "/api/v1/expenses").size(), 0u);  // after the last, failing one
}

// Ids before names, whatever the order; among names the first in the
// service's order wins; names compare under Unicode case folding.
TEST_F(Refs, CategoryMatchingOrder) {
  seed(R"({"categories": [
    {"id": "k1", "name": "k2"}, {"id": "k2", "name": "Food"}, {"id": "k3", "name": "food"},
    {"id": "k4", "name": "Café"}, {"id": "k5", "name": "Old", "archived": true}]})");
  struct Case {
    std::string word, want;
  } cases[] = {
      {"k2", "k2"},   {"FOOD", "k2"},
      {"CAFÉ", "k4"}, {"K1", "k1"},
      {"old", "k5"},  {"Tea", notFound("no category \"Tea\"; yours are: k2, Food, food, Café")},
  };
  for (const auto& k : cases) EXPECT_EQ(category(k.word), k.want) << k.word;

  seed(R"({"categories": []})");
  // The message ends in "yours are: " and the error line folds the two spaces
  // before the command-path suffix into one.
  EXPECT_EQ(category("Tea"), notFound("no category \"Tea\"; yours are:"));
}

TEST_F(Refs, AccountsByNameIdOrLastFour) {
  seed(R"({"accounts": [
    {"id": "acc-1", "name": "Checking"},
    {"id": "acc-2", "name": "Visa", "kind": "credit_card", "last4": "1412"},
    {"id": "acc-3", "name": "Old Amex", "kind": "credit_card", "last4": "9999", "archived": true},
    {"id": "acc-4", "name": "acc-5", "last4": "5555"},
    {"id": "acc-5", "name": "Savings"}]})");
  struct Case {
    std::string word, want;
  } cases[] = {
      {"1412", "acc-2"},
      {"*1412", "acc-2"},
      {"••1412", "acc-2"},
      {"*•*1412", "acc-2"},
      {"visa", "acc-2"},
      {" VISA ", "acc-2"},
      {"ACC-1", "acc-1"},
      {"old amex", "acc-3"},
      {"9999", "acc-3"},
      // An earlier account matching by name beats a later one matching by id.
      {"acc-5", "acc-4"},
      {"141", notFound("no account \"141\"; yours are: Checking, Visa, acc-5, Savings")},
      {"Amex", notFound("no account \"Amex\"; yours are: Checking, Visa, acc-5, Savings")},
  };
  for (const auto& k : cases) EXPECT_EQ(account(k.word), k.want) << k.word;
  auto seen = sb_->requests("GET", "/api/v1/accounts");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].rawQuery, "includeArchived=true");
}

TEST_F(Refs, AccountsThatAreNoAnswer) {
  const std::string none =
      "you have none yet (add one: budgora accounts add \"Main checking\" --kind checking)";
  struct Case {
    std::string accounts, word, want;
  } cases[] = {
      // Two cards ending in the same digits are neither of them.
      {R"([{"id": "v1", "name": "Visa", "last4": "1412"},
           {"id": "v2", "name": "Visa Gold", "last4": "1412"}])",
       "••1412", notFound("no account \"••1412\"; yours are: Visa, Visa Gold")},
      {"[]", "Visa", notFound("no account \"Visa\"; " + none)},
      {R"([{"id": "v1", "name": "Visa", "last4": "1412", "archived": true}])", "Amex",
       notFound("no account \"Amex\"; " + none)},
  };
  for (const auto& k : cases) {
    seed("{\"accounts\": " + k.accounts + "}");
    EXPECT_EQ(account(k.word), k.want) << k.accounts;
  }
}

// "none" (any case) or a blank word on a write means no account and needs no list.
TEST_F(Refs, NoAccountOnAWriteFetchesNothing) {
  for (std::string word : {"none", "None", "NONE", "", "  "}) {
    sb_->clearLog();
    auto r = run({"expenses", "add", "1", "Tea", "--date", "2024-03-01", "--account", word});
    EXPECT_EQ(r.code, 0) << word << ": " << r.err;
    EXPECT_EQ(count("GET", "/api/v1/accounts"), 0u) << word;
    auto body = sentBody("POST", "/api/v1/expenses");
    EXPECT_EQ(jsonx::Obj(body) ? jsonx::Obj(body)->find("accountId") : nullptr, nullptr) << word;
  }
}

// A listing that resolves a category and prints a table, or an edit that
// resolves a category and an account, fetches each list once and the main
// currency at most once.
TEST_F(Refs, EachListFetchedOncePerRun) {
  seedMarch();
  auto r = run({"expenses", "list", "--month", "2024-03", "--category", "groceries"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "DATE        DESCRIPTION  CATEGORY   AMOUNT  ID\n"
            "2024-03-05  Weekly shop  Groceries  €10.00  x1\n"
            "1 expenses · net €10.00\n");
  EXPECT_EQ(count("GET", "/api/v1/categories"), 1u);
  EXPECT_LE(count("GET", "/api/v1/me"), 1u);

  sb_->clearLog();
  r = run({"expenses", "edit", "x1", "--category", "shopping", "--account", "1412"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Saved Weekly shop · €10.00\nundo: budgora undo " + lastBatchId() + "\n");
  EXPECT_EQ(count("GET", "/api/v1/categories"), 1u);
  EXPECT_EQ(count("GET", "/api/v1/accounts"), 1u);
  EXPECT_LE(count("GET", "/api/v1/me"), 1u);
}

// Without the main currency, amounts print bare and the command succeeds.
TEST_F(Refs, MainCurrencyUnavailable) {
  seedMarch();
  answer("GET", "/api/v1/me", 500);
  auto r = run({"expenses", "list", "--month", "2024-03"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(errLines(r.err), "");
  EXPECT_EQ(r.out,
            "DATE        DESCRIPTION  CATEGORY            AMOUNT  ID\n"
            "2024-03-05  Weekly shop  Groceries            10.00  x1\n"
            "2024-03-04  Shoes back   Shopping             -2.50  x2\n"
            "2024-03-03  Hotel NYC    Travel     $100.00 → 92.00  x3\n"
            "3 expenses · net 99.50\n");
  EXPECT_EQ(count("GET", "/api/v1/me"), 1u);

  r = run({"expenses", "add", "12.50", "Tea", "--date", "2024-03-01"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("Recorded 12.50 · Tea on 2024-03-01\nid ")) << r.out;
}

// Without the categories the table shows no names; a category flag cannot be
// resolved and ends with the request's own error.
TEST_F(Refs, CategoriesUnavailable) {
  seedMarch();
  answer("GET", "/api/v1/categories", 503,
         R"({"error":{"code":"DOWN","message":"categories are resting"}})");
  auto r = run({"expenses", "list", "--month", "2024-03"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "DATE        DESCRIPTION  CATEGORY            AMOUNT  ID\n"
            "2024-03-05  Weekly shop  —                   €10.00  x1\n"
            "2024-03-04  Shoes back   —                   -€2.50  x2\n"
            "2024-03-03  Hotel NYC    —         $100.00 → €92.00  x3\n"
            "3 expenses · net €99.50\n");

  sb_->clearLog();
  r = run({"expenses", "list", "--month", "2024-03", "--category", "groceries"});
  EXPECT_EQ(r.code, 5);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(errLines(r.err), "budgora: categories are resting\n");
  EXPECT_EQ(count("GET", "/api/v1/categories"), 1u);
  EXPECT_EQ(count("GET", "/api/v1/expenses"), 0u);
}
