// The people group in-process: each command line's requests (the person
// looked up first, the main currency beside the main request), and each
// answer's text.
#include <gtest/gtest.h>

#include <ctime>

#include "unit/inprocess.h"

namespace budgora::cmd {
namespace {

using route = std::pair<std::string, std::string>;

// An id in full form makes "people set" change that person with a PATCH, where a plain name such
// as Dora is sent with a POST.
const std::string kAnaID = "f0000000-0000-4000-8000-000000000001";

// The main currency gives the amounts their € sign. Tests that need it to fail or to stay unasked
// leave this route out.
const route kMe = {"GET me", R"({"user": {"mainCurrency": "EUR"}})"};
// The account can be named by its last four digits: "--account 1412" must end up as a1 in the
// request.
const route kAccounts = {"GET accounts?includeArchived=true",
                         R"({"items": [{"id": "a1", "name": "Visa", "last4": "1412"}]})"};
// The people list: what the listing shows and what names resolve against.
const route kPeople = {"GET people", R"({"items": [
    {"id": "f1", "label": "Ana", "settlesUp": true, "balance": "53.90",
     "balanceSince": "2024-01-01",
     "breakdown": {"opening": "10", "notMine": "12.30", "lent": "50", "repaid": "18.40"}},
    {"id": "f2", "label": "Bruno", "settlesUp": false, "balance": "",
     "breakdown": {"notMine": "0", "lent": "0", "repaid": "0"}}],
    "owedToYou": "53.90", "youOwe": "-0.00"})"};

// Ana's balance adds up from her breakdown: 10 + 12.30 + 50 - 18.40 = 53.90, though the opening
// part has no column here. Amounts keep the decimals they were sent with, so "50" prints as €50,
// and the "-0.00" owed loses its sign. Bruno does not settle up, so words replace his balance.
const char* kPeopleTable =
    "Who owes you\n"
    "WHO              BALANCE  SINCE       NOT MINE  LENT  REPAID  ID\n"
    "Ana      owes you €53.90  2024-01-01    €12.30   €50  €18.40  f1\n"
    "Bruno  doesn't settle up  —                 €0    €0      €0  f2\n"
    "Owed to you: €53.90 · You owe: €0.00\n";

using Case = textCase;

// The three shared answers serve each case, and a case may bring its own for the same request:
// "people balances" replaces the people list with an empty one to get the "Nobody yet" hint.
void runAll(const std::vector<Case>& cases) { expectTexts(cases, {kMe, kAccounts, kPeople}); }

// Gives the date that "people lent" must send when no --date is passed. It uses local time, since
// a UTC date would differ from it for some hours of the day in most time zones. strftime returns
// the number of characters written, which becomes the length of the string; ten characters fit the
// buffer.
std::string localToday() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[16];
  return std::string(buf, std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm));
}

// Ana's rule shows both the masked card and a real note, while Bruno's blank note must print as a
// dash.
const route kRules = {"GET people-rules", R"({"items": [
    {"id": "r1", "label": "Ana", "matchKind": "card_last4", "matchValue": "1412",
     "note": "her Visa"},
    {"id": "r2", "label": "Bruno", "matchKind": "text", "matchValue": "BRUNO", "note": " "}]})"};

