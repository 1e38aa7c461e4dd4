// The ledger's defaults, its read-only lists, seeding, generated expenses and
// the control routes that expose them.
#include <gtest/gtest.h>

#include <set>

#include "ledger_helpers.h"

namespace budgora::sandbox::testing {
namespace {

using LedgerData = LedgerTest;

// Pins the defaults that the ids in ledger_helpers.h rely on; reordering the categories would
// change what those ids mean.
TEST_F(LedgerData, AFreshSandboxHasTheDefaultCategoriesAndAccounts) {
  Answer cats = get("/api/v1/categories");
  ASSERT_EQ(cats.status, 200);
  const auto& items = jsonx::List(cats.doc, "items");
  const std::vector<std::string> names = {"Groceries", "Eating out", "Transport", "Housing",
                                          "Bills",     "Health",     "Shopping",  "Travel",
                                          "Leisure",   "Work",       "Other",     "Gifts"};
  ASSERT_EQ(items.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(jsonx::Str(items[i], "name"), names[i]);
    // The place is padded to two digits: index 0 gives "01", index 9 gives "10". With the ten
    // zeros before it the last group has twelve digits.
    EXPECT_EQ(jsonx::Str(items[i], "id"), std::string("c0000000-0000-4000-8000-0000000000") +
                                              (i < 9 ? "0" : "") + std::to_string(i + 1));
    EXPECT_EQ(jsonx::Str(items[i], "group"), names[i] == "Work" ? "business" : "living");
    // Gifts is archived and still listed, whereas the account list leaves archived ones out unless
    // asked.
    EXPECT_EQ(jsonx::Bool(items[i], "archived"), names[i] == "Gifts");
    EXPECT_FALSE(jsonx::Str(items[i], "colorKey").empty());
  }
  EXPECT_EQ(jsonx::Str(items[0], "colorKey"), "groc");
  EXPECT_EQ(jsonx::Str(items[10], "id"), kOther);

  Answer accounts = get("/api/v1/accounts");
  ASSERT_EQ(accounts.status, 200);
  EXPECT_EQ(ids(accounts.doc), (std::vector<std::string>{kChecking, kVisa}));
  const auto& a = jsonx::List(accounts.doc, "items");
  EXPECT_EQ(jsonx::Str(a[0], "name"), "Checking");
  EXPECT_EQ(jsonx::Str(a[0], "kind"), "checking");
  EXPECT_EQ(jsonx::Str(a[0], "last4"), "");
  EXPECT_EQ(jsonx::Str(a[1], "name"), "Visa");
  EXPECT_EQ(jsonx::Str(a[1], "kind"), "credit_card");
  EXPECT_EQ(jsonx::Str(a[1], "last4"), "1412");

  for (const char* empty : {"/api/v1/people", "/api/v1/subscriptions", "/api/v1/assets",
                            "/api/v1/expenses?owner=all"}) {
    Answer r = get(empty);
    ASSERT_EQ(r.status, 200) << empty;
    // Checks that items is really an array, since an empty list alone might not tell an empty
    // array from a missing member.
    EXPECT_TRUE(jsonx::Get(r.doc, "items").isArray()) << empty;
    EXPECT_TRUE(jsonx::List(r.doc, "items").empty()) << empty;
  }
}

// Seeds items in different states and checks which of them each query flag lets through.
TEST_F(LedgerData, ReadOnlyListsFilterArchivedSoldAndInactive) {
  seed(R"({
    "accounts":[{"id":"a1","name":"Old card","archived":true,"last4":"9999"},{"id":"a2","name":"Main"}],
    "people":[{"id":"p1","label":"Ana","note":"sister"}],
    "subscriptions":[{"id":"s1","name":"Netflix"},{"id":"s2","name":"Gym","status":"paused"},
                     {"id":"s3","name":"Old","status":"cancelled"}],
    "assets":[{"id":"t1","name":"Flat","kind":"property"},
              {"id":"t2","name":"Bitcoin","symbol":"BTC:USD","soldOn":"2025-05-01"},
              {"id":"t3","name":"Car","archived":true},
              {"id":"t4","name":"Boat","archived":true,"soldOn":"2024-01-01"}]})");
  using Ids = std::vector<std::string>;
  // The two asset flags work separately, so t4, both archived and sold, shows up just when both
  // are set. Subscriptions are unfiltered without a status, the same as "all". s1 was seeded
  // without one and counts as active.
  const std::pair<const char*, Ids> cases[] = {
      {"/api/v1/accounts", {"a2"}},
      {"/api/v1/accounts?includeArchived=true", {"a1", "a2"}},
      {"/api/v1/people", {"p1"}},
      {"/api/v1/subscriptions", {"s1", "s2", "s3"}},
      {"/api/v1/subscriptions?status=active", {"s1"}},
      {"/api/v1/subscriptions?status=all", {"s1", "s2", "s3"}},
      {"/api/v1/subscriptions?status=paused", {"s2"}},
      {"/api/v1/assets", {"t1"}},
      {"/api/v1/assets?includeSold=true", {"t1", "t2"}},
      {"/api/v1/assets?includeArchived=true", {"t1", "t3"}},
      {"/api/v1/assets?includeSold=true&includeArchived=true", {"t1", "t2", "t3", "t4"}},
  };
  for (const auto& [path, want] : cases) {
    Answer r = get(path);
    ASSERT_EQ(r.status, 200) << path;
    EXPECT_EQ(ids(r.doc), want) << path;
  }
  // Seeded items keep their own members and get the defaults for the rest.
  const Answer peopleAnswer = get("/api/v1/people");
  const auto& people = jsonx::List(peopleAnswer.doc, "items");
  ASSERT_EQ(people.size(), 1u);
  EXPECT_EQ(jsonx::Str(people[0], "note"), "sister");
  EXPECT_FALSE(jsonx::Bool(people[0], "settlesUp"));
  Answer assets = get("/api/v1/assets?includeSold=true&includeArchived=true");
  const auto& t = jsonx::List(assets.doc, "items");
  EXPECT_EQ(jsonx::Str(t[0], "kind"), "property");
  EXPECT_EQ(jsonx::Str(t[0], "symbol"), "");
  EXPECT_FALSE(jsonx::Bool(t[0], "archived"));
  // The member has to be there with a null value, not be left out.
  EXPECT_TRUE(jsonx::Obj(t[0])->contains("soldOn"));
  EXPECT_TRUE(jsonx::IsNull(t[0], "soldOn"));
  EXPECT_EQ(jsonx::Str(t[1], "symbol"), "BTC:USD");
  EXPECT_EQ(jsonx::Str(get("/api/v1/accounts").doc, "items", 0, "kind"), "checking");
}

// Seeds one expense with the bare minimum and one with nearly every member set, to show which
// values are filled in and which are kept.
TEST_F(LedgerData, SeedReplacesListsKeepsIdsAndFillsDefaults) {
  seed(R"({"categories":[{"id":"k1","name":"Food"},{"name":"Other","group":"business"}],
           "expenses":[{"id":"x1","amount":"5","description":"Bread","occurredOn":"2026-01-02"},
                       {"amount":"7.5","description":"Fix","occurredOn":"2026-01-03",
                        "categoryId":"gone","kind":"refund","owner":"other","source":"import",
                        "createdAt":"2026-01-03T08:00:00+02:00","cardLast4":"1412",
                        "installmentNo":2,"installmentTotal":"6","importId":"imp-9",
                        "originalCurrency":"USD","originalAmount":"8.15","fxRate":"0.92"}]})");
  const jsonx::Value l = sb->ledger();
  const auto& cats = jsonx::List(l, "categories");
  ASSERT_EQ(cats.size(), 2u);  // replaced, not merged
  EXPECT_EQ(jsonx::Str(cats[0], "id"), "k1");
  EXPECT_EQ(jsonx::Str(cats[0], "group"), "living");
  EXPECT_EQ(jsonx::Str(cats[0], "colorKey"), "c16");
  EXPECT_EQ(jsonx::Get(cats[0], "archived"), jsonx::Value(false));
  const std::string otherId = jsonx::Str(cats[1], "id");
  EXPECT_EQ(otherId.size(), 36u);                    // a fresh UUID
  EXPECT_EQ(jsonx::List(l, "accounts").size(), 2u);  // not named: unchanged

