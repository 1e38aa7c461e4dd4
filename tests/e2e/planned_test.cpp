// `planned` as processes against the sandbox: due today or later by default,
// the table with amounts in their own and the main currency, the detail view,
// the bodies of add and edit, the checks made before any request, and delete.
#include <gtest/gtest.h>

#include <sstream>

#include "e2e/ledger_support.h"
#include "support/pty.h"
#include "ui/ui.h"

using namespace budgora;
using namespace budgora::ledgertest;
using apptest::errLines;

namespace {

// These sit at file scope so the fixture's seed and the tests' case tables can name the same
// items. Number 9, asked for in GetShowsTheDetail, must stay unseeded.
const std::string P1 = fixedId('f', 1), P2 = fixedId('f', 2), P3 = fixedId('f', 3),
                  P4 = fixedId('f', 4);
// Must stay longer than 40 characters, or the table test would no longer exercise cutting the
// description.
const std::string kLong = "Birth costs: hospital, midwife, a pram and the first months of nappies";

class Planned : public Ledger {
 protected:
  // An ASSERT that fails inside Ledger::SetUp only returns from that function, so the failure has
  // to be checked here before seeding. The items are seeded out of date order (January, March,
  // February) to let the table test prove sorting. P4 lies in 2001 so that it is past on whatever
  // day the tests run, and P3 has no amountMain, which gives a row without a converted amount.
  void SetUp() override {
    Ledger::SetUp();
    if (HasFatalFailure()) return;
    seed(R"({"planned": [
      {"id": ")" +
         P1 + R"(", "dueOn": "2090-01-20", "description": "Car tax", "amount": "45.00",
       "currency": "EUR", "amountMain": "45.00"},
      {"id": ")" +
         P2 + R"(", "dueOn": "2090-03-01", "description": "Bonus", "amount": "300.00",
       "currency": "USD", "amountMain": "276.00", "kind": "income", "group": "business",
       "note": "if all goes well"},
      {"id": ")" +
         P3 + R"(", "dueOn": "2090-02-10", "description": ")" + kLong + R"(",
       "amount": "150.00", "currency": "GBP"},
      {"id": ")" +
         P4 + R"(", "dueOn": "2001-05-05", "description": "Old plan",
       "amount": "1.00"}]})");
  }

  // A decoding failure is recorded but does not end the test: the caller gets an empty value, and
  // its own comparisons then fail as well.
  jsonx::Value parse(const std::string& text) {
    auto v = jsonx::Decode(text);
    EXPECT_TRUE(v) << text;
    return v ? *v : jsonx::Value();
  }
};

}  // namespace

