// The profile, the account settings, onboarding and connected apps over
// HTTP: round trips, refusals, a main-currency change that moves the ledger,
// and undo of each through the change batches they record.
#include <gtest/gtest.h>

#include "dates.h"
#include "ledger_helpers.h"

namespace budgora::sandbox::testing {
namespace {

// Sends JSON through the fixture's request helpers and checks the document that each reply
// carries. A write that changes something answers with a batchId, and undo() turns that id into a
// request to the matching undo route, so a test keeps the Answer of a write it means to take back.
// sb->ledger() shows the sandbox's records directly, which lets tests count batches and compare
// whole lists around a change. Refusals are table-driven: one body and a fragment of the message
// expected for it.
class ProfileSettings : public LedgerTest {
 protected:
  // Takes the id from the write's own reply, so it works only for a write that recorded a batch. A
  // write that changed nothing answers with a null batchId and leaves nothing to undo.
  Answer undo(const Answer& write) {
    return post("/api/v1/changes/" + jsonx::Str(write.doc, "batchId") + "/undo", "{}");
  }
};

TEST_F(ProfileSettings, ProfileSetAppendSummaryIncomeAndUndo) {
  Answer empty = get("/api/v1/profile");
  ASSERT_EQ(empty.status, 200) << empty.body;
  std::vector<std::string> keys;
  for (const auto& [k, v] : *jsonx::Obj(empty.doc, "profile")) keys.push_back(k);
  // Sorting takes the order of the members out of the comparison, while the exact match still
  // fails as soon as a member is added, dropped or renamed.
  std::ranges::sort(keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"about", "decisions", "goals", "log", "money",
                                            "monthlyIncome", "plan", "questions", "summary",
                                            "updatedAt"}));

  Answer set = patch("/api/v1/profile", R"({"plan": "Pay off the card\nthen save"})");
  ASSERT_EQ(set.status, 200) << set.body;
  EXPECT_EQ(jsonx::Str(set.doc, "profile", "plan"), "Pay off the card\nthen save");
  EXPECT_FALSE(jsonx::Str(set.doc, "profile", "updatedAt").empty());
  EXPECT_FALSE(jsonx::Str(set.doc, "batchId").empty());

  // The appended text loses its outer spaces and newline, then lands on a line of its own behind a
  // dash and today's date; the plan already there stays as it was.
  Answer add = patch("/api/v1/profile", R"({"append": {"plan": "  Start in March\n  "}})");
  ASSERT_EQ(add.status, 200) << add.body;
  EXPECT_EQ(jsonx::Str(add.doc, "profile", "plan"),
            "Pay off the card\nthen save\n- " + dayFromNow(0) + ": Start in March");

  // Two members in one request share one batch, so a single undo further down takes both back. The
  // amount is typed as 2500 and answered with two decimals.
  Answer income = patch("/api/v1/profile", R"({"monthlyIncome": "2500", "summary": "Ana, 34"})");
  EXPECT_EQ(jsonx::Str(income.doc, "profile", "monthlyIncome"), "2500.00");
  EXPECT_EQ(jsonx::Str(income.doc, "profile", "summary"), "Ana, 34");
  // The same again changes nothing and records nothing.
  Answer same = patch("/api/v1/profile", R"({"monthlyIncome": "2500.00"})");
  ASSERT_EQ(same.status, 200) << same.body;
  EXPECT_TRUE(jsonx::IsNull(same.doc, "batchId"));
  // Null clears the income. That is a change like any other, with its own batch to undo.
  Answer cleared = patch("/api/v1/profile", R"({"monthlyIncome": null})");
  EXPECT_EQ(jsonx::Str(cleared.doc, "profile", "monthlyIncome"), "");

  // Undo goes from the newest write to the oldest; "same" is left out because it recorded no
  // batch. With three undone, the plan is back to the text of the first write, which shows that
  // undoing the append removes only the appended line.
  ASSERT_EQ(undo(cleared).status, 200);
  ASSERT_EQ(undo(income).status, 200);
  ASSERT_EQ(undo(add).status, 200);
  EXPECT_EQ(jsonx::Str(get("/api/v1/profile").doc, "profile", "plan"),
            "Pay off the card\nthen save");
  ASSERT_EQ(undo(set).status, 200);
  EXPECT_EQ(jsonx::Str(get("/api/v1/profile").doc, "profile", "plan"), "");
}