  const auto& ex = jsonx::List(l, "expenses");
  ASSERT_EQ(ex.size(), 2u);
  const jsonx::Value& fix = ex[0];  // the newer day first
  const jsonx::Value& bread = ex[1];
  EXPECT_EQ(jsonx::Str(bread, "id"), "x1");
  // bread names no category, so it gets the one called "Other" in the same seed, whose id was made
  // up during seeding.
  EXPECT_EQ(jsonx::Str(bread, "categoryId"), otherId);  // "Other" of the seeded categories
  EXPECT_EQ(jsonx::Str(bread, "kind"), "expense");
  EXPECT_EQ(jsonx::Str(bread, "owner"), "mine");
  EXPECT_EQ(jsonx::Str(bread, "source"), "seed");
  // "5" is stored with two decimals, like amounts sent to the API.
  EXPECT_EQ(jsonx::Str(bread, "amount"), "5.00");
  EXPECT_FALSE(jsonx::Str(bread, "createdAt").empty());

  EXPECT_EQ(jsonx::Str(fix, "id").size(), 36u);
  EXPECT_EQ(jsonx::Str(fix, "categoryId"), "gone");  // seeds may point anywhere
  EXPECT_EQ(jsonx::Str(fix, "kind"), "refund");
  EXPECT_EQ(jsonx::Str(fix, "source"), "import");
  // 08:00 at +02:00 is 06:00 in UTC, the form in which times are stored. The seed gives no
  // updatedAt, so it takes the creation time.
  EXPECT_EQ(jsonx::Str(fix, "createdAt"), "2026-01-03T06:00:00Z");
  EXPECT_EQ(jsonx::Str(fix, "updatedAt"), "2026-01-03T06:00:00Z");
  EXPECT_EQ(jsonx::Str(fix, "cardLast4"), "1412");
  // The seed gave this as a number and the total as text; both forms are accepted.
  EXPECT_EQ(jsonx::Str(fix, "installmentNo"), "2");
  EXPECT_EQ(jsonx::Str(fix, "installmentTotal"), "6");
  EXPECT_EQ(jsonx::Str(fix, "importId"), "imp-9");
  EXPECT_EQ(jsonx::Str(fix, "originalAmount"), "8.15");
  EXPECT_EQ(jsonx::Str(fix, "fxRate"), "0.92");
  EXPECT_TRUE(jsonx::List(l, "batches").empty());  // seeding is no change batch