TEST(PeopleGroup, ListingsAndShow) {
  // The repayment was made in another currency, so both amounts show, $20 → €18.40. The loan was
  // in the main currency and shows one amount. The same answer serves "show" and "entries", but
  // only "entries" prints the count and the cursor for the next page.
  const std::string entries =
      R"({"items": [
          {"id": "n2", "kind": "repaid", "amount": "18.40", "originalAmount": "20",
           "originalCurrency": "USD", "occurredOn": "2024-02-03", "description": ""},
          {"id": "n1", "kind": "lent", "amount": "50", "originalCurrency": "EUR",
           "originalAmount": "50", "occurredOn": "2024-02-01", "description": "Flight"}],
          "nextCursor": "c2"})";
  // A case holds the arguments, the answers, the expected requests, the output, and last the hints
  // that are kept apart from the output. The requests are listed in text order and not in the
  // order of sending, so a new case must be sorted the same way. The --json case asks for no main
  // currency, and its keys are in snake case and sorted.
  runAll({
      {{"people"},
       {kRules},
       {"GET me", "GET people", "GET people-rules"},
       std::string(kPeopleTable) + "\n"
                                   "\"Not mine\" rules\n"
                                   "WHO    MATCHES       NOTE      ID\n"
                                   "Ana    card ••1412   her Visa  r1\n"
                                   "Bruno  text \"BRUNO\"  —         r2\n",
       ""},
      // The document has both lists even when the service sent none.
      {{"not-mine", "list", "--json"},
       {{"GET people-rules", "{}"}, {"GET people", R"({"owedToYou": "0", "youOwe": "-1"})"}},
       {"GET people", "GET people-rules"},
       "{\n  \"items\": [],\n  \"owed_to_you\": \"0\",\n  \"people\": [],\n"
       "  \"you_owe\": \"-1\"\n}\n",
       ""},
      {{"people", "owed", "--as-of", "2024-02-02"},
       {{"GET people?asOf=2024-02-02", kPeople.second}},
       {"GET me", "GET people?asOf=2024-02-02"},
       kPeopleTable,
       ""},
      {{"people", "balances"},
       {{"GET people", R"({"items": []})"}},
       {"GET me", "GET people"},
       "",
       "Nobody yet. Add someone who pays you back: budgora people set Ana --settles-up\n"},
      // The person first, then the person and the latest entries side by side.
      {{"people", "show", "ana"},
       {{"GET people/f1",
         R"({"person": {"id": "f1", "label": "Ana", "settlesUp": true, "balance": "-12.5",
             "breakdown": {"opening": "-10", "notMine": "0", "lent": "0", "repaid": "2.5"},
             "rules": [{"matchKind": "card_last4", "matchValue": "1412"},
                       {"matchKind": "text", "matchValue": "ANA"}], "note": "sister"}})"},
        {"GET people/f1/entries?limit=20", entries}},
       {"GET me", "GET people", "GET people/f1", "GET people/f1/entries?limit=20"},
       "Name        Ana\n"
       "Balance     you owe €12.5\n"
       "Settles up  yes\n"
       "Since       —\n"
       "Opening     -€10\n"
       "Not mine    €0\n"
       "Lent        €0\n"
       "Repaid      €2.5\n"
       "Rules       card ••1412, text \"ANA\"\n"
       "Note        sister\n"
       "ID          f1\n"
       "\n"
       "DATE        KIND    DESCRIPTION        AMOUNT  ID\n"
       "2024-02-03  repaid  —            $20 → €18.40  n2\n"
       "2024-02-01  lent    Flight                €50  n1\n",
       ""},
      {{"people", "entries", "Bruno", "--kind", "lent", "--month", "2024-02", "--limit", "2"},
       {{"GET people/f2/entries?kind=lent&month=2024-02&limit=2", entries}},
       {"GET me", "GET people", "GET people/f2/entries?kind=lent&month=2024-02&limit=2"},
       "DATE        KIND    DESCRIPTION        AMOUNT  ID\n"
       "2024-02-03  repaid  —            $20 → €18.40  n2\n"
       "2024-02-01  lent    Flight                €50  n1\n"
       "2 entries · more: --cursor c2 (or --all)\n",
       ""},
  });
}