TEST_F(ProfileSettings, ProfileRefusals) {
  // One character over the limit of 8,000.
  const std::string tooLong(8001, 'x');
  // 1,500 characters of two bytes each are fine for the summary; one more is not.
  std::string summary;
  // The result is 3,000 bytes long, so a limit that counted bytes would refuse the summary that is
  // accepted at the end of this test.
  for (int i = 0; i < 1500; ++i) summary += "é";
  // The second member is looked up inside the error message, so a bare field name is enough where
  // the full wording doesn't matter. Two entries look alike but differ: "summary" can be set but
  // not appended to, while "goals" takes appends but not a line of spaces.
  const std::pair<std::string, std::string> bad[] = {
      {R"({"goals": ")" + tooLong + R"("})", "goals must be at most 8,000 characters"},
      {R"({"summary": ")" + summary + R"(é"})", "summary must be at most 1,500 characters"},
      {R"({"append": {"summary": "x"}})", "append: unknown section \"summary\""},
      {R"({"append": {"goals": "   "}})", "the line is empty"},
      {R"({"monthlyIncome": "-5"})", "monthlyIncome"},
      {R"({"plan": 5})", "plan must be a text or null"},
      {R"({"other": "x"})", "nothing to change"},
  };
  for (const auto& [body, message] : bad) {
    Answer a = patch("/api/v1/profile", body);
    // Cut to 60 characters because the first two bodies run to thousands of bytes.
    EXPECT_EQ(a.status, 400) << body.substr(0, 60);
    EXPECT_NE(jsonx::Str(a.doc, "error", "message").find(message), std::string::npos)
        << a.body.substr(0, 200);
  }
  // Exactly 1,500 characters: the longest summary that passes, next to the refused one with a
  // single character more.
  EXPECT_EQ(patch("/api/v1/profile", R"({"summary": ")" + summary + R"("})").status, 200);
  // The seven refused writes left no batch behind; the one counted here belongs to the summary
  // just accepted.
  EXPECT_EQ(jsonx::List(sb->ledger(), "batches").size(), 1u);
}

TEST_F(ProfileSettings, AccountSettingsWithDefaultsAndRefusals) {
  Answer me = get("/api/v1/me");
  // Nothing has been written yet, so this block pins the defaults of a new account.
  const jsonx::Value& u = jsonx::Get(me.doc, "user");
  EXPECT_EQ(jsonx::Str(u, "locale"), "en-US");
  EXPECT_EQ(jsonx::Str(u, "timezone"), "UTC");
  EXPECT_TRUE(jsonx::IsNull(u, "budgetTotal"));
  EXPECT_TRUE(jsonx::Bool(u, "renewalAlerts", "enabled"));
  EXPECT_EQ(jsonx::Str(u, "renewalAlerts", "minAmount"), "500.00");
  EXPECT_EQ(jsonx::Str(u, "renewalAlerts", "periods", 0), "yearly");
  EXPECT_FALSE(jsonx::Bool(u, "hasPassword"));
  EXPECT_TRUE(jsonx::IsNull(u, "onboardedAt"));

  // "enabled" is not sent and stays true below, so a partial renewalAlerts object keeps the
  // members it leaves out. A name of spaces only is stored as null.
  Answer set = patch("/api/v1/me", R"({"locale": "pt-BR", "timezone": "America/Sao_Paulo",
      "name": "  ", "aiNotes": "Prefers short answers",
      "renewalAlerts": {"periods": ["monthly"], "minAmount": null, "days": 7}})");
  ASSERT_EQ(set.status, 200) << set.body;
  const jsonx::Value& after = jsonx::Get(set.doc, "user");
  EXPECT_EQ(jsonx::Str(after, "locale"), "pt-BR");
  EXPECT_TRUE(jsonx::IsNull(after, "name"));
  EXPECT_EQ(jsonx::Str(after, "aiNotes"), "Prefers short answers");
  EXPECT_TRUE(jsonx::Bool(after, "renewalAlerts", "enabled"));
  EXPECT_EQ(jsonx::List(after, "renewalAlerts", "periods").size(), 1u);
  // A null minAmount inside the object is kept as null; it does not bring back the default of
  // 500.00. Only a null for the whole renewalAlerts object does that.
  EXPECT_TRUE(jsonx::IsNull(after, "renewalAlerts", "minAmount"));
  EXPECT_EQ(jsonx::Get(after, "renewalAlerts", "days").asNumber()->text, "7");
  // Null puts the defaults back.
  Answer defaults = patch("/api/v1/me", R"({"renewalAlerts": null})");
  EXPECT_EQ(jsonx::Str(defaults.doc, "user", "renewalAlerts", "minAmount"), "500.00");
  // The locale was already pt-BR, which also shows that resetting the alerts left the other
  // settings alone.
  EXPECT_TRUE(jsonx::IsNull(patch("/api/v1/me", R"({"locale": "pt-BR"})").doc, "batchId"));

  // Each body breaks one rule by itself, so the message can only come from that member. Currency
  // codes are case-sensitive, and 0 and 61 sit just outside the range of 1 to 60 days.
  const std::pair<std::string, std::string> bad[] = {
      {R"({"mainCurrency": "usd"})", "mainCurrency must be one of"},
      {R"({"mainCurrency": "XYZ"})", "mainCurrency must be one of"},
      {R"({"locale": "english"})", "locale"},
      {R"({"timezone": "../etc/passwd"})", "timezone"},
      {R"({"timezone": "America//X"})", "timezone"},
      {R"({"renewalAlerts": {"days": 0}})", "renewalAlerts.days must be from 1 to 60"},
      {R"({"renewalAlerts": {"days": 61}})", "renewalAlerts.days"},
      {R"({"renewalAlerts": {"periods": ["daily"]}})", "renewalAlerts.periods"},
      {R"({"renewalAlerts": {"enabled": "yes"}})", "renewalAlerts.enabled"},
      {R"({"renewalAlerts": 3})", "renewalAlerts must be an object or null"},
      {R"({"nickname": "x"})", "nothing to change"},
  };
  for (const auto& [body, message] : bad) {
    Answer a = patch("/api/v1/me", body);
    EXPECT_EQ(a.status, 400) << body;
    EXPECT_NE(jsonx::Str(a.doc, "error", "message").find(message), std::string::npos) << a.body;
  }
  // The two refused currencies changed nothing: the account still has the EUR it began with.
  EXPECT_EQ(jsonx::Str(get("/api/v1/me").doc, "user", "mainCurrency"), "EUR");
}

