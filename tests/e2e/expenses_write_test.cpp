// `expenses add`, `edit` and `delete` as processes against the sandbox: the
// body each flag sends, the done line with its undo hint, the checks made
// before any request, and many deletions with some failing.
#include <gtest/gtest.h>

#include "e2e/ledger_support.h"

using namespace budgora;
using namespace budgora::ledgertest;
using apptest::errLines;

namespace {

// Runs add, edit and delete as processes and compares the JSON body that reached the service, the
// printed result and the expenses left in the sandbox. Two expenses are seeded for each test.
// Bodies are compared after `sorted`, so key order does not matter but an extra or missing key
// does. Each write is tied to its undo hint through the sandbox's last batch id, which therefore
// has to be read before another write is made.
const std::string kSeeded = fixedId('e', 1), kSecond = fixedId('e', 2);

class ExpensesWrite : public Ledger {
 protected:
  void SetUp() override {
    Ledger::SetUp();
    if (HasFatalFailure()) return;
    seed(R"({"expenses": [
      {"id": ")" +
         kSeeded + R"(", "occurredOn": "2024-03-05", "description": "Coffee",
       "amount": "3.20", "note": "oat milk", "accountId": ")" +
         kVisa + R"(",
       "owner": "other", "otherLabel": "Bo"},
      {"id": ")" +
         kSecond + R"(", "occurredOn": "2024-03-06", "description": "Bus",
       "amount": "2.00"}]})");
  }

  // A helper that returns a value cannot use a fatal assertion, so bad JSON is recorded as a
  // failure and an empty value is returned for the test to go on with.
  jsonx::Value parse(const std::string& text) {
    auto v = jsonx::Decode(text);
    EXPECT_TRUE(v) << text;
    return v ? *v : jsonx::Value();
  }
};

}  // namespace

// The body of add: the amount without one leading "$", the description as
// typed, today unless --date, names turned into ids, and "Not mine" by --label.
TEST_F(ExpensesWrite, AddSendsTheBody) {
  // DAY stands for the whole key and value pair, so one token fills in both.
  const std::string day = "\"occurredOn\": \"" + today() + "\"";
  // The cases separate a field left out from one sent as null. An account of "none" or "" is left
  // out, while a blank note is sent as null. --label implies owner "other" even when empty, and
  // --not-mine alone sends no label. Descriptions and notes keep their outer spaces, but the
  // currency is put in upper case, and an empty --date means today.
  struct Case {
    std::vector<std::string> args;
    std::string body;  // with DAY for today's date
  } cases[] = {
      {{"12.50", "Coffee"}, R"({"amount": "12.50", "description": "Coffee", DAY})"},
      {{"$12.50", "Coffee"}, R"({"amount": "12.50", "description": "Coffee", DAY})"},
      {{"30", "Dinner", "--label", "Ana"},
       R"({"amount": "30", "description": "Dinner", DAY, "owner": "other", "otherLabel": "Ana"})"},
      {{"5", "Bus", "--account", "none"}, R"({"amount": "5", "description": "Bus", DAY})"},
      {{"5", "Bus", "--account", "", "--note", "  "},
       R"({"amount": "5", "description": "Bus", DAY, "note": null})"},
      {{"5", " Bus ", "--date", "2024-03-01", "--currency", "usd", "--category", "eating out",
        "--note", " hi ", "--account", "Visa", "--refund", "--not-mine"},
       R"({"amount": "5", "description": " Bus ", "occurredOn": "2024-03-01",
           "currency": "USD", "categoryId": "EAT", "note": " hi ", "accountId": "VISA",
           "kind": "refund", "owner": "other"})"},
      {{"7", "Gift", "--label", "", "--date", ""},
       R"({"amount": "7", "description": "Gift", DAY, "owner": "other", "otherLabel": null})"},
  };
  for (const auto& k : cases) {
    std::string want = k.body;
    for (auto [from, to] : {std::pair<std::string, std::string>{"DAY", day},
                            {"\"EAT\"", "\"" + kEatingOut + "\""},
                            {"\"VISA\"", "\"" + kVisa + "\""}})
      if (auto at = want.find(from); at != std::string::npos) want.replace(at, from.size(), to);
    std::vector<std::string> args = {"expenses", "add"};
    args.insert(args.end(), k.args.begin(), k.args.end());
    args.push_back("--json");
    sb_->clearLog();
    auto r = run(args);
    EXPECT_EQ(r.code, 0) << k.args[0] << " " << k.args[1] << ": " << r.err;
    EXPECT_EQ(sorted(sentBody("POST", "/api/v1/expenses")), sorted(parse(want)))
        << k.args[0] << " " << k.args[1];
  }
}

