// Expense writes over HTTP: create, get, change and delete, their change
// batches, currency conversion and the validation of every member.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "ledger_helpers.h"

namespace budgora::sandbox::testing {
namespace {

using Expenses = LedgerTest;

// These tests write expenses over HTTP and check each write twice: in the answer, and in the
// ledger read directly from the sandbox. The ledger shows what an answer alone cannot: the change
// batches, each holding the expense before and after, and the fact that a refused request left
// nothing behind. The tables of bad input pair a body with the member the error must name. The
// conversion tests switch the main currency by seeding. `kCoffee` is the smallest valid body and
// serves wherever the content does not matter.
const std::string kCoffee =
    R"({"amount":"12.50","description":"Coffee","occurredOn":"2026-03-04"})";

TEST_F(Expenses, CreateAnswersTheStoredExpenseAndRecordsABatch) {
  Answer a = post("/api/v1/expenses", kCoffee);
  ASSERT_EQ(a.status, 201) << a.body;
  const jsonx::Value& e = jsonx::Get(a.doc, "expense");
  const std::string id = jsonx::Str(e, "id");
  EXPECT_EQ(id.size(), 36u);
  // Version 4 UUIDs have the digit 4 at index 14: eight digits, a dash, four digits and a dash
  // come before it.
  EXPECT_EQ(id[14], '4');
  EXPECT_EQ(jsonx::Str(e, "amount"), "12.50");
  EXPECT_TRUE(jsonx::Get(e, "amount").isString());  // money is text, never a number
  EXPECT_EQ(jsonx::Str(e, "description"), "Coffee");
  EXPECT_EQ(jsonx::Str(e, "occurredOn"), "2026-03-04");
  EXPECT_EQ(jsonx::Str(e, "kind"), "expense");
  EXPECT_EQ(jsonx::Str(e, "owner"), "mine");
  EXPECT_EQ(jsonx::Str(e, "categoryId"), kOther);  // the default category
  EXPECT_EQ(jsonx::Str(e, "source"), "cli");
  // Optional members come in two kinds. These three are present and null when unset, while those
  // in the next list are left out altogether, so a client can tell the two apart.
  for (const char* cleared : {"note", "otherLabel", "accountId"}) {
    ASSERT_TRUE(jsonx::Obj(e)->contains(cleared)) << cleared;
    EXPECT_TRUE(jsonx::IsNull(e, cleared)) << cleared;
  }
  for (const char* absent :
       {"originalCurrency", "originalAmount", "fxRate", "cardLast4", "installmentNo", "importId"})
    EXPECT_FALSE(jsonx::Obj(e)->contains(absent)) << absent;
  EXPECT_EQ(jsonx::Str(e, "createdAt").back(), 'Z');
  // A new expense has equal stamps. `updatedAt` moves ahead with the first change, which the
  // change test checks.
  EXPECT_EQ(jsonx::Str(e, "createdAt"), jsonx::Str(e, "updatedAt"));

  // GET gives the same object; the ledger holds it and one batch with it as "after".
  Answer got = get("/api/v1/expenses/" + id);
  ASSERT_EQ(got.status, 200);
  EXPECT_EQ(jsonx::Get(got.doc, "expense"), e);
  jsonx::Value l = sb->ledger();
  ASSERT_EQ(jsonx::List(l, "expenses").size(), 1u);
  const auto& batches = jsonx::List(l, "batches");
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(jsonx::Str(batches[0], "id"), jsonx::Str(a.doc, "batchId"));
  EXPECT_FALSE(jsonx::Str(batches[0], "summary").empty());
  const auto& changes = jsonx::List(batches[0], "changes");
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(jsonx::Str(changes[0], "entity"), "expense");
  EXPECT_EQ(jsonx::Str(changes[0], "id"), id);
  // A null `before` marks a creation. A deletion is the mirror image, with a null `after`.
  EXPECT_TRUE(jsonx::IsNull(changes[0], "before"));
  EXPECT_EQ(jsonx::Get(changes[0], "after"), e);
}

TEST_F(Expenses, CreateTakesEveryMember) {
  // The body also carries members a client may not set, or that do not exist. They are ignored and
  // do not cause a refusal, so the answer is still 201.
  Answer a =
      post("/api/v1/expenses", R"({"amount":"30","description":"Dinner","occurredOn":"2026-02-28",)"
                               R"("categoryId":")" +
                                   kGifts + R"(","note":"with Ana","accountId":")" + kVisa +
                                   R"(","kind":"refund","owner":"other","otherLabel":"Ana",)"
                                   R"("source":"forged","id":"mine","extra":[1,2]})");
  ASSERT_EQ(a.status, 201) << a.body;
  const jsonx::Value& e = jsonx::Get(a.doc, "expense");
  // Amounts are stored with two decimals, whatever was typed.
  EXPECT_EQ(jsonx::Str(e, "amount"), "30.00");
  EXPECT_EQ(jsonx::Str(e, "categoryId"), kGifts);  // archived categories still take expenses
  EXPECT_EQ(jsonx::Str(e, "note"), "with Ana");
  EXPECT_EQ(jsonx::Str(e, "accountId"), kVisa);
  EXPECT_EQ(jsonx::Str(e, "kind"), "refund");
  EXPECT_EQ(jsonx::Str(e, "owner"), "other");
  EXPECT_EQ(jsonx::Str(e, "otherLabel"), "Ana");
  // Stored members are the service's: a body cannot set them.
  EXPECT_EQ(jsonx::Str(e, "source"), "cli");
  EXPECT_NE(jsonx::Str(e, "id"), "mine");
  EXPECT_FALSE(jsonx::Obj(e)->contains("extra"));
}

