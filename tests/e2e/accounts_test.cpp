// `accounts` as processes against the sandbox: the listing with its totals,
// the detail and balance tables, the bodies of the writes with their done
// lines, the move to the assets, and the refusals before any request.
#include <gtest/gtest.h>

#include <sstream>

#include "e2e/ledger_support.h"
#include "support/pty.h"
#include "ui/ui.h"

using namespace budgora;
using namespace budgora::ledgertest;
using apptest::errLines;

namespace {

// Runs `accounts` as a child process and checks both ends of the exchange: the exit code and text
// the user gets, and the requests the sandbox logged. Each test starts from the same seeded
// accounts, so a test may archive, move or delete them without touching the next. The expected
// texts lean on the seeded names, ids and amounts; a change to the seed moves totals and column
// widths as well. Where one test runs the program several times, the log is cleared before a run
// whose requests must be told from earlier ones.
const std::string kSavings = fixedId('a', 3), kBroker = fixedId('a', 4), kOld = fixedId('a', 5),
                  kB1 = fixedId('b', 1), kB2 = fixedId('b', 2);

// A JSON text as the program's writer sorts and indents it.
std::string json(const std::string& text) {
  // Text that does not decode is reported with EXPECT, since a gtest ASSERT cannot be used in a
  // function that returns a value. The empty string returned then makes the caller's comparison
  // fail too.
  auto v = jsonx::Decode(text);
  EXPECT_TRUE(v) << text;
  return v ? sorted(*v) : "";
}

// The seed covers the cases the listing must tell apart: an account without a balance (Checking),
// a debt (Visa), a foreign currency with two balances (Dollar savings), a plain euro account
// (Broker) and an archived one (Old).
class Accounts : public Ledger {
 protected:
  void SetUp() override {
    Ledger::SetUp();
    // A failed ASSERT in the base SetUp returns from that function only, so without this check the
    // seeding would go on with a sandbox that may not be up.
    if (HasFatalFailure()) return;
    // Accounts without a "currency" are shown in euros. Only the two savings balances carry fixed
    // ids, because the tests print them and delete one of them; the others are reached through
    // their account.
    seed(R"({"accounts": [
        {"id": ")" +
         kChecking + R"(", "name": "Checking", "kind": "checking"},
        {"id": ")" +
         kVisa + R"(", "name": "Visa", "kind": "credit_card", "last4": "1412"},
        {"id": ")" +
         kSavings + R"(", "name": "Dollar savings", "kind": "savings",
         "currency": "USD", "institution": "First Bank"},
        {"id": ")" +
         kBroker + R"(", "name": "Broker", "kind": "investment"},
        {"id": ")" +
         kOld + R"(", "name": "Old", "kind": "cash", "archived": true}],
      "account-balances": [
        {"id": ")" +
         kB1 + R"(", "accountId": ")" + kSavings + R"(", "asOf": "2026-01-31",
         "balance": "1000.00", "note": "from the January statement", "createdAt": "x"},
        {"id": ")" +
         kB2 + R"(", "accountId": ")" + kSavings + R"(", "asOf": "2026-02-28",
         "balance": "1200.50", "createdAt": "x"},
        {"accountId": ")" +
         kVisa + R"(", "asOf": "2026-02-20", "balance": "310.40",
         "createdAt": "x"},
        {"accountId": ")" +
         kBroker + R"(", "asOf": "2026-02-27", "balance": "5000.00",
         "createdAt": "x"}]})");
  }
};

