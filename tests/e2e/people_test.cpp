// `people` as a process against the sandbox: the listing and a person with
// the balances the sandbox computes, the entries' query, the body of every
// write with its done line, and the checks made before any request.
#include <gtest/gtest.h>

#include <sstream>

#include "e2e/ledger_support.h"
#include "ui/ui.h"

using namespace budgora;
using namespace budgora::ledgertest;
using apptest::errLines;

namespace {

// Hex digits throughout, so that an id has the shape the commands take for one.
const std::string kAna = fixedId('f', 1), kBruno = fixedId('f', 2);
// Fixed ids let the seed, the request paths and the expected output name the same rows. Ids that
// the service makes itself are read back from its ledger.
const std::string kCardRule = fixedId('r', 1), kTextRule = fixedId('r', 2);
const std::string kLent = fixedId('n', 1), kRepaid = fixedId('n', 2);

// Every test starts from one seeded ledger: Ana, who settles up and has entries, and Bruno, who
// doesn't, with one rule each. Tests that need another state seed over it, and some call SetUp()
// again in their body to get this one back.
class People : public Ledger {
 protected:
  void SetUp() override {
    // The base class has to go first, since seeding needs the sandbox it prepares.
    Ledger::SetUp();
    // A fatal assertion in the base returns only from the base's own SetUp(), so without this line
    // seeding would go on after a failed start.
    if (HasFatalFailure()) return;
    // The lunch is labelled "ana" in small letters and still has to count for Ana. The repaid
    // entry carries both its original 20.00 USD and its 18.40 in euros, so that the listing can
    // show the conversion.
    seed(R"({
      "people": [
        {"id": ")" +
         kAna + R"(", "label": "Ana", "settlesUp": true, "balanceSince": "2024-01-01",
         "openingBalance": "10.00", "note": "sister"},
        {"id": ")" +
         kBruno + R"(", "label": "Bruno"}],
      "people-rules": [
        {"id": ")" +
         kCardRule + R"(", "label": "Ana", "matchKind": "card_last4",
         "matchValue": "1412", "note": "her Visa"},
        {"id": ")" +
         kTextRule + R"(", "label": "Bruno", "matchKind": "text", "matchValue": "BRUNO"}],
      "people-entries": [
        {"id": ")" +
         kLent + R"(", "personId": ")" + kAna + R"(", "kind": "lent", "amount": "50.00",
         "occurredOn": "2024-02-01", "description": "Flight", "createdAt": "2024-02-01T10:00:00.100Z"},
        {"id": ")" +
         kRepaid + R"(", "personId": ")" + kAna + R"(", "kind": "repaid",
         "amount": "18.40", "originalAmount": "20.00", "originalCurrency": "USD",
         "occurredOn": "2024-02-03", "description": "", "createdAt": "2024-02-03T10:00:00.100Z"}],
      "expenses": [
        {"occurredOn": "2024-03-05", "description": "Lunch", "amount": "12.30",
         "owner": "other", "otherLabel": "ana"},
        {"occurredOn": "2023-12-05", "description": "Before since", "amount": "99.00",
         "owner": "other", "otherLabel": "Ana"}]})");
  }
};