  // The API sees the seeded state.
  Answer got = get("/api/v1/expenses/x1");
  ASSERT_EQ(got.status, 200);
  // The whole stored object is compared, so a member that the API dropped or added would fail
  // here.
  EXPECT_EQ(jsonx::Get(got.doc, "expense"), bread);
  // A seed of an empty list empties it.
  seed(R"({"expenses":[]})");
  EXPECT_TRUE(jsonx::List(get("/api/v1/expenses?owner=all").doc, "items").empty());
}

// A seed is applied whole or not at all, which is checked by comparing the ledger and the user
// before and after a row of bad documents.
TEST_F(LedgerData, ABadSeedChangesNothing) {
  seed(R"({"people":[{"id":"p1","label":"Ana"}]})");
  const jsonx::Value before = sb->ledger();
  const jsonx::Value user = sb->user();
  // Each document breaks one rule, such as a list that isn't one, a missing label, a repeated id
  // or a rate without an original amount. The one that renames the user puts valid parts ahead of
  // a bad expense, so applying parts as they are read would show up as a changed user.
  const char* bad[] = {
      R"({"people":{}})",
      R"({"people":[{"id":"p2"}]})",
      R"({"people":[{"id":"p2","label":"A"},{"id":"p2","label":"B"}]})",
      R"({"people":[5]})",
      R"({"categories":[{"name":"X","group":"home"}]})",
      R"({"categories":[{"name":"X","archived":"no"}]})",
      R"({"accounts":[{"name":"X","id":7}]})",
      R"({"user":{"name":"Changed"},"people":[],"expenses":[{"amount":"1"}]})",
      R"({"expenses":[{"amount":"1","description":"x","occurredOn":"2026-01-01","createdAt":"soon"}]})",
      R"({"expenses":[{"amount":"1","description":"x","occurredOn":"2026-01-01","fxRate":"0.9"}]})",
      R"({"expenses":[{"id":"d","amount":"1","description":"x","occurredOn":"2026-01-01"},)"
      R"({"id":"d","amount":"2","description":"y","occurredOn":"2026-01-02"}]})",
      R"({"expenses":[{"amount":"1","description":"x","occurredOn":"2026-01-01","installmentNo":-1}]})",
      R"({"ledger":[]})",
  };
  for (const char* doc : bad) {
    auto r = sb->seed(parse(doc));
    EXPECT_FALSE(r) << doc;
    if (!r) {
      EXPECT_FALSE(r.error().message().empty());
    }
  }
  EXPECT_EQ(sb->ledger(), before);
  EXPECT_EQ(sb->user(), user);
  // Over HTTP the same is a 400.
  auto r = peer->postJSON("/__sandbox/seed", R"({"expenses":[{"amount":"-1"}]})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400);
}

// Checks that the seed alone decides the generated data, and that the data is mixed enough to be
// useful in tests.
TEST_F(LedgerData, GeneratedExpensesAreVariedAndTheSameForTheSameSeed) {
  auto made = sb->generate(600, 42);
  ASSERT_TRUE(made) << made.error().message();
  EXPECT_EQ(*made, 600);
  const jsonx::Value l = sb->ledger();
  const auto& ex = jsonx::List(l, "expenses");
  ASSERT_EQ(ex.size(), 600u);

  // Separate sandboxes are needed for the comparison, because a second run in the same one appends
  // to what is there. The full expenses are compared, ids and times included.
  auto other = start();
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->generate(600, 42));
  EXPECT_EQ(jsonx::Get(other->ledger(), "expenses"), jsonx::Get(l, "expenses"));
  auto third = start();
  ASSERT_TRUE(third);
  ASSERT_TRUE(third->generate(600, 43));
  EXPECT_NE(jsonx::Get(third->ledger(), "expenses"), jsonx::Get(l, "expenses"));

  std::set<std::string> ids, categories, days;
  int refunds = 0, foreign = 0, notes = 0, accounts = 0, notMine = 0;
  for (const auto& e : ex) {
    ids.insert(jsonx::Str(e, "id"));
    categories.insert(jsonx::Str(e, "categoryId"));
    days.insert(jsonx::Str(e, "occurredOn"));
    // A comparison adds 1 when true and 0 when not, so these lines count the expenses with each
    // trait.
    refunds += jsonx::Str(e, "kind") == "refund";
    foreign += !jsonx::Str(e, "originalCurrency").empty();
    notes += !jsonx::IsNull(e, "note");
    accounts += !jsonx::IsNull(e, "accountId");
    notMine += jsonx::Str(e, "owner") == "other";
    EXPECT_NE(jsonx::Str(e, "amount"), "0.00");
    // The first ten characters are the date, and dates written year first sort correctly as text.
    // No expense may be created before the day it occurred.
    EXPECT_GE(jsonx::Str(e, "createdAt").substr(0, 10), jsonx::Str(e, "occurredOn"));
  }
  EXPECT_EQ(ids.size(), 600u);
  EXPECT_GE(categories.size(), 10u);
  EXPECT_GT(days.size(), 200u);
  // The bounds are loose on purpose: each trait must occur, but in fewer than 400 of the 600
  // expenses.
  for (int n : {refunds, foreign, notes, accounts, notMine}) {
    EXPECT_GT(n, 0);
    EXPECT_LT(n, 400);
  }

  // A second run appends new expenses rather than repeating ids.
  ASSERT_TRUE(sb->generate(600, 42));
  const jsonx::Value twice = sb->ledger();
  std::set<std::string> all;
  for (const auto& e : jsonx::List(twice, "expenses")) all.insert(jsonx::Str(e, "id"));
  EXPECT_EQ(all.size(), 1200u);
  // A negative count and one of ten million are both refused.
  EXPECT_FALSE(sb->generate(-1, 1));
  EXPECT_FALSE(sb->generate(10'000'000, 1));
}

