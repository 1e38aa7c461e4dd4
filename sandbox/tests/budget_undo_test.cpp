// Category writes, the budget and its two computed answers, the change log
// and undo, through the API as the program sends it.
#include <mutex>
#include <thread>

#include "output/output.h"

#include "ledger_helpers.h"

namespace budgora::sandbox::testing {
namespace {

// Writes go through the routes and hand back a batch id, and the tests then read the effect in
// three places: the item itself, the computed answers of home and the budget report, and the
// change log. Undo takes a batch id and puts back everything that batch changed, or refuses if the
// batch is already undone or a later one touched the same item. Expenses are dated in the month
// that home reports, so they fall in the period both computed answers cover.
class Budgeting : public LedgerTest {
 protected:
  // Asked of the API and not taken from the machine's clock, so the tests agree with the program
  // about the current month.
  std::string month() { return jsonx::Str(get("/api/v1/home").doc, "month"); }
  // Pads to two digits: with a month of 2026-03, day(3) is 2026-03-03. Keep d at 28 or below so
  // the date exists in any month.
  std::string day(int d) { return month() + (d < 10 ? "-0" : "-") + std::to_string(d); }
  // Adds an expense of this month; its id.
  std::string spend(const std::string& amount, const std::string& category, int d = 1,
                    const std::string& extra = "") {
    // extra is spliced in as raw JSON right after the category, so it must begin with a comma. The
    // date costs one more request, since day asks for the month.
    auto a = post("/api/v1/expenses", R"({"amount": ")" + amount +
                                          R"(", "description": "x", "occurredOn": ")" + day(d) +
                                          R"(", "categoryId": ")" + category + "\"" + extra + "}");
    EXPECT_EQ(a.status, 201) << a.body;
    return jsonx::Str(a.doc, "expense", "id");
  }
  std::string batchOf(const Answer& a) { return jsonx::Str(a.doc, "batchId"); }
  Answer undo(const std::string& batch) { return post("/api/v1/changes/" + batch + "/undo", ""); }
  // The result points into doc, so doc must outlive it; a temporary lasts just to the end of the
  // statement. Null when no category has that exact name.
  const jsonx::Value* categoryNamed(const jsonx::Value& doc, const std::string& name) {
    for (const auto& c : jsonx::List(doc, "items"))
      if (jsonx::Str(c, "name") == name) return &c;
    return nullptr;
  }
};

TEST_F(Budgeting, CategoryWritesAreCheckedAndRecorded) {
  // Each body breaks one rule, and member is text the error should contain. The first name has 14
  // characters against a limit of 12; "groceries" clashes with the existing "Groceries" because
  // names are compared without regard to case.
  struct Case {
    const char* body;
    const char* member;
  } bad[] = {
      {R"({"name": "Thirteen chars"})", "12 characters"},
      {R"({"name": "groceries"})", "already exists"},
      {R"({"name": "Pets", "colorKey": "purple"})", "colorKey"},
      {R"({"name": "Pets", "group": "work"})", "group"},
      {R"({"name": "Pets", "budget": "-5"})", "budget"},
      {R"({"description": "no name"})", "name"},
  };
  for (const Case& c : bad) expectInvalid(post("/api/v1/categories", c.body), c.member, c.body);

  auto made = post("/api/v1/categories",
                   R"({"name": "Pets", "budget": "80", "colorKey": "groc", "description": "d"})");
  ASSERT_EQ(made.status, 201) << made.body;
  const std::string id = jsonx::Str(made.doc, "category", "id");
  // Sent as "80" and given back in the two-decimal form.
  EXPECT_EQ(jsonx::Str(made.doc, "category", "budget"), "80.00");
  EXPECT_FALSE(batchOf(made).empty());

  auto rule = post("/api/v1/categories/" + id + "/rules", R"({"text": "Vet bills go here"})");
  ASSERT_EQ(rule.status, 201) << rule.body;
  auto shown = get("/api/v1/categories/" + id);
  EXPECT_EQ(jsonx::Str(jsonx::List(shown.doc, "category", "rules").at(0), "text"),
            "Vet bills go here");

  // Moved to the front of the listing by its order, then archived.
  EXPECT_EQ(patch("/api/v1/categories/" + id, R"({"sort": -1, "archived": true})").status, 200);
  // The category is archived by the same change and yet comes first: this listing keeps archived
  // categories, and -1 sorts ahead of the others.
  EXPECT_EQ(ids(get("/api/v1/categories").doc).front(), id);
  expectInvalid(patch("/api/v1/categories/" + id, "{}"), "nothing to change", "empty patch");
  EXPECT_EQ(del("/api/v1/categories/" + id + "/rules/nope").status, 404);
}

TEST_F(Budgeting, DeletingACategoryMovesItsExpensesAndUndoBringsBothBack) {
  const std::string e = spend("10", kGroceries);
  auto gone = del("/api/v1/categories/" + kGroceries + "?moveTo=" + kWork);
  ASSERT_EQ(gone.status, 200) << gone.body;
  // Checked before the undo, so the test knows that the expense really had moved and the category
  // was gone.
  EXPECT_EQ(jsonx::Str(get("/api/v1/expenses/" + e).doc, "expense", "categoryId"), kWork);
  EXPECT_EQ(get("/api/v1/categories/" + kGroceries).status, 404);

  // One batch holds both the delete and the moved expense, so a single undo restores the two
  // together.
  ASSERT_EQ(undo(batchOf(gone)).status, 200);
  EXPECT_EQ(jsonx::Str(get("/api/v1/expenses/" + e).doc, "expense", "categoryId"), kGroceries);
  EXPECT_EQ(get("/api/v1/categories/" + kGroceries).status, 200);
}

TEST_F(Budgeting, TheBudgetIsOneBatchAndTheReportAddsUpInHundredths) {
  // 0.10 + 0.20 does not come to exactly 0.30 in binary floating point, so these amounts would
  // expose a sum not kept in hundredths.
  spend("0.10", kGroceries);
  spend("0.20", kGroceries);
  spend("120", kWork);
  // A refund lowers the category's spending, and an expense owned by someone else is kept out of
  // it and shown apart.
  spend("5", kGroceries, 2, R"(, "kind": "refund")");
  spend("7", kGroceries, 2, R"(, "owner": "other")");
  auto bad =
      put("/api/v1/budget", R"({"total": "2000", "categories": [{"id": "nope", "budget": "1"}]})");
  // The total in that body is valid and only the category is unknown. The whole request must fail,
  // leaving the total unset as well.
  EXPECT_EQ(bad.status, 400);
  EXPECT_TRUE(jsonx::Get(get("/api/v1/home").doc, "budgetTotal").isNull()) << "nothing written";

  auto set = put("/api/v1/budget", R"({"total": "2000", "businessTotal": "100",
      "categories": [{"id": ")" + kGroceries +
                                       R"(", "budget": "0.30"}]})");
  ASSERT_EQ(set.status, 200) << set.body;
  EXPECT_EQ(jsonx::Str(set.doc, "budgetTotal"), "2000.00");
  EXPECT_EQ(jsonx::Str(set.doc, "businessBudget"), "100.00");
  const jsonx::Value stored = sb->ledger();
  const jsonx::Array& batches = jsonx::List(stored, "batches");
  // The living and business totals share one change, and the category is the other.
  EXPECT_EQ(jsonx::List(batches.back(), "changes").size(), 2u) << "totals and one category";

