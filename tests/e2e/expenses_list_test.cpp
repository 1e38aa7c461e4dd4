// `expenses` listings and `expenses get` as processes against the sandbox: the
// query each flag sends, the checks made before any request, every page with
// --all, the text table and its summary, and the detail of one expense.
#include <gtest/gtest.h>

#include <sstream>

#include "e2e/ledger_support.h"

using namespace budgora;
using namespace budgora::ledgertest;
using apptest::errLines;

namespace {

// Runs the program as a process against a sandbox service and checks the exit code, both output
// streams and the requests the service logged. The fixture seeds eight known expenses before each
// test, and a test can seed more or set a canned answer. The request log keeps growing within a
// test, so a count is taken right after the run it describes or after the log is cleared. Rows,
// net sums and cursor pages are written out as literal expectations, so changing one seeded
// expense can shift several tests at once.
const std::string E1 = fixedId('e', 1), E2 = fixedId('e', 2), E3 = fixedId('e', 3),
                  E4 = fixedId('e', 4), E5 = fixedId('e', 5), E6 = fixedId('e', 6),
                  E7 = fixedId('e', 7), E8 = fixedId('e', 8);

// March 2024: an expense, a refund, one typed in dollars, one whose category
// is unknown, one typed in the main currency, two "Not mine" (one without a
// label); and one in February.
std::string marchFixture() {
  // The JSON holds short tokens in place of ids, which are swapped in below. The order here is
  // deliberately not the listing order: E8, the newest of March, comes last, and E5 (08:00) stands
  // before E6 (12:00) of the same day. A correct table therefore cannot come from echoing the
  // seeding order, and createdAt has to break the tie within a day.
  std::string ex = R"({"expenses": [
    {"id": "E1", "occurredOn": "2024-03-05", "description": "Weekly shop", "amount": "10.00",
     "categoryId": "GROC", "createdAt": "2024-03-05T09:00:00Z"},
    {"id": "E2", "occurredOn": "2024-03-04", "description": "Shoes back", "amount": "2.50",
     "kind": "refund", "categoryId": "SHOP", "createdAt": "2024-03-04T09:00:00Z"},
    {"id": "E3", "occurredOn": "2024-03-03", "description": "Hotel NYC", "amount": "92.00",
     "originalCurrency": "USD", "originalAmount": "100.00", "fxRate": "0.92",
     "categoryId": "TRAV", "createdAt": "2024-03-03T09:00:00Z"},
    {"id": "E4", "occurredOn": "2024-03-02", "description": "Mystery", "amount": "1234.50",
     "categoryId": "NOPE", "createdAt": "2024-03-02T09:00:00Z"},
    {"id": "E5", "occurredOn": "2024-03-01", "description": "Train", "amount": "5.00",
     "originalCurrency": "EUR", "originalAmount": "5.00", "fxRate": "1",
     "categoryId": "TRANS", "createdAt": "2024-03-01T08:00:00Z"},
    {"id": "E6", "occurredOn": "2024-03-01", "description": "Lunch", "amount": "8.00",
     "owner": "other", "otherLabel": "Ana", "categoryId": "EAT",
     "createdAt": "2024-03-01T12:00:00Z"},
    {"id": "E7", "occurredOn": "2024-02-28", "description": "Bakery", "amount": "3.00",
     "categoryId": "GROC", "createdAt": "2024-02-28T09:00:00Z"},
    {"id": "E8", "occurredOn": "2024-03-06", "description": "Gift for Bo", "amount": "20.00",
     "owner": "other", "categoryId": "GIFT", "createdAt": "2024-03-06T09:00:00Z"}]})";
  // Expense tokens carry their JSON quotes, category tokens do not. Every occurrence of a token is
  // replaced, so a new one must not appear elsewhere in the text; the search is case-sensitive,
  // which keeps GIFT away from "Gift for Bo". NOPE becomes an id that stands for a category the
  // service does not know.
  const std::pair<std::string, std::string> names[] = {
      {"\"E1\"", E1},      {"\"E2\"", E2},    {"\"E3\"", E3},
      {"\"E4\"", E4},      {"\"E5\"", E5},    {"\"E6\"", E6},
      {"\"E7\"", E7},      {"\"E8\"", E8},    {"GROC", kGroceries},
      {"SHOP", kShopping}, {"TRAV", kTravel}, {"TRANS", kTransport},
      {"EAT", kEatingOut}, {"GIFT", kGifts},  {"NOPE", fixedId('c', 99)}};
  for (const auto& [from, to] : names) {
    // A token that was matched with its quotes must get them back around the id, while GROC is
    // replaced inside quotes that the JSON already has.
    std::string quoted = from.starts_with('"') ? "\"" + to + "\"" : to;
    // Each search starts again from the beginning, so the loop ends only because no replacement
    // contains its own token. GROC goes round twice, for E1 and E7.
    for (size_t at; (at = ex.find(from)) != std::string::npos;) ex.replace(at, from.size(), quoted);
  }
  return ex;
}

