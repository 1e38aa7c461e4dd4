// `income` as processes against the sandbox: the query each filter sends, the
// table and its per-kind summary, the detail view, the bodies of add and
// edit with their done lines, the checks made before any request, and delete.
#include <gtest/gtest.h>

#include <sstream>

#include "e2e/ledger_support.h"
#include "support/pty.h"
#include "ui/ui.h"

using namespace budgora;
using namespace budgora::ledgertest;
using apptest::errLines;

namespace {

// Ids of the five seeded records, numbered as in the fixture. The tests use number 9 of the same
// series for a record that does not exist.
const std::string I1 = fixedId('d', 1), I2 = fixedId('d', 2), I3 = fixedId('d', 3),
                  I4 = fixedId('d', 4), I5 = fixedId('d', 5);

// March 2024: two salaries, dividends typed in dollars, rent of an unknown
// kind; one record in February.
std::string fixture() {
  // Short names stand in for the ids and are replaced below. The records differ on purpose: I3 has
  // an amount without cents and an account that does not exist, I4 a kind outside the list, and I2
  // the dollars it was typed in, 130.43 at 0.92, which is €120.00.
  std::string doc = R"({"income": [
    {"id": "I1", "occurredOn": "2024-03-25", "description": "Salary March", "amount": "5000.00",
     "kind": "salary", "accountId": "CHK", "createdAt": "2024-03-25T09:00:00Z"},
    {"id": "I2", "occurredOn": "2024-03-10", "description": "Dividends ACME", "amount": "120.00",
     "kind": "dividends", "originalCurrency": "USD", "originalAmount": "130.43",
     "fxRate": "0.92", "note": "quarterly", "createdAt": "2024-03-10T09:00:00Z"},
    {"id": "I3", "occurredOn": "2024-03-01", "description": "Salary bonus", "amount": "5000",
     "kind": "salary", "accountId": "GONE", "createdAt": "2024-03-01T09:00:00Z"},
    {"id": "I4", "occurredOn": "2024-03-01", "description": "Lottery", "amount": "0.50",
     "kind": "luck", "createdAt": "2024-03-01T08:00:00Z"},
    {"id": "I5", "occurredOn": "2024-02-25", "description": "Salary February",
     "amount": "5000.00", "kind": "salary", "importId": "imp-7", "source": "import",
     "createdAt": "2024-02-25T09:00:00Z"}]})";
  // GONE becomes a well-formed id that none of the accounts has, so its name cannot be found.
  const std::pair<std::string, std::string> names[] = {{"I1", I1},
                                                       {"I2", I2},
                                                       {"I3", I3},
                                                       {"I4", I4},
                                                       {"I5", I5},
                                                       {"CHK", kChecking},
                                                       {"GONE", fixedId('a', 99)}};
  // The search includes the quotes, so a name is replaced only where it is a whole string, and the
  // 2 added to the length covers them. Each search starts from the beginning and ends because an
  // inserted id does not contain the quoted name.
  for (const auto& [from, to] : names)
    for (size_t at; (at = doc.find("\"" + from + "\"")) != std::string::npos;)
      doc.replace(at, from.size() + 2, "\"" + to + "\"");
  return doc;
}

// Each test gets its own seeding of the five records. The helpers decode what the program printed
// and look up what the sandbox has stored.
class Income : public Ledger {
 protected:
  void SetUp() override {
    Ledger::SetUp();
    // A fatal failure in the base SetUp does not stop this function by itself.
    if (HasFatalFailure()) return;
    seed(fixture());
  }

  // Text that is not JSON marks the test as failed and gives an empty value, so the checks after
  // it still run.
  jsonx::Value parse(const std::string& text) {
    auto v = jsonx::Decode(text);
    EXPECT_TRUE(v) << text;
    return v ? *v : jsonx::Value();
  }

  // Finds a record in the sandbox's present state, or returns null once it is deleted. The pointer
  // leads into ledger_ and is valid until the next call, which replaces that value.
  const jsonx::Value* stored(const std::string& id) {
    ledger_ = sb_->ledger();
    for (const auto& i : jsonx::List(ledger_, "income"))
      if (jsonx::Str(i, "id") == id) return &i;
    return nullptr;
  }

  // Held by the fixture because the pointer from stored() would dangle if the ledger were a local
  // variable there.
  jsonx::Value ledger_;
};

}  // namespace

