// Accounts through the routes: balances by day with the newest one kept on
// the account, the listing's totals in the main currency, the move to the
// assets, and every write undone by the generic undo.
#include <gtest/gtest.h>

#include "wealth_helpers.h"

namespace budgora::sandbox::testing {
namespace {

// Each test brings the ledger to a known state, through the account routes or with seed, then
// checks the answers and the stored ledger side by side. A write's answer carries a batch id,
// which batchOf reads and undo sends back, so a test can step backwards through its own changes.
// Order matters there: batches that touch the same balance are undone from the latest to the
// earliest. Dates are compared with a fixed today, 2026-03-11, and amounts with a main currency of
// EUR.
class Accounts : public WealthTest {
 protected:
  // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void. After
  // a failed create the test goes on with whatever id the answer holds.
  std::string addAccount(const std::string& body) {
    Answer a = post("/api/v1/accounts", body);
    EXPECT_EQ(a.status, 201) << a.body;
    return jsonx::Str(a.doc, "account", "id");
  }
  // Returns the whole answer unchecked, so the same call serves the accepted writes, the refusals
  // and the undo of its batch.
  Answer setBalance(const std::string& id, const std::string& body) {
    return post("/api/v1/accounts/" + id + "/balances", body);
  }
  // The pointer comes from the reference Get gives for the answer's document, so keep the answer
  // in a named variable for as long as the totals are read.
  const jsonx::Value* totals(const Answer& list) { return &jsonx::Get(list.doc, "totals"); }
};

TEST_F(Accounts, BalancesByDayAndTheNewestOnTheAccount) {
  const std::string id = addAccount(
      R"({"name": "Savings", "kind": "savings", "currency": "USD", "institution": "Bank"})");
  // Dated well before today, so that this balance can become the newest again once the later one
  // is deleted.
  Answer first = setBalance(id, R"({"balance": "100.00", "asOf": "2026-01-31"})");
  ASSERT_EQ(first.status, 201) << first.body;
  EXPECT_EQ(jsonx::Str(first.doc, "balance", "asOf"), "2026-01-31");
  EXPECT_EQ(jsonx::Str(first.doc, "account", "balance", "balance"), "100.00");
  // Without asOf the balance falls on today. The amount has one decimal here and is expected back
  // with two.
  Answer today = setBalance(id, R"({"balance": "250.5", "note": "after pay day"})");
  ASSERT_EQ(today.status, 201) << today.body;
  EXPECT_EQ(jsonx::Str(today.doc, "balance", "asOf"), "2026-03-11");
  EXPECT_EQ(jsonx::Str(today.doc, "balance", "balance"), "250.50");
  // The same day again replaces that day's balance, in one batch.
  Answer again = setBalance(id, R"({"balance": "-20.00", "asOf": "2026-03-11"})");
  ASSERT_EQ(again.status, 201) << again.body;

  Answer history = get("/api/v1/accounts/" + id + "/balances");
  ASSERT_EQ(history.status, 200) << history.body;
  // Three writes but two days, so two items, the newest day first. A third item would mean the
  // replacement had been added beside the balance it replaces.
  ASSERT_EQ(jsonx::List(history.doc, "items").size(), 2u);
  EXPECT_EQ(jsonx::Str(history.doc, "items", 0, "balance"), "-20.00");
  EXPECT_EQ(jsonx::Str(history.doc, "items", 1, "asOf"), "2026-01-31");
  Answer shown = get("/api/v1/accounts/" + id);
  EXPECT_EQ(jsonx::Str(shown.doc, "account", "balance", "balance"), "-20.00");
  EXPECT_EQ(jsonx::Str(shown.doc, "account", "currency"), "USD");
  EXPECT_EQ(jsonx::List(shown.doc, "balances").size(), 2u);

  // The ledger keeps the newest balance on the account for other readers.
  auto stored = [&] {
    // A copy taken at each call, so stored() sees the ledger as it is after the latest write or
    // undo. It has to be a named value because the loop walks an array inside it.
    const jsonx::Value l = sb->ledger();
    for (const auto& a : jsonx::List(l, "accounts"))
      if (jsonx::Str(a, "id") == id) return jsonx::Str(a, "balance", "balance");
    // A text of its own keeps a missing account apart from an account that has no balance.
    return std::string("(no account)");
  };
  EXPECT_EQ(stored(), "-20.00");

  // Undoing the replacement brings back the day's earlier balance.
  ASSERT_EQ(undo(batchOf(again)).status, 200);
  EXPECT_EQ(stored(), "250.50");
  // Deleting that one makes January's the newest; undoing the delete restores it.
  const std::string todays = jsonx::Str(today.doc, "balance", "id");
  // The id was given out before the replacement and its undo. The delete finding it shows that the
  // restored balance is the same item and not a new one.
  Answer gone = del("/api/v1/accounts/" + id + "/balances/" + todays);
  ASSERT_EQ(gone.status, 200) << gone.body;
  EXPECT_EQ(stored(), "100.00");
  ASSERT_EQ(undo(batchOf(gone)).status, 200);
  EXPECT_EQ(stored(), "250.50");
  // The two batches left are undone newest first. Today's balance was also touched by the
  // replacement and by the delete, but both are undone by now, so nothing later stands in the way.
  ASSERT_EQ(undo(batchOf(today)).status, 200);
  ASSERT_EQ(undo(batchOf(first)).status, 200);
  EXPECT_EQ(stored(), "");
  // With no balances left, the member is gone from the account, not kept with a zero or an old
  // amount.
  EXPECT_FALSE(jsonx::Obj(get("/api/v1/accounts/" + id).doc, "account")->contains("balance"));
}

TEST_F(Accounts, ListingTotalsInTheMainCurrency) {
  seed(R"({"accounts": [
      {"id": "chk", "name": "Checking", "kind": "checking"},
      {"id": "usd", "name": "Dollars", "kind": "savings", "currency": "USD"},
      {"id": "card", "name": "Visa", "kind": "credit_card", "last4": "1412"},
      {"id": "car", "name": "Car loan", "kind": "other"},
      {"id": "old", "name": "Old", "kind": "cash", "archived": true},
      {"id": "new", "name": "New one", "kind": "cash"}],
    "account-balances": [
      {"accountId": "chk", "asOf": "2026-03-01", "balance": "1000.10", "createdAt": "x"},
      {"accountId": "chk", "asOf": "2026-02-01", "balance": "5.00", "createdAt": "x"},
      {"accountId": "usd", "asOf": "2026-03-02", "balance": "100.00", "createdAt": "x"},
      {"accountId": "card", "asOf": "2026-03-03", "balance": "300.25", "createdAt": "x"},
      {"accountId": "car", "asOf": "2026-03-03", "balance": "-50.00", "createdAt": "x"},
      {"accountId": "old", "asOf": "2026-03-03", "balance": "999.00", "createdAt": "x"}]})");
  // The seed is built to catch wrong picks: the checking account's newer balance comes before its
  // older one, the archived account holds 999.00 that must not be counted, and one account has no
  // balance row.
  Answer list = get("/api/v1/accounts");
  ASSERT_EQ(list.status, 200) << list.body;
  EXPECT_EQ(ids(list.doc), (std::vector<std::string>{"chk", "usd", "card", "car", "new"}));
  const jsonx::Value& t = *totals(list);
  EXPECT_EQ(jsonx::Str(t, "currency"), "EUR");
  // 1000.10 + 100 USD at 0.92 = 1092.10; net also takes "other" and the card.
  EXPECT_EQ(jsonx::Str(t, "liquid"), "1092.10");
  // A card's positive balance is money owed, so it is shown as debt and taken off the net.
  EXPECT_EQ(jsonx::Str(t, "cardDebt"), "300.25");
  // 1092.10 - 50.00 for the loan - 300.25 for the card = 741.85. The loan is of kind "other",
  // which counts in the net but not in the liquid total.
  EXPECT_EQ(jsonx::Str(t, "net"), "741.85");
  EXPECT_EQ(jsonx::Str(t, "assets"), "0.00");
  // No assets are seeded, so net worth equals the net of the accounts.
  EXPECT_EQ(jsonx::Str(t, "netWorth"), "741.85");
  ASSERT_EQ(jsonx::List(t, "noBalance").size(), 1u);
  // Accounts without a balance are listed by name, not by id, and add nothing to the sums.
  EXPECT_EQ(jsonx::Str(t, "noBalance", 0), "New one");
  EXPECT_TRUE(jsonx::List(t, "notConverted").empty());
  EXPECT_EQ(jsonx::Str(list.doc, "items", 0, "balance", "balance"), "1000.10");
  // Index 4 is the account with no balance row; the archived one before it in the seed has been
  // filtered out.
  EXPECT_FALSE(jsonx::Obj(list.doc, "items", 4)->contains("balance"));
  EXPECT_EQ(ids(get("/api/v1/accounts?includeArchived=true").doc).size(), 6u);
  // The seeded balances put their newest on the stored accounts.
  const jsonx::Value l = sb->ledger();
  // The seed gave balances only in their own collection. Index 0 is the checking account, whose
  // March balance must win over February's.
  EXPECT_EQ(jsonx::Str(jsonx::List(l, "accounts")[0], "balance", "balance"), "1000.10");
  EXPECT_EQ(jsonx::Str(jsonx::List(l, "accounts")[0], "balance", "asOf"), "2026-03-01");
}

