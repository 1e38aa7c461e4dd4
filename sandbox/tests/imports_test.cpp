// Statement imports over HTTP: what staging decides for each line and why,
// the line changes with the service's own inference, the account, and
// confirm / undo / discard writing and taking back one change batch.
#include <gtest/gtest.h>

#include <map>

#include "ledger_helpers.h"

namespace budgora::sandbox::testing {
namespace {

// Stages one fixed seven-line statement through the chat tool, then drives the import routes over
// HTTP: read the lines, patch them by id, confirm, undo or discard. SetUp puts a coffee expense, a
// "lidl" rule and a person rule for Ana into the ledger first, and staging compares the lines with
// these, so the expected actions, reasons and counts depend on both sets of data. Each test gets a
// fresh sandbox. The status decides what a call may do: "review" accepts changes, while
// "confirmed" and "discarded" answer them with 409.
class Imports : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    seed(
        R"({"expenses": [{"occurredOn": "2026-11-04", "description": "Coffee", "amount": "3.50"}]})");
    ASSERT_EQ(post("/api/v1/categories/" + kGroceries + "/rules", R"({"text": "lidl"})").status,
              201);
    // This rule also makes Ana a known person: later a confirm that adds Bob ends with two people,
    // and its undo leaves one.
    ASSERT_EQ(post("/api/v1/people-rules",
                   R"({"label": "Ana", "matchKind": "text", "matchValue": "ana"})")
                  .status,
              201);
  }

  // Stages the statement through the assistant's tool; the import's id.
  std::string stage(const std::string& account = "null") {
    Answer a =
        post("/api/v1/chat/tools/call", R"({"name": "start_statement_import", "chat_id": "chat-1",
      "args": {"account_id": )" + account + R"(, "lines": [
        {"occurred_on": "2026-11-02", "description": "ACME PAYROLL", "amount": "2500.00", "kind": "expense"},
        {"occurred_on": "2026-11-03", "description": "Transfer to savings", "amount": "300", "kind": "expense"},
        {"occurred_on": "2026-11-04", "description": "Coffee corner", "amount": "3.50", "kind": "expense"},
        {"occurred_on": "2026-11-05", "description": "LIDL 123", "amount": "42.10", "kind": "expense"},
        {"occurred_on": "2026-11-06", "description": "Pizza night ANA", "amount": "18", "kind": "expense"},
        {"occurred_on": "2026-11-07", "description": "Big TV", "amount": "1500.00", "kind": "expense"},
        {"occurred_on": "2026-11-08", "description": "Kiosk", "amount": "2.00", "kind": "refund"}]}})");
    EXPECT_EQ(a.status, 200) << a.body;
    EXPECT_TRUE(jsonx::Bool(a.doc, "ok")) << a.body;
    // The tool calls the new import "staged"; the import routes show the same import as "review".
    EXPECT_EQ(jsonx::Str(a.doc, "result", "import", "status"), "staged");
    return jsonx::Str(a.doc, "result", "import", "id");
  }

  // The lines of the import by their number.
  std::map<int64_t, jsonx::Value> lines(const std::string& id) {
    // The values are copied out, so the map is a snapshot: later patches don't show in it. The
    // tests go on using it for the line ids, and call this again when they need the current state.
    std::map<int64_t, jsonx::Value> out;
    Answer a = get("/api/v1/imports/" + id);
    EXPECT_EQ(a.status, 200) << a.body;
    // A repeated lineNo would overwrite the earlier entry, and the map would come out smaller than
    // the statement.
    for (const auto& l : jsonx::List(a.doc, "lines")) out[std::stoll(jsonx::Str(l, "lineNo"))] = l;
    return out;
  }

  // Just the id is read from the line, so a snapshot taken before other changes still works.
  Answer change(const std::string& id, const jsonx::Value& line, const std::string& body) {
    return patch("/api/v1/imports/" + id + "/lines/" + jsonx::Str(line, "id"), body);
  }
};

