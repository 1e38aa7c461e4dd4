/*
 * Holds the account kinds, the field rules behind `add` and `edit`, and the tables for the
 * listing, one account and its balances. On the way in, typed kinds and card digits are normalised
 * or refused before they reach the body. On the way out, the printers format amounts and totals as
 * the service sent them and do no sums. The balance table is shared by `show` and the history
 * command, so the caller passes the currency.
 */
#include <fmt/format.h>

#include "cmd/accounts/accounts.h"
#include "cmd/assets/assets.h"
#include "core/text.h"

namespace budgora::cmd::accounts {

// These are the values sent to the service and also the list shown in error messages, in this
// order.
const std::vector<std::string>& kinds() {
  static const std::vector<std::string> kKinds = {"checking",   "savings", "credit_card",
                                                  "investment", "cash",    "other"};
  return kKinds;
}

namespace {

// Accepts the short and hyphenated forms: " Card " and "Credit-Card" both become "credit_card".
// Unknown words pass through lowered, and the check is left to the caller.
std::string normalKind(std::string_view typed) {
  std::string k = asciiLower(trimSpace(typed));
  if (k == "card" || k == "credit-card") k = "credit_card";
  return k;
}

}  // namespace

Result<std::string> accountKind(const Command& c, std::string_view typed) {
  std::string k = normalKind(typed);
  // The test runs on the normalised text, so "card" passes although it isn't in the list.
  TRY(oneOfFlag(c, "kind", k, kinds()));
  return k;
}

namespace {

// Without --kind an add fails first; a kind is read as `accountKind` reads it.
void kindRule(kit::body& b, std::string_view flag, std::string_view key, const std::string& text,
              bool) {
  // On `edit` a missing kind means leave it as it is. On `add` it is refused, and the message
  // names "card" first because the list itself holds only "credit_card".
  if (!b.given(flag)) {
    if (!b.edit()) b.refuse(fmt::format("pass --kind (card, {})", fmt::join(kinds(), ", ")));
    return;
  }
  b.oneOf(flag, normalKind(text), key, kinds());
}

// Three outcomes for a given flag: blank clears the field with null, exactly four digits are set
// as text, and the rest is refused. Keeping it as text preserves leading zeros, so "0042" stays
// "0042".
void last4Rule(kit::body& b, std::string_view flag, std::string_view key, const std::string& text,
               bool) {
  // An absent flag adds no key, so an edit of other fields leaves the stored digits alone.
  if (!b.given(flag)) return;
  // The blank test trims, but the length test doesn't: " 1412" has 5 characters and is refused.
  if (trimSpace(text).empty()) {
    b.set(key, nullptr);
  } else if (text.size() != 4 || text.find_first_not_of("0123456789") != std::string::npos) {
    b.refuse("--last4 must be exactly 4 digits");
  } else {
    b.set(key, text);
  }
}

}  // namespace

// One table for both verbs. `name` is limited to `edit`, since `add` takes the name as an
// argument; the two custom rules handle what the ready-made ones don't cover.
const kit::table<accountFlags>& accountFields() {
  using kit::on;
  using kit::rule;
  static const kit::table<accountFlags> kTable = {
      {.flag = "name",
       .member = &accountFlags::name,
       .help = "new name",
       .key = "name",
       .how = rule::raw(),
       .verbs = on::edit},
      {.flag = "kind",
       .member = &accountFlags::kind,
       .help = "checking, savings, card (credit_card), investment, cash or other",
       .key = "kind",
       .how = rule::custom(kindRule)},
      {.flag = "currency",
       .member = &accountFlags::currency,
       .help = "the account's currency (default: your main currency)",
       .key = "currency",
       .how = rule::upper()},
      {.flag = "institution",
       .member = &accountFlags::institution,
       .help = "bank or broker (\"\" clears it)",
       .key = "institution",
       .how = rule::nullable()},
      {.flag = "last4",
       .member = &accountFlags::last4,
       .help = "last 4 digits of the card or account (\"\" clears it)",
       .key = "last4",
       .how = rule::custom(last4Rule)},
  };
  return kTable;
}

namespace {

// An entry that isn't a string becomes an empty text instead of an error, so it still takes a
// place between the commas.
std::string joinedClean(const jsonx::Array& items) {
  std::vector<std::string> out;
  for (const jsonx::Value& i : items) out.push_back(clean(i.asString() ? *i.asString() : ""));
  return fmt::format("{}", fmt::join(out, ", "));
}

void dimLine(const kit::screen& s, std::string_view text) { s.out().Println(s.out().Dim(text)); }

}  // namespace

// Prints one row per account and then the totals. The totals are taken from the answer, in their
// own currency, which can differ from the currencies in the rows.
void printAccounts(const kit::screen& s, const jsonx::Value& answer, const kit::lookups&) {
  const jsonx::Array& items = jsonx::List(answer, "items");
  // With no accounts the totals are skipped as well; the hint is the whole output.
  if (items.empty()) {
    s.info("No accounts yet. Add one: budgora accounts add \"Main checking\" --kind checking");
    return;
  }
  const ui::Term& t = s.out();
  // Column 2, counted from 0, is BALANCE and is aligned to the right.
  table tb{.headers = {"NAME", "KIND", "BALANCE", "AS OF", "INSTITUTION", "ID"},
           .rows = {},
           .right = {2}};
  for (const jsonx::Value& a : items) {
    // Marks are added to the name in a fixed order: a card "Visa" ending in 1412 that is archived
    // shows as "Visa ••1412 (archived)".
    std::string name = jsonx::Str(a, "name");
    if (const std::string last4 = jsonx::Str(a, "last4"); !last4.empty()) name += " ••" + last4;
    if (jsonx::Bool(a, "archived")) name += " (archived)";
    const jsonx::Value& balance = jsonx::Get(a, "balance");
    // An account may have no balance yet. It then shows dashes for both amount and day, so it
    // can't be mistaken for a balance of zero.
    const bool has = balance.isObject();
    const std::string institution = jsonx::Str(a, "institution");
    tb.rows.push_back(
        {cell(name), jsonx::Str(a, "kind"),
         has ? cell(money(jsonx::Str(balance, "balance"), jsonx::Str(a, "currency"))) : cell("—"),
         has ? cell(jsonx::Str(balance, "asOf")) : cell("—"),
         institution.find_first_not_of(" \t") == std::string::npos ? cell("—") : cell(institution),
         kit::idCell(t, jsonx::Str(a, "id"))});
  }
  tb.print(s.stream(), t);
  const jsonx::Value& totals = jsonx::Get(answer, "totals");
  const std::string cur = jsonx::Str(totals, "currency");
  t.Println();
  t.Println(fmt::format(
      "Money at hand: {} · Card debt: {} · Net: {}", money(jsonx::Str(totals, "liquid"), cur),
      money(jsonx::Str(totals, "cardDebt"), cur), money(jsonx::Str(totals, "net"), cur)));
  // The assets line appears only when there is something to add, so an absent or zero total keeps
  // the output to the accounts alone.
  if (const std::string worth = jsonx::Str(totals, "assets");
      !worth.empty() && !assets::isZero(worth))
    t.Println(fmt::format("Assets: {} · {}", money(worth, cur), assets::netWorthLine(totals, cur)));
  // These two lines name the accounts that the totals leave out, so the user can see why a sum is
  // lower than the rows suggest.
  if (const jsonx::Array& none = jsonx::List(totals, "noBalance"); !none.empty())
    dimLine(s, "No balance yet (not counted): " + joinedClean(none));
  if (const jsonx::Array& none = jsonx::List(totals, "notConverted"); !none.empty())
    dimLine(s, "No exchange rate (not counted): " + joinedClean(none));
  s.flush();
}

// Keeps the order of the given array. The entries carry no currency of their own, so all amounts
// use the one passed in; it may be empty when the caller couldn't find it.
void balanceTable(const kit::screen& s, const jsonx::Array& balances, std::string_view currency) {
  if (balances.empty()) {
    s.info("No balances yet. Set one: budgora accounts balance set <account> 1234.56");
    return;
  }
  const ui::Term& t = s.out();
  // Column 1 is BALANCE here, as this table has no name or kind before it.
  table tb{.headers = {"DATE", "BALANCE", "NOTE", "ID"}, .rows = {}, .right = {1}};
  for (const jsonx::Value& b : balances) {
    const std::string note = jsonx::Str(b, "note");
    tb.rows.push_back({jsonx::Str(b, "asOf"), money(jsonx::Str(b, "balance"), currency),
                       note.empty() ? cell("—") : cell(one(note, 40)),
                       kit::idCell(t, jsonx::Str(b, "id"))});
  }
  tb.print(s.stream(), t);
  s.flush();
}

// Expects the whole answer, with `account` and `balances` side by side. The account's currency
// serves both its own balance row and the table below.
void printAccount(const kit::screen& s, const jsonx::Value& answer, const kit::lookups&) {
  const jsonx::Value& a = jsonx::Get(answer, "account");
  const std::string cur = jsonx::Str(a, "currency");
  // A growing list and not a fixed one, because the institution, last 4 and archived rows appear
  // only when they apply.
  std::vector<std::pair<std::string, cell>> rows;
  rows.emplace_back("Name", cell(jsonx::Str(a, "name")));
  rows.emplace_back("Kind", cell(jsonx::Str(a, "kind")));
  rows.emplace_back("Currency", cell(cur));
  const jsonx::Value& balance = jsonx::Get(a, "balance");
  // The row stays even without a balance and says so, unlike the optional rows after it.
  rows.emplace_back("Balance", balance.isObject()
                                   ? cell(money(jsonx::Str(balance, "balance"), cur) + " on " +
                                          jsonx::Str(balance, "asOf"))
                                   : cell("none yet"));
  if (const std::string i = jsonx::Str(a, "institution"); !i.empty())
    rows.emplace_back("Institution", cell(i));
  if (const std::string l4 = jsonx::Str(a, "last4"); !l4.empty())
    rows.emplace_back("Last 4", cell(l4));
  if (jsonx::Bool(a, "archived")) rows.emplace_back("Archived", cell("yes"));
  rows.emplace_back("ID", cell(jsonx::Str(a, "id")));
  s.twoCol(rows);
  s.out().Println();
  // An account without balances ends with the hint on how to set one instead of an empty table.
  balanceTable(s, jsonx::List(answer, "balances"), cur);
}

}  // namespace budgora::cmd::accounts
