/*
 * Lays out the service's asset answers as terminal text: the list with its totals, a single asset,
 * and a table of recorded values. The list is split into held and sold assets, which go to
 * separate tables, and the totals follow from their own part of the answer. A single asset is
 * drawn as label and value pairs and ends with the same value table the history command prints.
 * Amounts arrive as text with a currency beside them and are only worded here; a missing one
 * mostly shows as a dash.
 */
#include <fmt/format.h>

#include "cmd/assets/assets.h"

namespace budgora::cmd::assets {

namespace {

// Compares without regard to letter case, byte by byte. The sizes must be compared first, since
// std::equal is given no end for `b` and would read past a shorter one. The casts are needed
// because tolower is undefined for a negative char, which bytes of UTF-8 text can be.
bool sameFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Only an empty text gives the dash; an amount of "0" is still printed as money.
std::string moneyOr(const jsonx::Value& item, std::string_view key, std::string_view currency) {
  const std::string v = jsonx::Str(item, key);
  return v.empty() ? "—" : money(v, currency);
}

// The name, then the symbol dimmed when it adds something: "Apple" with AAPL shows both, while an
// asset named "aapl" with symbol AAPL shows only its name.
cell nameCell(const ui::Term& t, const jsonx::Value& a) {
  const std::string name = jsonx::Str(a, "name");
  cell out(name);
  const std::string symbol = jsonx::Str(a, "symbol");
  if (!symbol.empty() && !sameFolded(symbol, name))
    out += cell(" ") + styled(t, &ui::Term::Dim, cell(symbol));
  if (jsonx::Bool(a, "archived")) out += cell(" (archived)");
  return out;
}

// Goes through the kinds on the outside and the rows on the inside, so assets are grouped in the
// order of kinds() and keep the answer's order within a kind.
void mainTable(const kit::screen& s, const std::vector<const jsonx::Value*>& rows) {
  const ui::Term& t = s.out();
  // The `right` columns count from 0: 2, 3 and 4 are VALUE, PAID and GAIN.
  table tb{.headers = {"KIND", "NAME", "VALUE", "PAID", "GAIN", "AVAILABLE", "PRICE", "ID"},
           .rows = {},
           .right = {2, 3, 4}};
  for (const std::string& kind : kinds()) {
    bool first = true;
    for (const jsonx::Value* a : rows) {
      if (jsonx::Str(*a, "kind") != kind) continue;
      const std::string cur = jsonx::Str(*a, "currency");
      // At a colour terminal the kind is shown only on the first row of its group. Without colour
      // each row repeats it, so a line still makes sense when taken out of the table by another
      // program.
      tb.rows.push_back(
          {first || !t.Color ? cell(kindLabel(kind)) : cell(""), nameCell(t, *a),
           moneyOr(jsonx::Get(*a, "value"), "value", cur), moneyOr(*a, "paidAmount", cur),
           gainText(t, jsonx::Get(*a, "gain"), cur), availableText(jsonx::Bool(*a, "available")),
           priceBadge(t, jsonx::Get(*a, "quote"), cur), kit::idCell(t, jsonx::Str(*a, "id"))});
      first = false;
    }
  }
  tb.print(s.stream(), t);
}

// Keeps the order of the answer and names the kind on each row, as the rows are not grouped.
// Columns 3, 4 and 5, the amounts, are set to the right.
void soldTable(const kit::screen& s, const std::vector<const jsonx::Value*>& rows) {
  const ui::Term& t = s.out();
  table tb{.headers = {"NAME", "KIND", "SOLD ON", "SOLD FOR", "PAID", "GAIN", "ID"},
           .rows = {},
           .right = {3, 4, 5}};
  for (const jsonx::Value* a : rows) {
    const std::string cur = jsonx::Str(*a, "currency");
    tb.rows.push_back({cell(jsonx::Str(*a, "name")), kindLabel(jsonx::Str(*a, "kind")),
                       jsonx::Str(*a, "soldOn"), moneyOr(*a, "soldAmount", cur),
                       moneyOr(*a, "paidAmount", cur), gainText(t, jsonx::Get(*a, "gain"), cur),
                       kit::idCell(t, jsonx::Str(*a, "id"))});
  }
  tb.print(s.stream(), t);
}

void totalsLines(const kit::screen& s, const jsonx::Value& totals) {
  const ui::Term& t = s.out();
  const std::string cur = jsonx::Str(totals, "currency");
  // Net worth and available wealth share one line, shown only when the answer has a net worth; the
  // assets line below is printed either way.
  if (!jsonx::Str(totals, "netWorth").empty())
    t.Println(fmt::format(
        "{} {} · {} {}", boldLabel(t, "Net worth:"), money(jsonx::Str(totals, "netWorth"), cur),
        boldLabel(t, "Available wealth:"), money(jsonx::Str(totals, "availableWealth"), cur)));
  std::string line = "Assets: " + money(jsonx::Str(totals, "value"), cur) + " (available " +
                     money(jsonx::Str(totals, "availableAssets"), cur) + ")";
  if (const std::string net = jsonx::Str(totals, "accountsNet"); !net.empty())
    line += " · Accounts net: " + money(net, cur);
  // With a cost of zero there is nothing to measure a gain against, so that part is left out.
  if (!isZero(jsonx::Str(totals, "cost"))) {
    const std::string gain = jsonx::Str(totals, "gain");
    std::string text = signedMoney(gain, cur);
    // The percentage can be null while the gain is known; then the amount stands alone, without
    // brackets.
    if (!jsonx::Get(totals, "gainPct").isNull())
      text += " (" + signedPct(jsonx::Str(totals, "gainPct")) + ")";
    // The sign of the gain colours the amount and the percentage together.
    line += " · Gain: " + colorSigned(t, gain, cell(text)).str();
  }
  t.Println(line);
  notCountedLine(s, "No value yet", jsonx::Get(totals, "noValue"));
  notCountedLine(s, "No exchange rate", jsonx::Get(totals, "notConverted"));
  if (jsonx::Bool(totals, "stale")) staleLine(s);
}

}  // namespace

// The hint for an empty list does not end the printing: the totals are still shown when the answer
// has them, since accounts alone can make up a net worth.
void printAssets(const kit::screen& s, const jsonx::Value& answer, const kit::lookups&) {
  const jsonx::Array& items = jsonx::List(answer, "items");
  if (items.empty())
    s.info(
        "No assets yet. Add one: budgora assets add \"Apartment\" --kind property --value 600000");
  std::vector<const jsonx::Value*> held, sold;
  // An asset goes to the Sold table only if it is sold and not archived. One that is both stays in
  // the main table, where nameCell marks it "(archived)". The vectors hold pointers into `answer`,
  // so they are good only as long as it is.
  for (const jsonx::Value& a : items)
    (!jsonx::Str(a, "soldOn").empty() && !jsonx::Bool(a, "archived") ? sold : held).push_back(&a);
  if (!held.empty()) mainTable(s, held);
  if (!sold.empty()) {
    s.out().Println();
    heading(s.stream(), s.out(), "Sold");
    soldTable(s, sold);
  }
  if (const jsonx::Value& totals = jsonx::Get(answer, "totals"); totals.isObject()) {
    // The blank line parts the totals from the tables, so it is skipped when no table was printed.
    if (!items.empty()) s.out().Println();
    totalsLines(s, totals);
  }
  s.flush();
}

// Used by printAsset and by `value history`. The currency is passed in, because the amounts are
// worded in the asset's currency and none is read from the values themselves.
void valueTable(const kit::screen& s, const jsonx::Array& values, std::string_view currency) {
  if (values.empty()) {
    s.info("No values yet. Record one: budgora assets value <asset> 1234.56");
    return;
  }
  const ui::Term& t = s.out();
  table tb{.headers = {"DATE", "VALUE", "UNIT PRICE", "SOURCE", "NOTE", "ID"},
           .rows = {},
           .right = {1, 2}};
  for (const jsonx::Value& v : values) {
    const std::string note = jsonx::Str(v, "note");
    // A unit price is shown as a dash when the value has none, and so is a missing note. A long
    // note is shortened with a limit of 40, to keep the row narrow.
    tb.rows.push_back({jsonx::Str(v, "asOf"), money(jsonx::Str(v, "value"), currency),
                       moneyOr(v, "unitPrice", currency), jsonx::Str(v, "source"),
                       note.empty() ? cell("—") : cell(one(note, 40)),
                       kit::idCell(t, jsonx::Str(v, "id"))});
  }
  tb.print(s.stream(), t);
  s.flush();
}

// Gathers the rows first and prints them in one go, so twoCol sees all the labels at once. Some
// rows, such as Symbol, Note and Sold, appear only when the asset has them; Value, Price paid and
// Gain are there in any case.
void printAsset(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l) {
  const ui::Term& t = s.out();
  const jsonx::Value& a = jsonx::Get(answer, "asset");
  const std::string cur = jsonx::Str(a, "currency");
  std::vector<std::pair<std::string, cell>> rows;
  rows.emplace_back("Name", cell(jsonx::Str(a, "name")));
  rows.emplace_back("Kind", cell(kindLabel(jsonx::Str(a, "kind"))));
  rows.emplace_back("Currency", cell(cur));
  const jsonx::Value& value = jsonx::Get(a, "value");
  if (value.isObject()) {
    cell v(money(jsonx::Str(value, "value"), cur) + " on " + jsonx::Str(value, "asOf"));
    const jsonx::Value& m = jsonx::Get(a, "main");
    // The value in the other currency is added only when that currency differs from the asset's
    // own; otherwise the same amount would stand there twice.
    if (m.isObject() && jsonx::Str(m, "currency") != cur)
      v += styled(t, &ui::Term::Dim,
                  cell(" (" + money(jsonx::Str(m, "value"), jsonx::Str(m, "currency")) + ")"));
    rows.emplace_back("Value", v);
  } else {
    rows.emplace_back("Value", cell("none yet"));
  }
  if (const std::string symbol = jsonx::Str(a, "symbol"); !symbol.empty()) {
    const std::string exchange = jsonx::Str(a, "exchange");
    rows.emplace_back("Symbol", cell(exchange.empty() ? symbol : symbol + " (" + exchange + ")"));
  }
  if (const std::string q = jsonx::Str(a, "quantity"); !q.empty())
    rows.emplace_back("Quantity", cell(q));
  if (const jsonx::Value& quote = jsonx::Get(a, "quote"); quote.isObject())
    rows.emplace_back("Price", priceBadge(t, quote, cur));
  // Only "market" reads as market prices; any other source, or none, is worded as recorded by
  // hand.
  rows.emplace_back(
      "Valued from",
      cell(jsonx::Str(a, "valueSource") == "market" ? "market prices" : "values you record"));
  if (const std::string paid = jsonx::Str(a, "paidAmount"); !paid.empty()) {
    const std::string on = jsonx::Str(a, "paidOn");
    rows.emplace_back("Price paid", cell(money(paid, cur) + (on.empty() ? "" : " on " + on)));
  } else {
    rows.emplace_back("Price paid", cell("—"));
  }
  rows.emplace_back("Gain", gainText(t, jsonx::Get(a, "gain"), cur));
  rows.emplace_back("Counts as available wealth", cell(availableText(jsonx::Bool(a, "available"))));
  if (const std::string account = jsonx::Str(a, "accountId"); !account.empty()) {
    // The name comes from the accounts fetched beside the asset, which the show verb asks for with
    // need::accounts. An account not found there shows a dash, not its id.
    const std::string name = l.accountName(account);
    rows.emplace_back("Held at", cell(name.empty() ? "—" : name));
  }
  if (const std::string note = jsonx::Str(a, "note"); !note.empty())
    rows.emplace_back("Note", cell(note));
  if (const std::string sold = jsonx::Str(a, "soldOn"); !sold.empty()) {
    // A sale may have no amount; then only the day is shown.
    const std::string amount = jsonx::Str(a, "soldAmount");
    rows.emplace_back("Sold", cell(sold + (amount.empty() ? "" : " for " + money(amount, cur))));
  }
  if (jsonx::Bool(a, "archived")) rows.emplace_back("Archived", cell("yes"));
  rows.emplace_back("ID", cell(jsonx::Str(a, "id")));
  s.twoCol(rows);
  s.out().Println();
  valueTable(s, jsonx::List(answer, "values"), cur);
}

}  // namespace budgora::cmd::assets
