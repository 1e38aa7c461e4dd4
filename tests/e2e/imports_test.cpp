// `imports` as processes against the sandbox: the listing and one import's
// layout, the line change (each record type with what it infers, and the
// checks made before anything is sent), the account, and confirm / undo
// writing and taking back exactly the confirmed lines.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <map>

#include "e2e/ledger_support.h"
#include "format/dates.h"
#include "support/pty.h"
#include "ui/ui.h"

using namespace budgora;
using namespace budgora::ledgertest;
using apptest::errLines;

namespace {

// Every test starts from one seeded expense and one staged import of five lines. The fixture keeps
// the import's id and its line ids, so that tests can address a line by its number.
class Imports : public Ledger {
 protected:
  void SetUp() override {
    Ledger::SetUp();
    // An ASSERT in the base SetUp returns from that function alone, so without this check the
    // seeding would go on against a sandbox that failed to start.
    if (HasFatalFailure()) return;
    seed(
        R"({"expenses": [{"occurredOn": "2026-11-04", "description": "Coffee", "amount": "3.50"}]})");
    id_ = stage();
    ASSERT_FALSE(id_.empty());
    // The line ids are not known beforehand. They are read back from the import and filed under
    // the line number, which arrives as text for std::stoi.
    auto shown = call("GET", "/api/v1/imports/" + id_);
    for (const auto& l : jsonx::List(shown, "lines"))
      lines_[std::stoi(jsonx::Str(l, "lineNo"))] = jsonx::Str(l, "id");
    // The first ten characters of the timestamp are its date, YYYY-MM-DD, which the CREATED column
    // is built from.
    created_ = jsonx::Str(shown, "import", "createdAt").substr(0, 10);
    // The seeding and staging requests must not count in what a test later finds in the log.
    sb_->clearLog();
  }

  // Talks to the service directly, without the program under test. A status of 300 or more, or no
  // answer, marks the test as failed but does not stop it. The caller then gets the decoded error
  // body, or an empty value if there is nothing to decode. The body is used for POST only.
  jsonx::Value call(const std::string& method, const std::string& path,
                    const std::string& body = "") {
    httplib::Client peer(base_);
    httplib::Headers auth{{"Authorization", "Bearer " + tokens_.accessToken}};
    auto r =
        method == "GET" ? peer.Get(path, auth) : peer.Post(path, auth, body, "application/json");
    EXPECT_TRUE(r && r->status < 300) << (r ? r->body : "no answer");
    // Without an answer there is no body to read, so an error takes its place and the function
    // ends in the empty value below.
    auto v = r ? jsonx::Decode(r->body) : std::unexpected(Err("none"));
    return v ? *v : jsonx::Value();
  }

  // Stages the import through the chat's tool call and returns its id, or an empty string if the
  // answer holds none. The five lines are chosen to come out differently: income, not recorded, a
  // match, one that needs a look, and a refund that is added. Each call makes a new import with
  // new ids.
  std::string stage() {
    auto v = call("POST", "/api/v1/chat/tools/call",
                  R"({"name": "start_statement_import", "chat_id": "c1",
      "args": {"account_id": null, "lines": [
        {"occurred_on": "2026-11-02", "description": "ACME PAYROLL", "amount": "2500.00", "kind": "expense"},
        {"occurred_on": "2026-11-03", "description": "Transfer to savings", "amount": "300.00", "kind": "expense"},
        {"occurred_on": "2026-11-04", "description": "Coffee corner", "amount": "3.50", "kind": "expense"},
        {"occurred_on": "2026-11-05", "description": "Big\u001b[31mTV", "amount": "1500.00", "kind": "expense"},
        {"occurred_on": "2026-11-08", "description": "Kiosk", "amount": "2.00", "kind": "refund"}]}})");
    return jsonx::Str(v, "result", "import", "id");
  }

  // The body of the one PATCH the sandbox received, as sorted JSON.
  std::string patched() const {
    // Bodies are joined in the order received. No PATCH gives an empty string, and an unexpected
    // second one makes a comparison with a single body fail.
    std::string out;
    for (const auto& q : sb_->requests())
      if (q.method == "PATCH") out += sorted(*jsonx::Decode(q.body));
    return out;
  }
  // Reads made through call() are counted too, so the log has to be cleared after them.
  size_t gets() const { return sb_->requests("GET", "/api/v1/imports/" + id_).size(); }

