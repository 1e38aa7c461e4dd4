/*
 * Turns the flags of asset add and edit into a request body by way of one table, where a row ties
 * a flag to the record member it fills and, for most rows, to a body key and the rule that writes
 * it. The custom rules ask the body whether this is an edit and whether the flag was given, then
 * set the key, set it to null or refuse. The two availability flags carry no rule and are written
 * by a function of their own. A last helper picks one market item out of a search answer.
 */
#include <fmt/format.h>

#include "cmd/assets/assets.h"
#include "core/text.h"
#include "format/dates.h"

namespace budgora::cmd::assets {

namespace {

// The name goes into the body of an edit; an add takes it from the argument.
void nameRule(kit::body& b, std::string_view flag, std::string_view key, const std::string& text,
              bool) {
  if (b.edit() && b.given(flag)) b.set(key, text);
}

void kindRule(kit::body& b, std::string_view flag, std::string_view key, const std::string& text,
              bool) {
  // The text is normalised before it is checked, so "Fixed Income" reaches the check as
  // "fixed_income".
  if (b.given(flag)) b.oneOf(flag, normalKind(text), key, kinds());
}

// A symbol or quantity that clears is removed on edit and refused on add.
template <const char* Need>
void clearingRule(kit::body& b, std::string_view flag, std::string_view key,
                  const std::string& text, bool) {
  // A flag that was not given leaves the key out of the body altogether, which is different from
  // the null an edit writes to clear it.
  if (!b.given(flag)) return;
  if (!clears(text))
    b.set(key, std::string(trimSpace(text)));
  else if (b.edit())
    b.set(key, nullptr);
  else
    b.refuse(fmt::format("--{} needs {}", flag, Need));
}
// A string literal cannot be a template argument, so the words are named arrays. They complete the
// refusal, as in "--symbol needs a symbol".
constexpr char kASymbol[] = "a symbol";
constexpr char kANumber[] = "a number";

void currencyRule(kit::body& b, std::string_view, std::string_view key, const std::string& text,
                  bool) {
  // Looks at the text and not at whether the flag was given: blank text leaves the key out without
  // a refusal, and " eur " is sent as "EUR".
  if (!trimSpace(text).empty()) b.set(key, asciiUpper(trimSpace(text)));
}

void paidRule(kit::body& b, std::string_view flag, std::string_view key, const std::string& text,
              bool) {
  // The same outcomes as clearingRule, except that a value goes through amountArg instead of only
  // being trimmed.
  if (!b.given(flag)) return;
  if (!clears(text))
    b.set(key, amountArg(text));
  else if (b.edit())
    b.set(key, nullptr);
  else
    b.refuse("--paid needs an amount");
}

void paidOnRule(kit::body& b, std::string_view flag, std::string_view key, const std::string& text,
                bool) {
  if (!b.given(flag)) return;
  // Clearing is accepted on edit alone. On add the same text falls through to the date check, so
  // this test has to come first.
  if (b.edit() && clears(text))
    b.set(key, nullptr);
  else if (!isDate(text))
    b.refuse("--paid-on must be YYYY-MM-DD");
  else
    b.set(key, text);
}

// The kinds are written out by hand here and in the add help, while the check uses kinds(); a new
// kind has to be added to all of them.
constexpr std::string_view kKindHelp =
    "property, vehicle, stock, etf, reit, fund, fixed_income, crypto, business or other";

}  // namespace

void availability(kit::body& b, bool available, bool notAvailable) {
  // Both flags write the one key "available", the second with its value turned round, so asking
  // for both at once is refused.
  if (available && notAvailable) b.refuse("pass --available or --not-available, not both");
  // Tests that the flag was given and not that it is true, so a flag given as false still writes
  // the key, and with neither flag the key stays out.
  if (b.given("available")) b.set("available", available);
  if (b.given("not-available")) b.set("available", !notAvailable);
}

const kit::table<assetFlags>& assetFields() {
  using kit::on;
  using kit::rule;
  using F = assetFlags;
  // Built on the first call and shared by add and edit. Rows marked on::add (value, value-on and
  // currency) belong to add, and editHelp holds the wording for edit. The last two rows have no
  // key or rule because `availability` writes them.
  static const kit::table<F> kTable = {
      {.flag = "name",
       .member = &F::name,
       .help = "the name (or give it as the argument; default with --symbol: the symbol's name)",
       .key = "name",
       .how = rule::custom(nameRule),
       .editHelp = "new name"},
      {.flag = "kind",
       .member = &F::kind,
       .help = "property, vehicle, stock, etf, reit, fund, fixed_income, crypto, business or "
               "other (default with --symbol: the symbol's)",
       .key = "kind",
       .how = rule::custom(kindRule),
       .editHelp = kKindHelp},
      {.flag = "symbol",
       .member = &F::symbol,
       .help = "market symbol, e.g. AAPL, PETR4.BR, BTC:USD (`budgora market search`)",
       .key = "symbol",
       .how = rule::custom(clearingRule<kASymbol>),
       .editHelp = "market symbol (none removes it and the quantity)"},
      {.flag = "quantity",
       .member = &F::quantity,
       .help = "units held; with --symbol the value follows market prices",
       .key = "quantity",
       .how = rule::custom(clearingRule<kANumber>),
       .editHelp = "units held (market assets)"},
      {.flag = "value",
       .member = &F::value,
       .help = "what it is worth now (your share; not with --quantity)",
       .key = "value",
       .how = rule::amount(amountArg),
       .verbs = on::add},
      {.flag = "value-on",
       .member = &F::valueOn,
       .help = "the day of --value, YYYY-MM-DD (default: today)",
       .key = "valueOn",
       .how = rule::date(),
       .verbs = on::add},
      {.flag = "currency",
       .member = &F::currency,
       .help = "the asset's currency (default: your main currency; with --symbol: the symbol's)",
       .key = "currency",
       .how = rule::custom(currencyRule),
       .verbs = on::add},
      {.flag = "paid",
       .member = &F::paid,
       .help = "total price paid, in the asset's currency",
       .key = "paidAmount",
       .how = rule::custom(paidRule),
       .editHelp = "total price paid, in the asset's currency (none clears it)"},
      {.flag = "paid-on",
       .member = &F::paidOn,
       .help = "the day it was bought, YYYY-MM-DD (default: today)",
       .key = "paidOn",
       .how = rule::custom(paidOnRule),
       .editHelp = "the day it was bought, YYYY-MM-DD (none clears it)"},
      {.flag = "account",
       .member = &F::account,
       .help = "the account it is held at (a label; no effect on totals)",
       .key = "accountId",
       .how = rule::ref(nouns::account),
       .editHelp = "the account it is held at (none clears it)"},
      {.flag = "note",
       .member = &F::note,
       .help = "a note",
       .key = "note",
       .how = rule::raw(),
       .editHelp = "a note (\"\" clears it)"},
      {.flag = "available",
       .member = &F::available,
       .help = "counts as available wealth (default: yes, but no for property and business)"},
      {.flag = "not-available",
       .member = &F::notAvailable,
       .help = "does not count as available wealth"},
  };
  return kTable;
}

jsonx::Value pickTicker(const jsonx::Value& answer, std::string_view typed) {
  const jsonx::Array& items = jsonx::List(answer, "items");
  const std::string want = asciiUpper(trimSpace(typed));
  for (const jsonx::Value& i : items) {
    const std::string s = asciiUpper(jsonx::Str(i, "symbol"));
    // A typed "petr4" matches "PETR4.BR" and "btc" matches "BTC:USD". The first item that fits in
    // any of the three forms wins, so the order of the answer decides between them.
    if (s == want || s == want + ".BR" || s == want + ":USD") return i;
  }
  // With no match the first item is taken, so the symbol returned can differ from the one typed.
  // An empty answer gives an empty object.
  if (!items.empty()) return items[0];
  return jsonx::Object();
}

}  // namespace budgora::cmd::assets