TEST_F(Accounts, WritesAndTheirRefusals) {
  Answer added =
      post("/api/v1/accounts", R"({"name": "Card", "kind": "credit_card", "last4": "0042"})");
  ASSERT_EQ(added.status, 201) << added.body;
  const std::string id = jsonx::Str(added.doc, "account", "id");
  // The body names neither currency nor institution: the account takes the main currency, and the
  // institution reads as empty.
  EXPECT_EQ(jsonx::Str(added.doc, "account", "currency"), "EUR");
  EXPECT_EQ(jsonx::Str(added.doc, "account", "institution"), "");
  Answer archived = patch("/api/v1/accounts/" + id, R"({"archived": true})");
  ASSERT_EQ(archived.status, 200) << archived.body;
  EXPECT_FALSE(batchOf(archived).empty());
  // The same value again records no batch.
  Answer same = patch("/api/v1/accounts/" + id, R"({"archived": true})");
  ASSERT_EQ(same.status, 200) << same.body;
  EXPECT_FALSE(same.doc.asObject()->contains("batchId"));
  // A null clears a member, and the same change can set another one.
  Answer cleared = patch("/api/v1/accounts/" + id, R"({"last4": null, "institution": "Bank"})");
  EXPECT_EQ(jsonx::Str(cleared.doc, "account", "last4"), "");
  EXPECT_EQ(jsonx::Str(cleared.doc, "account", "institution"), "Bank");

  // Each refusal is matched with words its error should hold, mostly the name of the member at
  // fault, so a request refused for some other reason does not pass.
  expectInvalid(post("/api/v1/accounts", R"({"kind": "savings"})"), "name", "no name");
  expectInvalid(post("/api/v1/accounts", R"({"name": "X", "kind": "card"})"), "kind", "bad kind");
  expectInvalid(post("/api/v1/accounts", R"({"name": "X", "last4": "12a4"})"), "last4",
                "last4 with a letter");
  expectInvalid(post("/api/v1/accounts", R"({"name": "X", "currency": "XYZ"})"), "currency",
                "unknown currency");
  expectInvalid(patch("/api/v1/accounts/" + id, "{}"), "nothing to change", "empty change");
  // One day past the fixed today; today itself is accepted above.
  expectInvalid(setBalance(id, R"({"balance": "1.00", "asOf": "2026-03-12"})"), "asOf",
                "a day after today");
  // A third decimal is refused, not rounded to hundredths.
  expectInvalid(setBalance(id, R"({"balance": "1.005"})"), "balance", "three decimals");
  expectInvalid(setBalance(id, R"({"note": "x"})"), "balance", "no balance");
  EXPECT_EQ(setBalance("nope", R"({"balance": "1"})").status, 404);
  // This balance does exist, under another account. The 404 below shows that the delete looks for
  // it within the account in the path.
  Answer other = setBalance(kChecking, R"({"balance": "1"})");
  const std::string balanceId = jsonx::Str(other.doc, "balance", "id");
  EXPECT_EQ(del("/api/v1/accounts/" + id + "/balances/" + balanceId).status, 404)
      << "a balance of another account";
}