TEST_F(Expenses, ForeignAmountsAreConvertedWithTheirRate) {
  // One conversion: the main currency, the part of the body that varies, and what must be stored.
  // A null `original` means that the currency is already the main one and nothing is converted.
  struct Case {
    const char* main;
    const char* body;
    const char* amount;
    const char* original;
    const char* currency;
    const char* rate;
  };
  // The stored amount is the typed one times the rate, rounded to cents: 12.50 × 0.92 = 11.50, and
  // 10 × 1.271739 = 12.71739, which becomes 12.72. The smallest case, 0.05 × 0.17 = 0.0085, rounds
  // up to 0.01. The GBP to USD rate is a cross rate through EUR: 1.17 / 0.92 = 1.271739.
  const Case cases[] = {
      {"EUR", R"("amount":"12.50","currency":"USD")", "11.50", "12.50", "USD", "0.92"},
      {"EUR", R"("amount":"1000","currency":"JPY")", "6.10", "1000.00", "JPY", "0.0061"},
      {"USD", R"("amount":"10","currency":"GBP")", "12.72", "10.00", "GBP", "1.271739"},
      {"EUR", R"("amount":"0.05","currency":"BRL")", "0.01", "0.05", "BRL", "0.17"},  // 0.0085
      {"EUR", R"("amount":"7.25","currency":"EUR")", "7.25", nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    // Only the user's main currency changes between cases. The expenses made earlier are not
    // looked at again.
    seed(std::string(R"({"user":{"mainCurrency":")") + c.main + "\"}}");
    Answer a = post("/api/v1/expenses",
                    std::string("{") + c.body + R"(,"description":"x","occurredOn":"2026-01-01"})");
    ASSERT_EQ(a.status, 201) << c.body << a.body;
    const jsonx::Value& e = jsonx::Get(a.doc, "expense");
    EXPECT_EQ(jsonx::Str(e, "amount"), c.amount) << c.body;
    // An expense in the main currency carries no trace of conversion: the members are absent, not
    // null.
    if (!c.original) {
      EXPECT_FALSE(jsonx::Obj(e)->contains("originalCurrency")) << c.body;
      EXPECT_FALSE(jsonx::Obj(e)->contains("fxRate")) << c.body;
      continue;
    }
    EXPECT_EQ(jsonx::Str(e, "originalAmount"), c.original) << c.body;
    EXPECT_EQ(jsonx::Str(e, "originalCurrency"), c.currency) << c.body;
    EXPECT_EQ(jsonx::Str(e, "fxRate"), c.rate) << c.body;
  }

  // Amounts that cannot be stored in the main currency are refused.
  seed(R"({"user":{"mainCurrency":"JPY"}})");
  // At 0.0061 EUR to the yen this would be about 164 trillion yen. The typed amount is shorter
  // than that, so the limit has to be checked after the conversion.
  expectInvalid(post("/api/v1/expenses", R"({"amount":"999999999999","currency":"EUR",)"
                                         R"("description":"x","occurredOn":"2026-01-01"})"),
                "amount", "too large after conversion");
  seed(R"({"user":{"mainCurrency":"EUR"}})");
  // 0.01 × 0.0061 = 0.000061, which rounds to zero. Zero is not a valid amount, so the request is
  // refused and not stored as 0.00.
  expectInvalid(post("/api/v1/expenses", R"({"amount":"0.01","currency":"JPY",)"
                                         R"("description":"x","occurredOn":"2026-01-01"})"),
                "amount", "converts to nothing");
  seed(R"({"user":{"mainCurrency":"XAU"}})");
  // Here the typed currency is known and the main one has no rate, yet the error names `currency`,
  // the member the client can change.
  expectInvalid(post("/api/v1/expenses", R"({"amount":"1","currency":"USD",)"
                                         R"("description":"x","occurredOn":"2026-01-01"})"),
                "currency", "no rate to the main currency");
}

TEST_F(Expenses, CreateValidatesEveryMember) {
  // Each body has a single bad member, so the member named in the error is unambiguous. Amounts
  // must be text: the number 12.5 is refused although "12.5" would have a readable value. A
  // description of blanks counts as empty, and dates must exist in the calendar and be written
  // with two-digit months and days.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"description":"x","occurredOn":"2026-01-01"})", "amount"},
      {R"({"amount":"$12.50","description":"x","occurredOn":"2026-01-01"})", "amount"},
      {R"({"amount":"12.505","description":"x","occurredOn":"2026-01-01"})", "amount"},
      {R"({"amount":"-3","description":"x","occurredOn":"2026-01-01"})", "amount"},
      {R"({"amount":"0","description":"x","occurredOn":"2026-01-01"})", "amount"},
      {R"({"amount":"0.00","description":"x","occurredOn":"2026-01-01"})", "amount"},
      {R"({"amount":"","description":"x","occurredOn":"2026-01-01"})", "amount"},
      {R"({"amount":12.5,"description":"x","occurredOn":"2026-01-01"})", "amount"},
      {R"({"amount":null,"description":"x","occurredOn":"2026-01-01"})", "amount"},
      {R"({"amount":"1e3","description":"x","occurredOn":"2026-01-01"})", "amount"},
      {R"({"amount":"12345678901234567890","description":"x","occurredOn":"2026-01-01"})",
       "amount"},
      {R"({"amount":"1","occurredOn":"2026-01-01"})", "description"},
      {R"({"amount":"1","description":"  \t","occurredOn":"2026-01-01"})", "description"},
      {R"({"amount":"1","description":5,"occurredOn":"2026-01-01"})", "description"},
      {R"({"amount":"1","description":"x"})", "occurredOn"},
      {R"({"amount":"1","description":"x","occurredOn":"2026-02-30"})", "occurredOn"},
      {R"({"amount":"1","description":"x","occurredOn":"2026-1-5"})", "occurredOn"},
      {R"({"amount":"1","description":"x","occurredOn":20260101})", "occurredOn"},
      {R"({"amount":"1","description":"x","occurredOn":"2026-01-01","currency":"usd"})",
       "currency"},
      {R"({"amount":"1","description":"x","occurredOn":"2026-01-01","currency":"XYZ"})",
       "currency"},
      {R"({"amount":"1","description":"x","occurredOn":"2026-01-01","categoryId":"nope"})",
       "categoryId"},
      {R"({"amount":"1","description":"x","occurredOn":"2026-01-01","categoryId":null})",
       "categoryId"},
      {R"({"amount":"1","description":"x","occurredOn":"2026-01-01","accountId":"nope"})",
       "accountId"},
      {R"({"amount":"1","description":"x","occurredOn":"2026-01-01","accountId":7})", "accountId"},
      {R"({"amount":"1","description":"x","occurredOn":"2026-01-01","kind":"income"})", "kind"},
      {R"({"amount":"1","description":"x","occurredOn":"2026-01-01","owner":"Mine"})", "owner"},
      {R"({"amount":"1","description":"x","occurredOn":"2026-01-01","note":{}})", "note"},
      {R"({"amount":"1","description":"x","occurredOn":"2026-01-01","otherLabel":[]})",
       "otherLabel"},
  };
  for (const auto& [body, member] : cases)
    expectInvalid(post("/api/v1/expenses", body), member, body);
  // Length is limited too, and 5000 characters are over the limit.
  expectInvalid(
      post("/api/v1/expenses", R"({"amount":"1","description":")" + std::string(5000, 'x') +
                                   R"(","occurredOn":"2026-01-01"})"),
      "description", "a very long description");
  // These are not JSON objects at all, so no member is to blame and only the error code is
  // checked.
  for (const char* body : {"", "[1]", "not json", "\"text\"", "{\"amount\":"}) {
    Answer a = post("/api/v1/expenses", body);
    EXPECT_EQ(a.status, 400) << body;
    EXPECT_EQ(jsonx::Str(a.doc, "error", "code"), "VALIDATION") << body;
  }
  // Nothing was written by any of them.
  EXPECT_TRUE(jsonx::List(sb->ledger(), "expenses").empty());
  // A refused request must not leave a batch either, or the history would show a change that never
  // happened.
  EXPECT_TRUE(jsonx::List(sb->ledger(), "batches").empty());
}