// The done line of add: the converted amount in the main currency, the
// description and the date, then the id and how to undo the write; --json
// prints the answer re-keyed.
TEST_F(ExpensesWrite, AddReportsTheWrite) {
  auto r = run({"expenses", "add", "10", "Lunch in NY", "--currency", "USD", "--date", "2024-03-05",
                "--category", "eating out"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(errLines(r.err), "");
  auto stored = jsonx::List(sb_->ledger(), "expenses");
  // The two seeded expenses and the new one.
  ASSERT_EQ(stored.size(), 3u);
  std::string id;
  // The service assigns the id, so the new expense is found by its description, which no seeded
  // expense shares.
  for (const auto& e : stored)
    if (jsonx::Str(e, "description") == "Lunch in NY") id = jsonx::Str(e, "id");
  ASSERT_FALSE(id.empty());
  // 10 dollars are reported as 9.20 euros, so the line must use the amount in the service's answer
  // and not the one typed.
  EXPECT_EQ(r.out, "Recorded €9.20 · Lunch in NY on 2024-03-05\nid " + id +
                       " · undo: budgora undo " + lastBatchId() + "\n");

  r = run({"expenses", "add", "4", "Tea", "--date", "2024-03-06", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  auto doc = parse(r.out);
  EXPECT_EQ(jsonx::Str(doc, "batch_id"), lastBatchId()) << r.out;
  EXPECT_EQ(jsonx::Str(doc, "expense", "occurred_on"), "2024-03-06") << r.out;
  // No category was given, so the one in the answer was filled in by the service, just as "4" came
  // back as "4.00".
  EXPECT_EQ(jsonx::Str(doc, "expense", "category_id"), kOther) << r.out;
  EXPECT_EQ(jsonx::Str(doc, "expense", "amount"), "4.00") << r.out;
}

// What the service refuses is an operation failure with its message; what the
// program checks itself is a usage error before any request.
TEST_F(ExpensesWrite, AddRefusals) {
  auto r = run({"expenses", "add", "12,50", "Coffee"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(errLines(r.err).starts_with("budgora: ")) << r.err;
  // The comma amount passes the program's own checks and is refused only by the service, which is
  // why one POST is expected and the exit code is 1.
  EXPECT_EQ(count("POST", "/api/v1/expenses"), 1u);

  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"1", "Tea", "--date", "2024-3-01"},
       usageLine("budgora expenses add", "--date must be YYYY-MM-DD")},
      {{"1"}, usageLine("budgora expenses add", "accepts 2 arg(s), received 1")},
      {{"1", "Tea", "--category", "Pets"},
       usageLine("budgora expenses add",
                 "no category \"Pets\"; yours are: " + kDefaultCategoryNames)},
  };
  for (const auto& k : cases) {
    std::vector<std::string> args = {"expenses", "add"};
    args.insert(args.end(), k.args.begin(), k.args.end());
    sb_->clearLog();
    r = run(args);
    EXPECT_EQ(r.code, 2) << k.args.back();
    EXPECT_EQ(errLines(r.err), k.err);
    // The count is of POSTs alone, because the category message lists the user's own names and so
    // depends on a lookup.
    EXPECT_EQ(count("POST", "/api/v1/expenses"), 0u) << k.args.back();
  }
}

// The body of edit holds only the fields whose flags were given; blank or
// "none" sends null to clear a field.
TEST_F(ExpensesWrite, EditSendsOnlyWhatWasGiven) {
  // All cases edit the same expense one after another without seeding again, which works because
  // the body depends on the flags and not on what is stored. Blank note, account and label clear
  // their field with null, while a blank date, currency or category is ignored, as is
  // --refund=false. The last case needs --note for that reason: without it nothing would be left
  // to send. Unlike in add, --label alone does not touch the owner, and --mine clears the label as
  // well.
  struct Case {
    std::vector<std::string> args;
    std::string body;
  } cases[] = {
      {{"--note", ""}, R"({"note": null})"},
      {{"--note", "  "}, R"({"note": null})"},
      {{"--note", " with cake "}, R"({"note": " with cake "})"},
      {{"--account", "none"}, R"({"accountId": null})"},
      {{"--account", "None"}, R"({"accountId": null})"},
      {{"--account", ""}, R"({"accountId": null})"},
      {{"--account", "*1412"}, R"({"accountId": "VISA"})"},
      {{"--label", "Ana"}, R"({"otherLabel": "Ana"})"},
      {{"--label", ""}, R"({"otherLabel": null})"},
      {{"--mine"}, R"({"owner": "mine", "otherLabel": null})"},
      {{"--not-mine"}, R"({"owner": "other"})"},
      {{"--refund"}, R"({"kind": "refund"})"},
      {{"--expense"}, R"({"kind": "expense"})"},
      {{"--amount", "14", "--description", "Coffee and cake"},
       R"({"amount": "14", "description": "Coffee and cake"})"},
      {{"--date", "2024-03-09", "--currency", "gbp", "--amount", "14", "--category", "Groceries"},
       R"({"occurredOn": "2024-03-09", "currency": "GBP", "amount": "14",
           "categoryId": "GROC"})"},
      {{"--date", "", "--currency", "", "--category", "", "--refund=false", "--note", "x"},
       R"({"note": "x"})"},
  };
  for (const auto& k : cases) {
    std::string want = k.body;
    for (auto [from, to] : {std::pair<std::string, std::string>{"\"VISA\"", "\"" + kVisa + "\""},
                            {"\"GROC\"", "\"" + kGroceries + "\""}})
      if (auto at = want.find(from); at != std::string::npos) want.replace(at, from.size(), to);
    std::vector<std::string> args = {"expenses", "edit", kSeeded};
    args.insert(args.end(), k.args.begin(), k.args.end());
    sb_->clearLog();
    auto r = run(args);
    EXPECT_EQ(r.code, 0) << k.args[0] << ": " << r.err;
    EXPECT_EQ(sorted(sentBody("PATCH", "/api/v1/expenses/" + kSeeded)), sorted(parse(want)))
        << k.args[0];
  }
}

TEST_F(ExpensesWrite, EditReportsAndClears) {
  auto r = run({"expenses", "edit", kSeeded, "--amount", "14", "--note", "", "--account", "none"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(errLines(r.err), "");
  // The description was not part of the edit, so the line takes it from the saved expense.
  EXPECT_EQ(r.out, "Saved Coffee · €14.00\nundo: budgora undo " + lastBatchId() + "\n");
  const jsonx::Value* e = storedExpense(kSeeded);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(jsonx::Str(*e, "amount"), "14.00");
  // Clearing has to reach the stored expense as null, not as empty text or the word "none".
  EXPECT_TRUE(jsonx::IsNull(*e, "note"));
  EXPECT_TRUE(jsonx::IsNull(*e, "accountId"));

  r = run({"expenses", "edit", kSeeded, "--description", "Flat white", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  auto doc = parse(r.out);
  EXPECT_EQ(jsonx::Str(doc, "expense", "description"), "Flat white") << r.out;
  // Each edit makes its own batch, so the id must be that of this second write.
  EXPECT_EQ(jsonx::Str(doc, "batch_id"), lastBatchId()) << r.out;
}

// An edit with nothing to send is refused before any request; an amount the
// service refuses (the dollar sign reaches it as typed) fails with exit code 1.
TEST_F(ExpensesWrite, EditRefusals) {
  const std::string nothing =
      usageLine("budgora expenses edit", "nothing to change; pass at least one flag");
  // The first three cases leave an empty body: no flags, a flag set to false and a blank date all
  // count as nothing to change. "$14" has to stay last, because the log read after the loop holds
  // only the final case.
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;  // a prefix when it ends without a line break
  } cases[] = {
      {{}, 2, nothing},
      {{"--refund=false"}, 2, nothing},
      {{"--date", ""}, 2, nothing},
      {{"--date", "9 March"}, 2, usageLine("budgora expenses edit", "--date must be YYYY-MM-DD")},
      {{"--category", "Pets"},
       2,
       usageLine("budgora expenses edit",
                 "no category \"Pets\"; yours are: " + kDefaultCategoryNames)},
      {{"--amount", "$14"}, 1, "budgora: "},
  };
  for (const auto& k : cases) {
    std::vector<std::string> args = {"expenses", "edit", kSeeded};
    args.insert(args.end(), k.args.begin(), k.args.end());
    sb_->clearLog();
    auto r = run(args);
    std::string label = k.args.empty() ? "(none)" : k.args[0];
    EXPECT_EQ(r.code, k.code) << label;
    EXPECT_EQ(r.out, "") << label;
    std::string err = errLines(r.err);
    // A full usage line ends with a line break and is compared exactly; a bare prefix is used
    // where the wording belongs to the service.
    if (k.err.ends_with('\n')) {
      EXPECT_EQ(err, k.err) << label;
    } else {
      EXPECT_TRUE(err.starts_with(k.err)) << label << ": " << err;
    }
    if (k.code == 2) {
      EXPECT_EQ(count("PATCH", "/api/v1/expenses/" + kSeeded), 0u) << label;
    }
  }
  auto seen = sb_->requests("PATCH", "/api/v1/expenses/" + kSeeded);
  ASSERT_EQ(seen.size(), 1u);
  // The dollar sign is still there, whereas add removes it before sending.
  EXPECT_EQ(sorted(parse(seen[0].body)), sorted(parse(R"({"amount": "$14"})")));
  const jsonx::Value* kept = storedExpense(kSeeded);
  ASSERT_NE(kept, nullptr);
  // Neither the usage errors nor the refused amount may have changed the seeded value.
  EXPECT_EQ(jsonx::Str(*kept, "amount"), "3.20");

  auto r = run({"expenses", "edit", fixedId('e', 99), "--note", "x"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(errLines(r.err).starts_with("budgora: ")) << r.err;
}

// Several ids: each success has its line, each failure its message, and the
// mix fails; in JSON one document lists both.
TEST_F(ExpensesWrite, DeleteMany) {
  const std::string missing = fixedId('e', 99);
  auto r = run({"expenses", "delete", kSeeded, missing, "--yes"});
  // One failure is enough for exit code 1, even though the other expense is gone and its undo hint
  // was printed.
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "Deleted " + kSeeded + " · undo: budgora undo " + lastBatchId() + "\n");
  std::string err = errLines(r.err);
  EXPECT_TRUE(err.starts_with("budgora: " + missing + ": ")) << err;
  // One line break means one failure line, so the success is not mentioned on standard error.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(storedExpense(kSeeded), nullptr);
  EXPECT_EQ(count("DELETE", "/api/v1/expenses/" + kSeeded), 1u);
  EXPECT_EQ(count("DELETE", "/api/v1/expenses/" + missing), 1u);

  // This run also covers the `rm` alias, the short -y and --json placed before the command.
  r = run({"--json", "expenses", "rm", kSecond, missing, "-y"});
  EXPECT_EQ(r.code, 1);
  auto doc = parse(r.out);
  EXPECT_FALSE(jsonx::Bool(doc, "ok")) << r.out;
  ASSERT_EQ(jsonx::List(doc, "deleted").size(), 1u) << r.out;
  EXPECT_EQ(jsonx::Str(doc, "deleted", 0, "id"), kSecond);
  EXPECT_EQ(jsonx::Str(doc, "deleted", 0, "batch_id"), lastBatchId()) << r.out;
  ASSERT_EQ(jsonx::List(doc, "failed").size(), 1u) << r.out;
  EXPECT_EQ(jsonx::Str(doc, "failed", 0, "id"), missing);
  // Each failure carries its own exit code and HTTP status, so a script can tell a missing expense
  // from other errors.
  EXPECT_EQ(jsonx::Str(doc, "failed", 0, "error", "exit_code"), "1") << r.out;
  EXPECT_EQ(jsonx::Str(doc, "failed", 0, "error", "status"), "404") << r.out;
  // The text lines must not be mixed into the document, which would stop it from parsing.
  EXPECT_EQ(r.out.find("Deleted"), std::string::npos);
  EXPECT_EQ(storedExpense(kSecond), nullptr);

  // All of them succeeding is a success.
  seed(R"({"expenses": [{"id": "x1", "occurredOn": "2024-03-05", "description": "A",
     "amount": "1"}, {"id": "x2", "occurredOn": "2024-03-05", "description": "B",
     "amount": "1"}]})");
  r = run({"--json", "expenses", "delete", "x1", "x2", "--yes"});
  EXPECT_EQ(r.code, 0) << r.err;
  doc = parse(r.out);
  EXPECT_TRUE(jsonx::Bool(doc, "ok")) << r.out;
  EXPECT_EQ(jsonx::List(doc, "deleted").size(), 2u);
  // The list of failures stays in the document as an empty array when there are none.
  EXPECT_TRUE(jsonx::Get(doc, "failed").isArray()) << r.out;
  EXPECT_TRUE(jsonx::List(doc, "failed").empty());
}

// Without --yes and without a terminal to ask on, nothing is deleted.
TEST_F(ExpensesWrite, DeleteNeedsConfirmation) {
  auto r = run({"expenses", "delete", kSeeded, kSecond});
  // Having no way to ask is a usage error with code 2, unlike a question answered with no at a
  // terminal, which exits with 1.
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(errLines(r.err),
            usageLine("budgora expenses delete", "Delete 2 expense(s)? (pass --yes to confirm)"));
  // The refusal comes before any contact with the service, so neither of the two expenses can be
  // deleted halfway through.
  EXPECT_TRUE(sb_->requests().empty());
  EXPECT_NE(storedExpense(kSeeded), nullptr);
}

// An id is one path segment of data: "." and ".." would climb out of the
// collection and a blank id names the collection itself, so each is refused
// before any request, on every command that takes an id.
TEST_F(ExpensesWrite, IdsThatAreNotIdsAreRefused) {
  for (const std::string bad : {".", "..", "", " "}) {
    for (const std::vector<std::string>& cmd :
         std::vector<std::vector<std::string>>{{"expenses", "get", bad},
                                               {"expenses", "edit", bad, "--amount", "2"},
                                               {"expenses", "delete", kSeeded, bad, "--yes"}}) {
      sb_->clearLog();
      auto r = run(cmd);
      const std::string label = cmd[1] + " \"" + bad + "\"";
      EXPECT_EQ(r.code, 2) << label;
      EXPECT_EQ(errLines(r.err),
                usageLine("budgora expenses " + cmd[1], "invalid id \"" + bad + "\""))
          << label;
      EXPECT_TRUE(sb_->requests().empty()) << label;
    }
  }
  EXPECT_NE(storedExpense(kSeeded), nullptr);
}

// When every id fails for one reason, the run ends with that reason's code (a
// rate limit here), not with the generic failure.
TEST_F(ExpensesWrite, DeleteManyAllFailingForOneReason) {
  budgora::sandbox::Fault f;
  f.method = "DELETE";
  f.path = "/api/v1/expenses/*";
  f.status = 429;
  f.body = R"({"error": {"code": "RATE_LIMITED", "message": "slow down"}})";
  sb_->addFault(f);
  auto r = run({"expenses", "delete", kSeeded, kSecond, "--yes"});
  EXPECT_EQ(r.code, 4) << r.err;
  EXPECT_EQ(errLines(r.err), "budgora: " + kSeeded + ": rate limited: slow down\nbudgora: " +
                                 kSecond + ": rate limited: slow down\n");
  sb_->clearFaults();

  // Mixed causes stay the generic failure.
  f.times = 1;
  sb_->addFault(f);
  r = run({"expenses", "delete", kSeeded, fixedId('e', 99), "--yes"});
  EXPECT_EQ(r.code, 1) << r.err;
}

// An add interrupted after its request went out may have been recorded: the
// message and exit code are an interruption's, the advice is to check first.
TEST_F(ExpensesWrite, InterruptedAddMayHaveBeenSaved) {
  answer("POST", "/api/v1/expenses", 0, "", {}, std::chrono::seconds(30), 1);
  auto p = e2e::Process::Start({"expenses", "add", "12", "Coffee", "--json"}, opts());
  ASSERT_TRUE(p) << p.error();
  ASSERT_TRUE(waitForRequest("POST", "/api/v1/expenses"));
  ASSERT_TRUE(p->Signal(SIGINT));
  auto r = p->Wait();
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.code, 5);
  EXPECT_EQ(errLines(r.err), "budgora: interrupted\n");
  auto doc = parse(r.out);
  EXPECT_EQ(jsonx::Str(doc, "error", "message"), "interrupted") << r.out;
  EXPECT_EQ(jsonx::Str(doc, "error", "hint"), output::kHintMaybeSaved) << r.out;
}
