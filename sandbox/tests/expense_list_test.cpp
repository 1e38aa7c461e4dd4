// The expense listing: each filter, the owner default, the order, pages and
// cursors, and the refusal of malformed queries.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <set>

#include "ledger_helpers.h"

namespace budgora::sandbox::testing {
namespace {

// These tests read the expense listing over HTTP and compare the ids it returns, in order, with
// what a known set of expenses should give. `ExpenseList` seeds seven hand-made expenses, so each
// filter has a result that can be checked by eye. `ExpensePages`, further down, seeds 450
// generated ones to exercise page limits and cursors. Both build on `LedgerTest`, which supplies
// the request helpers, and both seed after its `SetUp`. Rows come newest first by day, then by
// creation time, then by id.
class ExpenseList : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    // A failed `ASSERT` in the base `SetUp` returns only from that function, so it has to be
    // checked here before seeding.
    if (HasFatalFailure()) return;
    const std::string eat = "c0000000-0000-4000-8000-000000000002";
    const std::string shop = "c0000000-0000-4000-8000-000000000007";
    // Several rows exist for one case: e2 and e3 share day and creation time, so only the id
    // separates them; e6 belongs to someone else; e4 and e5 share an import; and e7 holds its
    // search words in other letter case.
    seed(R"({"expenses":[
      {"id":"e1","occurredOn":"2026-03-10","description":"Supermarket weekly","amount":"45.20",
       "categoryId":")" +
         kGroceries + R"(","accountId":")" + kVisa + R"(","note":"big shop",
       "createdAt":"2026-03-10T10:00:00Z"},
      {"id":"e2","occurredOn":"2026-03-10","description":"Coffee","amount":"3.50",
       "categoryId":")" +
         eat + R"(","createdAt":"2026-03-10T09:00:00Z"},
      {"id":"e3","occurredOn":"2026-03-10","description":"Tea","amount":"2.80",
       "categoryId":")" +
         eat + R"(","createdAt":"2026-03-10T09:00:00Z"},
      {"id":"e4","occurredOn":"2026-02-28","description":"Laptop stand","amount":"60",
       "categoryId":")" +
         kWork + R"(","accountId":")" + kChecking + R"(","importId":"imp-1"},
      {"id":"e5","occurredOn":"2026-02-01","description":"Shoes back","amount":"25.00",
       "kind":"refund","categoryId":")" +
         shop + R"(","importId":"imp-1"},
      {"id":"e6","occurredOn":"2026-01-15","description":"Dinner for Ana","amount":"80.00",
       "owner":"other","otherLabel":"Ana","categoryId":")" +
         eat + R"("},
      {"id":"e7","occurredOn":"2025-12-31","description":"COFFEE beans","amount":"12",
       "categoryId":")" +
         kGroceries + R"(","note":"from the Market"}
    ]})");
  }
};