TEST_F(Expenses, ChangeAppliesOnlyTheGivenMembersAndRecordsBeforeAndAfter) {
  Answer made =
      post("/api/v1/expenses", R"({"amount":"20","description":"Lunch","occurredOn":"2026-03-01",)"
                               R"("note":"n","accountId":")" +
                                   kVisa + R"(","owner":"other","otherLabel":"Leo"})");
  ASSERT_EQ(made.status, 201);
  // Kept as a value of its own, because it is compared below with the `before` recorded in the
  // batch, after the stored expense has changed.
  const jsonx::Value before = jsonx::Get(made.doc, "expense");
  const std::string path = "/api/v1/expenses/" + jsonx::Str(before, "id");

  // Null and absent mean different things in a change: null clears `note`, `accountId` and
  // `otherLabel`, while `amount` and `occurredOn` are not mentioned and must stay as they were.
  Answer a = patch(path, R"({"description":"Team lunch","note":null,"accountId":null,)"
                         R"("otherLabel":null,"owner":"mine","categoryId":")" +
                             kWork + "\"}");
  ASSERT_EQ(a.status, 200) << a.body;
  const jsonx::Value& e = jsonx::Get(a.doc, "expense");
  EXPECT_EQ(jsonx::Str(e, "description"), "Team lunch");
  EXPECT_EQ(jsonx::Str(e, "categoryId"), kWork);
  EXPECT_EQ(jsonx::Str(e, "owner"), "mine");
  for (const char* cleared : {"note", "otherLabel", "accountId"}) {
    EXPECT_TRUE(jsonx::Obj(e)->contains(cleared)) << cleared;
    EXPECT_TRUE(jsonx::IsNull(e, cleared)) << cleared;
  }
  EXPECT_EQ(jsonx::Str(e, "amount"), "20.00");  // untouched
  EXPECT_EQ(jsonx::Str(e, "occurredOn"), "2026-03-01");
  EXPECT_EQ(jsonx::Str(e, "createdAt"), jsonx::Str(before, "createdAt"));
  // The stamps are compared as text. The comparison is strict, so a change right after the
  // creation must still get a later stamp.
  EXPECT_GT(jsonx::Str(e, "updatedAt"), jsonx::Str(before, "updatedAt"));
  EXPECT_EQ(jsonx::Get(get(path).doc, "expense"), e);

  const jsonx::Value l = sb->ledger();
  const auto& batches = jsonx::List(l, "batches");
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(jsonx::Str(batches[1], "id"), jsonx::Str(a.doc, "batchId"));
  // Each write has a batch of its own; a change is not added to the batch that created the
  // expense.
  EXPECT_NE(jsonx::Str(batches[1], "id"), jsonx::Str(batches[0], "id"));
  const auto& changes = jsonx::List(batches[1], "changes");
  ASSERT_EQ(changes.size(), 1u);
  // The batch holds the complete expense on both sides, including the members that did not change.
  EXPECT_EQ(jsonx::Get(changes[0], "before"), before);
  EXPECT_EQ(jsonx::Get(changes[0], "after"), e);
}