// Each filter becomes its query pair; this month is the default only while
// nothing else narrows the listing; the account is resolved to its id.
TEST_F(Income, FiltersSendTheirQuery) {
  const std::string month = "month=" + thisMonth();
  // Dates, a search text and an import id drop the default month. An account and amount bounds do
  // not, as the last case shows. The queries are compared as plain text, so the order of the pairs
  // matters too: here they go by name with limit last.
  struct Case {
    std::vector<std::string> args;
    std::string query;
  } cases[] = {
      {{"income"}, month + "&limit=50"},
      {{"income", "list", "--limit", "200"}, month + "&limit=200"},
      {{"income", "--month", "2024-03", "--kind", "salary"}, "kind=salary&month=2024-03&limit=50"},
      {{"income", "--from", "2024-01-01", "--to", "2024-02-29"},
       "from=2024-01-01&to=2024-02-29&limit=50"},
      {{"income", "-s", "acme corp"}, "q=acme+corp&limit=50"},
      {{"income", "--import", "imp-7"}, "importId=imp-7&limit=50"},
      {{"income", "--account", "checking", "--min", "10", "--max", "6000"},
       "accountId=" + kChecking + "&maxAmount=6000&minAmount=10&" + month + "&limit=50"},
  };
  for (const auto& k : cases) {
    // The checks below count requests, so those of the case before must be gone.
    sb_->clearLog();
    auto r = run(k.args);
    EXPECT_EQ(r.code, 0) << k.args.back() << ": " << r.err;
    // Comparing with a list of one also proves that a single page was asked for.
    EXPECT_EQ(queries("/api/v1/income"), std::vector<std::string>{k.query}) << k.args.back();
    // The accounts are read once in every case, even without --account, since the table shows
    // their names.
    EXPECT_EQ(count("GET", "/api/v1/accounts"), 1u) << k.args.back();
  }
}

