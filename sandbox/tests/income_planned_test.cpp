// Income and planned items over HTTP: conversion into the main currency (or
// beside the item's own), before and after in each change batch, the listing
// filters, orders and cursors, and the refusals.
#include <gtest/gtest.h>

#include "ledger_helpers.h"

namespace budgora::sandbox::testing {
namespace {

using IncomePlanned = LedgerTest;

// Posts, patches and deletes one income, then reads the three batches to see that each write kept
// the state before and after it.
TEST_F(IncomePlanned, IncomeWritesConvertAndRecordBatches) {
  Answer a = post("/api/v1/income",
                  R"({"amount": "100", "currency": "USD", "description": "Consulting",
                      "occurredOn": "2026-03-04", "kind": "services"})");
  ASSERT_EQ(a.status, 201) << a.body;
  const jsonx::Value& i = jsonx::Get(a.doc, "income");
  const std::string id = jsonx::Str(i, "id");
  // 100 USD at the rate 0.92 gives 92.00 in the main currency; the typed amount and currency stay
  // beside it together with the rate.
  EXPECT_EQ(jsonx::Str(i, "amount"), "92.00");
  EXPECT_EQ(jsonx::Str(i, "originalAmount"), "100.00");
  EXPECT_EQ(jsonx::Str(i, "originalCurrency"), "USD");
  EXPECT_EQ(jsonx::Str(i, "fxRate"), "0.92");
  EXPECT_TRUE(jsonx::IsNull(i, "accountId"));
  EXPECT_EQ(jsonx::Str(i, "source"), "cli");

  // An amount alone is in the main currency; the typed one goes.
  Answer c = patch("/api/v1/income/" + id, R"({"amount": "50", "note": "  "})");
  ASSERT_EQ(c.status, 200) << c.body;
  EXPECT_EQ(jsonx::Str(c.doc, "income", "amount"), "50.00");
  // The rate has to be absent, not null, once the amount is no longer a converted one. The note,
  // sent as blanks, does become null.
  EXPECT_FALSE(jsonx::Obj(jsonx::Get(c.doc, "income"))->contains("fxRate"));
  EXPECT_TRUE(jsonx::IsNull(jsonx::Get(c.doc, "income"), "note"));

  Answer d = del("/api/v1/income/" + id);
  ASSERT_EQ(d.status, 200) << d.body;
  jsonx::Value l = sb->ledger();
  EXPECT_TRUE(jsonx::List(l, "income").empty());
  const auto& batches = jsonx::List(l, "batches");
  // One batch for each write, oldest first: the post, the patch, the delete.
  ASSERT_EQ(batches.size(), 3u);
  for (const auto& b : batches)
    EXPECT_EQ(jsonx::Str(jsonx::List(b, "changes")[0], "entity"), "income");
  // The patch's change holds the converted 92.00 as before and the new 50.00 as after.
  const jsonx::Value& changed = jsonx::List(batches[1], "changes")[0];
  EXPECT_EQ(jsonx::Str(jsonx::Get(changed, "before"), "amount"), "92.00");
  EXPECT_EQ(jsonx::Str(jsonx::Get(changed, "after"), "amount"), "50.00");
  // A delete leaves no state after it, so that side is null.
  EXPECT_TRUE(jsonx::IsNull(jsonx::List(batches[2], "changes")[0], "after"));
  EXPECT_EQ(jsonx::Str(d.doc, "batchId"), jsonx::Str(batches[2], "id"));
}

TEST_F(IncomePlanned, IncomeRefusals) {
  // The valid rest of a body, joined to the broken member so that one thing is wrong at a time and
  // the message has to name it.
  const std::string ok = R"("description": "Pay", "occurredOn": "2026-03-04")";
  // The amount must be text with a decimal point, so both "1,5" and the number 5 fail. February 30
  // fits the pattern but isn't a day, and "Salary" fails because kinds are lower case.
  const std::pair<std::string, std::string> bad[] = {
      {R"({"amount": "1,5", )" + ok + "}", "amount"},
      {R"({"amount": 5, )" + ok + "}", "amount"},
      {R"({"amount": "5", "description": " ", "occurredOn": "2026-03-04"})", "description"},
      {R"({"amount": "5", "description": "Pay", "occurredOn": "2026-02-30"})", "occurredOn"},
      {R"({"amount": "5", "currency": "XYZ", )" + ok + "}", "currency"},
      {R"({"amount": "5", "kind": "Salary", )" + ok + "}", "kind"},
      {R"({"amount": "5", "accountId": "nope", )" + ok + "}", "accountId"},
  };
  for (const auto& [body, member] : bad) expectInvalid(post("/api/v1/income", body), member, body);
  // A refused write must leave no batch behind.
  EXPECT_TRUE(jsonx::List(sb->ledger(), "batches").empty());
  EXPECT_EQ(get("/api/v1/income/x").status, 404);
  // The unknown id is reported before the empty body, which on an existing income would be a 400.
  EXPECT_EQ(patch("/api/v1/income/x", "{}").status, 404);
  EXPECT_EQ(del("/api/v1/income/x").status, 404);
  seed(
      R"({"income": [{"id": "i1", "description": "Pay", "amount": "5", "occurredOn": "2026-03-04"}]})");
  // A member the service doesn't know is passed over, so nothing to change is left in this body.
  Answer none = patch("/api/v1/income/i1", R"({"other": 1})");
  EXPECT_EQ(none.status, 400);
  EXPECT_EQ(jsonx::Str(none.doc, "error", "message"), "nothing to change");
  expectInvalid(get("/api/v1/income?month=2026-3"), "month", "month");
}

// Four incomes on different days, listed newest first unless a filter removes some: c, a, b, d.
TEST_F(IncomePlanned, IncomeListingFiltersOrdersAndPages) {
  seed(R"({"income": [
    {"id": "a", "description": "Salary", "amount": "5000", "occurredOn": "2026-03-25", "kind": "salary"},
    {"id": "b", "description": "ACME", "amount": "120", "occurredOn": "2026-03-10", "kind": "dividends", "note": "Quarterly"},
    {"id": "c", "description": "Rent", "amount": "800", "occurredOn": "2026-04-01", "kind": "rent"},
    {"id": "d", "description": "Old", "amount": "1", "occurredOn": "2026-02-28"}]})");
  // The search finds b through its note "Quarterly", ignoring case. Of the four amounts, 120 and
  // 800 lie between 100 and 1000. The first day of a range counts: b falls on 2026-03-10 itself.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"", {"c", "a", "b", "d"}},
      {"?month=2026-03", {"a", "b"}},
      {"?kind=salary", {"a"}},
      {"?q=quarter", {"b"}},
      {"?minAmount=100&maxAmount=1000", {"c", "b"}},
      {"?from=2026-03-10&to=2026-03-31", {"a", "b"}},
  };
  for (const auto& [q, want] : cases) {
    Answer a = get("/api/v1/income" + q);
    ASSERT_EQ(a.status, 200) << q << a.body;
    EXPECT_EQ(ids(a.doc), want) << q;
  }
  Answer first = get("/api/v1/income?limit=3");
  EXPECT_EQ(ids(first.doc), (std::vector<std::string>{"c", "a", "b"}));
  // The second page must go on after b, repeating and skipping nothing, and end with an empty
  // cursor.
  Answer rest = get("/api/v1/income?limit=3&cursor=" + jsonx::Str(first.doc, "nextCursor"));
  EXPECT_EQ(ids(rest.doc), std::vector<std::string>{"d"});
  EXPECT_EQ(jsonx::Str(rest.doc, "nextCursor"), "");
}

