/*
 * Checks the arguments of the market commands before a request is made, and prints the service's
 * answers afterwards. The argument functions return either a value ready for the query or a usage
 * error, and need no server. Symbols are matched in upper case: quoteSymbols() converts what was
 * typed, and missingSymbols() converts what came back. The printers read the answer's fields as
 * text, leave the money formatting to shared helpers, and flush the screen once their output is
 * complete.
 */
#include <fmt/format.h>

#include <algorithm>

#include "cmd/assets/assets.h"
#include "cmd/market/market.h"
#include "core/text.h"

namespace budgora::cmd::market {

namespace {

// Counts UTF-8 code points by skipping continuation bytes, those of the form 10xxxxxx. "São" has
// four bytes and counts as 3.
size_t characters(std::string_view s) {
  size_t n = 0;
  for (char ch : s)
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

Result<std::string> searchText(const Command& c, const std::vector<std::string>& args) {
  std::string joined;
  // Words need no quotes in the shell: `search banco do brasil` looks for the whole phrase.
  for (const std::string& a : args) joined += (joined.empty() ? "" : " ") + a;
  const std::string text(trimSpace(joined));
  // Counted after trimming, so an argument of only blanks counts 0 and is refused. The limit is in
  // characters, so accented letters do not use it up faster.
  const size_t n = characters(text);
  if (n < 1 || n > 40) return fail(usagef(c, "the search text must be 1 to 40 characters"));
  return text;
}

Result<std::vector<std::string>> quoteSymbols(const Command& c,
                                              const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (const std::string& arg : args)
    for (size_t at = 0; at <= arg.size();) {
      // Without another comma find() returns npos, which min() turns into the end of the argument,
      // so the last piece is taken like the others.
      const size_t comma = std::min(arg.find(',', at), arg.size());
      if (std::string_view s = trimSpace(std::string_view(arg).substr(at, comma - at)); !s.empty())
        out.push_back(asciiUpper(s));
      at = comma + 1;
    }
  // The limit is for all arguments together, and a symbol given twice counts twice.
  if (out.empty() || out.size() > 20) return fail(usagef(c, "give 1 to 20 symbols"));
  return out;
}

// `asked` must already be in upper case, as only the answer's symbols are converted here. The
// order of asking is kept, and an answer without items makes every symbol missing.
std::vector<std::string> missingSymbols(const std::vector<std::string>& asked,
                                        const jsonx::Value& answer) {
  std::vector<std::string> out;
  for (const std::string& s : asked) {
    bool found = false;
    for (const jsonx::Value& i : jsonx::List(answer, "items"))
      found = found || asciiUpper(jsonx::Str(i, "symbol")) == s;
    if (!found) out.push_back(s);
  }
  return out;
}

cell changeCell(const ui::Term& t, const jsonx::Value& quote) {
  auto prev = jsonx::ParseFloat(jsonx::Str(quote, "prevClose"));
  auto price = jsonx::ParseFloat(jsonx::Str(quote, "price"));
  // Written as !(x > 0) so that a NaN is refused as well as zero and negative numbers; this also
  // keeps the division below from dividing by zero.
  if (!prev || !(*prev > 0) || !price) return cell("—");
  // A percentage shown with two decimals: floating point is enough here.
  const std::string pct = fmt::format("{:.2f}", (*price - *prev) / *prev * 100);
  // The sign and the colour both come from the rounded text. A price of 101.50 after a close of
  // 100 gives "1.50", shown as +1.50%.
  return colorSigned(t, pct, cell(signedPct(pct)));
}

void printSearch(const kit::screen& s, const jsonx::Value& answer, std::string_view text) {
  const jsonx::Array& items = jsonx::List(answer, "items");
  if (items.empty()) {
    s.info(
        fmt::format("Nothing found for {}. A holding that is not in the market data is added "
                    "with a value: budgora assets add <name> --kind etf --value 1000",
                    quote(text)));
    return;
  }
  const ui::Term& t = s.out();
  table tb{.headers = {"SYMBOL", "NAME", "EXCHANGE", "CURRENCY", "KIND"}, .rows = {}, .right = {}};
  for (const jsonx::Value& i : items) {
    // An exchange that is empty or only blanks is shown as a dash, so that the column does not
    // look broken.
    const std::string exchange = jsonx::Str(i, "exchange"), currency = jsonx::Str(i, "currency");
    tb.rows.push_back(
        {jsonx::Str(i, "symbol"), one(jsonx::Str(i, "name"), 48),
         exchange.find_first_not_of(" \t") == std::string::npos ? cell("—") : cell(exchange),
         currency.empty() ? cell("—") : cell(currency), assets::kindLabel(jsonx::Str(i, "kind"))});
  }
  tb.print(s.stream(), t);
  s.flush();
}

void printQuotes(const kit::screen& s, const jsonx::Value& answer) {
  const jsonx::Array& items = jsonx::List(answer, "items");
  // Nothing is printed for an empty answer; the `quote` command has by then warned about the
  // symbols without a price.
  if (items.empty()) return;
  const ui::Term& t = s.out();
  // `right` holds column numbers counted from 0: PRICE and CHANGE.
  table tb{.headers = {"SYMBOL", "NAME", "PRICE", "CHANGE", "WHEN"}, .rows = {}, .right = {2, 3}};
  for (const jsonx::Value& i : items)
    tb.rows.push_back({jsonx::Str(i, "symbol"), one(jsonx::Str(i, "name"), 36),
                       money(jsonx::Str(i, "price"), jsonx::Str(i, "currency")), changeCell(t, i),
                       assets::priceWhen(t, i)});
  tb.print(s.stream(), t);
  s.flush();
}

void printNetWorth(const kit::screen& s, const jsonx::Value& v) {
  const ui::Term& t = s.out();
  const std::string cur = jsonx::Str(v, "currency");
  // Reads an amount from any part of the answer; all of them are in the one currency named at its
  // top.
  auto m = [&](const jsonx::Value& from, std::string_view key) {
    return money(jsonx::Str(from, key), cur);
  };
  t.Println(fmt::format("{} {} · {} {} {}", t.Bold("Net worth:"), m(v, "netWorth"),
                        t.Bold("Available wealth:"), m(v, "availableWealth"),
                        t.Dim("(as of " + clean(jsonx::Str(v, "asOf")) + ")")));
  const jsonx::Value& acc = jsonx::Get(v, "accounts");
  t.Println(fmt::format("Accounts net: {} (money at hand {} · card debt {})", m(acc, "net"),
                        m(acc, "liquid"), m(acc, "cardDebt")));
  const jsonx::Value& held = jsonx::Get(v, "assets");
  std::string line =
      fmt::format("Assets: {} in {} (available {})", m(held, "value"),
                  plural(int64_t(jsonx::Num(held, "count")), "asset"), m(held, "available"));
  // A gain means something only against a cost, so it is left out when the cost is zero. The
  // percentage can be null on its own and is then left out alone.
  if (!assets::isZero(jsonx::Str(held, "cost"))) {
    const std::string gain = jsonx::Str(held, "gain");
    std::string text = signedMoney(gain, cur);
    if (!jsonx::Get(held, "gainPct").isNull())
      text += " (" + signedPct(jsonx::Str(held, "gainPct")) + ")";
    line += " · Gain: " + colorSigned(t, gain, cell(text)).str();
  }
  t.Println(line);
  std::vector<std::string> parts;
  // The order is that of assets::kinds(), not of the answer, and a kind without a value is
  // skipped.
  for (const std::string& kind : assets::kinds())
    if (const std::string value = jsonx::Str(held, "byKind", kind); !value.empty())
      parts.push_back(assets::kindLabel(kind) + " " + money(value, cur));
  if (!parts.empty()) t.Println(t.Dim(fmt::format("By kind: {}", fmt::join(parts, " · "))));
  const jsonx::Array& months = jsonx::List(v, "months");
  if (!months.empty()) {
    t.Println();
    table tb{.headers = {"MONTH", "ACCOUNTS", "ASSETS", "NET WORTH", "AVAILABLE ASSETS",
                         "AVAILABLE WEALTH"},
             .rows = {},
             .right = {1, 2, 3, 4, 5}};
    // Counts by index because the last row is marked with "*" as the current month, which relies
    // on the months coming oldest first.
    for (size_t i = 0; i < months.size(); ++i) {
      const jsonx::Value& row = months[i];
      const std::string worth = jsonx::Str(row, "netWorth");
      tb.rows.push_back({cell(jsonx::Str(row, "month") + (i + 1 == months.size() ? "*" : "")),
                         m(row, "accounts"), m(row, "assets"),
                         worth.starts_with('-') ? styled(t, &ui::Term::Red, cell(money(worth, cur)))
                                                : cell(money(worth, cur)),
                         m(row, "availableAssets"), m(row, "availableWealth")});
    }
    tb.print(s.stream(), t);
    t.Println(t.Dim("* this month so far (today)"));
  }
  assets::notCountedLine(s, "No exchange rate", jsonx::Get(v, "notConverted"));
  if (jsonx::Bool(v, "stale")) assets::staleLine(s);
  s.flush();
}

}  // namespace budgora::cmd::market