TEST_F(Planned, ListQueryAndTable) {
  struct Case {
    std::vector<std::string> args;
    std::string query;
  } cases[] = {
      {{"planned"}, ""},
      {{"planned", "list", "--all"}, "includePast=true"},
      {{"planned", "--from", "2090-02-01", "--to", "2090-12-31"}, "from=2090-02-01&to=2090-12-31"},
  };
  // The log is cleared on each pass, so the one-element vector demands exactly one request from
  // this run. For the bare command that element is an empty string: a request was made, with no
  // query.
  for (const auto& k : cases) {
    sb_->clearLog();
    auto r = run(k.args);
    EXPECT_EQ(r.code, 0) << k.args.back() << r.err;
    EXPECT_EQ(queries("/api/v1/planned-items"), std::vector<std::string>{k.query});
  }

  // Rows come by due date, so P3 (February) stands before P2 (March), and P4 is absent because it
  // is past. The cut description fills its 40 columns exactly, which is why only the two
  // separating spaces follow it. Only P2 shows two amounts, and its plus sign marks income.
  auto r = run({"planned"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, textLines({
                       "DATE        DESCRIPTION                              KIND     GROUP        "
                       "         AMOUNT  ID",
                       "2090-01-20  Car tax                                  expense  living       "
                       "         €45.00  " +
                           P1,
                       "2090-02-10  " + ui::Truncate(kLong, 40) +
                           "  expense  living               £150.00  " + P3,
                       "2090-03-01  Bonus                                    income   business  "
                       "+$300.00 → €276.00  " +
                           P2,
                   }));
  r = run({"planned", "--all", "--json"});
  auto doc = parse(r.out);
  // Fatal on purpose, since the next line reads index 3. With P4 from 2001 now first, the order is
  // P4, P1, P3, P2, so index 3 is the bonus with 276.00.
  ASSERT_EQ(jsonx::List(doc, "items").size(), 4u) << r.out;
  EXPECT_EQ(jsonx::Str(jsonx::List(doc, "items")[3], "amount_main"), "276.00") << r.out;

  // P4 is due 2001-05-05, before this end date, yet it stays hidden: --to alone does not bring in
  // past items. The hint goes to stderr, leaving stdout empty for pipes.
  r = run({"planned", "--to", "2002-01-01"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(errLines(r.err),
            "Nothing planned. Add one: budgora planned add 4500 \"Car tax\" --date 2027-01-20\n");
}

TEST_F(Planned, ColouredIncome) {
  auto r = testpty::Run(terminal({"planned"}));
  ASSERT_TRUE(r.has_value()) << r.error();
  ASSERT_EQ(r->exitCode, 0) << r->output;
  std::ostringstream sink;
  // This Term only builds the expected escape sequences with colour forced on; nothing reads the
  // sink.
  ui::Term t = ui::NewWithColor(sink, true);
  // The original amount and the arrow are dimmed inside green, while the converted amount is plain
  // green, so the two parts are styled separately and joined.
  EXPECT_NE(r->output.find(t.Green(t.Dim("+$300.00 → ")) + t.Green("€276.00")), std::string::npos)
      << r->output;
  // At a terminal the id is cut to its first 8 characters; the piped table in ListQueryAndTable
  // prints it whole.
  EXPECT_NE(r->output.find(t.Dim(P1.substr(0, 8))), std::string::npos) << r->output;
}

TEST_F(Planned, GetShowsTheDetail) {
  // The detail gives the amount only in its own currency, $300.00, without the €276.00 that the
  // table adds.
  auto r = run({"planned", "get", P2});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            textLines({"Description  Bonus", "Date         2090-03-01", "Amount       $300.00",
                       "Kind         income", "Group        business",
                       "Note         if all goes well", "ID           " + P2}));
  r = run({"planned", "get", P1});
  EXPECT_NE(r.out.find("Note         —\n"), std::string::npos) << r.out;
  // An id that is well formed but unknown exits with 1, unlike the malformed input in
  // ChecksComeFirst, which exits with 2.
  r = run({"planned", "get", fixedId('f', 9)});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(errLines(r.err), "budgora: no planned item " + fixedId('f', 9) + "\n");
}

TEST_F(Planned, AddAndEditSendTheirBodies) {
  // A sign typed with the amount is dropped and sets no currency: "€45" is sent as "45" with no
  // currency key. Only --currency sends one, in upper case. A blank or empty note becomes null,
  // and an edit carries just the fields whose flags were given.
  struct Case {
    std::vector<std::string> args;
    std::string method, path, body;
  } cases[] = {
      {{"add", "€45", "Car tax", "--date", "2091-01-20"},
       "POST",
       "/api/v1/planned-items",
       R"({"dueOn": "2091-01-20", "amount": "45", "description": "Car tax"})"},
      {{"add", "300", "Bonus", "--date", "2091-03-01", "--currency", "usd", "--kind", "income",
        "--group", "business", "--note", " "},
       "POST",
       "/api/v1/planned-items",
       R"({"dueOn": "2091-03-01", "amount": "300", "description": "Bonus", "currency": "USD",
           "kind": "income", "group": "business", "note": null})"},
      {{"edit", P1, "--amount", "$ 50", "--description", "Road tax"},
       "PATCH",
       "/api/v1/planned-items/" + P1,
       R"({"amount": "50", "description": "Road tax"})"},
      {{"edit", P1, "--note", "", "--kind", "income"},
       "PATCH",
       "/api/v1/planned-items/" + P1,
       R"({"note": null, "kind": "income"})"},
  };
  for (const auto& k : cases) {
    std::vector<std::string> args = {"planned"};
    args.insert(args.end(), k.args.begin(), k.args.end());
    sb_->clearLog();
    auto r = run(args);
    EXPECT_EQ(r.code, 0) << k.args[1] << ": " << r.err;
    // Both sides are sorted, so key order in the tables above does not matter.
    EXPECT_EQ(sorted(sentBody(k.method, k.path)), sorted(parse(k.body))) << k.args[1];
  }

  auto r = run({"planned", "add", "100", "Trip", "--date", "2091-06-01", "--currency", "USD"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Read before the edit below, which makes a batch of its own.
  const std::string batch = lastBatchId();
  // The snapshot is named so that it outlives the loop over its list.
  const jsonx::Value after = sb_->ledger();
  std::string id;
  for (const auto& i : jsonx::List(after, "planned"))
    if (jsonx::Str(i, "description") == "Trip") {
      id = jsonx::Str(i, "id");
      // The sandbox converts at 0.92 euros to the dollar: 100 × 0.92 = 92.00.
      EXPECT_EQ(jsonx::Str(i, "amountMain"), "92.00");
    }
  EXPECT_EQ(r.out, "Planned expense $100.00 · Trip on 2091-06-01\nid " + id +
                       " · undo: budgora undo " + batch + "\n");
  r = run({"planned", "edit", id, "--group", "business"});
  // Only the group was sent, yet the message names the item by its description.
  EXPECT_EQ(r.out, "Saved Trip\nundo: budgora undo " + lastBatchId() + "\n");
  const jsonx::Value batches = sb_->ledger();
  EXPECT_EQ(jsonx::Str(jsonx::List(jsonx::List(batches, "batches").back(), "changes")[0], "entity"),
            "planned item");
}

TEST_F(Planned, ChecksComeFirst) {
  // Cases with two mistakes pin the order of the checks: the date is looked at before the kind,
  // and the kind before the group. An empty --date counts as malformed, not as missing. In the
  // delete case the second id is bad, and the valid P1 must not be deleted either.
  struct Case {
    std::vector<std::string> args;
    std::string path, msg;
  } cases[] = {
      {{"add", "4500", "Car tax"}, "add", "pass --date YYYY-MM-DD (when it is due)"},
      {{"add", "4500", "Car tax", "--kind", "refund"},
       "add",
       "pass --date YYYY-MM-DD (when it is due)"},
      {{"add", "1", "x", "--date", "", "--kind", "refund"}, "add", "--date must be YYYY-MM-DD"},
      {{"edit", P1, "--kind", "refund", "--group", "x"},
       "edit",
       "--kind must be expense or income"},
      {{"edit", P1, "--group", "home"}, "edit", "--group must be living or business"},
      {{"edit", P1}, "edit", "nothing to change; pass at least one flag"},
      {{"list", "--from", "soon"}, "list", "--from and --to must be YYYY-MM-DD"},
      {{"delete", P1, "."}, "delete", "invalid id \".\""},
  };
  for (const auto& k : cases) {
    std::vector<std::string> args = {"planned"};
    args.insert(args.end(), k.args.begin(), k.args.end());
    sb_->clearLog();
    auto r = run(args);
    EXPECT_EQ(r.code, 2) << k.msg;
    EXPECT_EQ(errLines(r.err), usageLine("budgora planned " + k.path, k.msg));
    EXPECT_TRUE(sb_->requests().empty()) << k.msg;
  }
  // Without the word "list" the usage line names the bare command.
  auto r = run({"planned", "--to", "x"});
  EXPECT_EQ(errLines(r.err), usageLine("budgora planned", "--from and --to must be YYYY-MM-DD"));
}

TEST_F(Planned, DeleteMany) {
  auto r = run({"planned", "rm", P1, P2, "--yes", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Several ids in one command still mean one DELETE for each.
  EXPECT_EQ(count("DELETE", "/api/v1/planned-items/" + P1), 1u);
  EXPECT_EQ(count("DELETE", "/api/v1/planned-items/" + P2), 1u);
  const jsonx::Value after = sb_->ledger();
  EXPECT_EQ(jsonx::List(after, "planned").size(), 2u);

  auto p = testpty::Pty::Spawn(terminal({"planned", "delete", P3, P4}));
  ASSERT_TRUE(p.has_value()) << p.error();
  std::ostringstream sink;
  ui::Term t = ui::NewWithColor(sink, true);
  // The answer is written only after the question has appeared, so it cannot arrive before the
  // program is asking.
  ASSERT_TRUE(p->ReadUntil(t.Yellow("?") + " Delete 2 planned item(s)?")) << p->Output();
  ASSERT_TRUE(p->Write("n\n"));
  EXPECT_EQ(p->Wait().exitCode, 1);
  // The log still holds the deletes from above, but those were for P1 and P2, so a count for P3
  // concerns this run alone.
  EXPECT_EQ(count("DELETE", "/api/v1/planned-items/" + P3), 0u);
}