class ExpensesList : public Ledger {
 protected:
  void SetUp() override {
    Ledger::SetUp();
    // A fatal assertion in the base SetUp leaves only that function, so without this check seeding
    // would go on after a failed start.
    if (HasFatalFailure()) return;
    seed(marchFixture());
  }
};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  // getline takes the last line break as an end, not as the start of an empty line, so a header,
  // two rows and a summary count as 4 lines.
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

}  // namespace

// With no filter at all the program lists the current local month, 50 at a
// time, whether through the group command, its alias or `list`; the lists
// behind the table are fetched once each.
TEST_F(ExpensesList, NoFlagsListTheCurrentMonth) {
  for (auto args : std::vector<std::vector<std::string>>{
           {"expenses", "list"}, {"expenses"}, {"ex"}, {"expense", "--quiet"}}) {
    // Clearing inside the loop makes each count of 1 below belong to a single run.
    sb_->clearLog();
    // The month is read on both sides of the run, because a run that begins just before midnight
    // on the last day of a month may send either one.
    std::string before = thisMonth();
    auto r = run(args);
    std::string after = thisMonth();
    ASSERT_EQ(r.code, 0) << args[0] << ": " << r.err;
    // Nothing is seeded in the current month.
    EXPECT_EQ(r.out, "");
    // --quiet silences the note only; the request and its query must stay the same.
    bool quiet = args.back() == "--quiet";
    EXPECT_EQ(errLines(r.err), quiet ? "" : "No expenses match.\n");
    auto q = queries();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_TRUE(q[0] == "month=" + before + "&limit=50" || q[0] == "month=" + after + "&limit=50")
        << q[0];
    // Both lookups are expected even though the listing is empty, so they do not depend on a row
    // being found.
    EXPECT_EQ(count("GET", "/api/v1/categories"), 1u);
    EXPECT_EQ(count("GET", "/api/v1/me"), 1u);
  }
}

// What each filter sends: `query` sorts the keys and drops empty values, the
// page size and cursor follow; only a month, a date range, a search or an
// import cancel the default month.
TEST_F(ExpensesList, FiltersMakeTheQuery) {
  // The default month is part of the expected query for filters that merely narrow it, such as
  // --category, --account and --owner.
  const std::string month = "month=" + thisMonth();
  // The expected text is the raw query string, so key order and escaping count. For example, --max
  // 10.5 and --min 5 become maxAmount before minAmount in sorted order, with limit still after
  // owner. Category and account names have to be resolved to ids first, and an explicit --month is
  // sent together with --from and --to rather than replaced by them.
  struct Case {
    std::vector<std::string> args;
    std::string query;
  } cases[] = {
      {{"--search", "coffee"}, "q=coffee&limit=50"},
      {{"-s", "rent and bills"}, "q=rent+and+bills&limit=50"},
      {{"--import", "imp-1"}, "importId=imp-1&limit=50"},
      {{"--from", "2024-03-01"}, "from=2024-03-01&limit=50"},
      {{"--to", "2024-03-31", "--limit", "200"}, "to=2024-03-31&limit=200"},
      {{"--category", "groceries"}, "categoryId=" + kGroceries + "&" + month + "&limit=50"},
      {{"--account", "1412"}, "accountId=" + kVisa + "&" + month + "&limit=50"},
      {{"--owner", "all", "--kind", "refund", "--group", "business", "--min", "5", "--max", "10.5",
        "--limit", "1"},
       "group=business&kind=refund&maxAmount=10.5&minAmount=5&" + month + "&owner=all&limit=1"},
      {{"--month", "2024-03", "--from", "2024-03-02", "--to", "2024-03-04", "--owner", "other"},
       "from=2024-03-02&month=2024-03&owner=other&to=2024-03-04&limit=50"},
      {{"--month", "2024-03", "--search", "", "--category", ""}, "month=2024-03&limit=50"},
  };
  for (const auto& k : cases) {
    // Both spellings take the same flags, so each case runs once as `expenses list` and once as
    // plain `expenses`.
    for (bool group : {false, true}) {
      std::vector<std::string> args = {"expenses"};
      if (!group) args.push_back("list");
      args.insert(args.end(), k.args.begin(), k.args.end());
      args.push_back("--json");
      sb_->clearLog();
      auto r = run(args);
      EXPECT_EQ(r.code, 0) << k.args[0] << ": " << r.err;
      // Exactly one entry is expected although lookups may also reach the service, since `queries`
      // covers the listing request alone.
      auto q = queries();
      ASSERT_EQ(q.size(), 1u) << k.args[0];
      EXPECT_EQ(q[0], k.query) << k.args[0] << (group ? " (group)" : "");
    }
  }
}