  // The import's id and its creation date. A test that stages again must replace id_, since gets()
  // builds its path from it.
  std::string id_, created_;
  // Line ids by line number, from 1. Looking up a number that was not staged would quietly add an
  // empty id.
  std::map<int, std::string> lines_;
};

TEST_F(Imports, ListAndShow) {
  auto list = run({"imports"});
  ASSERT_EQ(list.code, 0) << list.err;
  // The row counts the staged lines: Kiosk is added, Coffee corner matched, Big TV needs a look
  // and the payroll is income. The transfer, which is not recorded, falls in none of these
  // columns.
  EXPECT_EQ(
      list.out,
      textLines({"FILE       STATUS  ADDED  MATCHED  LOOK  NOT MINE  INCOME  REPAID  CREATED  ID",
                 "statement  review      1        1     1         0       1       0  " +
                     ui::Pad(cmd::shortDate(created_), 7) + "  " + id_}));
  // With no flags, one request goes out with the default limit of 50.
  EXPECT_EQ(queries("/api/v1/imports"), std::vector<std::string>{"limit=50"});

  auto show = run({"imports", "show", id_});
  ASSERT_EQ(show.code, 0) << show.err;
  // All lines but the last were staged as "expense", yet the payroll shows as salary income and
  // the transfer as not recorded. The refund of 2.00 stays an expense with a negative amount.
  EXPECT_EQ(
      show.out,
      textLines({"statement · bank statement · review",
                 "1 added · 1 matched · 1 need a look · 1 not recorded · 0 not mine · 1 income "
                 "· 0 repayments · 0 lent",
                 "#  DATE        DESCRIPTION             AMOUNT  TYPE             ACTION  "
                 "CATEGORY  LINE",
                 "1  2026-11-02  ACME PAYROLL         €2,500.00  income (salary)  add     —  "
                 "       " +
                     lines_[1],
                 "2  2026-11-03  Transfer to savings    €300.00  not recorded     skip    —  "
                 "       " +
                     lines_[2],
                 // A match shows no category: it writes none.
                 "3  2026-11-04  Coffee corner            €3.50  expense          match   —  "
                 "       " +
                     lines_[3],
                 // The escape code of the statement's text is not one any more.
                 "4  2026-11-05  Big[31mTV            €1,500.00  expense          look    "
                 "Other     " +
                     lines_[4],
                 "5  2026-11-08  Kiosk                   -€2.00  expense          add     "
                 "Other     " +
                     lines_[5],
                 "Confirm with: budgora imports confirm " + id_}));

  // An unknown import is a failed operation, exit code 1, and not a usage error, which is 2.
  auto none = run({"imports", "show", "nope"});
  EXPECT_EQ(none.code, 1);
}

// The import is read first only when --as gives a type to record and no --action comes with it,
// because the action to send then depends on the line's present state.
TEST_F(Imports, LineChangesSendWhatTheyInfer) {
  struct Case {
    std::vector<std::string> flags;
    int line;
    std::string body, gets;  // gets: how many times the import was read
  };
  const Case cases[] = {
      // Not recorded is a skip, and needs nothing read.
      {{"--as", "not-recorded"}, 1, R"({"action":"skip"})", "0"},
      // A new type on a skipped line, or one that needs a look, adds it.
      {{"--as", "income"}, 2, R"({"action":"add","recordAs":"income"})", "1"},
      {{"--as", "lent", "--person", "Bob"},
       4,
       R"({"action":"add","personLabel":"Bob","recordAs":"lent"})",
       "1"},
      // On a matched line of another type too; of the same type it stays.
      {{"--as", "income"}, 3, R"({"action":"add","recordAs":"income"})", "1"},
      {{"--as", "expense"}, 3, R"({"recordAs":"expense"})", "1"},
      // Given, the action is sent as it is, with nothing read.
      {{"--as", "lent", "--action", "skip"}, 5, R"({"action":"skip","recordAs":"lent"})", "0"},
      {{"--person", "", "--owner", "other", "--amount", "R$ 12.50"},
       5,
       R"({"amount":"12.50","owner":"other","personLabel":null})",
       "0"},
      {{"--category", "Groceries", "--income-kind", "rent"},
       5,
       R"({"categoryId":")" + kGroceries + R"(","incomeKind":"rent"})",
       "0"},
  };
  for (const Case& c : cases) {
    // Each case has at least a flag and its value, so both indexes are in range. A new case needs
    // two entries as well.
    SCOPED_TRACE(c.flags[0] + " " + c.flags[1]);
    // Back to the staged lines for each case.
    sb_->clearLog();
    // An earlier case has changed its line, and what is inferred depends on the line's action and
    // type. A new import brings the original state back, with ids that must be read again.
    id_ = stage();
    auto shown = call("GET", "/api/v1/imports/" + id_);
    for (const auto& l : jsonx::List(shown, "lines"))
      lines_[std::stoi(jsonx::Str(l, "lineNo"))] = jsonx::Str(l, "id");
    // The GET just made has the same path that gets() counts. Left in the log, it would turn an
    // expected "0" into 1.
    sb_->clearLog();
    std::vector<std::string> args = {"imports", "line", id_, lines_[c.line]};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = run(args);
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    // Both sides go through sorted(), so the order of keys does not matter, but an extra or absent
    // key fails.
    EXPECT_EQ(patched(), sorted(*jsonx::Decode(c.body)));
    EXPECT_EQ(std::to_string(gets()), c.gets);
    EXPECT_TRUE(r.out.starts_with("Saved line " + std::to_string(c.line) + ": ")) << r.out;
  }
}