TEST(PeopleGroup, WritesAndTheirDoneLines) {
  // The date in this answer differs on purpose from the one the command sends, so the "Recorded"
  // line proves that it prints what the service stored and not what was typed.
  const std::string entry =
      R"({"entry": {"id": "n3", "kind": "lent", "amount": "30", "personLabel": "Ana",
          "occurredOn": "2027-01-02"}, "batchId": "b1"})";
  // Needed because the expected request body contains the current date, which cannot be written as
  // a literal.
  const std::string day = localToday();
  // Bodies have their keys sorted and hold only what was given. Currency signs are stripped, so
  // "$5" goes out as "5", and "usd" is raised to USD. "none" in either case clears a value:
  // --since NONE sends null. For an account it depends on the command: a new entry leaves
  // accountId out, while edit-entry sends null to detach it. "people repaid" sends 10 USD but
  // reports the €9.20 of the answer. The undo hint appears only where the answer has a batchId.
  runAll({
      {{"people", "add", "Carla", "--card", "0042", "--note", "work card"},
       {{"POST people-rules", R"({"rule": {"id": "r3"}})"}},
       {R"(POST people-rules {"label":"Carla","matchKind":"card_last4","matchValue":"0042","note":"work card"})"},
       "Added the rule for Carla\nid r3\n",
       ""},
      // On add an empty note is not sent; on edit it clears the note.
      {{"people", "add", "Bruno", "--text", "BRUNO", "--note", ""},
       {{"POST people-rules", R"({"rule": {"id": "r4"}})"}},
       {R"(POST people-rules {"label":"Bruno","matchKind":"text","matchValue":"BRUNO"})"},
       "Added the rule for Bruno\nid r4\n",
       ""},
      {{"people", "edit", "r2", "--text", "BRU", "--note", "", "--label", "Bea"},
       {{"PATCH people-rules/r2", R"({"rule": {"id": "r2"}})"}},
       {R"(PATCH people-rules/r2 {"label":"Bea","matchKind":"text","matchValue":"BRU","note":null})"},
       "Saved the rule\n",
       ""},
      {{"people", "rm", "r1", "--yes"},
       {{"DELETE people-rules/r1", R"({"ok": true})"}},
       {"DELETE people-rules/r1"},
       "Deleted the rule\n",
       ""},
      // A name adds (or changes the one of that name) and may send just the label.
      {{"people", "set", "Dora"},
       {{"POST people",
         R"({"person": {"id": "f3", "label": "Dora"}, "created": true, "batchId": "b1"})"}},
       {"GET me", R"(POST people {"label":"Dora"})"},
       "Added Dora\nid f3 · undo: budgora undo b1\n",
       ""},
      {{"people", "set", kAnaID, "--settles-up=false", "--since", "NONE", "--opening", "$5",
        "--note", " "},
       {{"PATCH people/" + kAnaID,
         R"({"person": {"id": "f1", "label": "Ana", "settlesUp": true, "balance": "0.00"}})"}},
       {"GET me",
        "PATCH people/" + kAnaID +
            R"( {"balanceSince":null,"note":null,"openingBalance":"5","settlesUp":false})"},
       "Saved Ana\nbalance: settled · id f1\n",
       ""},
      {{"people", "lent", "ana", "€30", "Taxi", "--account", "none", "--note", "late"},
       {{"POST people/f1/entries", entry}},
       {"GET me", "GET people",
        R"(POST people/f1/entries {"amount":"30","description":"Taxi","kind":"lent","note":"late","occurredOn":")" +
            day + R"("})"},
       "Recorded lent €30 · Ana on 2027-01-02\nid n3 · undo: budgora undo b1\n",
       ""},
      {{"people", "repaid", "Ana", "10", "--date", "2024-04-01", "--currency", "usd", "--account",
        "1412"},
       {{"POST people/f1/entries",
         R"({"entry": {"id": "n4", "kind": "repaid", "amount": "9.20", "personLabel": "Ana",
             "occurredOn": "2024-04-01"}})"}},
       {"GET accounts?includeArchived=true", "GET me", "GET people",
        R"(POST people/f1/entries {"accountId":"a1","amount":"10","currency":"USD","kind":"repaid","occurredOn":"2024-04-01"})"},
       "Recorded repaid €9.20 · Ana on 2024-04-01\nid n4\n",
       ""},
      {{"people", "edit-entry", "Ana", "n1", "--amount", "60", "--account", "none", "--person",
        "bruno", "--kind", "repaid"},
       {{"PATCH people/f1/entries/n1",
         R"({"entry": {"kind": "repaid", "amount": "60", "personLabel": "Bruno"},
             "batchId": "b2"})"}},
       {"GET me", "GET people",
        R"(PATCH people/f1/entries/n1 {"accountId":null,"amount":"60","kind":"repaid","personId":"f2"})"},
       "Saved repaid €60 · Bruno\nundo: budgora undo b2\n",
       ""},
      {{"people", "delete-entry", "Ana", "n1", "-y"},
       {{"DELETE people/f1/entries/n1", R"({"batchId": "b3"})"}},
       {"DELETE people/f1/entries/n1", "GET people"},
       "Deleted the entry\nundo: budgora undo b3\n",
       ""},
      {{"people", "delete-person", "bruno", "--yes"},
       {{"DELETE people/f2", R"({"ok": true})"}},
       {"DELETE people/f2", "GET people"},
       "Removed bruno\n",
       ""},
  });
}