// 10 opening + 12.30 "Not mine" + 50 lent - 18.40 repaid; the December
// expense is before --since.
TEST_F(People, ListingShowsBalancesAndRules) {
  auto r = run({"people"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Bruno gets words in place of a balance and a dash for the missing start day, and the totals
  // below count only Ana.
  EXPECT_EQ(r.out, textLines({
                       "Who owes you",
                       "WHO              BALANCE  SINCE       NOT MINE    LENT  REPAID  ID",
                       "Ana      owes you €53.90  2024-01-01    €12.30  €50.00  €18.40  " + kAna,
                       "Bruno  doesn't settle up  —              €0.00   €0.00   €0.00  " + kBruno,
                       "Owed to you: €53.90 · You owe: €0.00",
                       "",
                       "\"Not mine\" rules",
                       "WHO    MATCHES       NOTE      ID",
                       "Ana    card ••1412   her Visa  " + kCardRule,
                       "Bruno  text \"BRUNO\"  —         " + kTextRule,
                   }));
  EXPECT_EQ(errLines(r.err), "");
  // One request for each resource is enough for the whole listing, however many people there are.
  // The counts are taken before the next run, which would add its own.
  EXPECT_EQ(count("GET", "/api/v1/people-rules"), 1u);
  EXPECT_EQ(count("GET", "/api/v1/people"), 1u);
  EXPECT_EQ(count("GET", "/api/v1/me"), 1u);

  auto j = run({"not-mine", "list", "--json"});
  ASSERT_EQ(j.code, 0) << j.err;
  auto doc = jsonx::Decode(j.out);
  ASSERT_TRUE(doc);
  EXPECT_EQ(jsonx::Str(*doc, "owed_to_you"), "53.90");
  EXPECT_EQ(jsonx::Str(*doc, "you_owe"), "0.00");
  // The rules are in "items", and the people with their balances in a list of their own next to
  // it.
  EXPECT_EQ(jsonx::List(*doc, "items").size(), 2u);
  EXPECT_EQ(jsonx::Str(*doc, "people", 0, "breakdown", "not_mine"), "12.30");
}

TEST_F(People, EmptyLedgerNotesAndListsInJSON) {
  seed(R"({"people": [], "people-rules": [], "people-entries": []})");
  auto r = run({"people"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  // The plain command speaks about missing rules, while `balances` below speaks about missing
  // people; each note suggests the command that fills its own list.
  EXPECT_EQ(errLines(r.err),
            "No \"Not mine\" rules yet. Add one: budgora people add Ana --card 1412\n");
  auto b = run({"people", "balances"});
  EXPECT_EQ(errLines(b.err),
            "Nobody yet. Add someone who pays you back: budgora people set Ana --settles-up\n");
  auto j = run({"people", "--json"});
  // With --json an empty ledger is still a full document, with empty lists and zero totals in
  // place of the note, so a reader finds the same keys.
  EXPECT_EQ(j.out,
            "{\n  \"items\": [],\n  \"owed_to_you\": \"0.00\",\n  \"people\": [],\n"
            "  \"you_owe\": \"0.00\"\n}\n");
}

TEST_F(People, BalancesAsOfADay) {
  auto r = run({"people", "owed", "--as-of", "2024-02-02"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(queries("/api/v1/people"), (std::vector<std::string>{"asOf=2024-02-02"}));
  // On February 2 only the opening 10 and the 50 lent the day before count. The repayment of
  // February 3 and the lunch in March come later, so Ana owes 60.
  EXPECT_NE(r.out.find("owes you €60.00"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Owed to you: €60.00 · You owe: €0.00\n"), std::string::npos) << r.out;
}

TEST_F(People, ShowAPersonWithEntries) {
  // The name is matched without regard to case and printed as it was saved.
  auto r = run({"people", "show", "ana"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The newest entry comes first. An amount in another currency shows the original and what it was
  // converted to, and an empty description prints as a dash.
  EXPECT_EQ(r.out, textLines({
                       "Name        Ana",
                       "Balance     owes you €53.90",
                       "Settles up  yes",
                       "Since       2024-01-01",
                       "Opening     €10.00",
                       "Not mine    €12.30",
                       "Lent        €50.00",
                       "Repaid      €18.40",
                       "Rules       card ••1412",
                       "Note        sister",
                       "ID          " + kAna,
                       "",
                       "DATE        KIND    DESCRIPTION           AMOUNT  ID",
                       "2024-02-03  repaid  —            $20.00 → €18.40  " + kRepaid,
                       "2024-02-01  lent    Flight                €50.00  " + kLent,
                   }));
  // The name has been turned into the person's id for the path, and 20 entries are asked for when
  // no limit is given.
  EXPECT_EQ(queries("/api/v1/people/" + kAna + "/entries"), (std::vector<std::string>{"limit=20"}));
  auto j = run({"people", "show", "Bruno", "--json"});
  auto doc = jsonx::Decode(j.out);
  ASSERT_TRUE(doc) << j.out;
  EXPECT_EQ(jsonx::Str(*doc, "person", "label"), "Bruno");
  // Bruno has no entries, and the document must still carry an empty array and not null.
  EXPECT_TRUE(jsonx::Get(*doc, "entries").isArray());
  EXPECT_EQ(jsonx::Str(*doc, "person", "rules", 0, "match_value"), "BRUNO");
}

TEST_F(People, EntriesQueryAndPages) {
  auto r = run({"people", "entries", "Ana", "--kind", "lent", "--month", "2024-02", "--from",
                "2024-02-01", "--to", "2024-02-28", "--limit", "5"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The limit follows the filters in the query, whatever the order of the flags. The service gets
  // both the month and the range.
  EXPECT_EQ(
      queries("/api/v1/people/" + kAna + "/entries"),
      (std::vector<std::string>{"from=2024-02-01&kind=lent&month=2024-02&to=2024-02-28&limit=5"}));
  EXPECT_EQ(r.out, textLines({"DATE        KIND  DESCRIPTION  AMOUNT  ID",
                              "2024-02-01  lent  Flight       €50.00  " + kLent, "1 entries"}));
  auto p = run({"people", "entries", "Ana", "--limit", "1"});
  // Ana has two entries, so a page of one leaves a rest and the footer offers the cursor for it.
  EXPECT_NE(p.out.find("1 entries · more: --cursor "), std::string::npos) << p.out;
  auto none = run({"people", "entries", "Bruno"});
  EXPECT_EQ(none.code, 0);
  EXPECT_EQ(errLines(none.err), "No entries match.\n");
}

TEST_F(People, ColouredBalances) {
  // With no entries or expenses the balance is the opening amount alone. Being negative, it turns
  // the sentence round: "you owe €12.50", without a minus sign.
  seed(R"({"people": [{"id": ")" + kAna + R"(", "label": "Ana", "settlesUp": true,
           "openingBalance": "-12.50"}, {"id": ")" +
       kBruno + R"(", "label": "Bruno"}], "people-entries": [], "expenses": []})");
  auto r = testpty::Run(terminal({"people", "balances"}));
  ASSERT_TRUE(r.has_value()) << r.error();
  ASSERT_EQ(r->exitCode, 0) << r->output;
  std::ostringstream sink;
  ui::Term t = ui::NewWithColor(sink, true);
  // On a terminal the ids are cut to their first eight characters; the piped tables above print
  // them whole.
  for (const std::string& part :
       {t.Red("you owe €12.50"), t.Dim("doesn't settle up"), t.Dim(kAna.substr(0, 8)),
        t.Dim("Owed to you: €0.00 · You owe: €12.50")})
    EXPECT_NE(r->output.find(part), std::string::npos) << part << "\n" << r->output;
}

// Every write: the request it makes, its body, and its done lines.
TEST_F(People, WritesSendTheirBodies) {
  // The account flag differs between the commands below: `none` leaves accountId out of a new
  // entry, but an edit sends it as null to clear what was stored. Likewise an empty note in an
  // edit becomes null.
  const std::string entries = "/api/v1/people/" + kAna + "/entries";
  // An empty body means there is none to compare. The capital words in body and out stand for
  // values known only after the run and are filled in below.
  struct Case {
    std::vector<std::string> args;
    std::string method, path, body, out;  // out: DAY for today, BATCH for the last batch
  } cases[] = {
      {{"add", "Carla", "--card", "0042", "--note", "work card"},
       "POST",
       "/api/v1/people-rules",
       R"({"label": "Carla", "matchKind": "card_last4", "matchValue": "0042", "note": "work card"})",
       "Added the rule for Carla\nid RULE\n"},
      {{"edit", kTextRule, "--text", "BRU", "--note", ""},
       "PATCH",
       "/api/v1/people-rules/" + kTextRule,
       R"({"matchKind": "text", "matchValue": "BRU", "note": null})",
       "Saved the rule\n"},
      {{"delete", kCardRule, "--yes"},
       "DELETE",
       "/api/v1/people-rules/" + kCardRule,
       "",
       "Deleted the rule\n"},
      {{"set", "Dora"},
       "POST",
       "/api/v1/people",
       R"({"label": "Dora"})",
       "Added Dora\nid PERSON · undo: budgora undo BATCH\n"},
      {{"set", "ana", "--settles-up=false", "--since", "NONE", "--opening", "$5", "--note", " "},
       "POST",
       "/api/v1/people",
       R"({"label": "ana", "settlesUp": false, "balanceSince": null, "openingBalance": "5",
           "note": null})",
       "Saved Ana\nid " + kAna + " · undo: budgora undo BATCH\n"},
      {{"set", kAna, "--since", "2024-02-02"},
       "PATCH",
       "/api/v1/people/" + kAna,
       R"({"balanceSince": "2024-02-02"})",
       "Saved Ana\nbalance: owes you €3.90 · id " + kAna + " · undo: budgora undo BATCH\n"},
      {{"lent", "Ana", "€30", "Taxi", "--account", "none", "--note", "late"},
       "POST",
       entries,
       R"({"kind": "lent", "amount": "30", "description": "Taxi", "note": "late",
           "occurredOn": "DAY"})",
       "Recorded lent €30.00 · Ana on DAY\nid ENTRY · undo: budgora undo BATCH\n"},
      {{"repaid", "Ana", "10", "--date", "2024-04-01", "--currency", "usd", "--account", "Visa"},
       "POST",
       entries,
       R"({"kind": "repaid", "amount": "10", "occurredOn": "2024-04-01", "currency": "USD",
           "accountId": ")" +
           kVisa + R"("})",
       "Recorded repaid €9.20 · Ana on 2024-04-01\nid ENTRY · undo: budgora undo BATCH\n"},
      {{"edit-entry", "Ana", kLent, "--amount", "60", "--account", "none", "--person", "Bruno",
        "--kind", "repaid"},
       "PATCH",
       entries + "/" + kLent,
       R"({"kind": "repaid", "amount": "60", "accountId": null, "personId": ")" + kBruno + R"("})",
       "Saved repaid €60.00 · Bruno\nundo: budgora undo BATCH\n"},
      {{"delete-entry", "Ana", kRepaid, "-y"},
       "DELETE",
       entries + "/" + kRepaid,
       "",
       "Deleted the entry\nundo: budgora undo BATCH\n"},
  };
  for (const auto& k : cases) {
    // Each case starts from the fresh seed. Otherwise the one that turns off settling up for Ana
    // would change the balance printed by the next: with --since 2024-02-02 that is 10 + 12.30 -
    // 18.40 = 3.90, as the loan of February 1 falls out.
    SetUp();
    std::vector<std::string> args = {"people"};
    args.insert(args.end(), k.args.begin(), k.args.end());
    auto r = run(args);
    const std::string what = k.args[0] + " " + k.args[1];
    ASSERT_EQ(r.code, 0) << what << ": " << r.err;
    // Filtering by method and path leaves out the lookups by name, and the count of one proves
    // that the write was not sent twice.
    auto seen = sb_->requests(k.method, k.path);
    ASSERT_EQ(seen.size(), 1u) << what;
    if (!k.body.empty()) {
      std::string want = k.body;
      // Only the first DAY is replaced, which is enough because no body holds more than one.
      if (auto at = want.find("DAY"); at != std::string::npos) want.replace(at, 3, today());
      auto sent = jsonx::DecodeExact(seen[0].body);
      ASSERT_TRUE(sent) << seen[0].body;
      // Both sides are sorted, so the order of the keys in the sent JSON does not matter, but a
      // missing or extra key does.
      EXPECT_EQ(sorted(*sent), sorted(*jsonx::Decode(want))) << what;
    }
    // Read after the run, so that the row just added is in it.
    const jsonx::Value l = sb_->ledger();
    std::string want = k.out;
    // Replaces every occurrence by searching again from the start. A value that contained its own
    // key would therefore never let the loop end.
    auto fill = [&](const std::string& key, const std::string& value) {
      for (auto at = want.find(key); at != std::string::npos; at = want.find(key))
        want.replace(at, key.size(), value);
    };
    fill("BATCH", lastBatchId());
    fill("DAY", today());
    // New rows are expected at the end of their list. This is evaluated for every case, also where
    // the word does not occur, so no list may be empty: each is seeded with two rows and a case
    // removes at most one.
    fill("RULE", jsonx::Str(jsonx::List(l, "people-rules").back(), "id"));
    fill("PERSON", jsonx::Str(jsonx::List(l, "people").back(), "id"));
    fill("ENTRY", jsonx::Str(jsonx::List(l, "people-entries").back(), "id"));
    EXPECT_EQ(r.out, want) << what;
  }
}

TEST_F(People, RemovingAPersonAsksAndTheServiceRefusesOneInUse) {
  // Neither of the two has a rule here, so the removal of Bruno can go through.
  seed(R"({"people-rules": [], "people": [{"id": ")" + kBruno + R"(", "label": "Bruno"},
           {"id": ")" +
       kAna + R"(", "label": "Ana"}]})");
  // The piped run cannot answer a question, so the missing --yes is a usage error with code 2, and
  // the count below shows that nothing was deleted.
  auto no = run({"people", "delete-person", "Bruno"});
  EXPECT_EQ(no.code, 2);
  EXPECT_EQ(errLines(no.err),
            usageLine("budgora people delete-person", "Remove \"Bruno\"? (pass --yes to confirm)"));
  EXPECT_EQ(count("DELETE", "/api/v1/people/" + kBruno), 0u);
  auto yes = run({"people", "delete-person", "Bruno", "--yes"});
  EXPECT_EQ(yes.code, 0) << yes.err;
  EXPECT_EQ(yes.out, "Removed Bruno\nundo: budgora undo " + lastBatchId() + "\n");

  // Brings back Ana's rule and entries, which are the reason for the refusal.
  SetUp();
  auto used = run({"people", "delete-person", "Ana", "--yes"});
  // A refusal by the service gives code 1, against 2 for a mistake on the command line.
  EXPECT_EQ(used.code, 1);
  EXPECT_EQ(errLines(used.err),
            "budgora: Ana still has lent / repaid entries or \"Not mine\" rules; delete those "
            "first\n");
  // This id has a valid form but belongs to no rule, so it passes the local check and fails as not
  // found, with code 1.
  auto gone = run({"people", "edit", fixedId('r', 9), "--note", "x"});
  EXPECT_EQ(gone.code, 1);
  EXPECT_EQ(errLines(gone.err), "budgora: no rule " + fixedId('r', 9) + "\n");
}

// The checks, in their order, before any request.
TEST_F(People, ChecksFailBeforeAnyRequest) {
  // Rows with two bad flags fix the order of the checks: the limit is reported before the kind,
  // and the kind before the month. An id of one or two dots is refused because it would be read as
  // a relative step in the URL path and reach another resource.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"add", "Ana", "--card", "14a2"}, "--card must be exactly 4 digits"},
      {{"add", "Ana", "--card", "141"}, "--card must be exactly 4 digits"},
      {{"add", "Ana", "--card", "14121"}, "--card must be exactly 4 digits"},
      {{"add", "Ana", "--card", "1412", "--text", "x"}, "pass --card or --text, not both"},
      {{"add", "Ana"}, "pass --card 1234 or --text \"…\""},
      {{"edit", kCardRule}, "nothing to change; pass at least one flag"},
      {{"edit", ".."}, "invalid id \"..\""},
      {{"delete", kCardRule}, "Delete this rule? (pass --yes to confirm)"},
      {{"balances", "--as-of", "May 1"}, "--as-of must be YYYY-MM-DD"},
      {{"set", kAna}, "nothing to change; pass at least one flag"},
      {{"set", "Ana", "--since", "soon"}, "--since must be YYYY-MM-DD or none"},
      {{"entries", "Ana", "--limit", "0", "--kind", "x"}, "--limit must be 1-200"},
      {{"entries", "Ana", "--limit", "201"}, "--limit must be 1-200"},
      {{"entries", "Ana", "--kind", "gift", "--month", "x"}, "--kind must be lent or repaid"},
      {{"entries", "Ana", "--month", "2024-2"}, "--month must be YYYY-MM"},
      {{"entries", "Ana", "--to", "2024-02"}, "--from and --to must be YYYY-MM-DD"},
      {{"delete-entry", "Ana", "."}, "invalid id \".\""},
  };
  for (const auto& [args, msg] : cases) {
    // Cleared for every case, so a request that slips out is reported under the case that made it.
    sb_->clearLog();
    std::vector<std::string> full = {"people"};
    full.insert(full.end(), args.begin(), args.end());
    auto r = run(full);
    const std::string path = "budgora people " + args[0];
    EXPECT_EQ(r.code, 2) << path << " " << msg;
    // The second argument labels a failure, so each row needs at least two.
    EXPECT_EQ(errLines(r.err), usageLine(path, msg)) << args[1];
    EXPECT_TRUE(sb_->requests().empty()) << path << " " << msg;
  }
  // The commands that name a person look them up before their flags: the
  // lookup is the one request, and an unknown person is the error.
  const std::pair<std::vector<std::string>, std::string> afterLookup[] = {
      {{"lent", "Ana", "5", "--date", "yesterday"}, "--date must be YYYY-MM-DD"},
      {{"edit-entry", "Ana", kLent}, "nothing to change; pass at least one flag"},
      {{"edit-entry", "Ana", kLent, "--kind", "gift"}, "--kind must be lent or repaid"},
      {{"repaid", "Zed", "5", "--date", "bad"},
       "no person \"Zed\" (you have: Ana, Bruno); add them: budgora people set Zed --settles-up"},
      {{"edit-entry", "Zed", kLent, "--kind", "gift"},
       "no person \"Zed\" (you have: Ana, Bruno); add them: budgora people set Zed --settles-up"},
  };
  // The rows with Zed also carry a bad flag, and the unknown name must win. The message lists the
  // people there are, which is why the lookup has to come first.
  for (const auto& [args, msg] : afterLookup) {
    sb_->clearLog();
    std::vector<std::string> full = {"people"};
    full.insert(full.end(), args.begin(), args.end());
    auto r = run(full);
    const std::string path = "budgora people " + args[0];
    EXPECT_EQ(r.code, 2) << path << " " << msg;
    EXPECT_EQ(errLines(r.err), usageLine(path, msg)) << args[1];
    const auto seen = sb_->requests();
    // Exactly one request, the list of people, may have gone out; a second one would mean that a
    // write was sent in spite of the bad flag.
    ASSERT_EQ(seen.size(), 1u) << path << " " << msg;
    EXPECT_EQ(seen[0].method + " " + seen[0].path, "GET /api/v1/people") << msg;
  }
  // An unknown person fails in the name lookup, before any question.
  auto r = run({"people", "delete-entry", "Zoe", kLent});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(errLines(r.err),
            usageLine("budgora people delete-entry",
                      "no person \"Zoe\" (you have: Ana, Bruno); add them: budgora people set Zoe "
                      "--settles-up"));
}

}  // namespace