TEST_F(ExpenseList, EachFilterAndTheOwnerDefault) {
  using Ids = std::vector<std::string>;
  // The orders follow from the seed: e1 was created an hour after e2 and e3, and of those two the
  // greater id comes first. Bounds are inclusive: 12 to 45.20 keeps both e7 (12) and e1 (45.20).
  // Filters combine, so February from the 15th leaves e4 alone. A range that ends before it starts
  // and an unknown category give an empty list, not an error.
  const std::pair<std::string, Ids> cases[] = {
      {"", {"e1", "e3", "e2", "e4", "e5", "e7"}},  // newest first; mine only
      {"owner=all", {"e1", "e3", "e2", "e4", "e5", "e6", "e7"}},
      {"owner=other", {"e6"}},
      {"owner=mine", {"e1", "e3", "e2", "e4", "e5", "e7"}},
      {"month=2026-03", {"e1", "e3", "e2"}},
      {"month=2026-02", {"e4", "e5"}},
      {"month=2026-04", {}},
      {"from=2026-02-01&to=2026-02-28", {"e4", "e5"}},
      {"from=2026-02-02", {"e1", "e3", "e2", "e4"}},
      {"to=2026-01-31", {"e7"}},
      {"to=2026-01-31&owner=all", {"e6", "e7"}},
      {"month=2026-02&from=2026-02-15", {"e4"}},
      {"from=2026-03-01&to=2026-02-01", {}},
      {"categoryId=" + kGroceries, {"e1", "e7"}},
      {"categoryId=unknown", {}},
      {"accountId=" + kVisa, {"e1"}},
      {"q=coffee", {"e2", "e7"}},
      {"q=MARKET", {"e1", "e7"}},  // description of one, note of the other
      {"q=for%20ana&owner=all", {"e6"}},
      {"minAmount=12&maxAmount=45.20", {"e1", "e5", "e7"}},
      {"minAmount=45.21", {"e4"}},
      {"maxAmount=3", {"e3"}},
      {"kind=refund", {"e5"}},
      {"kind=expense&month=2026-02", {"e4"}},
      {"importId=imp-1", {"e4", "e5"}},
      {"group=business", {"e4"}},
      {"group=living", {"e1", "e3", "e2", "e5", "e7"}},
      {"month=2026-03&q=co&categoryId=c0000000-0000-4000-8000-000000000002", {"e2"}},
  };
  for (const auto& [query, want] : cases) {
    Answer a = get("/api/v1/expenses?" + query);
    ASSERT_EQ(a.status, 200) << query << a.body;
    EXPECT_EQ(ids(a.doc), want) << query;
    EXPECT_EQ(jsonx::Str(a.doc, "nextCursor"), "") << query;
    // The comparison with "" alone might not tell an empty cursor from a missing one. The last
    // page must carry the member, as text.
    EXPECT_TRUE(jsonx::Get(a.doc, "nextCursor").isString()) << query;
  }
}

TEST_F(ExpenseList, MalformedQueriesAreRefused) {
  // Each query is paired with the parameter the error must name. The limit cases cover both sides
  // of the range 1 to 200, a sign, an exponent and a number too long for an integer type.
  const std::pair<const char*, const char*> cases[] = {
      {"month=2026-13", "month"},
      {"month=2026-1", "month"},
      {"month=march", "month"},
      {"from=2026-02-30", "from"},
      {"to=yesterday", "to"},
      {"minAmount=abc", "minAmount"},
      {"maxAmount=-1", "maxAmount"},
      {"minAmount=1.005", "minAmount"},
      {"owner=Mine", "owner"},
      {"kind=income", "kind"},
      {"group=home", "group"},
      {"limit=0", "limit"},
      {"limit=201", "limit"},
      {"limit=-1", "limit"},
      {"limit=abc", "limit"},
      {"limit=1e2", "limit"},
      {"limit=99999999999999999999999", "limit"},
      {"cursor=garbage", "cursor"},
      {"cursor=%00%01", "cursor"},
  };
  for (const auto& [query, member] : cases)
    expectInvalid(get(std::string("/api/v1/expenses?") + query), member, query);
}

TEST_F(ExpenseList, NewWritesOfOneDayComeNewestFirst) {
  std::vector<std::string> made;
  for (const char* d : {"first", "second", "third"}) {
    Answer a = post("/api/v1/expenses", std::string(R"({"amount":"1","description":")") + d +
                                            R"(","occurredOn":"2026-03-10"})");
    ASSERT_EQ(a.status, 201);
    made.push_back(jsonx::Str(a.doc, "expense", "id"));
  }
  Answer a = get("/api/v1/expenses?month=2026-03");
  // Same day as e1..e3, but recorded later (now), so before them.
  EXPECT_EQ(ids(a.doc), (std::vector<std::string>{made[2], made[1], made[0], "e1", "e3", "e2"}));

  // A change of date moves an expense to its new place.
  ASSERT_EQ(patch("/api/v1/expenses/e7", R"({"occurredOn":"2026-03-11"})").status, 200);
  // e7 moved from 2025 to 11 March, one day after the others, so it leads, followed by the newest
  // row of the 10th.
  EXPECT_EQ(ids(get("/api/v1/expenses?month=2026-03&limit=2").doc),
            (std::vector<std::string>{"e7", made[2]}));
}

