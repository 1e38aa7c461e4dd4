// The planned group in-process: each command line's request (the main
// currency fetched beside the listing only), and each answer's text.
#include <gtest/gtest.h>

#include "unit/inprocess.h"

namespace budgora::cmd {
namespace {

using route = std::pair<std::string, std::string>;

// The main currency is EUR while kItem below is in USD, so a mix-up of the two would show in the
// printed sign.
const route kMe = {"GET me", R"({"user": {"mainCurrency": "EUR"}})"};

using Case = textCase;

// Only the currency is shared; each case brings its own answers for the planned items.
void runAll(const std::vector<Case>& cases) { expectTexts(cases, {kMe}); }

// One answer serves get, add and edit. The note holds only spaces and must print as a dash. The
// amount of 45 differs from the 4.500 and the 50 that the commands send, so the text must come
// from the answer.
const std::string kItem =
    R"({"item": {"id": "p1", "dueOn": "2027-01-20", "description": "Car tax", "amount": "45",
        "currency": "USD", "kind": "expense", "group": "living", "note": "  "},
        "batchId": "b1"})";

TEST(PlannedGroup, RequestsAndText) {
  // An amount loses its sign but keeps its dot, so "$4.500" goes out as "4.500". On edit, blank
  // values differ by flag: an empty description is sent as it is, a blank note becomes null, and
  // an empty currency is left out. An item with no amountMain, like the Pram, shows its own amount
  // alone. Deleting sends one request per id, and the slash in p/2 is escaped as %2F so that it
  // stays one part of the path. The expected requests are in text order, which puts p%2F2 before
  // p1.
  runAll({
      // An item in another currency shows both amounts; an income its "+".
      {{"planned"},
       {{"GET planned-items",
         R"({"items": [
            {"id": "p1", "dueOn": "2027-01-20", "description": "Car tax", "amount": "45",
             "currency": "EUR", "amountMain": "45", "kind": "expense", "group": "living"},
            {"id": "p2", "dueOn": "2027-03-01", "description": "Bonus", "amount": "300",
             "currency": "USD", "amountMain": "276", "kind": "income", "group": "business"},
            {"id": "p3", "dueOn": "2027-04-01", "description": "Pram", "amount": "80",
             "currency": "GBP", "kind": "expense", "group": "living"}]})"}},
       {"GET me", "GET planned-items"},
       "DATE        DESCRIPTION  KIND     GROUP           AMOUNT  ID\n"
       "2027-01-20  Car tax      expense  living             €45  p1\n"
       "2027-03-01  Bonus        income   business  +$300 → €276  p2\n"
       "2027-04-01  Pram         expense  living             £80  p3\n",
       ""},
      {{"planned", "list", "--from", "2027-01-01", "--to", "2027-02-01", "--all"},
       {{"GET planned-items?from=2027-01-01&includePast=true&to=2027-02-01", R"({"items": []})"}},
       {"GET me", "GET planned-items?from=2027-01-01&includePast=true&to=2027-02-01"},
       "",
       "Nothing planned. Add one: budgora planned add 4500 \"Car tax\" --date 2027-01-20\n"},
      // The detail and the done lines use the item's own currency: no lookup.
      {{"planned", "get", "p1"},
       {{"GET planned-items/p1", kItem}},
       {"GET planned-items/p1"},
       "Description  Car tax\n"
       "Date         2027-01-20\n"
       "Amount       $45\n"
       "Kind         expense\n"
       "Group        living\n"
       "Note         —\n"
       "ID           p1\n",
       ""},
      {{"planned", "add", "$4.500", "Car tax", "--date", "2027-01-20", "--currency", "usd",
        "--kind", "expense", "--group", "living", "--note", "yearly"},
       {{"POST planned-items", kItem}},
       {R"(POST planned-items {"amount":"4.500","currency":"USD","description":"Car tax","dueOn":"2027-01-20","group":"living","kind":"expense","note":"yearly"})"},
       "Planned expense $45 · Car tax on 2027-01-20\nid p1 · undo: budgora undo b1\n",
       ""},
      {{"planned", "edit", "p1", "--amount", "€50", "--description", "", "--note", " ",
        "--currency", ""},
       {{"PATCH planned-items/p1", kItem}},
       {R"(PATCH planned-items/p1 {"amount":"50","description":"","note":null})"},
       "Saved Car tax\nundo: budgora undo b1\n",
       ""},
      {{"planned", "rm", "p1", "p/2", "--yes"},
       {{"DELETE planned-items/p1", R"({"batchId": "b1"})"},
        {"DELETE planned-items/p%2F2", R"({"batchId": "b2"})"}},
       {"DELETE planned-items/p%2F2", "DELETE planned-items/p1"},
       "Deleted p1 · undo: budgora undo b1\nDeleted p/2 · undo: budgora undo b2\n",
       ""},
  });
}