TEST_F(Accounts, MovedToAssetsInOneUndoableChange) {
  const std::string id =
      addAccount(R"({"name": "Broker", "kind": "investment", "currency": "USD"})");
  // A day other than today, so the asset's asOf can show that the balance's own date was carried
  // over.
  ASSERT_EQ(setBalance(id, R"({"balance": "5000.00", "asOf": "2026-02-27"})").status, 201);
  expectInvalid(post("/api/v1/accounts/" + kChecking + "/to-asset", R"({"kind": "fund"})"),
                "investment", "a checking account");
  expectInvalid(post("/api/v1/accounts/" + id + "/to-asset", "{}"), "kind", "no kind");
  // Counted after the setup and the two refusals, so the difference below belongs to the move
  // alone.
  const size_t batches = jsonx::List(sb->ledger(), "batches").size();

  Answer moved = post("/api/v1/accounts/" + id + "/to-asset",
                      R"({"kind": "fund", "paidAmount": "4000", "paidOn": "2025-06-01"})");
  ASSERT_EQ(moved.status, 201) << moved.body;
  const jsonx::Value& asset = jsonx::Get(moved.doc, "asset");
  EXPECT_EQ(jsonx::Str(asset, "name"), "Broker");
  EXPECT_EQ(jsonx::Str(asset, "currency"), "USD");
  EXPECT_EQ(jsonx::Str(asset, "value", "value"), "5000.00");
  EXPECT_EQ(jsonx::Str(asset, "value", "asOf"), "2026-02-27");
  // 5000.00 USD at 0.92 = 4600.00 in the main currency. The gain stays in the asset's currency:
  // 5000 - 4000 = 1000, which is 25.00 percent of the 4000 paid.
  EXPECT_EQ(jsonx::Str(asset, "main", "value"), "4600.00");
  EXPECT_EQ(jsonx::Str(asset, "gain", "amount"), "1000.00");
  EXPECT_EQ(jsonx::Str(asset, "gain", "pct"), "25.00");
  EXPECT_TRUE(jsonx::Bool(asset, "available"));
  EXPECT_TRUE(jsonx::Bool(moved.doc, "account", "archived"));
  // The new asset, its value and the archived account go into a single batch, which is why one
  // undo takes all of it back.
  EXPECT_EQ(jsonx::List(sb->ledger(), "batches").size(), batches + 1);
  // Archived: out of the listing and its totals, the asset in instead.
  Answer list = get("/api/v1/accounts");
  // The two accounts left are the ones the ledger starts with; the third is back after the undo.
  EXPECT_EQ(ids(list.doc).size(), 2u);
  EXPECT_EQ(jsonx::Str(list.doc, "totals", "assets"), "4600.00");

  ASSERT_EQ(undo(batchOf(moved)).status, 200);
  const jsonx::Value l = sb->ledger();
  EXPECT_TRUE(jsonx::List(l, "assets").empty());
  // The value recorded along with the asset has to go too, or it would be left without an owner.
  EXPECT_TRUE(jsonx::List(l, "asset-values").empty());
  EXPECT_EQ(ids(get("/api/v1/accounts").doc).size(), 3u);
}

}  // namespace
}  // namespace budgora::sandbox::testing
