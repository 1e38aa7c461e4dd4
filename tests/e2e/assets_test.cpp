// `assets` as processes against the sandbox: the listing by kind with the
// sold table and the totals, the detail view, the bodies of add and edit, the
// symbol lookup, values, selling, and the refusals before any request.
#include <gtest/gtest.h>

#include <sstream>

#include "e2e/ledger_support.h"
#include "support/pty.h"
#include "ui/ui.h"

using namespace budgora;
using namespace budgora::ledgertest;
using apptest::errLines;

namespace {

// Ids are fixed so the expected tables and JSON paths can spell them out. They are spliced into
// raw string literals below, which is why the seed text keeps closing and reopening its quotes
// around each one.
const std::string kFlat = fixedId('e', 1), kCar = fixedId('e', 2), kFund = fixedId('e', 3),
                  kBoat = fixedId('e', 4), kGone = fixedId('e', 5), kOdd = fixedId('e', 6),
                  kV1 = fixedId('f', 1), kV2 = fixedId('f', 2);

// Decodes an expected body and writes it back through the same `sorted` that the sent body goes
// through, so line breaks and indentation in a test's literal do not count. Text that does not
// decode fails the test here and yields an empty string, so the caller can still run its
// comparison.
std::string json(const std::string& text) {
  auto v = jsonx::Decode(text);
  EXPECT_TRUE(v) << text;
  return v ? sorted(*v) : "";
}

// Puts six assets on top of the base fixture's ledger, each covering a different rule of the
// listing. The totals asserted below are worked out from these rows, so changing an amount here
// means recomputing them in several tests.
class Assets : public Ledger {
 protected:
  void SetUp() override {
    Ledger::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, not from this one.
    // Without this check the seeding would go on even when the sandbox had failed to start.
    if (HasFatalFailure()) return;
    // Flat is not available and has two values, so the later one must win. Car has no paid amount
    // and so no gain. World fund is in dollars and needs converting. Boat is sold for 3000 against
    // a last value of 2800. Old bike is both sold and archived. Stamps has no value and a kind
    // outside the known list. Among the values only Flat's two carry ids, because only those are
    // printed in an expected table.
    seed(R"({"assets": [
        {"id": ")" +
         kFlat + R"(", "name": "Flat", "kind": "property", "currency": "EUR",
         "paidAmount": "250000.00", "paidOn": "2019-03-01", "available": false,
         "accountId": ")" +
         kChecking + R"(", "note": "rented out"},
        {"id": ")" +
         kCar + R"(", "name": "Car", "kind": "vehicle", "currency": "EUR",
         "available": true},
        {"id": ")" +
         kFund + R"(", "name": "World fund", "kind": "fund", "currency": "USD",
         "symbol": "WLD", "paidAmount": "1000.00", "available": true},
        {"id": ")" +
         kBoat + R"(", "name": "Boat", "kind": "vehicle", "currency": "EUR",
         "paidAmount": "2500.00", "soldOn": "2026-02-01", "soldAmount": "3000.00", "available": true},
        {"id": ")" +
         kGone + R"(", "name": "Old bike", "kind": "vehicle", "currency": "EUR",
         "soldOn": "2025-01-01", "archived": true},
        {"id": ")" +
         kOdd + R"(", "name": "Stamps", "kind": "collectible", "currency": "EUR"}],
      "asset-values": [
        {"id": ")" +
         kV1 + R"(", "assetId": ")" + kFlat + R"(", "asOf": "2026-01-10",
         "value": "325000.00", "createdAt": "x"},
        {"id": ")" +
         kV2 + R"(", "assetId": ")" + kFlat + R"(", "asOf": "2025-06-30",
         "value": "300000.00", "note": "bank appraisal", "createdAt": "x"},
        {"assetId": ")" +
         kCar + R"(", "asOf": "2026-02-01", "value": "9000.00", "createdAt": "x"},
        {"assetId": ")" +
         kFund + R"(", "asOf": "2026-02-01", "value": "900.00", "createdAt": "x"},
        {"assetId": ")" +
         kBoat + R"(", "asOf": "2025-12-01", "value": "2800.00",
         "createdAt": "x"}]})");
  }
};