// A document needs no main currency: --json sends the listing alone.
TEST(PlannedGroup, JsonIsTheAnswerAlone) {
  InProcess p;
  // The currency route is available here, so its absence from the requests shows that it was not
  // asked for.
  p.routes = {kMe, {"GET planned-items", R"({"items": [{"id": "p1", "amountMain": "45"}]})"}};
  EXPECT_EQ(p.run({"planned", "--json"}), 0) << p.err;
  EXPECT_EQ(p.lines(), std::vector<std::string>{"GET planned-items"});
  // Keys change from amountMain to amount_main and come out sorted, with an indent of two spaces;
  // the amounts stay texts.
  EXPECT_EQ(p.out,
            "{\n  \"items\": [\n    {\n      \"amount_main\": \"45\",\n"
            "      \"id\": \"p1\"\n    }\n  ]\n}\n");
}

// Every check runs before anything is sent, in the order of the flags.
TEST(PlannedGroup, RefusalsBeforeAnyRequest) {
  // Cases with two bad flags show which is checked first: the date comes before the kind. A
  // missing --date and an empty one get different messages, and 2027-1-2 is refused for lacking
  // its zeros. No request list is needed, as the loop expects none for each case.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"planned", "add", "45", "Car tax"}, "pass --date YYYY-MM-DD (when it is due)"},
      {{"planned", "add", "45", "Car tax", "--kind", "refund"},
       "pass --date YYYY-MM-DD (when it is due)"},
      {{"planned", "add", "45", "Car tax", "--date", ""}, "--date must be YYYY-MM-DD"},
      {{"planned", "add", "45", "x", "--date", "2027-1-2", "--kind", "refund"},
       "--date must be YYYY-MM-DD"},
      {{"planned", "edit", "p1", "--date", "2027-01-02", "--kind", "refund"},
       "--kind must be expense or income"},
      {{"planned", "edit", "p1", "--group", "home", "--kind", "income"},
       "--group must be living or business"},
      {{"planned", "edit", "p1"}, "nothing to change; pass at least one flag"},
      {{"planned", "--from", "2027-1-1"}, "--from and --to must be YYYY-MM-DD"},
      {{"planned", "list", "--to", "soon"}, "--from and --to must be YYYY-MM-DD"},
      {{"planned", "delete", "p1"}, "Delete 1 planned item(s)? (pass --yes to confirm)"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.args));
    // No answers are set up, since a refused command must not need one.
    InProcess p;
    EXPECT_EQ(p.run(k.args), 2);
    EXPECT_NE(p.err.find(k.err), std::string::npos) << p.err;
    EXPECT_TRUE(p.sent.empty());
  }
}

// The listing's failure is the one told, though the main currency beside it
// came back.
TEST(PlannedGroup, TheListingsFailureIsTold) {
  InProcess p;
  p.routes = {kMe};
  // Only the listing fails; the currency is answered as usual, so its success must not hide the
  // error.
  p.failing = {
      {"GET planned-items", {500, R"({"error": {"code": "INTERNAL", "message": "ledger down"}})"}}};
  EXPECT_NE(p.run({"planned"}), 0);
  EXPECT_NE(p.err.find("ledger down"), std::string::npos) << p.err;
  // The table needs the listing, so not even its headings may be printed.
  EXPECT_EQ(p.out, "");
}

}  // namespace
}  // namespace budgora::cmd