// Reads the staged import twice, through the listing for its status and summary and by its id for
// the lines, with no line changed in between.
TEST_F(Imports, StagingDecidesEachLineFromTheLedger) {
  const std::string id = stage();
  Answer list = get("/api/v1/imports");
  ASSERT_EQ(list.status, 200) << list.body;
  ASSERT_EQ(ids(list.doc), std::vector<std::string>{id});
  const jsonx::Value& imp = jsonx::List(list.doc, "items")[0];
  EXPECT_EQ(jsonx::Str(imp, "status"), "review");
  EXPECT_EQ(jsonx::Str(imp, "statementKind"), "bank statement");
  EXPECT_TRUE(jsonx::IsNull(imp, "accountId"));
  EXPECT_FALSE(jsonx::Bool(imp, "hasFile"));
  const std::map<std::string, int64_t> counts = {
      {"added", 2},   {"matched", 1}, {"needsLook", 1},  {"notExpense", 1},
      {"notMine", 1}, {"income", 1},  {"repayments", 0}, {"lent", 0}};
  // The summary holds numbers, and they are compared as text because jsonx::Str reads them that
  // way.
  for (const auto& [key, n] : counts)
    EXPECT_EQ(jsonx::Str(imp, "summary", key), std::to_string(n)) << key;

  struct Want {
    int64_t no;
    std::string action, recordAs, reason;
  };
  const Want want[] = {
      {1, "add", "income", "money in: looks like salary"},
      {2, "skip", "expense", "a transfer between your accounts"},
      {3, "match", "expense", "already recorded as \"Coffee\""},
      {4, "add", "expense", "matches the rule \"lidl\" of Groceries"},
      {5, "add", "expense", "matches the \"Not mine\" rule for Ana"},
      {6, "look", "expense", "a large amount with no rule; check what it was"},
      {7, "add", "expense", "a refund with no rule; Other"},
  };
  auto got = lines(id);
  // Has to stop the test when lines are missing, because got[w.no] below would quietly insert an
  // empty value for an absent number.
  ASSERT_EQ(got.size(), 7u);
  for (const Want& w : want) {
    const jsonx::Value& l = got[w.no];
    SCOPED_TRACE(w.no);
    EXPECT_EQ(jsonx::Str(l, "action"), w.action);
    EXPECT_EQ(jsonx::Str(l, "recordAs"), w.recordAs);
    EXPECT_EQ(jsonx::Str(l, "reason"), w.reason);
  }
  EXPECT_EQ(jsonx::Str(got[1], "incomeKind"), "salary");
  // The statement said "300"; amounts come back with two decimals.
  EXPECT_EQ(jsonx::Str(got[2], "amount"), "300.00");
  EXPECT_EQ(jsonx::Str(got[4], "categoryId"), kGroceries);
  // The Ana rule sets both the owner and the person's label, while the line itself stays an
  // expense to add.
  EXPECT_EQ(jsonx::Str(got[5], "owner"), "other");
  EXPECT_EQ(jsonx::Str(got[5], "personLabel"), "Ana");
  EXPECT_EQ(jsonx::Str(got[7], "kind"), "refund");
  EXPECT_EQ(jsonx::Str(got[7], "categoryId"), kOther);

  EXPECT_EQ(get("/api/v1/imports/nope").status, 404);
  EXPECT_EQ(del("/api/v1/imports/" + id + "/file").status, 404);  // staged from a chat's text
}

TEST_F(Imports, LineChangesInferWhatTheServiceWould) {
  // Recorded already: an income on the transfer's day with its amount.
  ASSERT_EQ(post("/api/v1/income", R"({"amount": "300", "description": "Rent in",
                                        "occurredOn": "2026-11-03", "kind": "rent"})")
                .status,
            201);
  const std::string id = stage();
  auto l = lines(id);
  struct Case {
    int64_t no;
    std::string body, action, recordAs;
  };
  const Case cases[] = {
      // A skipped line turned into income that is recorded becomes a match.
      {2, R"({"recordAs": "income"})", "match", "income"},
      // ... but asking to add it records it again.
      {2, R"({"recordAs": "income", "action": "add"})", "add", "income"},
      // A new type on a line that needs a look adds it.
      {6, R"({"recordAs": "lent", "personLabel": "Bob"})", "add", "lent"},
      // On a line that is added the action stays.
      {4, R"({"recordAs": "repayment", "personLabel": "Ana"})", "add", "repayment"},
      {4, R"({"recordAs": "expense", "action": "skip"})", "skip", "expense"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Answer a = change(id, l[c.no], c.body);
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(jsonx::Str(a.doc, "line", "action"), c.action);
    EXPECT_EQ(jsonx::Str(a.doc, "line", "recordAs"), c.recordAs);
    // A match gets its own reason; any other outcome in the table is put down to the user, even
    // where the action was inferred.
    EXPECT_EQ(jsonx::Str(a.doc, "line", "reason"),
              c.action == "match" ? "already recorded" : "changed by you");
  }
  // Read afresh, since l still holds the lines as staged. The kind is "other", not the "rent" of
  // the recorded income with the same day and amount.
  EXPECT_EQ(jsonx::Str(lines(id)[2], "incomeKind"), "other");

  // Line ids are found whatever their case.
  std::string upper = jsonx::Str(l[7], "id");
  for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  Answer cased = patch("/api/v1/imports/" + id + "/lines/" + upper, R"({"owner": "other"})");
  ASSERT_EQ(cased.status, 200) << cased.body;
  EXPECT_EQ(jsonx::Str(cased.doc, "import", "summary", "notMine"), "2");

  const std::pair<std::string, std::string> refused[] = {
      {"{}", "nothing to change"},
      {R"({"action": "drop"})", "action"},
      {R"({"recordAs": "gift"})", "recordAs"},
      {R"({"incomeKind": "lottery"})", "incomeKind"},
      {R"({"owner": "theirs"})", "owner"},
      {R"({"amount": "-4"})", "amount"},
      {R"({"categoryId": "nope"})", "categoryId"},
      {R"({"action": "match"})", "nothing recorded matches line 1"},
      {R"({"recordAs": "repayment", "personLabel": "  "})", "personLabel"},
  };
  for (const auto& [body, says] : refused) expectInvalid(change(id, l[1], body), says, body);
  EXPECT_EQ(patch("/api/v1/imports/" + id + "/lines/nope", R"({"owner": "mine"})").status, 404);
}