// Fixture for paging: `pages` collects what the server returns by following cursors, and
// `expectedOrder` works out the same listing from the ledger, so the two can be compared.
class ExpensePages : public LedgerTest {
 protected:
  // 450 expenses over 20 days, many sharing a day and a creation time, so
  // that every tie-break of the order is exercised; every fifth is not mine.
  void SetUp() override {
    LedgerTest::SetUp();
    if (HasFatalFailure()) return;
    std::string items;
    // 7 and 450 share no factor, so `(i * 7) % 450` gives each id once and out of step with the
    // insertion order. Rows 60 apart agree in day and creation time: i = 1 and i = 61 both fall on
    // 2 January at second 01 with ids x007 and x427, so x427 must be listed first.
    for (int i = 0; i < 450; ++i) {
      char buf[256];
      std::snprintf(buf, sizeof buf,
                    R"({"id":"x%03d","occurredOn":"2026-01-%02d","description":"item %d",)"
                    R"("amount":"%d.00","owner":"%s","createdAt":"2026-02-01T00:00:%02dZ"})",
                    (i * 7) % 450, 1 + i % 20, i, 1 + i % 50, i % 5 == 0 ? "other" : "mine", i % 3);
      items += (i ? "," : "") + std::string(buf);
    }
    seed(R"({"expenses":[)" + items + "]}");
  }

  // Every page of a query, following the cursors.
  std::vector<std::vector<std::string>> pages(const std::string& query) {
    std::vector<std::vector<std::string>> out;
    std::string cursor;
    do {
      std::string path = "/api/v1/expenses?" + query;
      if (!cursor.empty()) path += "&cursor=" + cursor;
      Answer a = get(path);
      // `ASSERT` macros need a void function, so a failure is recorded here and the next line
      // leaves the loop. The page cap there stops a cursor chain that never ends.
      EXPECT_EQ(a.status, 200) << a.body;
      if (a.status != 200 || out.size() > 100) break;
      out.push_back(ids(a.doc));
      cursor = jsonx::Str(a.doc, "nextCursor");
    } while (!cursor.empty());
    return out;
  }

  // The whole listing in the documented order, computed here from the ledger.
  std::vector<std::string> expectedOrder(bool mineOnly) {
    struct Row {
      std::string day, created, id;
    };
    std::vector<Row> rows;
    const jsonx::Value l = sb->ledger();
    for (const auto& e : jsonx::List(l, "expenses"))
      if (!mineOnly || jsonx::Str(e, "owner") == "mine")
        rows.push_back(
            {jsonx::Str(e, "occurredOn"), jsonx::Str(e, "createdAt"), jsonx::Str(e, "id")});
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
      // Comparing the tuples with `>` makes all three keys descend. Days and times are fixed-width
      // text with the largest unit first, so comparing them as text also compares them in time.
      return std::tie(a.day, a.created, a.id) > std::tie(b.day, b.created, b.id);
    });
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.id);
    return out;
  }
};