// Each record is worked out again from what was typed, and undo puts the
// whole account back.
TEST_F(ProfileSettings, MainCurrencyChangeMovesTheLedgerAndUndoes) {
  // The two expenses cover both cases: e1 was typed in the main currency, e2 in USD with its own
  // rate (100.00 × 0.92 = 92.00). The subscription names no currency, and the first category has a
  // budget that must be converted too.
  seed(R"({
    "categories": [{"id": "c1", "name": "Food", "budget": "100"},
                   {"id": "c0000000-0000-4000-8000-000000000011", "name": "Other"}],
    "expenses": [
      {"id": "e1", "occurredOn": "2026-05-01", "description": "Local", "amount": "10.00"},
      {"id": "e2", "occurredOn": "2026-05-02", "description": "Trip", "amount": "92.00",
       "originalCurrency": "USD", "originalAmount": "100.00", "fxRate": "0.92"}],
    "income": [{"id": "i1", "description": "Pay", "amount": "1000", "occurredOn": "2026-05-03"}],
    "subscriptions": [{"id": "s1", "name": "Music", "amount": "9.99"}]})");
  ASSERT_EQ(put("/api/v1/budget", R"({"total": "2000"})").status, 200);
  ASSERT_EQ(patch("/api/v1/me", R"({"renewalAlerts": {"minAmount": "100"}})").status, 200);
  // Taken after the budget and the alert minimum are set, so the undo is measured against this
  // state and not against the bare seed.
  const jsonx::Value before = sb->ledger();

  Answer moved = patch("/api/v1/me", R"({"mainCurrency": "USD"})");
  ASSERT_EQ(moved.status, 200) << moved.body;
  EXPECT_EQ(jsonx::Str(moved.doc, "user", "mainCurrency"), "USD");
  // 1 EUR = 1/0.92 USD = 1.086957; the minimum the user chose moves with it.
  EXPECT_EQ(jsonx::Str(moved.doc, "user", "renewalAlerts", "minAmount"), "108.70");
  // 2000 / 0.92 = 2173.913, rounded to cents.
  EXPECT_EQ(jsonx::Str(moved.doc, "user", "budgetTotal"), "2173.91");
  Answer trip = get("/api/v1/expenses/e2");
  // e2 goes back to the 100.00 USD that was typed. Its original currency is now the main one, so
  // it has no rate left to keep.
  EXPECT_EQ(jsonx::Str(trip.doc, "expense", "amount"), "100.00");
  EXPECT_FALSE(jsonx::Obj(trip.doc, "expense")->contains("fxRate"));
  Answer local = get("/api/v1/expenses/e1");
  // 10.00 / 0.92 = 10.8696. The euros that were typed become the original amount, so the record
  // still tells what was paid.
  EXPECT_EQ(jsonx::Str(local.doc, "expense", "amount"), "10.87");
  EXPECT_EQ(jsonx::Str(local.doc, "expense", "originalCurrency"), "EUR");
  EXPECT_EQ(jsonx::Str(local.doc, "expense", "originalAmount"), "10.00");
  // 1000 / 0.92 = 1086.9565.
  EXPECT_EQ(jsonx::Str(get("/api/v1/income/i1").doc, "income", "amount"), "1086.96");
  const jsonx::Value mid = sb->ledger();
  EXPECT_EQ(jsonx::Str(jsonx::List(mid, "categories")[0], "budget"), "108.70");
  // A subscription without a currency of its own keeps the one it was in.
  EXPECT_EQ(jsonx::Str(jsonx::List(mid, "subscriptions")[0], "currency"), "EUR");

  // The whole move is one batch, so one undo has to restore the account setting and all the
  // converted records together.
  ASSERT_EQ(undo(moved).status, 200) << moved.body;
  EXPECT_EQ(jsonx::Str(get("/api/v1/me").doc, "user", "mainCurrency"), "EUR");
  EXPECT_EQ(jsonx::Str(get("/api/v1/me").doc, "user", "renewalAlerts", "minAmount"), "100.00");
  jsonx::Value after = sb->ledger();
  // Comparing entire lists also catches leftovers, such as an originalCurrency still on e1 or a
  // currency still on s1.
  for (const char* list : {"categories", "income", "subscriptions", "budgets", "expenses"})
    EXPECT_EQ(jsonx::Get(after, list), jsonx::Get(before, list)) << list;
}