TEST_F(Expenses, ChangeReconvertsAmountsAndCurrencies) {
  Answer made = post("/api/v1/expenses", R"({"amount":"10","currency":"USD","description":"Book",)"
                                         R"("occurredOn":"2026-03-01"})");
  ASSERT_EQ(made.status, 201);
  const std::string path = "/api/v1/expenses/" + jsonx::Str(made.doc, "expense", "id");
  EXPECT_EQ(jsonx::Str(made.doc, "expense", "amount"), "9.20");

  // One change and the state it must leave. The steps run in order on the same expense, so each
  // starts from the result of the one before.
  struct Step {
    const char* body;
    const char* amount;
    const char* original;  // nullptr: no original amount any more
    const char* currency;
  };
  // Step by step: 20 × 1.17 = 23.40. A currency alone is applied to the typed 20 and not to the
  // converted 23.40, so 20 × 0.92 = 18.40. An amount alone is taken in EUR and drops the original.
  // The 5.00 then counts as typed, so as yen it gives 5 × 0.0061 = 0.0305, stored as 0.03. Going
  // back to EUR restores 5.00, because the original amount was kept.
  const Step steps[] = {
      {R"({"amount":"20","currency":"GBP"})", "23.40", "20.00", "GBP"},
      {R"({"currency":"USD"})", "18.40", "20.00", "USD"},  // the typed 20 was dollars
      {R"({"amount":"5"})", "5.00", nullptr, nullptr},     // alone: in the main currency
      {R"({"currency":"JPY"})", "0.03", "5.00", "JPY"},
      {R"({"currency":"EUR"})", "5.00", nullptr, nullptr},
  };
  for (const auto& s : steps) {
    Answer a = patch(path, s.body);
    ASSERT_EQ(a.status, 200) << s.body << a.body;
    const jsonx::Value& e = jsonx::Get(a.doc, "expense");
    EXPECT_EQ(jsonx::Str(e, "amount"), s.amount) << s.body;
    // Back in the main currency, the original members must be gone, not left over from the step
    // before.
    if (s.original) {
      EXPECT_EQ(jsonx::Str(e, "originalAmount"), s.original) << s.body;
      EXPECT_EQ(jsonx::Str(e, "originalCurrency"), s.currency) << s.body;
    } else {
      EXPECT_FALSE(jsonx::Obj(e)->contains("originalAmount")) << s.body;
      EXPECT_FALSE(jsonx::Obj(e)->contains("fxRate")) << s.body;
    }
  }
}