// Net worth is 325,000 + 9,000 + 828 = 334,828, where 828 is the fund's $900 in euros. Leaving out
// Flat, which is not available, gives 9,828. The gain counts only assets with a paid amount:
// 75,000 for Flat less 92 for the fund's $100 loss is 74,908, and over the 250,920 paid that is
// 29.85%. Boat is sold and adds nothing to any of these.
TEST_F(Assets, ListingByKindWithTotals) {
  auto r = run({"assets"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(errLines(r.err), "");
  // One request with an empty query: sold and archived assets are left out unless a flag asks for
  // them.
  EXPECT_EQ(queries("/api/v1/assets"), std::vector<std::string>{""});
  // Grouped by kind in the kinds' order; a kind outside the list is not shown.
  EXPECT_EQ(
      r.out,
      textLines({
          "KIND      NAME                  VALUE         PAID                   GAIN  AVAILABLE  "
          "PRICE  ID",
          "Property  Flat            €325,000.00  €250,000.00  +€75,000.00 (+30.00%)  no         —"
          "      " +
              kFlat,
          "Vehicle   Car               €9,000.00            —                      —  yes        —"
          "      " +
              kCar,
          "Fund      World fund WLD      $900.00    $1,000.00     -$100.00 (-10.00%)  yes        —"
          "      " +
              kFund,
          "",
          "Net worth: €334,828.00 · Available wealth: €9,828.00",
          "Assets: €334,828.00 (available €9,828.00) · Accounts net: €0.00 · Gain: +€74,908.00 "
          "(+29.85%)",
          "No value yet (not counted): Stamps",
      }));

  // A sold asset is in the Sold table; an archived sold one stays in the main table.
  sb_->clearLog();
  // Both flags become query parameters. The log was cleared just before, so the list of queries
  // holds this run's request alone and not the plain listing's.
  r = run({"assets", "list", "--sold", "--archived"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(queries("/api/v1/assets"),
            std::vector<std::string>{"includeArchived=true&includeSold=true"});
  // The kind is written again on each row when the output is not a terminal, so both vehicles can
  // be looked for with their label in front.
  EXPECT_NE(r.out.find("\nVehicle   Car "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nVehicle   Old bike (archived) "), std::string::npos) << r.out;
  // For a sold asset the gain comes from the sale and not from the last recorded value: 3,000 less
  // 2,500 paid is 500, or 20%. The 2,800 value of December does not appear. The empty strings at
  // both ends pin the blank line before the heading and the end of the table after its single row.
  EXPECT_NE(r.out.find(textLines({
                "",
                "Sold",
                "NAME  KIND     SOLD ON      SOLD FOR       PAID                GAIN  ID",
                "Boat  Vehicle  2026-02-01  €3,000.00  €2,500.00  +€500.00 (+20.00%)  " + kBoat,
                "",
            })),
            std::string::npos)
      << r.out;

  // The document carries bare decimal strings, without currency sign, thousands separator or
  // percent sign, so scripts need not undo the formatting. Item 0 is Flat, the first row of the
  // table too.
  r = run({"assets", "--json"});
  auto doc = jsonx::Decode(r.out);
  ASSERT_TRUE(doc) << r.out;
  EXPECT_EQ(jsonx::Str(*doc, "totals", "available_assets"), "9828.00");
  EXPECT_EQ(jsonx::Str(*doc, "items", 0, "gain", "pct"), "30.00");

  // Seeding a collection replaces the rows it had, so this empties the list. The hint then goes to
  // stderr while the totals still go to stdout, and with nothing paid for, the Gain part is
  // dropped from the totals line.
  seed(R"({"assets": []})");
  r = run({"assets"});
  EXPECT_EQ(errLines(r.err),
            "No assets yet. Add one: budgora assets add \"Apartment\" --kind "
            "property --value 600000\n");
  EXPECT_EQ(r.out,
            "Net worth: €0.00 · Available wealth: €0.00\nAssets: €0.00 (available €0.00) · "
            "Accounts net: €0.00\n");
}

// At a terminal the kind labels a group once, while piped output repeats it so that each line can
// be read by itself. Two assets of one kind are enough to tell the two apart.
TEST_F(Assets, ColouredKindOnTheFirstRowOnly) {
  seed(R"({"asset-values": [], "assets": [
      {"id": "a", "name": "Car", "kind": "vehicle", "currency": "EUR"},
      {"id": "b", "name": "Van", "kind": "vehicle", "currency": "EUR"}]})");
  auto r = testpty::Run(terminal({"assets"}));
  ASSERT_TRUE(r.has_value()) << r.error();
  ASSERT_EQ(r->exitCode, 0) << r->output;
  // Equal first and last positions mean the label is not repeated further down.
  EXPECT_EQ(r->output.find("Vehicle"), r->output.rfind("Vehicle")) << r->output;
  // The sink is never read. It is there only to build a Term with colour forced on, so the
  // expected escape codes come from the same code the program uses and not from a copy in the
  // test.
  std::ostringstream sink;
  ui::Term t = ui::NewWithColor(sink, true);
  EXPECT_NE(r->output.find(t.Bold("Net worth:")), std::string::npos) << r->output;
  auto plain = run({"assets"});
  // Two spaces follow the label here and three in the bigger listing, because the column is as
  // wide as its longest kind: "Vehicle" here, "Property" there.
  EXPECT_NE(plain.out.find("\nVehicle  Van"), std::string::npos) << plain.out;
}

// Goes from the detail view to the value history, then records a value and deletes it again. The
// asset is given by name, and "flat" finds Flat, so case does not matter.
TEST_F(Assets, ShowAndValues) {
  auto r = run({"assets", "show", "flat"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, textLines({
                       "Name                        Flat",
                       "Kind                        Property",
                       "Currency                    EUR",
                       "Value                       €325,000.00 on 2026-01-10",
                       "Valued from                 values you record",
                       "Price paid                  €250,000.00 on 2019-03-01",
                       "Gain                        +€75,000.00 (+30.00%)",
                       "Counts as available wealth  no",
                       "Held at                     Checking",
                       "Note                        rented out",
                       "ID                          " + kFlat,
                       "",
                       "DATE              VALUE  UNIT PRICE  SOURCE  NOTE            ID",
                       "2026-01-10  €325,000.00           —  manual  —               " + kV1,
                       "2025-06-30  €300,000.00           —  manual  bank appraisal  " + kV2,
                   }));
  // An asset in another currency shows its own amount first and the converted one in brackets, the
  // same €828.00 that the listing's totals count.
  r = run({"assets", "show", "World fund"});
  EXPECT_NE(r.out.find("Value                       $900.00 on 2026-02-01 (€828.00)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Symbol                      WLD\n"), std::string::npos) << r.out;

  // Without clearing, requests made by the earlier `show` runs could be counted in the query check
  // below.
  sb_->clearLog();
  r = run({"assets", "value", "history", "Flat", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  auto doc = jsonx::Decode(r.out);
  ASSERT_TRUE(doc) << r.out;
  // A null cursor tells the reader that the list is complete. Both of Flat's values fit well
  // within the limit of 200 that the request asks for.
  EXPECT_TRUE(jsonx::IsNull(*doc, "next_cursor"));
  EXPECT_EQ(jsonx::List(*doc, "items").size(), 2u);
  EXPECT_EQ(queries("/api/v1/assets/" + kFlat + "/values"), std::vector<std::string>{"limit=200"});
  r = run({"assets", "value", "list", "Car"});
  EXPECT_NE(r.out.find("2026-02-01  €9,000.00"), std::string::npos) << r.out;

  // The amount goes out as the string that was typed, "8500", and only the printed line turns it
  // into €8,500.00.
  r = run({"assets", "value", "Car", "8500", "--on", "2026-02-15", "--note", "dealer offer"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(sorted(sentBody("POST", "/api/v1/assets/" + kCar + "/values")),
            json(R"({"asOf":"2026-02-15","note":"dealer offer","value":"8500"})"));
  const jsonx::Value l = sb_->ledger();
  std::string valueId;
  // The sandbox gives the new value its id, so the test finds it by date. That works because no
  // seeded value is dated 2026-02-15; keep the date unique when adding rows to the seed.
  for (const auto& v : jsonx::List(l, "asset-values"))
    if (jsonx::Str(v, "asOf") == "2026-02-15") valueId = jsonx::Str(v, "id");
  EXPECT_EQ(r.out, "Car: €8,500.00 on 2026-02-15\nvalue id " + valueId + " · undo: budgora undo " +
                       lastBatchId() + "\n");
  // The run has no terminal to ask for confirmation on, so the deletion needs `--yes`.
  r = run({"assets", "value", "rm", "Car", valueId, "--yes"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Deleted the value\nundo: budgora undo " + lastBatchId() + "\n");
}

// Checks how typed arguments become request fields. Kinds are normalised ("FII" to reit,
// "Fixed-Income" to fixed_income), amounts lose their currency sign, codes are trimmed and
// upper-cased, and symbols are trimmed but keep their case. On edit, "none" in any case, or an
// empty quantity, sends null to clear the field, while an empty note is sent as an empty string.
// Fields without a flag are left out of the body. A name given twice is accepted when both agree,
// as with Tesouro.
TEST_F(Assets, AddAndEditBodies) {
  struct Case {
    std::vector<std::string> args;
    std::string method, path, body;
  } cases[] = {
      {{"add", "House", "--kind", "Property", "--value", "€600000", "--value-on", "2026-01-01",
        "--paid", "450000", "--paid-on", "2019-03-01", "--currency", " brl ", "--note", ""},
       "POST",
       "/api/v1/assets",
       R"({"currency":"BRL","kind":"property","name":"House","note":"","paidAmount":"450000",
           "paidOn":"2019-03-01","value":"600000","valueOn":"2026-01-01"})"},
      {{"add", "--name", "Tesouro", "Tesouro", "--kind", "Fixed-Income", "--value", "100",
        "--account", "1412", "--available"},
       "POST",
       "/api/v1/assets",
       R"({"accountId":")" + kVisa +
           R"(","available":true,"kind":"fixed_income","name":"Tesouro","value":"100"})"},
      {{"add", "Shares", "--kind", "FII", "--symbol", " hglg11 ", "--quantity", "3",
        "--available=false"},
       "POST",
       "/api/v1/assets",
       R"({"available":false,"kind":"reit","name":"Shares","quantity":"3","symbol":"hglg11"})"},
      {{"edit", "Flat", "--symbol", "none", "--paid-on", "none", "--account", "none", "--note", ""},
       "PATCH",
       "/api/v1/assets/" + kFlat,
       R"({"accountId":null,"note":"","paidOn":null,"symbol":null})"},
      {{"edit", "World fund", "--name", "Fund", "--quantity", "", "--paid", "None",
        "--not-available"},
       "PATCH",
       "/api/v1/assets/" + kFund,
       R"({"available":false,"name":"Fund","paidAmount":null,"quantity":null})"},
      {{"sell", "Car", "--on", "2026-02-10", "--amount", "8000"},
       "PATCH",
       "/api/v1/assets/" + kCar,
       R"({"soldAmount":"8000","soldOn":"2026-02-10"})"},
      {{"sell", "Car", "--on", "2026-02-11", "--amount", ""},
       "PATCH",
       "/api/v1/assets/" + kCar,
       R"({"soldAmount":null,"soldOn":"2026-02-11"})"},
      {{"unsell", "Car"}, "PATCH", "/api/v1/assets/" + kCar, R"({"soldOn":null})"},
      {{"archive", "Car"}, "PATCH", "/api/v1/assets/" + kCar, R"({"archived":true})"},
  };
  // Messages print `args[1]`, so each case needs at least two arguments.
  for (const auto& k : cases) {
    std::vector<std::string> args = {"assets"};
    args.insert(args.end(), k.args.begin(), k.args.end());
    // The canned refusal keeps the ledger as seeded, so Car can be sold twice, unsold and archived
    // in separate cases without one affecting the next. It is good for one request, and it is also
    // why each run is expected to exit with 1.
    answer(k.method, k.path, 400, R"({"error": {"code": "VALIDATION", "message": "no"}})", {}, {},
           1);
    // Several cases share a method and path, so the log must hold only this case's request when
    // `sentBody` looks one up.
    sb_->clearLog();
    auto r = run(args);
    EXPECT_EQ(r.code, 1) << k.args[0] << ": " << r.err;
    EXPECT_EQ(sorted(sentBody(k.method, k.path)), json(k.body)) << k.args[1];
    // A name and a kind ask for no market data.
    EXPECT_EQ(count("GET", "/api/v1/market/search"), 0u) << k.args[1];
  }
}

// Each change prints what was done and how to undo it. `lastBatchId` is read after each run
// because each change makes a batch of its own.
TEST_F(Assets, DoneLines) {
  auto r = run({"assets", "add", "Bike", "--kind", "vehicle", "--value", "1200"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Fetches the listing to learn the id the sandbox gave Bike. This second run only reads, so the
  // last batch is still the one made by `add` when the line is compared below.
  auto doc = jsonx::Decode(run({"assets", "--json"}).out);
  std::string bike;
  for (const auto& a : jsonx::List(*doc, "items"))
    if (jsonx::Str(a, "name") == "Bike") bike = jsonx::Str(a, "id");
  EXPECT_EQ(r.out,
            "Added Bike: €1,200.00\nid " + bike + " · undo: budgora undo " + lastBatchId() + "\n");
  r = run({"assets", "sell", "Bike", "--on", "2026-02-10", "--amount", "1300"});
  EXPECT_EQ(r.out, "Marked Bike as sold on 2026-02-10 for €1,300.00\nundo: budgora undo " +
                       lastBatchId() + "\n");
  r = run({"assets", "unsell", "Bike"});
  EXPECT_EQ(r.out, "Marked Bike as not sold\nundo: budgora undo " + lastBatchId() + "\n");
  r = run({"assets", "edit", "Bike", "--note", "blue"});
  EXPECT_EQ(r.out, "Saved Bike\nundo: budgora undo " + lastBatchId() + "\n");
  // The same note again leaves the asset as it was, so the command says so and offers no undo.
  r = run({"assets", "edit", "Bike", "--note", "blue"});
  EXPECT_EQ(r.out, "Nothing changed for Bike\n");
  r = run({"assets", "restore", "Bike"});
  // Restoring one that is not archived changes nothing: no batch to undo.
  EXPECT_EQ(r.out, "Restored Bike\n");
}

// With a symbol, the name and kind may be left out and are taken from a market search. The cases
// cover a match, no match and a search that fails.
TEST_F(Assets, SymbolLookedUpForTheNameAndKind) {
  auto r = run({"assets", "add", "--symbol", "PETR4", "--quantity", "200"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(queries("/api/v1/market/search"), std::vector<std::string>{"q=PETR4"});
  EXPECT_EQ(sorted(sentBody("POST", "/api/v1/assets")),
            json(R"({"kind":"stock","name":"Petrobras PN","quantity":"200","symbol":"PETR4"})"));
  // Only the start is checked: the amount after the sign depends on the sandbox's price for the
  // symbol.
  EXPECT_TRUE(r.out.starts_with("Added Petrobras PN: R$")) << r.out;

  // Nothing found: the typed symbol in upper case names it, a stock.
  answer("GET", "/api/v1/market/search", 200, R"({"items": []})", {}, {}, 1);
  // Refusing the creation is enough here, since only the body matters. The symbol is sent as
  // typed, "bova11", and only the name made from it is upper-cased.
  answer("POST", "/api/v1/assets", 400, R"({"error": {"code": "VALIDATION", "message": "no"}})", {},
         {}, 1);
  sb_->clearLog();
  r = run({"assets", "add", "--symbol", "bova11", "--value", "10"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(sorted(sentBody("POST", "/api/v1/assets")),
            json(R"({"kind":"stock","name":"BOVA11","symbol":"bova11","value":"10"})"));

  // A lookup that fails fails the command.
  answer("GET", "/api/v1/market/search", 503, R"({"error": {"code": "UNAVAILABLE",
         "message": "market data is unreachable"}})");
  // Two creations have been logged by now, so the count of zero below would fail without this.
  sb_->clearLog();
  // The name is given but the kind is not, so the search is still needed. When it fails no kind is
  // guessed and nothing is created.
  r = run({"assets", "add", "Apple", "--symbol", "AAPL", "--quantity", "1"});
  EXPECT_EQ(r.code, 5) << r.err;
  EXPECT_EQ(count("POST", "/api/v1/assets"), 0u);
}

// Wrong usage exits with 2 and is found from the arguments alone. Some cases also fix the order of
// the checks: an unknown kind is reported before the clash of the two availability flags, and
// `sell` asks for its date before looking up an asset called "Nope", which does not exist.
TEST_F(Assets, RefusalsBeforeAnyRequest) {
  const std::string kinds =
      "property, vehicle, stock, etf, reit, fund, fixed_income, crypto, business, other";
  // `path` is the subcommand that the usage line must name, and `msg` is the complaint it must
  // carry.
  struct Case {
    std::vector<std::string> args;
    std::string path, msg;
  } cases[] = {
      {{"add", "Car", "--name", "Van", "--kind", "vehicle"},
       "add",
       "give the name once: as the argument or with --name"},
      {{"add", "Car", "--value", "80000"}, "add", "pass --kind (" + kinds + ")"},
      {{"add", "--kind", "vehicle"},
       "add",
       "give the asset a name: budgora assets add <name> --kind vehicle …"},
      {{"add", "X", "--kind", "stock", "--symbol", "none"}, "add", "--symbol needs a symbol"},
      {{"add", "X", "--kind", "stock", "--symbol", "A", "--quantity", " "},
       "add",
       "--quantity needs a number"},
      {{"add", "X", "--kind", "property", "--paid", "none"}, "add", "--paid needs an amount"},
      {{"add", "X", "--kind", "property", "--paid-on", "none"},
       "add",
       "--paid-on must be YYYY-MM-DD"},
      {{"add", "X", "--kind", "property", "--value-on", "2026-1-1"},
       "add",
       "--value-on must be YYYY-MM-DD"},
      {{"add", "X", "--kind", "house"},
       "add",
       "--kind must be property, vehicle, stock, etf, reit, fund, fixed_income, crypto, business "
       "or other"},
      {{"add", "X", "--kind", "car", "--available", "--not-available"},
       "add",
       "--kind must be property, vehicle, stock, etf, reit, fund, fixed_income, crypto, business "
       "or other"},
      {{"add", "X", "--kind", "vehicle", "--available", "--not-available"},
       "add",
       "pass --available or --not-available, not both"},
      {{"value", "Car", "100", "200"},
       "value",
       "pass the asset and the amount: budgora assets value <asset> <amount>"},
      {{"value", "Car", "100", "--on", "yesterday"}, "value", "--on must be YYYY-MM-DD"},
      {{"sell", "Nope"}, "sell", "pass --on YYYY-MM-DD (the day it was sold)"},
      {{"sell", "Nope", "--on", "2026-13-45x"},
       "sell",
       "pass --on YYYY-MM-DD (the day it was sold)"},
  };
  for (const auto& k : cases) {
    std::vector<std::string> args = {"assets"};
    args.insert(args.end(), k.args.begin(), k.args.end());
    // Cleared for each case, so a stray request is blamed on the arguments that caused it.
    sb_->clearLog();
    auto r = run(args);
    EXPECT_EQ(r.code, 2) << k.msg;
    EXPECT_EQ(errLines(r.err), usageLine("budgora assets " + k.path, k.msg));
    EXPECT_TRUE(sb_->requests().empty()) << k.msg;
  }
  // Kept out of the table because the table rules out every request, and here only the absence of
  // a PATCH is asserted.
  auto r = run({"assets", "edit", "Car"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(errLines(r.err),
            usageLine("budgora assets edit", "nothing to change; pass at least one flag"));
  EXPECT_EQ(count("PATCH", "/api/v1/assets/" + kCar), 0u);
  r = run({"assets", "value", "delete", "Car", kV1});
  EXPECT_EQ(r.code, 2) << "no --yes away from a terminal";
}

}  // namespace