// Every flag check comes before any request, in a fixed order, and is a usage
// error (exit code 2) of the command that was run.
TEST_F(ExpensesList, FlagChecksBeforeAnyRequest) {
  // These messages stand in the order in which the checks are made: limit, month, dates, owner,
  // kind, group.
  const std::string limit = "--limit must be 1-200", monthMsg = "--month must be YYYY-MM",
                    dates = "--from and --to must be YYYY-MM-DD",
                    owner = "--owner must be mine, other or all",
                    kind = "--kind must be expense or refund",
                    group = "--group must be living or business";
  // Cases with two bad flags pin that order down: "--limit 201 --month bad" must report the limit,
  // and "--kind income --group x" the kind. The last case shows that unknown category and account
  // names come after all of them. --limit is checked even beside --all, which does not use its
  // value, and the words are case-sensitive, so "Mine" and "Living" are refused.
  struct Case {
    std::vector<std::string> args;
    std::string msg;
  } cases[] = {
      {{"--limit", "0"}, limit},
      {{"--limit", "201"}, limit},
      {{"--limit", "0", "--all"}, limit},
      {{"--limit", "201", "--all", "--month", "bad"}, limit},
      {{"--month", "2024-3"}, monthMsg},
      {{"--month", "2024/03"}, monthMsg},
      {{"--month", "march", "--from", "bad"}, monthMsg},
      {{"--from", "2024-3-01"}, dates},
      {{"--to", "2024-03-1x"}, dates},
      {{"--from", "2024-03-01", "--to", "2024-03-011"}, dates},
      {{"--to", "x", "--owner", "x"}, dates},
      {{"--owner", "Mine"}, owner},
      {{"--owner", "everyone", "--kind", "x"}, owner},
      {{"--kind", "Refund"}, kind},
      {{"--kind", "income", "--group", "x"}, kind},
      {{"--group", "home"}, group},
      {{"--group", "Living", "--category", "nosuch", "--account", "nosuch"}, group},
  };
  for (const auto& k : cases) {
    for (bool group : {false, true}) {
      std::vector<std::string> args = {"expenses"};
      if (!group) args.push_back("list");
      args.insert(args.end(), k.args.begin(), k.args.end());
      sb_->clearLog();
      auto r = run(args);
      // The label reads two arguments, so each case needs at least a flag and its value.
      std::string label = k.args[0] + " " + k.args[1] + (group ? " (group)" : "");
      EXPECT_EQ(r.code, 2) << label;
      EXPECT_EQ(r.out, "") << label;
      // The usage line has to name the command as it was typed, so the group form must not point
      // to `expenses list`.
      EXPECT_EQ(errLines(r.err),
                usageLine(group ? "budgora expenses" : "budgora expenses list", k.msg))
          << label;
      // The whole log is checked, not just the listing, which also rules out a category or account
      // lookup before the flags are accepted.
      EXPECT_TRUE(sb_->requests().empty()) << label;
    }
  }
  // With --json the same failure is the error document.
  auto r = run({"expenses", "list", "--owner", "Mine", "--json"});
  EXPECT_EQ(r.code, 2);
  auto doc = jsonx::Decode(r.out);
  ASSERT_TRUE(doc) << r.out;
  // The document's message keeps the help hint, but the exit code moves to a field of its own.
  EXPECT_EQ(jsonx::Str(*doc, "error", "message"), owner + " (see `budgora expenses list --help`)");
  EXPECT_EQ(jsonx::Str(*doc, "error", "exit_code"), "2");
  // The log was last cleared before the final case of the loop, which sent nothing, so an empty
  // log here speaks for the JSON run too.
  EXPECT_TRUE(sb_->requests().empty());
}