TEST_F(Expenses, ChangeRefusesBadInputAndUnknownIds) {
  Answer made = post("/api/v1/expenses", kCoffee);
  ASSERT_EQ(made.status, 201);
  const jsonx::Value original = jsonx::Get(made.doc, "expense");
  const std::string path = "/api/v1/expenses/" + jsonx::Str(original, "id");

  // An empty body counts as an empty change here, and a body with only unknown members amounts to
  // the same. Neither may write a batch.
  for (const char* nothing : {"{}", "", R"({"unknown":1})"}) {
    Answer a = patch(path, nothing);
    EXPECT_EQ(a.status, 400) << nothing;
    EXPECT_EQ(jsonx::Str(a.doc, "error", "message"), "nothing to change") << nothing;
  }
  // Null is refused for members that an expense cannot be without. It clears only the optional
  // ones.
  const std::pair<const char*, const char*> bad[] = {
      {R"({"amount":null})", "amount"},
      {R"({"amount":"1.234"})", "amount"},
      {R"({"description":null})", "description"},
      {R"({"description":""})", "description"},
      {R"({"occurredOn":null})", "occurredOn"},
      {R"({"kind":null})", "kind"},
      {R"({"currency":"eur"})", "currency"},
      {R"({"categoryId":"missing"})", "categoryId"},
      {R"({"accountId":"missing"})", "accountId"},
      // One bad member spoils the whole change.
      {R"({"description":"ok","owner":"nobody"})", "owner"},
  };
  for (const auto& [body, member] : bad) expectInvalid(patch(path, body), member, body);
  // The expense must equal its first version in full, `updatedAt` included, and the creation is
  // still the only batch.
  EXPECT_EQ(jsonx::Get(get(path).doc, "expense"), original);
  EXPECT_EQ(jsonx::List(sb->ledger(), "batches").size(), 1u);

  // An id that is not a UUID and a well-formed one that does not exist get the same answer, with
  // the id repeated in the message.
  for (const char* id : {"nope", "00000000-0000-4000-8000-000000000000"}) {
    Answer a = patch(std::string("/api/v1/expenses/") + id, R"({"description":"x"})");
    EXPECT_EQ(a.status, 404) << id;
    EXPECT_EQ(jsonx::Str(a.doc, "error", "code"), "NOT_FOUND");
    EXPECT_EQ(jsonx::Str(a.doc, "error", "message"), std::string("no expense ") + id);
  }
}