TEST_F(Imports, LineChangeOutputAndRefusals) {
  auto income =
      run({"imports", "line", id_, lines_[2], "--as", "income", "--income-kind", "dividends"});
  ASSERT_EQ(income.code, 0) << income.err;
  EXPECT_EQ(income.out, "Saved line 2: income (dividends) · add\n");
  // A line id typed in another case is still found.
  std::string upper = lines_[4];
  // The cast is needed because std::toupper is undefined for negative values, which a plain char
  // can hold.
  for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  auto lent = run({"imports", "line", id_, upper, "--as", "lent", "--person", "Bob"});
  ASSERT_EQ(lent.code, 0) << lent.err;
  EXPECT_EQ(lent.out, "Saved line 4: lent (Bob) · add\n");
  // A person the line carries already is enough.
  auto again = run({"imports", "line", id_, lines_[4], "--as", "repayment"});
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(again.out, "Saved line 4: repayment (Bob) · add\n");

  // The three changes above each sent a PATCH. From here on patched() must stay empty.
  sb_->clearLog();
  const std::string path = "budgora imports line";
  // Each of these is refused by its flags alone. An empty --category counts as not given, while an
  // empty --person is a change that clears the person.
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"--as", "not-recorded", "--action", "look"}, "--as not-recorded is --action skip"},
      {{"--action", "drop"}, "--action must be add, match, skip or look"},
      {{"--as", "gift"}, "--as must be expense, income, repayment, lent or not-recorded"},
      {{"--income-kind", "luck"},
       "--income-kind must be dividends, salary, services, interest, rent or other"},
      {{"--owner", "theirs"}, "--owner must be mine or other"},
      {{}, "nothing to change; pass at least one flag"},
      {{"--category", ""}, "nothing to change; pass at least one flag"},
  };
  for (const auto& [flags, says] : refused) {
    std::vector<std::string> args = {"imports", "line", id_, lines_[1]};
    args.insert(args.end(), flags.begin(), flags.end());
    auto r = run(args);
    EXPECT_EQ(r.code, 2) << says;
    EXPECT_EQ(errLines(r.err), usageLine(path, says));
  }
  auto nobody = run({"imports", "line", id_, lines_[1], "--as", "repayment"});
  EXPECT_EQ(errLines(nobody.err),
            usageLine(path, "--as repayment needs --person (who paid you back)"));
  // A person made of blanks counts as none.
  auto nobodyLent = run({"imports", "line", id_, lines_[1], "--as", "lent", "--person", " "});
  EXPECT_EQ(errLines(nobodyLent.err),
            usageLine(path, "--as lent needs --person (who the money went to)"));
  // Covers the whole table of refusals as well as the two about a person.
  EXPECT_EQ(patched(), "");

  // The flags are valid and only the import can tell that the line does not exist, so this exits
  // with 1 and without a usage line.
  auto missing = run({"imports", "line", id_, "no-such-line", "--as", "income"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(errLines(missing.err), "budgora: no line no-such-line in that import\n");
  // With --json the error is an object on standard output, and its hint names the command that
  // lists the line ids.
  auto missingJSON = run({"--json", "imports", "line", id_, "no-such-line", "--as", "income"});
  EXPECT_EQ(jsonx::Str(*jsonx::Decode(missingJSON.out), "error", "hint"),
            "see `budgora imports show " + id_ + "`");
  EXPECT_EQ(patched(), "");
}

TEST_F(Imports, AccountNamesAndNone) {
  auto visa = run({"imports", "account", id_, "Visa"});
  ASSERT_EQ(visa.code, 0) << visa.err;
  EXPECT_EQ(visa.out, "Saved: statement is for Visa\n");
  // The word is trimmed and compared without case, and clears the account by sending null.
  auto none = run({"imports", "account", id_, " NONE "});
  ASSERT_EQ(none.code, 0) << none.err;
  EXPECT_EQ(none.out, "Saved: statement is for no account\n");
  // Two changes were sent in this test, so the expected text is both bodies in order.
  EXPECT_EQ(patched(), sorted(*jsonx::Decode(R"({"accountId": ")" + kVisa + "\"}")) +
                           sorted(*jsonx::Decode(R"({"accountId": null})")));
}