TEST_F(ProfileSettings, OnboardingAndItsGoals) {
  Answer config = get("/api/v1/config");
  ASSERT_EQ(config.status, 200) << config.body;
  std::vector<std::string> goals;
  for (const auto& g : jsonx::List(config.doc, "onboarding", "goals"))
    goals.push_back(jsonx::Str(g, "id"));
  EXPECT_EQ(goals,
            (std::vector<std::string>{"track", "spend_less", "save", "debt", "income_drop"}));

  // An unknown goal is refused as a whole, and the account must not count as onboarded afterwards.
  Answer bad = post("/api/v1/onboarding", R"({"goal": "retire"})");
  EXPECT_EQ(bad.status, 400);
  EXPECT_TRUE(jsonx::IsNull(get("/api/v1/me").doc, "user", "onboardedAt"));

  // One request writes to both the profile and the user. The goal line joins the label of "save"
  // with the typed goalText, in the same dated form that an append to the profile gives.
  Answer done = post("/api/v1/onboarding",
                     R"({"goal": "save", "goalText": "a flat by 2030", "monthlyIncome": "3200"})");
  ASSERT_EQ(done.status, 200) << done.body;
  EXPECT_EQ(jsonx::Str(done.doc, "profile", "goals"),
            "- " + dayFromNow(0) + ": Main goal: Save for something: a flat by 2030");
  EXPECT_EQ(jsonx::Str(done.doc, "profile", "monthlyIncome"), "3200.00");
  // The first ten characters of the timestamp are its date.
  EXPECT_EQ(jsonx::Str(done.doc, "user", "onboardedAt").substr(0, 10), dayFromNow(0));
  // A single undo reverts both sides, the onboarding mark and the goals.
  ASSERT_EQ(undo(done).status, 200);
  EXPECT_TRUE(jsonx::IsNull(get("/api/v1/me").doc, "user", "onboardedAt"));
  EXPECT_EQ(jsonx::Str(get("/api/v1/profile").doc, "profile", "goals"), "");

  // An empty object skips the questions: the account is marked as onboarded but no goal is
  // written. The undo above matters here, since it cleared the mark that this request has to set
  // again.
  Answer skip = post("/api/v1/onboarding", "{}");
  ASSERT_EQ(skip.status, 200) << skip.body;
  EXPECT_FALSE(jsonx::IsNull(skip.doc, "user", "onboardedAt"));
  EXPECT_EQ(jsonx::Str(skip.doc, "profile", "goals"), "");
}

TEST_F(ProfileSettings, DisconnectingAnotherAppKeepsThisOne) {
  // Adds a second connection beside the one the fixture signed in with.
  auto other = sb->issueTokens();
  ASSERT_TRUE(other);
  Answer list = get("/api/v1/me/connections");
  const auto& items = jsonx::List(list.doc, "items");
  ASSERT_EQ(items.size(), 2u);
  // Oldest first: this test's own sign-in, then the other.
  EXPECT_TRUE(jsonx::Bool(items[0], "current"));
  EXPECT_FALSE(jsonx::Bool(items[1], "current"));
  EXPECT_EQ(jsonx::Str(items[1], "id"), other->connectionId);

  EXPECT_EQ(del("/api/v1/me/connections/" + other->connectionId).status, 200);
  // The second delete finds nothing, so a repeated disconnect answers 404 and not 200.
  EXPECT_EQ(del("/api/v1/me/connections/" + other->connectionId).status, 404);
  EXPECT_EQ(get("/api/v1/me").status, 200);
  Answer left = get("/api/v1/me/connections");
  EXPECT_EQ(ids(left.doc).size(), 1u);
  // Sent with the other app's token, since get() signs in as this test. The token is refused as
  // soon as its connection is gone.
  auto gone = peer->getAuthorized("/api/v1/me", other->accessToken);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->status, 401);
}

}  // namespace
}  // namespace budgora::sandbox::testing