// Uses the sandbox's own control routes, then compares what they show with the ledger read
// directly.
TEST_F(LedgerData, ControlRoutesGenerateAndShowTheLedger) {
  auto r = peer->postJSON("/__sandbox/generate", R"({"expenses":25,"seed":7})");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(jsonx::Str(parse(r->body), "count"), "25");
  ASSERT_EQ(
      post("/api/v1/expenses", R"({"amount":"1","description":"x","occurredOn":"2026-01-01"})")
          .status,
      201);
  // Unlike the API calls of the fixture, this request is given no authorization header.
  auto shown = peer->cli.Get("/__sandbox/ledger");
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->status, 200);
  const jsonx::Value doc = parse(shown->body);
  EXPECT_EQ(doc, sb->ledger());
  // 25 generated and one posted. The posted one also accounts for the single batch below.
  EXPECT_EQ(jsonx::List(doc, "expenses").size(), 26u);
  EXPECT_EQ(jsonx::List(doc, "batches").size(), 1u);  // generating is no change batch
  for (const char* key : {"categories", "accounts", "people", "subscriptions", "assets"})
    EXPECT_TRUE(jsonx::Get(doc, key).isArray()) << key;

  // Wrong in turn are a count given as text, a negative count, a seed with a fraction, a body that
  // isn't an object and a count that is too large.
  for (const char* body : {R"({"expenses":"many"})", R"({"expenses":-5})", R"({"seed":1.5})", "[]",
                           R"({"expenses":1000000000})"}) {
    auto bad = peer->postJSON("/__sandbox/generate", body);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400) << body;
  }
}

