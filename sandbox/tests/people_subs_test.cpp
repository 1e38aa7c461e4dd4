// People, rules, entries and subscriptions through the routes: the change
// batches their writes record, entries in another currency, the entries'
// cursor, and the refusals with their texts.
#include <gtest/gtest.h>

#include "ledger_helpers.h"

namespace budgora::sandbox::testing {
namespace {

// The empty subclass gives these tests their own suite name. GoogleTest builds a new fixture
// object for each TEST_F, so members set up by one test are not carried into the next.
class PeopleSubs : public LedgerTest {};

// A rule for somebody new adds them in the same batch; every write names its entity.
TEST_F(PeopleSubs, WritesRecordBatchesByEntity) {
  Answer rule = post("/api/v1/people-rules",
                     R"({"label": "Ana", "matchKind": "card_last4", "matchValue": "1412"})");
  ASSERT_EQ(rule.status, 201) << rule.body;
  // No person was posted directly; the first one in the list is the Ana whom the rule brought in,
  // and her id is needed for the entry's path.
  const std::string person = jsonx::Str(get("/api/v1/people").doc, "items", 0, "id");
  Answer entry = post("/api/v1/people/" + person + "/entries",
                      R"({"kind": "lent", "amount": "100", "currency": "USD",
                          "occurredOn": "2024-02-01"})");
  ASSERT_EQ(entry.status, 201) << entry.body;
  // The 100 USD are stored as 92.00, a rate of 0.92, while the sum as sent stays in
  // originalAmount. Both come back with two decimals although "100" was sent.
  EXPECT_EQ(jsonx::Str(entry.doc, "entry", "amount"), "92.00");
  EXPECT_EQ(jsonx::Str(entry.doc, "entry", "originalAmount"), "100.00");
  EXPECT_EQ(jsonx::Str(entry.doc, "entry", "personLabel"), "Ana");
  Answer sub = post("/api/v1/subscriptions", R"({"name": "Music", "amount": "9.99"})");
  ASSERT_EQ(sub.status, 201) << sub.body;
  // The request named no currency, so the subscription takes EUR.
  EXPECT_EQ(jsonx::Str(sub.doc, "subscription", "currency"), "EUR");
  Answer cancel = patch("/api/v1/subscriptions/" + jsonx::Str(sub.doc, "subscription", "id"),
                        R"({"status": "cancelled"})");
  ASSERT_EQ(cancel.status, 200) << cancel.body;
  // The patch sent a status without a date, so the route fills in the day itself; ten characters
  // is the length of YYYY-MM-DD.
  EXPECT_EQ(jsonx::Str(cancel.doc, "subscription", "cancelledOn").size(), 10u);

  const jsonx::Value l = sb->ledger();
  const auto& batches = jsonx::List(l, "batches");
  // Four writes make four batches: rule, entry, subscription and cancellation. Reading the people
  // list in between records none.
  ASSERT_EQ(batches.size(), 4u);
  std::vector<std::string> entities;
  for (const auto& b : batches)
    for (const auto& c : jsonx::List(b, "changes")) entities.push_back(jsonx::Str(c, "entity"));
  // Five changes come out of the four batches because the first holds two, with the person ahead
  // of the rule that refers to them.
  EXPECT_EQ(entities,
            (std::vector<std::string>{"person", "rule", "entry", "subscription", "subscription"}));
  // A null "before" marks a creation. The cancellation, in batches[3], carries both states, so the
  // change can be followed from active to cancelled.
  EXPECT_TRUE(jsonx::IsNull(batches[1], "changes", 0, "before"));
  EXPECT_EQ(jsonx::Str(batches[3], "changes", 0, "before", "status"), "active");
  EXPECT_EQ(jsonx::Str(batches[3], "changes", 0, "after", "status"), "cancelled");
  // The stored entry has no answer-only members.
  EXPECT_FALSE(jsonx::Obj(jsonx::List(l, "people-entries")[0])->contains("personLabel"));
}

TEST_F(PeopleSubs, EntriesPageNewestFirst) {
  // The entries are seeded out of date order, so the sorting has work to do. x1 belongs to p2 and
  // shares its day with e3; it would turn up in these lists if the filter by person failed.
  seed(R"({"people": [{"id": "p1", "label": "Ana"}], "people-entries": [
    {"id": "e1", "personId": "p1", "occurredOn": "2024-01-01", "amount": "1.00"},
    {"id": "e2", "personId": "p1", "occurredOn": "2024-03-01", "amount": "2.00"},
    {"id": "e3", "personId": "p1", "occurredOn": "2024-02-01", "amount": "3.00", "kind": "repaid"},
    {"id": "x1", "personId": "p2", "occurredOn": "2024-02-01", "amount": "3.00"}]})");
  Answer first = get("/api/v1/people/p1/entries?limit=2");
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(ids(first.doc), (std::vector<std::string>{"e2", "e3"}));
  // The cursor resumes after e3, leaving e1 for the second page. That page is not full, and its
  // empty nextCursor tells the client to stop.
  Answer rest =
      get("/api/v1/people/p1/entries?limit=2&cursor=" + jsonx::Str(first.doc, "nextCursor"));
  EXPECT_EQ(ids(rest.doc), (std::vector<std::string>{"e1"}));
  EXPECT_EQ(jsonx::Str(rest.doc, "nextCursor"), "");
  // Filters apply to the whole list, not to a page of it: e3 is second by date and e1 last, yet
  // each comes back alone.
  EXPECT_EQ(ids(get("/api/v1/people/p1/entries?kind=repaid").doc),
            (std::vector<std::string>{"e3"}));
  EXPECT_EQ(ids(get("/api/v1/people/p1/entries?month=2024-01").doc),
            (std::vector<std::string>{"e1"}));
}