// Walks one import through its whole cycle: refused while a line needs a look, confirmed, locked,
// undone, confirmed again and undone by way of the change history.
TEST_F(Imports, ConfirmWritesOneBatchAndUndoTakesItBack) {
  const std::string id = stage();
  auto l = lines(id);
  Answer early = post("/api/v1/imports/" + id + "/confirm", "");
  EXPECT_EQ(early.status, 409) << early.body;
  EXPECT_EQ(jsonx::Str(early.doc, "error", "message"),
            "1 line still needs a look (line 6); change the action first");

  ASSERT_EQ(change(id, l[6], R"({"action": "add"})").status, 200);
  ASSERT_EQ(change(id, l[2], R"({"recordAs": "lent", "personLabel": "Bob"})").status, 200);
  ASSERT_EQ(change(id, l[7], R"({"recordAs": "repayment", "personLabel": "ana"})").status, 200);
  // Counted here so that the check after the confirm is for one more batch, whatever the setup
  // wrote before.
  const size_t batchesBefore = jsonx::List(sb->ledger(), "batches").size();

  Answer done = post("/api/v1/imports/" + id + "/confirm", "");
  ASSERT_EQ(done.status, 200) << done.body;
  EXPECT_EQ(jsonx::Str(done.doc, "import", "status"), "confirmed");
  // batches and the pointers in byDescription refer into this copy, so it must stay unchanged
  // until the last of them has been used; the assignment after the undo comes later than that.
  jsonx::Value led = sb->ledger();
  const auto& batches = jsonx::List(led, "batches");
  ASSERT_EQ(batches.size(), batchesBefore + 1);
  EXPECT_EQ(jsonx::Str(done.doc, "batchId"), jsonx::Str(batches.back(), "id"));
  // Three expenses, the income, Bob (new) and his lent entry, Ana's repayment.
  EXPECT_EQ(jsonx::List(batches.back(), "changes").size(), 7u);

  std::map<std::string, const jsonx::Value*> byDescription;
  for (const auto& e : jsonx::List(led, "expenses"))
    byDescription[jsonx::Str(e, "description")] = &e;
  ASSERT_EQ(byDescription.size(), 4u);  // the seeded coffee and three lines
  EXPECT_EQ(jsonx::Str(*byDescription["LIDL 123"], "categoryId"), kGroceries);
  EXPECT_EQ(jsonx::Str(*byDescription["LIDL 123"], "importId"), id);
  EXPECT_EQ(jsonx::Str(*byDescription["Pizza night ANA"], "owner"), "other");
  EXPECT_EQ(jsonx::Str(*byDescription["Big TV"], "amount"), "1500.00");
  ASSERT_EQ(jsonx::List(led, "income").size(), 1u);
  EXPECT_EQ(jsonx::Str(jsonx::List(led, "income")[0], "kind"), "salary");
  EXPECT_EQ(jsonx::Str(jsonx::List(led, "income")[0], "amount"), "2500.00");
  std::map<std::string, std::string> entries;  // kind -> amount
  for (const auto& e : jsonx::List(led, "people-entries"))
    entries[jsonx::Str(e, "kind")] = jsonx::Str(e, "amount");
  EXPECT_EQ(entries, (std::map<std::string, std::string>{{"lent", "300.00"}, {"repaid", "2.00"}}));
  EXPECT_EQ(jsonx::List(led, "people").size(), 2u);  // Ana was known; Bob is new

  // While the import is confirmed its lines and account are locked, and a second confirm can't
  // write the lines twice.
  EXPECT_EQ(change(id, l[1], R"({"owner": "other"})").status, 409);
  EXPECT_EQ(patch("/api/v1/imports/" + id, R"({"accountId": null})").status, 409);
  EXPECT_EQ(post("/api/v1/imports/" + id + "/confirm", "").status, 409);

  // What this route does depends on the status: a confirmed import goes back to review, and one in
  // review is discarded.
  Answer undone = post("/api/v1/imports/" + id + "/undo", "");
  ASSERT_EQ(undone.status, 200) << undone.body;
  EXPECT_EQ(jsonx::Str(undone.doc, "import", "status"), "review");
  led = sb->ledger();
  // The coffee from the seed remains, and so does Ana below; Bob was created by the batch and goes
  // with it.
  EXPECT_EQ(jsonx::List(led, "expenses").size(), 1u);
  EXPECT_TRUE(jsonx::List(led, "income").empty());
  EXPECT_TRUE(jsonx::List(led, "people-entries").empty());
  EXPECT_EQ(jsonx::List(led, "people").size(), 1u);
  // Undoing keeps the batch in the history and stamps it instead of removing it.
  EXPECT_FALSE(jsonx::IsNull(jsonx::List(led, "batches").back(), "undoneAt"));

  // Confirmed again, and undone through the history: the import follows.
  Answer again = post("/api/v1/imports/" + id + "/confirm", "");
  ASSERT_EQ(again.status, 200) << again.body;
  ASSERT_EQ(post("/api/v1/changes/" + jsonx::Str(again.doc, "batchId") + "/undo", "").status, 200);
  // The batch is already undone here, and the import's own undo must still end in "review",
  // neither failing nor discarding the import.
  Answer follows = post("/api/v1/imports/" + id + "/undo", "");
  ASSERT_EQ(follows.status, 200) << follows.body;
  EXPECT_EQ(jsonx::Str(follows.doc, "import", "status"), "review");
}