// The totals mix currencies: $1,200.50 counts as €1,104.46, a rate of 0.92, so money at hand is
// 1,104.46 + 5,000.00 = 6,104.46, and less the card debt of 310.40 the net is 5,794.06. Checking
// has no balance and is named instead of being counted as zero.
TEST_F(Accounts, ListingWithTotals) {
  auto r = run({"accounts"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(errLines(r.err), "");
  // The savings row takes the later of its two balances, 1,200.50 of February and not 1,000.00 of
  // January. Old is absent because it is archived.
  EXPECT_EQ(r.out,
            textLines({
                "NAME            KIND           BALANCE  AS OF       INSTITUTION  ID",
                "Checking        checking             —  —           —            " + kChecking,
                "Visa ••1412     credit_card    €310.40  2026-02-20  —            " + kVisa,
                "Dollar savings  savings      $1,200.50  2026-02-28  First Bank   " + kSavings,
                "Broker          investment   €5,000.00  2026-02-27  —            " + kBroker,
                "",
                "Money at hand: €6,104.46 · Card debt: €310.40 · Net: €5,794.06",
                "No balance yet (not counted): Checking",
            }));
  // One request with an empty query: the plain listing does not ask for archived accounts.
  EXPECT_EQ(queries("/api/v1/accounts"), std::vector<std::string>{""});

  // With an asset the totals carry the net worth line; archived ones are shown marked.
  seed(R"({"assets": [{"id": "h", "name": "Flat", "kind": "property", "available": false}],
           "asset-values": [{"assetId": "h", "asOf": "2026-01-01", "value": "90000",
                             "createdAt": "x"}]})");
  // Drops the first listing's request, so that the query checked next can only come from the run
  // with --archived.
  sb_->clearLog();
  r = run({"accounts", "list", "--archived"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(queries("/api/v1/accounts"), std::vector<std::string>{"includeArchived=true"});
  EXPECT_NE(r.out.find("\nOld (archived)  cash"), std::string::npos) << r.out;
  // 5,794.06 + 90,000.00 = 95,794.06. The flat is marked as not available, so available wealth
  // stays at 5,794.06. The accounts from SetUp still count here: seeding assets leaves the other
  // collections as they were.
  EXPECT_NE(r.out.find("\nAssets: €90,000.00 · Net worth: €95,794.06 · Available wealth: "
                       "€5,794.06\n"),
            std::string::npos)
      << r.out;

  r = run({"accounts", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  auto doc = jsonx::Decode(r.out);
  ASSERT_TRUE(doc) << r.out;
  EXPECT_EQ(jsonx::Str(*doc, "totals", "card_debt"), "310.40");
  // Index 2 is Dollar savings, after Checking and Visa; the JSON carries its latest balance, as
  // the table does.
  EXPECT_EQ(jsonx::Str(*doc, "items", 2, "balance", "as_of"), "2026-02-28");

  // An empty list replaces the seeded accounts. The hint then goes to stderr and stdout stays
  // empty, so a script reading the output gets no stray text.
  seed(R"({"accounts": []})");
  r = run({"accounts"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(errLines(r.err),
            "No accounts yet. Add one: budgora accounts add \"Main checking\" "
            "--kind checking\n");
}

TEST_F(Accounts, ShowAndBalances) {
  // The account is given in lower case on purpose: names match whatever their case, while the
  // output keeps the stored spelling.
  auto r = run({"accounts", "show", "dollar savings"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The history runs newest first, the reverse of the order in which the balances were seeded.
  EXPECT_EQ(r.out, textLines({
                       "Name         Dollar savings",
                       "Kind         savings",
                       "Currency     USD",
                       "Balance      $1,200.50 on 2026-02-28",
                       "Institution  First Bank",
                       "ID           " + kSavings,
                       "",
                       "DATE          BALANCE  NOTE                        ID",
                       "2026-02-28  $1,200.50  —                           " + kB2,
                       "2026-01-31  $1,000.00  from the January statement  " + kB1,
                   }));
  r = run({"accounts", "show", "Checking"});
  // Checking has no institution, so that row is left out and the label column shrinks: "Balance"
  // is followed by three spaces here and by six in the page above.
  EXPECT_NE(r.out.find("Balance   none yet\n"), std::string::npos) << r.out;
  EXPECT_EQ(errLines(r.err),
            "No balances yet. Set one: budgora accounts balance set <account> 1234.56\n");

  // The history is in the currency of the account as the list of accounts has it.
  r = run({"accounts", "balance", "list", "Dollar savings"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("2026-01-31  $1,000.00"), std::string::npos) << r.out;

  // The euro sign is dropped but the thousands comma is not accepted, and it is the service that
  // says so: the exit code is 1, not the 2 of a usage error.
  r = run({"accounts", "balance", "set", "Broker", "€5,100.5", "--date", "2026-03-01", "--note",
           "march"});
  EXPECT_EQ(r.code, 1) << "the amount is sent without its sign and the service refuses it";
  // The refused attempt posted to the same path, so the log is emptied to leave the accepted body
  // as the one examined.
  sb_->clearLog();
  r = run({"accounts", "balance", "set", "Broker", "€5100.5", "--date", "2026-03-01", "--note",
           "march"});
  ASSERT_EQ(r.code, 0) << r.err;
  const jsonx::Value sent = sentBody("POST", "/api/v1/accounts/" + kBroker + "/balances");
  // The amount travels as typed, "5100.5", without padding to two decimals; only the printed line
  // shows €5,100.50.
  EXPECT_EQ(sorted(sent), json(R"({"asOf":"2026-03-01","balance":"5100.5","note":"march"})"));
  // Read after the run, since the batch belongs to the write just made and the undo hint must name
  // that one.
  const std::string batch = lastBatchId();
  EXPECT_EQ(errLines(r.err), "");
  ASSERT_NE(r.out.find('\n'), std::string::npos);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Broker: €5,100.50 on 2026-03-01");
  EXPECT_NE(r.out.find(" · undo: budgora undo " + batch + "\n"), std::string::npos) << r.out;

  r = run({"accounts", "balance", "set", "Broker", "1", "--date", "03/01"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(errLines(r.err),
            usageLine("budgora accounts balance set", "--date must be YYYY-MM-DD"));

  // The exit code alone would not prove that nothing was deleted, so the log is checked for the
  // DELETE as well. The same deletion is then made through `delete`, the other name of `rm`, with
  // --yes.
  r = run({"accounts", "balance", "rm", "Dollar savings", kB1});
  EXPECT_EQ(r.code, 2) << "no --yes away from a terminal";
  EXPECT_EQ(count("DELETE", "/api/v1/accounts/" + kSavings + "/balances/" + kB1), 0u);
  r = run({"accounts", "balance", "delete", "Dollar savings", kB1, "--yes"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Deleted the balance\nundo: budgora undo " + lastBatchId() + "\n");
}

// Values are normalised before sending: " Card " and "credit-card" both become credit_card and
// "usd" becomes USD. An empty flag sends null, which clears the field, while a flag that is not
// passed leaves its member out. "1412" finds the Visa account by its last four digits.
TEST_F(Accounts, WritesSendWhatTheFlagsSay) {
  struct Case {
    std::vector<std::string> args;
    std::string method, path, body;
  } cases[] = {
      {{"add", "Amex", "--kind", " Card ", "--last4", "0042", "--currency", "usd"},
       "POST",
       "/api/v1/accounts",
       R"({"currency":"USD","kind":"credit_card","last4":"0042","name":"Amex"})"},
      {{"add", "Wallet", "--kind", "credit-card", "--institution", ""},
       "POST",
       "/api/v1/accounts",
       R"({"institution":null,"kind":"credit_card","name":"Wallet"})"},
      {{"edit", "1412", "--last4", "", "--name", "Visa Gold"},
       "PATCH",
       "/api/v1/accounts/" + kVisa,
       R"({"last4":null,"name":"Visa Gold"})"},
      {{"archive", "Broker"}, "PATCH", "/api/v1/accounts/" + kBroker, R"({"archived":true})"},
      {{"restore", "Old"}, "PATCH", "/api/v1/accounts/" + kOld, R"({"archived":false})"},
  };
  for (const auto& k : cases) {
    std::vector<std::string> args = {"accounts"};
    args.insert(args.end(), k.args.begin(), k.args.end());
    // Both `add` cases post to the same path, so each needs a clean log for its own body to be
    // found.
    sb_->clearLog();
    auto r = run(args);
    ASSERT_EQ(r.code, 0) << k.args[0] << ": " << r.err;
    // Both sides go through the same sorting writer, so the order of members does not matter here.
    EXPECT_EQ(sorted(sentBody(k.method, k.path)), json(k.body)) << k.args[0];
  }
  auto r = run({"accounts", "add", "Pocket", "--kind", "cash"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The new id is looked up in a fresh listing, as the service chooses it. The listing only reads,
  // so lastBatchId() below still names the batch of the `add`.
  auto doc = jsonx::Decode(run({"accounts", "--json"}).out);
  std::string id;
  for (const auto& a : jsonx::List(*doc, "items"))
    if (jsonx::Str(a, "name") == "Pocket") id = jsonx::Str(a, "id");
  EXPECT_EQ(r.out, "Added Pocket\nid " + id + " · undo: budgora undo " + lastBatchId() + "\n");
  r = run({"accounts", "edit", "Pocket", "--institution", "Home"});
  EXPECT_EQ(r.out, "Saved Pocket\nundo: budgora undo " + lastBatchId() + "\n");
  r = run({"accounts", "archive", "Pocket"});
  EXPECT_EQ(r.out, "Archived Pocket\nundo: budgora undo " + lastBatchId() + "\n");
}

// These mistakes can be seen in the flags alone, so the program must stop before it even looks up
// the account: the log has to be empty, reads included.
TEST_F(Accounts, RefusalsBeforeAnyRequest) {
  struct Case {
    std::vector<std::string> args;
    std::string path, msg;
  } cases[] = {
      {{"add", "X"},
       "add",
       "pass --kind (card, checking, savings, credit_card, investment, cash, other)"},
      {{"add", "X", "--kind", "loan"},
       "add",
       "--kind must be checking, savings, credit_card, investment, cash or other"},
      {{"add", "X", "--kind", "card", "--last4", "123"}, "add", "--last4 must be exactly 4 digits"},
      {{"add", "X", "--kind", "card", "--last4", "12a4"},
       "add",
       "--last4 must be exactly 4 digits"},
      {{"to-asset", "Broker"},
       "to-asset",
       "pass --kind (property, vehicle, stock, etf, reit, fund, fixed_income, crypto, business, "
       "other)"},
      {{"to-asset", "Broker", "--kind", "house"},
       "to-asset",
       "--kind must be property, vehicle, stock, etf, reit, fund, fixed_income, crypto, business "
       "or other"},
      {{"to-asset", "Broker", "--kind", "fund", "--paid-on", "soon"},
       "to-asset",
       "--paid-on must be YYYY-MM-DD"},
      {{"to-asset", "Broker", "--kind", "fund", "--available", "--not-available"},
       "to-asset",
       "pass --available or --not-available, not both"},
  };
  for (const auto& k : cases) {
    std::vector<std::string> args = {"accounts"};
    args.insert(args.end(), k.args.begin(), k.args.end());
    sb_->clearLog();
    auto r = run(args);
    EXPECT_EQ(r.code, 2) << k.msg;
    EXPECT_EQ(errLines(r.err), usageLine("budgora accounts " + k.path, k.msg));
    EXPECT_TRUE(sb_->requests().empty()) << k.msg;
  }
  // Here the check is narrower: no PATCH may be sent, but a request that looks up the account
  // would not fail the test.
  auto r = run({"accounts", "edit", "Broker"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(errLines(r.err),
            usageLine("budgora accounts edit", "nothing to change; pass at least one flag"));
  EXPECT_EQ(count("PATCH", "/api/v1/accounts/" + kBroker), 0u);
  r = run({"accounts", "show", "Nope"});
  EXPECT_EQ(r.code, 2);
}

// "FII" is taken as reit and "fixed-income" as fixed_income, "$4000" loses its sign, and a name of
// blanks is left out as if it had not been passed. --available=false and --not-available send the
// same member.
TEST_F(Accounts, ToAsset) {
  struct Case {
    std::vector<std::string> flags;
    std::string body;
  } cases[] = {
      {{"--kind", "FII"}, R"({"kind":"reit"})"},
      {{"--kind", "fixed-income", "--name", "Bonds", "--paid", "$4000", "--paid-on", "2025-06-01"},
       R"({"kind":"fixed_income","name":"Bonds","paidAmount":"4000","paidOn":"2025-06-01"})"},
      {{"--kind", "fund", "--available=false"}, R"({"available":false,"kind":"fund"})"},
      {{"--kind", "property", "--name", " ", "--not-available"},
       R"({"available":false,"kind":"property"})"},
  };
  // The refusal also keeps the cases independent: a move that succeeded would archive Broker, and
  // the next case could no longer start from the same account.
  for (const auto& k : cases) {
    // A failing move (the account is asked for something the fault refuses)
    // still shows the body sent.
    answer("POST", "/api/v1/accounts/" + kBroker + "/to-asset", 400,
           R"({"error": {"code": "VALIDATION", "message": "no"}})", {}, {}, 1);
    sb_->clearLog();
    std::vector<std::string> args = {"accounts", "to-asset", "Broker"};
    args.insert(args.end(), k.flags.begin(), k.flags.end());
    auto r = run(args);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(sorted(sentBody("POST", "/api/v1/accounts/" + kBroker + "/to-asset")), json(k.body));
  }
  // The planned refusal must go before the real move, which has to reach the sandbox's own
  // handling.
  sb_->clearFaults();
  auto r = run({"accounts", "to-asset", "broker", "--kind", "fund"});
  ASSERT_EQ(r.code, 0) << r.err;
  auto doc = jsonx::Decode(run({"assets", "--json"}).out);
  ASSERT_TRUE(doc);
  // No assets are seeded in this test, so the first item is the one the move made.
  const std::string asset = jsonx::Str(*doc, "items", 0, "id");
  // Without --name the asset takes the account's name, and its value is the account's latest
  // balance, €5,000.00.
  EXPECT_EQ(r.out, "Moved Broker to assets as Broker: €5,000.00\nasset id " + asset +
                       " · the account is archived · undo: budgora undo " + lastBatchId() + "\n");
  // One undo must bring the account back: the plain listing leaves out archived accounts, so a
  // Broker row there shows that it is active again.
  r = run({"undo", lastBatchId()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(run({"accounts"}).out.find("\nBroker "), std::string::npos);
}

// On a terminal the ids are cut to their first eight characters and dimmed, so the full id must
// not appear, unlike in the piped listing.
TEST_F(Accounts, ColouredListing) {
  auto r = testpty::Run(terminal({"accounts"}));
  ASSERT_TRUE(r.has_value()) << r.error();
  ASSERT_EQ(r->exitCode, 0) << r->output;
  std::ostringstream sink;
  // This Term only builds the expected strings with their colour codes; nothing is read from its
  // sink.
  ui::Term t = ui::NewWithColor(sink, true);
  EXPECT_NE(r->output.find(t.Dim(kSavings.substr(0, 8))), std::string::npos) << r->output;
  EXPECT_NE(r->output.find(t.Dim("No balance yet (not counted): Checking")), std::string::npos)
      << r->output;
  EXPECT_EQ(r->output.find(kSavings), std::string::npos) << r->output;
}

}  // namespace