// The table in answer order, the account names, the amount typed in dollars
// before its euros, and the summary with the kinds in their fixed order
// (dividends before salary); a kind outside the list counts in the total only.
TEST_F(Income, TableAndSummary) {
  auto r = run({"income", "--month", "2024-03"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The summary belongs to standard output; with rows to show, nothing goes to standard error.
  EXPECT_EQ(errLines(r.err), "");
  // The total is 5000.00 + 120.00 + 5000 + 0.50 = 10,120.50, of which salaries make 10,000.00. The
  // 0.50 of kind luck is why the parts add up to less than the total. Both a missing account and
  // an unknown one show as a dash.
  EXPECT_EQ(r.out, textLines({
                       "DATE        DESCRIPTION     KIND       ACCOUNT              AMOUNT  ID",
                       "2024-03-25  Salary March    salary     Checking          €5,000.00  " + I1,
                       "2024-03-10  Dividends ACME  dividends  —         $130.43 → €120.00  " + I2,
                       "2024-03-01  Salary bonus    salary     —                    €5,000  " + I3,
                       "2024-03-01  Lottery         luck       —                     €0.50  " + I4,
                       "4 income · total €10,120.50 (dividends €120.00, salary €10,000.00)",
                   }));

  // An empty listing is a success. Its hint goes to standard error, so a pipe reading standard
  // output gets nothing, and --quiet drops the hint.
  r = run({"income", "--month", "2024-01"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(errLines(r.err),
            "No income matches. Record some: budgora income add 5000 \"Salary\" --kind salary\n");
  r = run({"income", "--month", "2024-01", "--quiet"});
  EXPECT_EQ(errLines(r.err), "");
}

// With --json the answer re-keyed; --all follows every page.
TEST_F(Income, JSONAndEveryPage) {
  // Two of five records leave more to fetch, so the answer must carry a cursor. The second item is
  // I2, the one with an original currency, which checks the new key name.
  auto r = run({"income", "--from", "2024-01-01", "--limit", "2", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  auto doc = parse(r.out);
  ASSERT_EQ(jsonx::List(doc, "items").size(), 2u) << r.out;
  EXPECT_EQ(jsonx::Str(jsonx::List(doc, "items")[1], "original_currency"), "USD") << r.out;
  EXPECT_FALSE(jsonx::Str(doc, "next_cursor").empty()) << r.out;

  sb_->clearLog();
  r = run({"income", "--from", "2024-01-01", "--all", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  doc = parse(r.out);
  EXPECT_EQ(jsonx::List(doc, "items").size(), 5u) << r.out;
  // All five records fit on one page, so --all has no cursor to follow and stops after one
  // request.
  EXPECT_EQ(queries("/api/v1/income").size(), 1u);
}

TEST_F(Income, ColouredTable) {
  auto r = testpty::Run(terminal({"income", "--month", "2024-03"}));
  ASSERT_TRUE(r.has_value()) << r.error();
  ASSERT_EQ(r->exitCode, 0) << r->output;
  std::ostringstream sink;
  // The expected pieces are built with the program's own colour functions, so the test checks
  // which style goes where and not the codes themselves. Nothing reads the sink.
  ui::Term t = ui::NewWithColor(sink, true);
  const std::pair<std::string, std::string> parts[] = {
      {"green amount", t.Green("€5,000.00")},
      {"typed amount", t.Green(t.Dim("$130.43 → ")) + t.Green("€120.00")},
      {"short id", t.Dim(I1.substr(0, 8))},
      {"summary", t.Dim("4 income · total €10,120.50 (dividends €120.00, salary €10,000.00)")},
  };
  for (const auto& [what, text] : parts)
    EXPECT_NE(r->output.find(text), std::string::npos) << what << "\n" << r->output;
  // At a terminal the id is cut to eight characters; the whole one must not appear anywhere.
  EXPECT_EQ(r->output.find(I1), std::string::npos) << r->output;
}

// Usage errors in their order, before any request.
TEST_F(Income, ListChecksComeFirst) {
  // Where a case has two bad flags, the message shows which check comes first: limit, then month,
  // then the dates, then kind, then account.
  struct Case {
    std::vector<std::string> args;
    std::string msg;
  } cases[] = {
      {{"--limit", "0", "--month", "x"}, "--limit must be 1-200"},
      {{"--month", "2024-3", "--from", "x"}, "--month must be YYYY-MM"},
      {{"--from", "2024-2-1", "--kind", "x"}, "--from and --to must be YYYY-MM-DD"},
      {{"--to", "tomorrow"}, "--from and --to must be YYYY-MM-DD"},
      {{"--kind", "Salary", "--account", "nope"},
       "--kind must be dividends, salary, services, interest, rent or other"},
  };
  for (const auto& k : cases) {
    std::vector<std::string> args = {"income", "list"};
    args.insert(args.end(), k.args.begin(), k.args.end());
    sb_->clearLog();
    auto r = run(args);
    EXPECT_EQ(r.code, 2) << k.msg;
    EXPECT_EQ(errLines(r.err), usageLine("budgora income list", k.msg));
    // Not even the accounts are read, although one case names an account, because the kind is
    // refused before it.
    EXPECT_TRUE(sb_->requests().empty()) << k.msg;
  }
  // An unknown account name can be refused only after the accounts are read, so here just the
  // listing request must be absent.
  auto r = run({"income", "--account", "Savings"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(count("GET", "/api/v1/income"), 0u);
}

// The detail of one record; the account's id stands in when its name is unknown.
TEST_F(Income, GetShowsTheDetail) {
  auto r = run({"income", "get", I2});
  ASSERT_EQ(r.code, 0) << r.err;
  // Fields without a value get no row: this record has no account, and no Account row appears. The
  // fixture gives it no source either, and the detail shows seed.
  EXPECT_EQ(
      r.out,
      textLines({"Description  Dividends ACME", "Date         2024-03-10", "Amount       €120.00",
                 "Kind         dividends", "Original     $130.43 at 0.92", "Note         quarterly",
                 "Source       seed", "Added        2024-03-10T09:00:00Z", "ID           " + I2}));
  r = run({"income", "get", I3});
  EXPECT_NE(r.out.find("Account      " + fixedId('a', 99) + "\n"), std::string::npos) << r.out;
  r = run({"income", "get", I5});
  EXPECT_NE(r.out.find("Import       imp-7\nSource       import\n"), std::string::npos) << r.out;

  // In JSON the account stays an id, where the table shows its name.
  r = run({"income", "get", I1, "--json"});
  EXPECT_EQ(jsonx::Str(parse(r.out), "income", "account_id"), kChecking) << r.out;
  // A well-formed id that matches nothing is an operation failure, exit code 1.
  r = run({"income", "get", fixedId('d', 9)});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(errLines(r.err), "budgora: no income " + fixedId('d', 9) + "\n");
}

// The body of add: the amount without its currency sign, today unless
// --date, no kind unless given; the done line reports the converted amount.
TEST_F(Income, AddSendsTheBodyAndReports) {
  const std::string day = "\"occurredOn\": \"" + today() + "\"";
  // The currency sign is cut but the number is not interpreted: "R$ 12.000" is sent as "12.000".
  // Descriptions and notes keep their outer blanks, while a note of blanks alone becomes null. The
  // account "none" adds no key, and the currency is sent in capitals.
  struct Case {
    std::vector<std::string> args;
    std::string body;
  } cases[] = {
      {{"R$ 12.000", "Freela"}, R"({"amount": "12.000", "description": "Freela", DAY})"},
      {{"5000", " Salary ", "--kind", "salary", "--account", "checking", "--note", " x "},
       R"({"amount": "5000", "description": " Salary ", DAY, "kind": "salary",
           "accountId": "CHK", "note": " x "})"},
      {{"€80", "Rent", "--date", "2024-03-02", "--currency", "usd", "--account", "none", "--note",
        " "},
       R"({"amount": "80", "description": "Rent", "occurredOn": "2024-03-02",
           "currency": "USD", "note": null})"},
  };
  for (const auto& k : cases) {
    std::string want = k.body;
    // DAY and the quoted CHK are filled in here because the real date and id are not part of the
    // literals. One replacement each is enough, as neither occurs twice in a body.
    for (auto [from, to] :
         {std::pair<std::string, std::string>{"DAY", day}, {"\"CHK\"", "\"" + kChecking + "\""}})
      if (auto at = want.find(from); at != std::string::npos) want.replace(at, from.size(), to);
    std::vector<std::string> args = {"income", "add"};
    args.insert(args.end(), k.args.begin(), k.args.end());
    sb_->clearLog();
    // The exit code is left unchecked: these cases are about the body sent, whatever the service
    // answers.
    auto r = run(args);
    (void)r;
    EXPECT_EQ(sorted(sentBody("POST", "/api/v1/income")), sorted(parse(want))) << k.args[0];
  }

  // The sandbox converts 100 dollars at 0.92, so the done line must say €92.00 and not the amount
  // typed.
  auto r = run({"income", "add", "100", "Consulting", "--currency", "USD", "--kind", "services",
                "--date", "2024-03-05"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string batch = lastBatchId();
  std::string id;
  // Kept in a named value because the loop below walks a list inside it.
  const jsonx::Value after = sb_->ledger();
  for (const auto& i : jsonx::List(after, "income"))
    if (jsonx::Str(i, "description") == "Consulting") id = jsonx::Str(i, "id");
  EXPECT_EQ(r.out, "Recorded €92.00 · Consulting (services) on 2024-03-05\nid " + id +
                       " · undo: budgora undo " + batch + "\n");
  r = run({"income", "add", "1", "Tip", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  // No kind was sent, so "other" is what the service chose.
  EXPECT_EQ(jsonx::Str(parse(r.out), "income", "kind"), "other") << r.out;
  EXPECT_EQ(jsonx::Str(parse(r.out), "batch_id"), lastBatchId()) << r.out;
}

// Edit sends only what was given; blank or "none" clears; an empty --date is
// refused, unlike in expenses.
TEST_F(Income, EditSendsOnlyWhatWasGiven) {
  // All cases edit the same record one after another. That is fine because each is judged by the
  // body it sends, not by what is stored.
  struct Case {
    std::vector<std::string> args;
    std::string body;
  } cases[] = {
      {{"--account", "none"}, R"({"accountId": null})"},
      {{"--account", ""}, R"({"accountId": null})"},
      {{"--account", "1412"}, R"({"accountId": "VISA"})"},
      {{"--note", ""}, R"({"note": null})"},
      {{"--kind", "rent", "--amount", "$ 900", "--description", "Flat"},
       R"({"kind": "rent", "amount": "900", "description": "Flat"})"},
      {{"--date", "2024-03-03", "--currency", "gbp"},
       R"({"occurredOn": "2024-03-03", "currency": "GBP"})"},
  };
  for (const auto& k : cases) {
    std::string want = k.body;
    // The 6 is the length of VISA with its two quotes.
    if (auto at = want.find("\"VISA\""); at != std::string::npos)
      want.replace(at, 6, "\"" + kVisa + "\"");
    std::vector<std::string> args = {"income", "edit", I1};
    args.insert(args.end(), k.args.begin(), k.args.end());
    sb_->clearLog();
    auto r = run(args);
    EXPECT_EQ(r.code, 0) << k.args[0] << ": " << r.err;
    EXPECT_EQ(sorted(sentBody("PATCH", "/api/v1/income/" + I1)), sorted(parse(want))) << k.args[0];
  }
  // This record was typed in dollars. A new amount without a currency is in euros, so the original
  // currency must be gone from the stored record, or the two amounts would contradict each other.
  auto r = run({"income", "edit", I2, "--amount", "200"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Saved Dividends ACME · €200.00\nundo: budgora undo " + lastBatchId() + "\n");
  const jsonx::Value* i = stored(I2);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(jsonx::Str(*i, "amount"), "200.00");
  EXPECT_EQ(jsonx::Str(*i, "originalCurrency"), "");
}

TEST_F(Income, WriteChecksComeFirst) {
  // The path is the subcommand whose usage line is expected. Cases with two faults again fix the
  // order: the date is checked before the kind, and the kind before the account. The id is part of
  // the request path, which is why ".." is refused as an id.
  struct Case {
    std::vector<std::string> args;
    std::string path, msg;
  } cases[] = {
      {{"edit", I1}, "edit", "nothing to change; pass at least one flag"},
      {{"edit", I1, "--date", "", "--kind", "x"}, "edit", "--date must be YYYY-MM-DD"},
      {{"edit", I1, "--kind", "Salary", "--account", "nope"},
       "edit",
       "--kind must be dividends, salary, services, interest, rent or other"},
      {{"edit", "..", "--note", "x"}, "edit", "invalid id \"..\""},
      {{"add", "1", "x", "--date", "2024-3-1"}, "add", "--date must be YYYY-MM-DD"},
      {{"add", "1", "x", "--kind", ""},
       "add",
       "--kind must be dividends, salary, services, interest, rent or other"},
      {{"add", "1", "x", "--account", "Savings"},
       "add",
       "no account \"Savings\"; yours are: Checking, Visa"},
  };
  for (const auto& k : cases) {
    std::vector<std::string> args = {"income"};
    args.insert(args.end(), k.args.begin(), k.args.end());
    sb_->clearLog();
    auto r = run(args);
    EXPECT_EQ(r.code, 2) << k.msg;
    EXPECT_EQ(errLines(r.err), usageLine("budgora income " + k.path, k.msg));
    // Only writes are counted. Reads are allowed, since the last case needs the account list to
    // name the accounts there are.
    EXPECT_EQ(count("POST", "/api/v1/income") + sb_->requests("PATCH", "").size(), 0u) << k.msg;
  }
  // What the service refuses is an operation failure with its message.
  auto r = run({"income", "add", "12,50", "Pay"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("amount must be a positive amount"), std::string::npos) << r.err;
}

// Delete asks nothing with --yes, deletes side by side and reports in input
// order; each deletion is its own change batch.
TEST_F(Income, DeleteMany) {
  // The unknown id stands between two real ones to show that a failure does not stop the others,
  // while the exit code still becomes 1.
  auto r = run({"income", "delete", I1, fixedId('d', 9), I2, "--yes"});
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(stored(I1), nullptr);
  EXPECT_EQ(stored(I2), nullptr);
  const jsonx::Value after = sb_->ledger();
  const auto& batches = jsonx::List(after, "batches");
  // Two deletions succeeded, so there are two batches, and each can be undone by itself.
  ASSERT_EQ(batches.size(), 2u);
  for (const auto& b : batches)
    EXPECT_EQ(jsonx::Str(jsonx::List(b, "changes")[0], "entity"), "income");
  // Standard output has a line for each record deleted, in the order of the arguments; the failed
  // one is reported on standard error.
  std::istringstream lines(r.out);
  std::string first, second;
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_TRUE(first.starts_with("Deleted " + I1 + " · undo: budgora undo ")) << r.out;
  EXPECT_TRUE(second.starts_with("Deleted " + I2 + " · undo: budgora undo ")) << r.out;
  EXPECT_EQ(errLines(r.err),
            "budgora: " + fixedId('d', 9) + ": no income " + fixedId('d', 9) + "\n");

  // The short form rm asks as well. Without a terminal or --yes it is refused with 2, and no
  // DELETE is sent.
  r = run({"income", "rm", I3});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(count("DELETE", "/api/v1/income/" + I3), 0u);
}

TEST_F(Income, DeleteAsksAtATerminal) {
  std::ostringstream sink;
  ui::Term t = ui::NewWithColor(sink, true);
  auto p = testpty::Pty::Spawn(terminal({"income", "delete", I1, I2}));
  ASSERT_TRUE(p.has_value()) << p.error();
  // The prompt is matched with its colours and the number of records. The closing [y/N] must have
  // been printed before the answer is written.
  ASSERT_TRUE(p->ReadUntil(t.Yellow("?") + " Delete 2 income item(s)?" + t.Dim(" [y/N] ")))
      << p->Output();
  // Nothing may be sent while the question is open, not even a read.
  EXPECT_TRUE(sb_->requests().empty());
  ASSERT_TRUE(p->Write("y\n"));
  // Waiting for the exit comes first, since the ledger could otherwise be read before the deletion
  // has happened.
  EXPECT_EQ(p->Wait().exitCode, 0);
  EXPECT_EQ(stored(I1), nullptr);
}