// Sets and clears the account, then undoes an import that was never confirmed, which discards it
// for good.
TEST_F(Imports, DiscardAndTheAccount) {
  const std::string id = stage();
  // kVisa is a credit card account, and the kind of statement follows the account: "bank
  // statement" without one, "card bill" with this one.
  Answer card = patch("/api/v1/imports/" + id, R"({"accountId": ")" + kVisa + R"("})");
  ASSERT_EQ(card.status, 200) << card.body;
  EXPECT_EQ(jsonx::Str(card.doc, "import", "accountId"), kVisa);
  EXPECT_EQ(jsonx::Str(card.doc, "import", "statementKind"), "card bill");
  // An explicit null clears the account, whereas a body without the member, as further down, is
  // refused as nothing to change.
  Answer none = patch("/api/v1/imports/" + id, R"({"accountId": null})");
  ASSERT_EQ(none.status, 200) << none.body;
  EXPECT_TRUE(jsonx::IsNull(jsonx::Get(none.doc, "import"), "accountId"));
  expectInvalid(patch("/api/v1/imports/" + id, R"({"accountId": "nope"})"), "accountId", "unknown");
  expectInvalid(patch("/api/v1/imports/" + id, "{}"), "nothing to change", "empty");

  // Discarding takes nothing back from the ledger, so the number of batches has to stay the same.
  const size_t batches = jsonx::List(sb->ledger(), "batches").size();
  Answer discarded = post("/api/v1/imports/" + id + "/undo", "");
  ASSERT_EQ(discarded.status, 200) << discarded.body;
  EXPECT_EQ(jsonx::Str(discarded.doc, "import", "status"), "discarded");
  EXPECT_EQ(jsonx::List(sb->ledger(), "batches").size(), batches);
  // "discarded" is final: it can be neither undone nor confirmed.
  EXPECT_EQ(post("/api/v1/imports/" + id + "/undo", "").status, 409);
  EXPECT_EQ(post("/api/v1/imports/" + id + "/confirm", "").status, 409);
}

TEST_F(Imports, ListingPagesNewestFirst) {
  std::vector<std::string> made;
  // Inserting at the front keeps made newest first, the order the listing should have. The same
  // statement may be staged repeatedly, and each time gives a new import.
  for (int i = 0; i < 3; ++i) made.insert(made.begin(), stage());
  Answer first = get("/api/v1/imports?limit=2");
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(ids(first.doc), (std::vector<std::string>{made[0], made[1]}));
  // Three imports at two a page leave one for the second page, whose empty cursor marks the end.
  Answer rest = get("/api/v1/imports?limit=2&cursor=" + jsonx::Str(first.doc, "nextCursor"));
  EXPECT_EQ(ids(rest.doc), std::vector<std::string>{made[2]});
  EXPECT_EQ(jsonx::Str(rest.doc, "nextCursor"), "");
  // A limit of zero and a cursor the service didn't issue are refused, not replaced by a default.
  EXPECT_EQ(get("/api/v1/imports?limit=0").status, 400);
  EXPECT_EQ(get("/api/v1/imports?cursor=forged").status, 400);
}

}  // namespace
}  // namespace budgora::sandbox::testing