TEST_F(Imports, ConfirmWritesExactlyTheConfirmedLinesAndUndoTakesThemBack) {
  // Not at a terminal, nothing happens without --yes.
  auto asked = run({"imports", "confirm", id_});
  EXPECT_EQ(asked.code, 2);
  EXPECT_EQ(errLines(asked.err),
            usageLine("budgora imports confirm",
                      "Confirm this import and write its lines? (pass --yes to confirm)"));
  // The refusal comes before the import is even read.
  EXPECT_TRUE(sb_->requests().empty());

  // The line that needs a look stops the confirmation: the service's word.
  auto early = run({"imports", "confirm", id_, "--yes"});
  EXPECT_EQ(early.code, 1);
  EXPECT_EQ(errLines(early.err),
            "budgora: 1 line still needs a look (line 4); change the action first\n");
  ASSERT_EQ(run({"imports", "line", id_, lines_[4], "--action", "skip"}).code, 0);
  ASSERT_EQ(run({"imports", "line", id_, lines_[5], "--as", "repayment", "--person", "Ana"}).code,
            0);

  auto done = run({"imports", "confirm", id_, "-y"});
  ASSERT_EQ(done.code, 0) << done.err;
  EXPECT_EQ(done.out, "Confirmed · status confirmed\n");
  jsonx::Value led = sb_->ledger();
  // The seeded coffee stays alone (its line was a match); the salary is
  // income; Ana's repayment is an entry of a new person.
  EXPECT_EQ(jsonx::List(led, "expenses").size(), 1u);
  ASSERT_EQ(jsonx::List(led, "income").size(), 1u);
  EXPECT_EQ(jsonx::Str(jsonx::List(led, "income")[0], "description"), "ACME PAYROLL");
  ASSERT_EQ(jsonx::List(led, "people-entries").size(), 1u);
  // The type called repayment on the command line is stored as the kind "repaid".
  EXPECT_EQ(jsonx::Str(jsonx::List(led, "people-entries")[0], "kind"), "repaid");
  EXPECT_EQ(jsonx::Str(jsonx::List(led, "people-entries")[0], "amount"), "2.00");

  // The fixture's import is the only one in this sandbox, so the first item is the one just
  // confirmed.
  auto list = run({"--json", "imports", "list", "--limit", "1"});
  ASSERT_EQ(list.code, 0) << list.err;
  EXPECT_EQ(jsonx::Str(jsonx::List(*jsonx::Decode(list.out), "items")[0], "status"), "confirmed");
  auto shown = run({"imports", "show", id_});
  // The hint to confirm is shown while the import is in review and must go once it is confirmed.
  EXPECT_EQ(shown.out.find("Confirm with:"), std::string::npos) << shown.out;

  // Undo works in two steps: a confirmed import goes back to review and its entries are removed,
  // and a second undo discards it.
  auto undone = run({"imports", "undo", id_, "--yes"});
  ASSERT_EQ(undone.code, 0) << undone.err;
  EXPECT_EQ(undone.out, "Undone · status review\n");
  led = sb_->ledger();
  EXPECT_EQ(jsonx::List(led, "expenses").size(), 1u);
  EXPECT_TRUE(jsonx::List(led, "income").empty());
  EXPECT_TRUE(jsonx::List(led, "people-entries").empty());

  auto discarded = run({"imports", "undo", id_, "--yes"});
  EXPECT_EQ(discarded.out, "Undone · status discarded\n");
  auto noFile = run({"imports", "delete-file", id_, "--yes"});
  EXPECT_EQ(noFile.code, 1);
}