// The table byte for byte: newest first, the amount column right-aligned, no
// trailing spaces, "—" for an unknown category, a refund's "-", the typed
// amount before an arrow, whose "Not mine" expense it is; and the summary with
// the net of every row.
TEST_F(ExpensesList, PlainTable) {
  // --owner all is what brings in the two "Not mine" rows; without it the listing would start at
  // E1.
  auto r = run({"expenses", "list", "--month", "2024-03", "--owner", "all"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(errLines(r.err), "");
  // The net is 20.00 + 10.00 - 2.50 + 92.00 + 1234.50 + 8.00 + 5.00 = 1367.00, so the refund is
  // subtracted and the "Not mine" rows count. Lunch comes before Train because it was created
  // later on the same day. Train was typed in euros, the main currency, so it gets no arrow. The
  // February expense is left out, which makes 7 rows of the 8.
  EXPECT_EQ(
      r.out,
      textLines({
          "DATE        DESCRIPTION                           CATEGORY              AMOUNT  ID",
          "2024-03-06  Gift for Bo (not mine: someone else)  Gifts                 €20.00  " + E8,
          "2024-03-05  Weekly shop                           Groceries             €10.00  " + E1,
          "2024-03-04  Shoes back                            Shopping              -€2.50  " + E2,
          "2024-03-03  Hotel NYC                             Travel      $100.00 → €92.00  " + E3,
          "2024-03-02  Mystery                               —                  €1,234.50  " + E4,
          "2024-03-01  Lunch (not mine: Ana)                 Eating out             €8.00  " + E6,
          "2024-03-01  Train                                 Transport              €5.00  " + E5,
          "7 expenses · net €1,367.00",
      }));
  // These counts must be taken before the second run, which adds its own requests to the same log.
  EXPECT_EQ(count("GET", "/api/v1/categories"), 1u);
  EXPECT_EQ(count("GET", "/api/v1/me"), 1u);

  // One row still says "expenses".
  r = run({"expenses", "--month", "2024-02"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Column widths follow the content: the description column shrinks to its header here, since
  // "Bakery" is shorter than "DESCRIPTION".
  EXPECT_EQ(r.out, textLines({
                       "DATE        DESCRIPTION  CATEGORY   AMOUNT  ID",
                       "2024-02-28  Bakery       Groceries   €3.00  " + E7,
                       "1 expenses · net €3.00",
                   }));
}

// A page that is not the last ends its summary with the more-hint, whose
// cursor continues the listing where the page ended.
TEST_F(ExpensesList, MoreHintAndCursor) {
  auto j = run({"expenses", "list", "--month", "2024-03", "--limit", "2", "--json"});
  ASSERT_EQ(j.code, 0) << j.err;
  auto doc = jsonx::Decode(j.out);
  ASSERT_TRUE(doc) << j.out;
  std::string cursor = jsonx::Str(*doc, "next_cursor");
  ASSERT_FALSE(cursor.empty()) << j.out;

  auto r = run({"expenses", "list", "--month", "2024-03", "--limit", "2"});
  ASSERT_EQ(r.code, 0) << r.err;
  auto ls = lines(r.out);
  ASSERT_EQ(ls.size(), 4u) << r.out;
  EXPECT_TRUE(ls[1].starts_with("2024-03-05  Weekly shop")) << ls[1];
  EXPECT_TRUE(ls[2].starts_with("2024-03-04  Shoes back")) << ls[2];
  EXPECT_EQ(ls[3], "2 expenses · net €7.50 · more: --cursor " + cursor + " (or --all)");

  sb_->clearLog();
  r = run({"expenses", "list", "--month", "2024-03", "--limit", "2", "--cursor", cursor});
  ASSERT_EQ(r.code, 0) << r.err;
  ls = lines(r.out);
  ASSERT_EQ(ls.size(), 4u) << r.out;
  EXPECT_TRUE(ls[1].starts_with("2024-03-03  Hotel NYC")) << ls[1];
  EXPECT_TRUE(ls[2].starts_with("2024-03-02  Mystery")) << ls[2];
  EXPECT_TRUE(ls[3].starts_with("2 expenses · net €1,326.50 · more: --cursor ")) << ls[3];
  EXPECT_EQ(queries(), std::vector<std::string>{"month=2024-03&limit=2&cursor=" + cursor});

  // A cursor is one query value: what looks like more filters in it is text.
  sb_->clearLog();
  r = run({"expenses", "list", "--month", "2024-03", "--cursor", "C&owner=other&limit=500"});
  EXPECT_EQ(r.code, 1) << r.err;  // not a cursor the service made
  EXPECT_EQ(queries(), std::vector<std::string>{
                           "month=2024-03&limit=50&cursor=C%26owner%3Dother%26limit%3D500"});
}

// A service that hands back a cursor it already gave ends the walk with an
// error naming it, instead of asking for ever.
TEST_F(ExpensesList, AllStopsAtARepeatedCursor) {
  budgora::sandbox::Fault f;
  f.method = "GET";
  f.path = "/api/v1/expenses";
  f.status = 200;
  f.body = R"({"items": [], "nextCursor": "again"})";
  sb_->addFault(f);
  for (bool json : {false, true}) {
    sb_->clearLog();
    std::vector<std::string> args = {"expenses", "list", "--all"};
    if (json) args.push_back("--json");
    auto r = run(args);
    EXPECT_EQ(r.code, 5) << r.err;
    EXPECT_NE(r.err.find("the server sent the page cursor \"again\" a second time"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(sb_->requests("GET", "/api/v1/expenses").size(), 2u);
    if (json) {
      EXPECT_EQ(r.out.find("\"items\""), std::string::npos) << r.out;
    }
  }
}

// --json prints the service's answer with snake_case keys, money kept as text.
TEST_F(ExpensesList, JSONKeysAreSnakeCase) {
  // The search is in lower case while the description is "Hotel NYC", so one match also shows that
  // case is ignored.
  auto r = run({"expenses", "list", "--month", "2024-03", "--search", "hotel", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(errLines(r.err), "");
  auto doc = jsonx::Decode(r.out);
  ASSERT_TRUE(doc) << r.out;
  ASSERT_EQ(jsonx::List(*doc, "items").size(), 1u) << r.out;
  const auto& e = jsonx::List(*doc, "items")[0];
  EXPECT_EQ(jsonx::Str(e, "id"), E3);
  EXPECT_EQ(jsonx::Str(e, "occurred_on"), "2024-03-03");
  EXPECT_EQ(jsonx::Str(e, "category_id"), kTravel);
  EXPECT_EQ(jsonx::Str(e, "original_currency"), "USD");
  EXPECT_EQ(jsonx::Str(e, "original_amount"), "100.00");
  // Reading the amount as text would not tell a string from a number, so the type is checked
  // separately.
  EXPECT_TRUE(jsonx::Get(e, "amount").isString()) << r.out;
  EXPECT_EQ(jsonx::Str(e, "amount"), "92.00");
  // Only the start is compared, which leaves the form of the fraction and time zone open.
  EXPECT_TRUE(jsonx::Str(e, "created_at").starts_with("2024-03-03T09:00:00")) << r.out;
  ASSERT_NE(jsonx::Obj(*doc), nullptr);
  // The key has to be there even on a last page, so that a script can always look for it.
  EXPECT_TRUE(jsonx::Obj(*doc)->find("next_cursor")) << r.out;
  // The whole output is searched, so a camelCase key fails at any depth.
  for (const char* camel : {"occurredOn", "categoryId", "nextCursor", "createdAt", "fxRate"})
    EXPECT_EQ(r.out.find(camel), std::string::npos) << camel;
}

// An empty listing: a note on standard error, nothing on standard output; in
// JSON an empty list.
TEST_F(ExpensesList, NothingMatches) {
  auto r = run({"expenses", "list", "--month", "2024-03", "--search", "zebra"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(errLines(r.err), "No expenses match.\n");
  r = run({"expenses", "list", "--month", "2024-03", "--search", "zebra", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  // In JSON the empty list is the answer itself, so the note on standard error must be gone.
  EXPECT_EQ(errLines(r.err), "");
  auto doc = jsonx::Decode(r.out);
  ASSERT_TRUE(doc) << r.out;
  // A null or a missing list would be no good to a script that loops over items, so an actual
  // array is required.
  EXPECT_TRUE(jsonx::Get(*doc, "items").isArray()) << r.out;
  EXPECT_TRUE(jsonx::List(*doc, "items").empty()) << r.out;
}

// --all walks every page 200 at a time (ignoring --limit and --cursor), keeps
// the server's order, and never shows the more-hint.
TEST_F(ExpensesList, AllPages) {
  // 450 expenses over 2023, every ninth a refund: 400 - 50 = 350.
  std::string items;
  for (int i = 0; i < 450; ++i) {
    char date[16];
    // Days stay within 1 to 28, so every month gets valid dates. i = 0 gives 2023-01-01 and i = 83
    // gives 2023-12-28 (83 % 12 + 1 = 12, 83 % 28 + 1 = 28), the two ends checked below.
    std::snprintf(date, sizeof date, "2023-%02d-%02d", i % 12 + 1, i % 28 + 1);
    items += std::string(i ? "," : "") + "{\"id\":\"" + fixedId('e', 1000 + i) +
             "\",\"occurredOn\":\"" + date + "\",\"description\":\"Item " + std::to_string(i) +
             "\",\"amount\":\"1.00\",\"kind\":\"" + (i % 9 == 0 ? "refund" : "expense") + "\"}";
  }
  seed("{\"expenses\":[" + items + "]}");
  const std::string range = "from=2023-01-01&to=2023-12-31";

  // --limit 5 and a made-up cursor are passed on purpose: using either would change the requests
  // checked below.
  auto j = run({"expenses", "list", "--from", "2023-01-01", "--to", "2023-12-31", "--all",
                "--limit", "5", "--cursor", "ignored", "--json"});
  ASSERT_EQ(j.code, 0) << j.err;
  auto doc = jsonx::Decode(j.out);
  ASSERT_TRUE(doc) << j.out.substr(0, 500);
  EXPECT_TRUE(jsonx::IsNull(*doc, "next_cursor")) << j.out.substr(j.out.size() - 200);
  ASSERT_NE(jsonx::Obj(*doc), nullptr);
  // The key must be present as well as null, as on any last page.
  EXPECT_TRUE(jsonx::Obj(*doc)->find("next_cursor"));
  const auto& got = jsonx::List(*doc, "items");
  ASSERT_EQ(got.size(), 450u);
  // Equal dates are allowed because the 450 items share a much smaller set of dates. ISO dates
  // compare as text in calendar order.
  for (size_t i = 1; i < got.size(); ++i)
    ASSERT_GE(jsonx::Str(got[i - 1], "occurred_on"), jsonx::Str(got[i], "occurred_on")) << i;
  EXPECT_EQ(jsonx::Str(got.front(), "occurred_on"), "2023-12-28");
  EXPECT_EQ(jsonx::Str(got.back(), "occurred_on"), "2023-01-01");

  auto seen = sb_->requests("GET", "/api/v1/expenses");
  // 450 items at 200 a page make 200 + 200 + 50, so three requests.
  ASSERT_EQ(seen.size(), 3u);
  // An exact match shows that the first request carries no cursor, not even the one given on the
  // command line.
  EXPECT_EQ(seen[0].rawQuery, range + "&limit=200");
  std::string c1 = seen[1].queryParam("cursor"), c2 = seen[2].queryParam("cursor");
  EXPECT_FALSE(c1.empty());
  EXPECT_FALSE(c2.empty());
  // Two different cursors show that the walk moves on instead of fetching the same page again.
  EXPECT_NE(c1, c2);
  for (size_t i = 1; i < 3; ++i)
    EXPECT_TRUE(seen[i].rawQuery.starts_with(range + "&limit=200&cursor=")) << seen[i].rawQuery;

  sb_->clearLog();
  auto r = run({"expenses", "list", "--from", "2023-01-01", "--to", "2023-12-31", "--all"});
  ASSERT_EQ(r.code, 0) << r.err;
  auto ls = lines(r.out);
  // A header, 450 rows and a single summary: pages are joined before the table is drawn, not
  // printed one table after another.
  ASSERT_EQ(ls.size(), 452u);
  EXPECT_EQ(ls.back(), "450 expenses · net €350.00");
  EXPECT_EQ(count("GET", "/api/v1/expenses"), 3u);
  EXPECT_EQ(count("GET", "/api/v1/categories"), 1u);
  EXPECT_EQ(count("GET", "/api/v1/me"), 1u);
}

// A failed list request ends the command with its classified error.
TEST_F(ExpensesList, FailedRequest) {
  answer("GET", "/api/v1/expenses", 503, R"({"error":{"code":"DOWN","message":"down for now"}})");
  auto r = run({"expenses", "list", "--month", "2024-03"});
  // A service failure has a code of its own, apart from 2 for usage errors and 1 for a refused
  // operation.
  EXPECT_EQ(r.code, 5);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(errLines(r.err), "budgora: down for now\n");
}

// `get`: label and value rows, each row only when its condition holds.
TEST_F(ExpensesList, GetShowsTheDetail) {
  // One expense fills every optional field; the other has a category and an account that cannot be
  // resolved and an empty label.
  const std::string full = fixedId('e', 20), bare = fixedId('e', 21);
  seed(R"({"expenses": [
    {"id": ")" +
       full + R"(", "occurredOn": "2024-03-03", "description": "Hotel NYC",
     "amount": "92.00", "kind": "refund", "categoryId": ")" +
       kWork + R"(",
     "owner": "other", "otherLabel": "Ana", "originalCurrency": "USD",
     "originalAmount": "100.00", "fxRate": "0.92", "accountId": ")" +
       kVisa + R"(",
     "note": "late checkout", "cardLast4": "1234", "installmentNo": 2, "installmentTotal": 3,
     "source": "import", "createdAt": "2024-03-03T10:00:00Z"},
    {"id": ")" +
       bare + R"(", "occurredOn": "2024-03-04", "description": "Taxi",
     "amount": "7.00", "categoryId": ")" +
       fixedId('c', 99) + R"(",
     "originalCurrency": "EUR", "originalAmount": "7.00", "fxRate": "1",
     "accountId": "a-gone", "owner": "other", "otherLabel": "",
     "createdAt": "2024-03-04T10:00:00Z"}]})");

  auto r = run({"expenses", "get", full});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(errLines(r.err), "");
  // The refund shows as a minus sign and again as a Kind row. The original amount and rate explain
  // the total: 100.00 at 0.92 is 92.00.
  EXPECT_EQ(r.out, textLines({
                       "Description  Hotel NYC",
                       "Date         2024-03-03",
                       "Amount       -€92.00",
                       "Original     $100.00 at 0.92",
                       "Category     Work (business)",
                       "Account      Visa",
                       "Kind         refund",
                       "Not mine     Ana",
                       "Note         late checkout",
                       "Card         ••1234",
                       "Installment  2 of 3",
                       "Source       import",
                       "Added        2024-03-03T10:00:00Z",
                       "ID           " + full,
                   }));
  EXPECT_EQ(sb_->requests("GET", "/api/v1/expenses/" + full).size(), 1u);

  r = run({"expenses", "get", bare});
  ASSERT_EQ(r.code, 0) << r.err;
  // An unknown category becomes a dash, but an unknown account falls back to its raw id. An empty
  // label turns "Not mine" into "yes". There is no Original row, as the amount was typed in the
  // main currency, and no Kind row for a plain expense. Source reads "seed" although the fixture
  // set none.
  EXPECT_EQ(r.out, textLines({
                       "Description  Taxi",
                       "Date         2024-03-04",
                       "Amount       €7.00",
                       "Category     —",
                       "Account      a-gone",
                       "Not mine     yes",
                       "Source       seed",
                       "Added        2024-03-04T10:00:00Z",
                       "ID           " + bare,
                   }));

  r = run({"expenses", "get", full, "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  auto doc = jsonx::Decode(r.out);
  ASSERT_TRUE(doc) << r.out;
  EXPECT_EQ(jsonx::Str(*doc, "expense", "card_last4"), "1234") << r.out;
  EXPECT_EQ(jsonx::Str(*doc, "expense", "other_label"), "Ana") << r.out;

  // The id goes into the path as typed; an unknown one is the server's 404.
  const std::string upper = "E0000000-0000-4000-8000-000000000020";
  r = run({"expenses", "get", upper});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(errLines(r.err), "budgora: no expense " + upper + "\n");
  // Had the program changed the case of the id, the log would hold no request for this exact path.
  EXPECT_EQ(sb_->requests("GET", "/api/v1/expenses/" + upper).size(), 1u);
}