// The usage errors in their order. The flags of a rule, a person's settings
// and the entries' filters are checked before anything is sent; lent,
// repaid and the entry commands look the person up first.
TEST(PeopleGroup, RefusalsInTheirOrder) {
  // The message lists the labels of kPeople in their order, so a change to that list must be made
  // here too.
  const std::string zed =
      "no person \"Zed\" (you have: Ana, Bruno); add them: budgora people set Zed --settles-up";
  // Each case pins which check wins. Zed is unknown, yet a bad --limit is told first and nothing
  // is sent; with "repaid", the unknown name wins over the bad date because the lookup comes
  // earlier. delete-entry refuses the id "." before the lookup but asks for confirmation after it.
  // No list contains "GET me", so a refused command never gets as far as asking for the currency.
  const struct {
    std::vector<std::string> args;
    // Only a part of the message, searched for in the error text.
    std::string err;
    // The full list of requests; an empty one means that the command was refused before it sent
    // anything.
    std::vector<std::string> sent;
  } cases[] = {
      {{"people", "add", "Ana", "--card", "14a2"}, "--card must be exactly 4 digits", {}},
      {{"people", "add", "Ana", "--card", "14121"}, "--card must be exactly 4 digits", {}},
      {{"people", "add", "Ana", "--card", "1412", "--text", "x"},
       "pass --card or --text, not both",
       {}},
      {{"people", "add", "Ana", "--note", "x"}, "pass --card 1234 or --text \"…\"", {}},
      {{"people", "edit", "r1"}, "nothing to change; pass at least one flag", {}},
      {{"people", "edit", "..", "--note", "x"}, "invalid id \"..\"", {}},
      {{"people", "delete", "r1"}, "Delete this rule? (pass --yes to confirm)", {}},
      {{"people", "balances", "--as-of", "May 1"}, "--as-of must be YYYY-MM-DD", {}},
      {{"people", "set", kAnaID}, "nothing to change; pass at least one flag", {}},
      {{"people", "set", "Ana", "--since", "soon"}, "--since must be YYYY-MM-DD or none", {}},
      {{"people", "entries", "Zed", "--limit", "0", "--kind", "x"}, "--limit must be 1-200", {}},
      {{"people", "entries", "Zed", "--kind", "gift", "--month", "x"},
       "--kind must be lent or repaid",
       {}},
      {{"people", "entries", "Zed", "--to", "2024-02"}, "--from and --to must be YYYY-MM-DD", {}},
      {{"people", "entries", "Zed"}, zed, {"GET people"}},
      {{"people", "lent", "Ana", "5", "--date", "yesterday"},
       "--date must be YYYY-MM-DD",
       {"GET people"}},
      {{"people", "repaid", "Zed", "5", "--date", "bad"}, zed, {"GET people"}},
      {{"people", "edit-entry", "Ana", "n1"},
       "nothing to change; pass at least one flag",
       {"GET people"}},
      // The account comes before the kind.
      {{"people", "edit-entry", "Ana", "n1", "--kind", "gift", "--account", "Nope"},
       "no account \"Nope\"",
       {"GET accounts?includeArchived=true", "GET people"}},
      {{"people", "edit-entry", "Ana", "n1", "--kind", "gift"},
       "--kind must be lent or repaid",
       {"GET people"}},
      {{"people", "delete-entry", "Ana", "."}, "invalid id \".\"", {}},
      {{"people", "delete-entry", "Ana", "n1"},
       "Delete this entry? (pass --yes to confirm)",
       {"GET people"}},
      {{"people", "delete-person", "Zed"}, zed, {"GET people"}},
      {{"people", "delete-person", "Bruno"},
       "Remove \"Bruno\"? (pass --yes to confirm)",
       {"GET people"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.args));
    // A new process for each case keeps the requests of one case out of the next one's list.
    InProcess p;
    p.routes = {kPeople, kAccounts};
    // Usage errors exit with 2, while a failure answered by the service exits with 1, as the next
    // test shows.
    EXPECT_EQ(p.run(k.args), 2);
    EXPECT_NE(p.err.find(k.err), std::string::npos) << p.err;
    EXPECT_EQ(p.lines(), k.sent);
  }
}

// The person's failure is the one told, though the entries beside it came
// back; a main currency that failed leaves the money bare.
TEST(PeopleGroup, ShowTellsThePersonsFailure) {
  InProcess p;
  // The people list is needed to turn "Ana" into f1. The entries do get an answer, so the only
  // failure left to report is that of the person.
  p.routes = {kMe, kPeople, {"GET people/f1/entries?limit=20", R"({"items": []})"}};
  // A failing route pairs a request with the status and the body it gets.
  p.failing = {{"GET people/f1", {404, R"({"error": {"code": "NOT_FOUND", "message": "gone"}})"}}};
  EXPECT_EQ(p.run({"people", "show", "Ana"}), 1);
  EXPECT_NE(p.err.find("gone"), std::string::npos) << p.err;

  // The second half fails only the currency request. The command still succeeds, because the
  // currency adds no more than the sign before the amounts.
  InProcess q;
  q.routes = {kPeople, kRules};
  q.failing = {{"GET me", {500, R"({"error": {"code": "INTERNAL", "message": "down"}})"}}};
  EXPECT_EQ(q.run({"people", "balances"}), 0) << q.err;
  // The amounts keep their decimals and lose the €, and the "-0.00" still prints without its
  // minus.
  EXPECT_NE(q.out.find("owes you 53.90  2024-01-01"), std::string::npos) << q.out;
  EXPECT_NE(q.out.find("Owed to you: 53.90 · You owe: 0.00\n"), std::string::npos) << q.out;
}

}  // namespace
}  // namespace budgora::cmd