TEST_F(PeopleSubs, RefusalsNameTheMember) {
  // Ana and the subscription exist, so requests aimed at p1 and s1 get past the lookup and are
  // refused for the member under test, not with a 404.
  seed(R"({"people": [{"id": "p1", "label": "Ana"}],
           "subscriptions": [{"id": "s1", "name": "Music", "amount": "9.99"}]})");
  // "12a4" has the right length for four card digits; the letter is what makes it fail.
  expectInvalid(post("/api/v1/people-rules",
                     R"({"label": "Ana", "matchKind": "card_last4", "matchValue": "12a4"})"),
                "matchValue", "card digits");
  // matchValue is missing as well, but the refusal names matchKind.
  expectInvalid(post("/api/v1/people-rules", R"({"label": "Ana", "matchKind": "iban"})"),
                "matchKind", "kind");
  // Three decimals are refused, not rounded.
  expectInvalid(post("/api/v1/people", R"({"label": "Ana", "openingBalance": "1.234"})"),
                "openingBalance", "opening");
  // An empty patch has no member to blame, so the text describes the request instead.
  expectInvalid(patch("/api/v1/people/p1", "{}"), "nothing to change", "empty patch");
  expectInvalid(post("/api/v1/people/p1/entries", R"({"kind": "lent", "amount": "5"})"),
                "occurredOn", "no day");
  expectInvalid(post("/api/v1/people/p1/entries",
                     R"({"kind": "gift", "amount": "5", "occurredOn": "2024-01-01"})"),
                "kind", "entry kind");
  // The month needs two digits: 2024-01 works as a filter, 2024-1 does not.
  expectInvalid(get("/api/v1/people/p1/entries?month=2024-1"), "month", "month");
  expectInvalid(get("/api/v1/people?asOf=yesterday"), "asOf", "as of");
  expectInvalid(patch("/api/v1/subscriptions/s1", R"({"period": "daily"})"), "period", "period");
  expectInvalid(patch("/api/v1/subscriptions/s1", R"({"categoryId": "nope"})"), "categoryId",
                "category");
  // 400 is well formed but out of range; the exact upper limit is not fixed by this test.
  expectInvalid(get("/api/v1/subscriptions?renewingWithin=400"), "renewingWithin", "days");
  expectInvalid(post("/api/v1/subscriptions", R"({"name": "X"})"), "amount", "no amount");
  // The texts carry the id that was looked up. In the last row the person is what is missing, so
  // the entries route answers for p9 and does not return an empty list.
  for (const auto& [path, text] : std::vector<std::pair<std::string, std::string>>{
           {"/api/v1/people/p9", "no person p9"},
           {"/api/v1/subscriptions/s9", "no subscription s9"},
           {"/api/v1/people/p9/entries", "no person p9"}}) {
    Answer a = get(path);
    EXPECT_EQ(a.status, 404) << path;
    EXPECT_EQ(jsonx::Str(a.doc, "error", "message"), text) << path;
  }
  // Here the person exists, so the refusal is about the entry.
  Answer gone = del("/api/v1/people/p1/entries/e9");
  EXPECT_EQ(gone.status, 404);
  EXPECT_EQ(jsonx::Str(gone.doc, "error", "message"), "no entry e9");
}

}  // namespace
}  // namespace budgora::sandbox::testing