// Declining at the prompt exits with 1, whereas having no terminal to ask at exits with 2.
TEST_F(Imports, ConfirmAsksAtATerminal) {
  auto p = testpty::Pty::Spawn(terminal({"imports", "confirm", id_}));
  ASSERT_TRUE(p) << p.error();
  // The answer is written only after the question has appeared, which proves that the program did
  // ask.
  ASSERT_TRUE(p->ReadUntil("Confirm this import and write its lines?"));
  ASSERT_TRUE(p->Write("n\n"));
  auto out = p->Wait();
  EXPECT_EQ(out.exitCode, 1) << out.output;
  EXPECT_NE(out.output.find("cancelled; nothing was changed"), std::string::npos) << out.output;
  // Looks for the confirming POST alone, so other requests would not fail the test.
  EXPECT_TRUE(sb_->requests("POST", "/api/v1/imports/" + id_ + "/confirm").empty());
}

TEST_F(Imports, ShowAtAColourTerminal) {
  auto r = testpty::Run(terminal({"imports", "show", id_}));
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->exitCode, 0) << r->output;
  const std::string& o = r->output;
  // Reasons (dim) after the descriptions, ids cut to 8, actions coloured.
  EXPECT_NE(o.find("\x1b[2m · money in: looks like salary\x1b[0m"), std::string::npos) << o;
  EXPECT_NE(o.find("\x1b[2m · already recorded as \"Coffee\"\x1b[0m"), std::string::npos) << o;
  EXPECT_NE(o.find("\x1b[2m" + lines_[1].substr(0, 8) + "\x1b[0m"), std::string::npos) << o;
  // The line's full id must be absent, otherwise the shortened one would also be found as its
  // beginning.
  EXPECT_EQ(o.find(lines_[1]), std::string::npos) << o;
  EXPECT_NE(o.find("\x1b[32madd\x1b[0m"), std::string::npos) << o;
  EXPECT_NE(o.find("\x1b[33mlook\x1b[0m"), std::string::npos) << o;
  EXPECT_NE(o.find("\x1b[36mmatch\x1b[0m"), std::string::npos) << o;
  // The statement's own escape code never reaches the terminal.
  EXPECT_EQ(o.find("Big\x1b[31m"), std::string::npos) << o;
  // The import's id stays whole here, since a command with a cut id could not be copied and run.
  EXPECT_NE(o.find("\x1b[36mbudgora imports confirm " + id_ + "\x1b[0m"), std::string::npos) << o;
}

TEST_F(Imports, AStatementAttachedInAChatKeepsItsOriginalUntilDeleted) {
  e2e::TempDir files("budgora-statement");
  const auto csv = files.path() / "march.csv";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the program reads it.
  std::ofstream(csv) << "date,description,amount\n2024-03-01,Bakery,4.20\n2024-03-02,Bus,25.00\n";
  auto asked = run({"ask", "import this statement", "--attach", csv.string()});
  ASSERT_EQ(asked.code, 0) << asked.err;
  auto list = run({"--json", "imports"});
  ASSERT_EQ(list.code, 0) << list.err;
  // staged will point into this value, so it needs a name and must outlive the pointer.
  const jsonx::Value doc = *jsonx::Decode(list.out);
  const jsonx::Value* staged = nullptr;
  // The fixture's own import is in the listing too, so the new one is picked by its file name.
  for (const auto& i : jsonx::List(doc, "items"))
    if (jsonx::Str(i, "file_name") == "march.csv") staged = &i;
  ASSERT_NE(staged, nullptr) << list.out;
  const std::string id = jsonx::Str(*staged, "id");
  EXPECT_TRUE(jsonx::Bool(*staged, "has_file"));
  // The file has three rows, and the header is not counted as a line.
  EXPECT_EQ(jsonx::Str(*staged, "line_count"), "2");

  // Deleting the file leaves the import itself in review; a second deletion finds nothing to
  // delete and fails.
  auto gone = run({"imports", "delete-file", id, "--yes"});
  ASSERT_EQ(gone.code, 0) << gone.err;
  EXPECT_EQ(gone.out, "Deleted the file · status review\n");
  auto again = run({"imports", "delete-file", id, "--yes"});
  EXPECT_EQ(again.code, 1);
  EXPECT_EQ(errLines(again.err), "budgora: the import " + id + " has no stored file\n");
}

}  // namespace