// Unlike an income, a planned item keeps its amount in its own currency and carries the converted
// one beside it.
TEST_F(IncomePlanned, PlannedItems) {
  Answer a = post("/api/v1/planned-items",
                  R"({"amount": "300", "currency": "USD", "description": "Bonus",
                      "dueOn": "2090-03-01", "kind": "income"})");
  ASSERT_EQ(a.status, 201) << a.body;
  const jsonx::Value& i = jsonx::Get(a.doc, "item");
  const std::string id = jsonx::Str(i, "id");
  EXPECT_EQ(jsonx::Str(i, "amount"), "300.00");
  EXPECT_EQ(jsonx::Str(i, "currency"), "USD");
  // 300 USD at 0.92 is 276.00 in the main currency.
  EXPECT_EQ(jsonx::Str(i, "amountMain"), "276.00");
  EXPECT_EQ(jsonx::Str(i, "group"), "living");
  EXPECT_EQ(jsonx::Str(get("/api/v1/planned-items/" + id).doc, "item", "id"), id);

  // A currency alone re-reads the same amount in it.
  Answer c = patch("/api/v1/planned-items/" + id, R"({"currency": "EUR"})");
  ASSERT_EQ(c.status, 200) << c.body;
  // The amount is still 300, and as EUR is the main currency here the converted amount equals it.
  EXPECT_EQ(jsonx::Str(c.doc, "item", "amountMain"), "300.00");
  expectInvalid(patch("/api/v1/planned-items/" + id, R"({"kind": "refund"})"), "kind", "kind");
  expectInvalid(patch("/api/v1/planned-items/" + id, R"({"group": "home"})"), "group", "group");
  expectInvalid(post("/api/v1/planned-items", R"({"amount": "1", "description": "x"})"), "dueOn",
                "no date");

  // Seeding replaces the list, so the Bonus posted above is gone from here on. The dates lie far
  // enough from today on both sides that the results don't hang on the day the test runs.
  seed(R"({"planned": [
    {"id": "p1", "description": "Later", "amount": "1", "dueOn": "2090-05-01"},
    {"id": "p2", "description": "Sooner", "amount": "1", "dueOn": "2090-01-01"},
    {"id": "p3", "description": "Past", "amount": "1", "dueOn": "2001-01-01"}]})");
  // Soonest first, and items whose day has passed are left out unless includePast asks for them.
  EXPECT_EQ(ids(get("/api/v1/planned-items").doc), (std::vector<std::string>{"p2", "p1"}));
  EXPECT_EQ(ids(get("/api/v1/planned-items?includePast=true").doc),
            (std::vector<std::string>{"p3", "p2", "p1"}));
  EXPECT_EQ(ids(get("/api/v1/planned-items?from=2090-02-01").doc), std::vector<std::string>{"p1"});
  // With the past included, an end in 2050 keeps the item of 2001 and drops both of 2090.
  EXPECT_EQ(ids(get("/api/v1/planned-items?includePast=true&to=2050-01-01").doc),
            std::vector<std::string>{"p3"});
  Answer gone = del("/api/v1/planned-items/nope");
  EXPECT_EQ(gone.status, 404);
  EXPECT_EQ(jsonx::Str(gone.doc, "error", "message"), "no planned item nope");
  ASSERT_EQ(del("/api/v1/planned-items/p1").status, 200);
  jsonx::Value l = sb->ledger();
  // The newest batch is last, after those of the post and the patch; the seed wrote none. The
  // entity's name is two words with a space.
  EXPECT_EQ(jsonx::Str(jsonx::List(jsonx::List(l, "batches").back(), "changes")[0], "entity"),
            "planned item");
}

}  // namespace
}  // namespace budgora::sandbox::testing