TEST_F(ExpensePages, CursorsWalkTheWholeListingOnce) {
  for (const auto& [query, mineOnly] : {std::pair<std::string, bool>{"owner=all&limit=200", false},
                                        {"limit=200", true},
                                        {"limit=7", true}}) {
    auto got = pages(query);
    std::vector<std::string> all;
    for (const auto& p : got) all.insert(all.end(), p.begin(), p.end());
    // One comparison covers it all: a repeated, skipped or misplaced row in the joined pages would
    // make the lists differ.
    EXPECT_EQ(all, expectedOrder(mineOnly)) << query;
    // The limit comes last in each of these queries, so the text after the final `=` is its value.
    const size_t limit = std::stoul(query.substr(query.rfind('=') + 1));
    // The last page is left out, as it may be short: 360 rows by 7 make 51 full pages and one of
    // 3. Writing `i + 1 < size` also avoids wrapping below zero when there are no pages.
    for (size_t i = 0; i + 1 < got.size(); ++i) EXPECT_EQ(got[i].size(), limit) << query;
  }
  auto full = pages("owner=all&limit=200");
  ASSERT_EQ(full.size(), 3u);
  EXPECT_EQ(full[2].size(), 50u);
  // 450 is a multiple of neither page size; 90 items are not mine: 360 = 2 × 180.
  EXPECT_EQ(pages("limit=180").size(), 2u);
}

TEST_F(ExpensePages, LimitDefaultsAndBounds) {
  // With no limit given, a page holds 50.
  EXPECT_EQ(ids(get("/api/v1/expenses?owner=all").doc).size(), 50u);
  EXPECT_EQ(ids(get("/api/v1/expenses?owner=all&limit=1").doc).size(), 1u);
  EXPECT_EQ(ids(get("/api/v1/expenses?owner=all&limit=200").doc).size(), 200u);
  EXPECT_EQ(get("/api/v1/expenses?limit=201").status, 400);
}

TEST_F(ExpensePages, ACursorSurvivesWritesBetweenPages) {
  Answer first = get("/api/v1/expenses?owner=all&limit=100");
  ASSERT_EQ(first.status, 200);
  const std::vector<std::string> page1 = ids(first.doc);
  const std::string cursor = jsonx::Str(first.doc, "nextCursor");
  ASSERT_FALSE(cursor.empty());
  // The last item of the page the cursor points after goes away, and a new
  // newest expense appears: the next page neither repeats nor skips anything.
  ASSERT_EQ(del("/api/v1/expenses/" + page1.back()).status, 200);
  ASSERT_EQ(
      post("/api/v1/expenses", R"({"amount":"1","description":"new","occurredOn":"2026-06-01"})")
          .status,
      201);
  Answer next = get("/api/v1/expenses?owner=all&limit=100&cursor=" + cursor);
  ASSERT_EQ(next.status, 200);
  // `expectedOrder` reads the ledger as it is now, so it must be called after both writes.
  const auto want = expectedOrder(false);  // now without the deleted one, with the new one first
  const std::vector<std::string> page2 = ids(next.doc);
  ASSERT_EQ(page2.size(), 100u);
  auto at = std::find(want.begin(), want.end(), page2.front());
  ASSERT_NE(at, want.end());
  EXPECT_EQ(at - want.begin(), 100);  // right after the 99 remaining of page 1 and the new one
  // The set still contains the deleted id, so its return on page two would be caught as well.
  std::set<std::string> seen(page1.begin(), page1.end());
  for (const auto& id : page2) EXPECT_FALSE(seen.contains(id)) << id;
}

TEST_F(ExpensePages, TamperedCursorsAreRefused) {
  Answer first = get("/api/v1/expenses?owner=all&limit=10");
  std::string cursor = jsonx::Str(first.doc, "nextCursor");
  ASSERT_FALSE(cursor.empty());
  for (size_t i = 0; i < cursor.size(); i += 5) {
    std::string t = cursor;
    // The replacement always differs from the character it replaces, so every variant is a changed
    // cursor.
    t[i] = t[i] == 'x' ? 'y' : 'x';
    Answer a = get("/api/v1/expenses?owner=all&limit=10&cursor=" + t);
    EXPECT_EQ(a.status, 400) << t;
    EXPECT_EQ(jsonx::Str(a.doc, "error", "code"), "VALIDATION");
  }
  EXPECT_EQ(get("/api/v1/expenses?cursor=" + std::string(5000, 'A')).status, 400);
}

}  // namespace
}  // namespace budgora::sandbox::testing
