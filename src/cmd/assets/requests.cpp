#include <fmt/format.h>

#include "cmd/assets/assets.h"
#include "core/text.h"
#include "format/dates.h"

namespace budgora::cmd::assets {

namespace {

constexpr const char* kKindHelp =
    "property, vehicle, stock, etf, reit, fund, fixed_income, crypto, business or other";
constexpr const char* kAvailableHelp =
    "counts as available wealth (default: yes, but no for property and business)";

}  // namespace

void assetFlags::bind(Command& c, bool edit) {
  if (!edit) {
    c.flag(name, "name",
           "the name (or give it as the argument; default with --symbol: the symbol's name)");
    c.flag(kind, "kind", std::string(kKindHelp) + " (default with --symbol: the symbol's)");
    c.flag(symbol, "symbol",
           "market symbol, e.g. AAPL, PETR4.BR, BTC:USD (`budgora market search`)");
    c.flag(quantity, "quantity", "units held; with --symbol the value follows market prices");
    c.flag(value, "value", "what it is worth now (your share; not with --quantity)");
    c.flag(valueOn, "value-on", "the day of --value, YYYY-MM-DD (default: today)");
    c.flag(currency, "currency",
           "the asset's currency (default: your main currency; with --symbol: the symbol's)");
    c.flag(paid, "paid", "total price paid, in the asset's currency");
    c.flag(paidOn, "paid-on", "the day it was bought, YYYY-MM-DD (default: today)");
    c.flag(account, "account", "the account it is held at (a label; no effect on totals)");
    c.flag(note, "note", "a note");
  } else {
    c.flag(name, "name", "new name");
    c.flag(kind, "kind", kKindHelp);
    c.flag(symbol, "symbol", "market symbol (none removes it and the quantity)");
    c.flag(quantity, "quantity", "units held (market assets)");
    c.flag(paid, "paid", "total price paid, in the asset's currency (none clears it)");
    c.flag(paidOn, "paid-on", "the day it was bought, YYYY-MM-DD (none clears it)");
    c.flag(account, "account", "the account it is held at (none clears it)");
    c.flag(note, "note", "a note (\"\" clears it)");
  }
  c.flag(available, "available", kAvailableHelp);
  c.flag(notAvailable, "not-available", "does not count as available wealth");
}

Result<> availability(const Command& c, bool available, bool notAvailable, jsonx::Object& body) {
  if (available && notAvailable)
    return fail(usagef(c, "pass --available or --not-available, not both"));
  if (c.changed("available")) body.set("available", available);
  if (c.changed("not-available")) body.set("available", !notAvailable);
  return {};
}

Result<jsonx::Object> assetBody(const Context& ctx, const app& a, const Command& c,
                                const assetFlags& f, bool edit) {
  jsonx::Object b;
  auto given = [&](std::string_view flag) { return c.changed(flag); };
  if (edit && given("name")) b.set("name", f.name);
  if (given("kind")) b.set("kind", TRY(assetKind(c, f.kind)));
  // A symbol or quantity that clears is removed on edit, refused on add.
  auto clearing = [&](std::string_view flag, const std::string& v, const char* key,
                      const char* need) -> Result<> {
    if (!given(flag)) return {};
    if (!clears(v)) {
      b.set(key, std::string(trimSpace(v)));
      return {};
    }
    if (!edit) return fail(usagef(c, "--{} needs {}", flag, need));
    b.set(key, nullptr);
    return {};
  };
  TRY(clearing("symbol", f.symbol, "symbol", "a symbol"));
  TRY(clearing("quantity", f.quantity, "quantity", "a number"));
  if (!edit && given("value")) b.set("value", amountArg(f.value));
  if (!edit && given("value-on")) {
    if (!isDate(f.valueOn)) return fail(usagef(c, "--value-on must be YYYY-MM-DD"));
    b.set("valueOn", f.valueOn);
  }
  if (!edit && !trimSpace(f.currency).empty()) b.set("currency", asciiUpper(trimSpace(f.currency)));
  if (given("paid")) {
    if (clears(f.paid)) {
      if (!edit) return fail(usagef(c, "--paid needs an amount"));
      b.set("paidAmount", nullptr);
    } else {
      b.set("paidAmount", amountArg(f.paid));
    }
  }
  if (given("paid-on")) {
    if (edit && clears(f.paidOn))
      b.set("paidOn", nullptr);
    else if (!isDate(f.paidOn))
      return fail(usagef(c, "--paid-on must be YYYY-MM-DD"));
    else
      b.set("paidOn", f.paidOn);
  }
  if (given("account")) {
    auto id = TRY(a.accountRef(ctx, c, f.account));
    if (id)
      b.set("accountId", *id);
    else if (edit)
      b.set("accountId", nullptr);
  }
  if (given("note")) b.set("note", f.note);
  TRY(availability(c, f.available, f.notAvailable, b));
  return b;
}

jsonx::Value pickTicker(const jsonx::Value& answer, std::string_view typed) {
  const jsonx::Array& items = jsonx::List(answer, "items");
  const std::string want = asciiUpper(trimSpace(typed));
  for (const jsonx::Value& i : items) {
    const std::string s = asciiUpper(jsonx::Str(i, "symbol"));
    if (s == want || s == want + ".BR" || s == want + ":USD") return i;
  }
  if (!items.empty()) return items[0];
  return jsonx::Object();
}

}  // namespace budgora::cmd::assets