  auto r = get("/api/v1/reports/budget-vs-actual");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(jsonx::Str(r.doc, "spentTotal"), "115.30");  // 0.30 - 5 refund + 120, not mine apart
  // Both budgets together: 2000.00 + 100.00.
  EXPECT_EQ(jsonx::Str(r.doc, "budgetTotal"), "2100.00");
  // The work category counts as business: 100.00 - 120.00 = -20.00, so going over the budget shows
  // as a negative amount left.
  EXPECT_EQ(jsonx::Str(r.doc, "business", "left"), "-20.00");
  const jsonx::Value* g = categoryNamed(r.doc, "Groceries");
  ASSERT_NE(g, nullptr);
  // 0.10 + 0.20 - 5.00 = -4.70: a refund may take a category below zero.
  EXPECT_EQ(jsonx::Str(*g, "spent"), "-4.70");
  // A share and not a percentage: -4.70 / 0.30, rounded to four decimals. It is compared as JSON
  // text to avoid a comparison of doubles.
  EXPECT_EQ(output::toJSON(jsonx::Get(*g, "usedShare")), "-15.6667");

  auto h = get("/api/v1/home");
  // Home splits what the report adds up: -4.70 + 120.00 is the 115.30 above.
  EXPECT_EQ(jsonx::Str(h.doc, "livingSpent"), "-4.70");
  EXPECT_EQ(jsonx::Str(h.doc, "businessSpent"), "120.00");
  EXPECT_EQ(jsonx::Str(h.doc, "notMine", "total"), "7.00");
  EXPECT_EQ(jsonx::Str(h.doc, "income", "total"), "0.00");
  // The month's income, summed exactly; another month's stays out.
  for (const auto& [amount, when] : {std::pair<std::string, std::string>{"1000.10", day(3)},
                                     {"0.20", day(4)},
                                     {"99", "2001-01-01"}})
    EXPECT_EQ(
        post("/api/v1/income", R"({"amount": ")" + amount +
                                   R"(", "description": "Pay", "occurredOn": ")" + when + R"("})")
            .status,
        201);
  h = get("/api/v1/home");
  // 1000.10 + 0.20. The 99 dated 2001 is in neither the sum nor the count.
  EXPECT_EQ(jsonx::Str(h.doc, "income", "total"), "1000.30");
  EXPECT_EQ(jsonx::Str(h.doc, "income", "count"), "2");

  // The income added since then touches none of the batch's items, so it does not block the undo.
  // Both budgets go back to null, meaning not set, and not to zero.
  ASSERT_EQ(undo(batchOf(set)).status, 200);
  EXPECT_TRUE(jsonx::Get(get("/api/v1/home").doc, "budgetTotal").isNull());
  EXPECT_TRUE(
      jsonx::Get(*categoryNamed(get("/api/v1/categories").doc, "Groceries"), "budget").isNull());
}