TEST_F(Expenses, DeleteRemovesAndRecordsTheExpense) {
  Answer made = post("/api/v1/expenses", kCoffee);
  ASSERT_EQ(made.status, 201);
  // Taken before the delete, since the service no longer returns the expense afterwards and the
  // batch has to be compared with it.
  const jsonx::Value e = jsonx::Get(made.doc, "expense");
  const std::string path = "/api/v1/expenses/" + jsonx::Str(e, "id");

  Answer a = del(path);
  ASSERT_EQ(a.status, 200) << a.body;
  EXPECT_TRUE(jsonx::Bool(a.doc, "ok"));
  const std::string batch = jsonx::Str(a.doc, "batchId");
  EXPECT_FALSE(batch.empty());
  EXPECT_EQ(get(path).status, 404);
  // Deleting twice is an error, not a silent success, and the batch count below shows that the
  // second attempt recorded nothing.
  EXPECT_EQ(del(path).status, 404);
  EXPECT_EQ(jsonx::Str(get(path).doc, "error", "message"), "no expense " + jsonx::Str(e, "id"));

  jsonx::Value l = sb->ledger();
  EXPECT_TRUE(jsonx::List(l, "expenses").empty());
  const auto& batches = jsonx::List(l, "batches");
  ASSERT_EQ(batches.size(), 2u);  // the delete after the create, and no batch for the 404
  EXPECT_EQ(jsonx::Str(batches[1], "id"), batch);
  const auto& changes = jsonx::List(batches[1], "changes");
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(jsonx::Get(changes[0], "before"), e);
  EXPECT_TRUE(jsonx::IsNull(changes[0], "after"));
}

// Writes from many clients at once, as the batch runner sends them: each is
// one expense and one batch, and the listing stays in order.
TEST_F(Expenses, ConcurrentWritesAreEachRecordedOnce) {
  constexpr int kThreads = 8, kEach = 25;
  std::vector<std::thread> threads;
  // Each thread writes only its own element, so no lock is needed. The main thread reads the
  // counts after the joins.
  std::vector<int> created(kThreads, 0);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Every thread has its own client, so the requests really overlap at the server and do not
      // queue on one shared client.
      Peer own(sb->baseURL());
      for (int i = 0; i < kEach; ++i) {
        // `1 + i % 9` stays between 1 and 9, so appending it to `2026-03-0` gives a valid date.
        // Nine days for 200 writes make many expenses share a day, which leaves their order to the
        // creation time.
        std::string body = R"({"amount":"1.25","description":"t)" + std::to_string(t) +
                           R"(","occurredOn":"2026-03-0)" + std::to_string(1 + i % 9) + "\"}";
        auto r = own.cli.Post("/api/v1/expenses", auth, body, "application/json");
        // Failures are only counted here, and the main thread compares the totals with `kEach`
        // once the threads are done.
        if (r && r->status == 201) ++created[t];
      }
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(created[t], kEach) << t;

  const jsonx::Value l = sb->ledger();
  const auto& ex = jsonx::List(l, "expenses");
  // 8 threads × 25 writes = 200 expenses and as many batches: fewer would mean a lost write, more
  // a write recorded twice.
  ASSERT_EQ(ex.size(), size_t{kThreads * kEach});
  EXPECT_EQ(jsonx::List(l, "batches").size(), size_t{kThreads * kEach});
  std::set<std::string> ids, stamps;
  for (const auto& e : ex) {
    ids.insert(jsonx::Str(e, "id"));
    stamps.insert(jsonx::Str(e, "createdAt"));
  }
  // Sets drop duplicates, so equal sizes mean that no id, and below no creation time, occurs
  // twice.
  EXPECT_EQ(ids.size(), ex.size());
  EXPECT_EQ(stamps.size(), ex.size());  // every write has its own creation time
  for (size_t i = 1; i < ex.size(); ++i) {
    auto key = [](const jsonx::Value& e) {
      return std::tuple(jsonx::Str(e, "occurredOn"), jsonx::Str(e, "createdAt"),
                        jsonx::Str(e, "id"));
    };
    // The ledger keeps its expenses in listing order. Each key must be strictly smaller than the
    // one before, which covers writes that arrived out of step.
    EXPECT_GT(key(ex[i - 1]), key(ex[i])) << i;
  }
}

TEST_F(Expenses, RoutesNeedTheBearerToken) {
  for (const char* path : {"/api/v1/expenses", "/api/v1/categories", "/api/v1/expenses/x"}) {
    auto r = peer->cli.Get(path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401) << path;
  }
  // The body is valid, so the missing token is the only reason for the refusal.
  auto r = peer->cli.Post("/api/v1/expenses", kCoffee, "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401);
  EXPECT_TRUE(jsonx::List(sb->ledger(), "expenses").empty());
}

}  // namespace
}  // namespace budgora::sandbox::testing