// Whatever arrives, the answer is a JSON error or success, never a failure of
// the sandbox itself.
TEST_F(LedgerData, OddInputNeverBreaksTheService) {
  const std::string longText(100'000, 'z');
  // Among the bodies are a text of 100,000 characters, an escaped NUL character, 10,000 nested
  // brackets that are never closed and bytes that aren't valid UTF-8.
  const std::pair<std::string, std::string> writes[] = {
      {"POST", R"({"amount":{"x":1},"description":[],"occurredOn":true})"},
      {"POST", R"({"amount":"1","description":")" + longText + R"(","occurredOn":"2026-01-01"})"},
      {"POST", "{\"amount\":\"1\",\"description\":\"\\u0000\",\"occurredOn\":\"2026-01-01\"}"},
      {"POST", std::string(10'000, '[')},
      {"POST", "\xff\xfe"},
      {"PATCH", R"({"occurredOn":"9999-99-99","currency":null})"},
      {"PATCH", R"({"note":)" + std::string("\"") + longText + "\"}"},
  };
  // The PATCH bodies need an expense that exists, or they would end in a 404 before being read.
  Answer made =
      post("/api/v1/expenses", R"({"amount":"1","description":"x","occurredOn":"2026-01-01"})");
  ASSERT_EQ(made.status, 201);
  const std::string id = jsonx::Str(made.doc, "expense", "id");
  for (const auto& [method, body] : writes) {
    Answer a =
        method == "POST" ? post("/api/v1/expenses", body) : patch("/api/v1/expenses/" + id, body);
    // A patch that succeeds answers 200 in these tests, which isn't allowed here, so both PATCH
    // bodies, the long note included, have to be refused. The body is cut to 200 characters to
    // keep the message short should the text be echoed.
    EXPECT_TRUE(a.status == 201 || a.status == 400) << method << " " << a.body.substr(0, 200);
    // An empty doc would mean that the body wasn't JSON, which must not happen even for a refusal.
    EXPECT_FALSE(jsonx::IsNull(a.doc)) << method;
  }
  // The paths carry an invalid byte, a NUL, a limit given twice, an encoded ".." as the id and an
  // amount of twenty digits before the point.
  for (const char* path :
       {"/api/v1/expenses?limit=%FF", "/api/v1/expenses?month=%00", "/api/v1/expenses?q=%FF%FE",
        "/api/v1/expenses?limit=200&limit=0", "/api/v1/expenses/%2E%2E",
        "/api/v1/expenses?minAmount=99999999999999999999.99"}) {
    Answer a = get(path);
    // Which of the three it is doesn't matter here; a 500, or the status 0 of a lost connection,
    // fails.
    EXPECT_TRUE(a.status == 200 || a.status == 400 || a.status == 404) << path << a.body;
  }
}

}  // namespace
}  // namespace budgora::sandbox::testing