TEST_F(Budgeting, UndoRefusesAnUndoneBatchAndOneChangedAgainLater) {
  auto added = post("/api/v1/expenses",
                    R"({"amount": "3", "description": "Tea", "occurredOn": "2026-01-02"})");
  const std::string id = jsonx::Str(added.doc, "expense", "id");
  auto edited = patch("/api/v1/expenses/" + id, R"({"amount": "4"})");
  // The edit came after the add and changed the same expense. Undoing the add now would throw the
  // edit away, so it is refused, and the message names the batch to undo first.
  auto refused = undo(batchOf(added));
  EXPECT_EQ(refused.status, 409);
  EXPECT_NE(jsonx::Str(refused.doc, "error", "message").find(batchOf(edited)), std::string::npos)
      << refused.body;
  EXPECT_EQ(undo(batchOf(edited)).status, 200);
  EXPECT_EQ(undo(batchOf(edited)).status, 409) << "already undone";
  EXPECT_EQ(undo(batchOf(added)).status, 200) << "the later one is undone now";
  // Undoing an add removes the expense.
  EXPECT_EQ(get("/api/v1/expenses/" + id).status, 404);
  EXPECT_EQ(undo("no-such").status, 404);

  auto page = get("/api/v1/changes?limit=1");
  ASSERT_EQ(jsonx::List(page.doc, "items").size(), 1u);
  // The log runs newest first. An undo marks its batch with undoneAt and adds no entry of its own,
  // so the edit is still at the top after two undos.
  EXPECT_EQ(jsonx::Str(jsonx::List(page.doc, "items")[0], "batchId"), batchOf(edited));
  EXPECT_FALSE(jsonx::Get(jsonx::List(page.doc, "items")[0], "undoneAt").isNull());
  auto next = get("/api/v1/changes?limit=5&cursor=" + jsonx::Str(page.doc, "nextCursor"));
  EXPECT_EQ(jsonx::Str(jsonx::List(next.doc, "items")[0], "batchId"), batchOf(added));
  EXPECT_EQ(jsonx::Str(next.doc, "nextCursor"), "");
}

TEST_F(Budgeting, ADeletedExpenseComesBackWithItsIdAndOnlyOneOfTwoUndosWins) {
  const std::string id = spend("9.99", kGroceries);
  auto gone = del("/api/v1/expenses/" + id);
  int ok = 0, refused = 0;
  // Both threads send the same undo, and the server has to let exactly one through even when the
  // requests overlap.
  std::vector<std::thread> two;
  std::mutex mu;
  for (int i = 0; i < 2; ++i)
    two.emplace_back([&] {
      // A client for each thread, so that the two requests do not wait on a shared connection.
      Peer p(sb->baseURL());
      auto r =
          p.cli.Post("/api/v1/changes/" + batchOf(gone) + "/undo", auth, "", "application/json");
      // Taken only after the answer has arrived: it guards the counters without forcing the
      // requests into turns. A request that got no answer at all would count as refused.
      std::lock_guard lock(mu);
      (r && r->status == 200 ? ok : refused)++;
    });
  // The threads hold references to local variables, so they must finish before the counters are
  // read.
  for (auto& t : two) t.join();
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(refused, 1);
  // Found under its old id, so the undo restored the expense and did not create a copy.
  auto back = get("/api/v1/expenses/" + id);
  EXPECT_EQ(jsonx::Str(back.doc, "expense", "amount"), "9.99");
}

}  // namespace
}  // namespace budgora::sandbox::testing
