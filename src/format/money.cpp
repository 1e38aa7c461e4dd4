/*
 * Formats amounts held as decimal text for printing. money does the main work: it groups the
 * digits, leaves the fraction as it came and adds the currency through withCurrency. The signed
 * and coloured forms put a sign or a style around its result, choosing it from the text with
 * isNegative and isZero and not from a parsed number. moneyShort alone reads the amount as a
 * double, and falls back to money when that fails.
 */
#include "format/money.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <optional>

#include "core/text.h"
#include "format/detail.h"
#include "format/text.h"

namespace budgora::cmd {
namespace {

using detail::allDigits;
using detail::isDigit;

constexpr std::string_view kDash = "—";

std::optional<std::string_view> symbolOf(std::string_view currency) {
  static constexpr std::pair<std::string_view, std::string_view> kSymbols[] = {
      {"USD", "$"},   {"EUR", "€"},   {"GBP", "£"},   {"BRL", "R$"},  {"JPY", "¥"},
      {"CAD", "CA$"}, {"AUD", "A$"},  {"MXN", "MX$"}, {"INR", "₹"},   {"CHF", "CHF "},
      {"CNY", "CN¥"}, {"ARS", "AR$"}, {"CLP", "CL$"}, {"COP", "CO$"},
  };
  std::string code = asciiUpper(currency);
  for (const auto& [c, sym] : kSymbols)
    if (c == code) return sym;
  return std::nullopt;
}

// The currency around an already formatted number. An unknown code is shown
// as the service sent it, so it is cleaned like any outside text.
std::string withCurrency(std::string number, std::string_view currency) {
  // A known symbol goes in front, which is why the entry for CHF ends in a space.
  if (auto sym = symbolOf(currency)) return std::string(*sym) + number;
  if (!currency.empty()) return number + " " + ui::CleanLine(currency);
  return number;
}

bool isNegative(std::string_view amount) { return trimSpace(amount).starts_with('-'); }

// Made only of the characters in `set` (vacuously true for an empty text).
bool onlyOf(std::string_view amount, std::string_view set) {
  return trimSpace(amount).find_first_not_of(set) == std::string_view::npos;
}

// True for an empty text too, and false for "-0", which isNegative takes.
bool isZero(std::string_view amount) { return onlyOf(amount, "0."); }

}  // namespace

// ---- Money and numbers ----

std::string groupThousands(std::string_view digits) {
  if (digits.size() < 4) return std::string(digits);
  std::string out;
  // The first group takes the odd digits: "1234567" gives lead 1, then "234" and "567". With
  // "123456" lead is 0, and the empty test below keeps a comma from coming first.
  size_t lead = digits.size() % 3;
  if (lead) out.append(digits.substr(0, lead));
  for (size_t i = lead; i < digits.size(); i += 3) {
    if (!out.empty()) out += ',';
    out.append(digits.substr(i, 3));
  }
  return out;
}

std::string money(std::string_view amount, std::string_view currency) {
  std::string_view a = trimSpace(amount);
  if (a.empty()) return std::string(kDash);
  bool neg = a.starts_with('-');
  std::string_view rest = neg ? a.substr(1) : a;
  size_t dot = rest.find('.');
  std::string_view whole = rest.substr(0, dot);
  std::string_view frac = dot == std::string_view::npos ? "" : rest.substr(dot + 1);
  // Grouping is for digits only: anything else is shown as the service sent it.
  bool readable = allDigits(whole) && allDigits(frac) && whole.size() + frac.size() > 0;
  // A lone "." or "-" ends up here because it has no digit, and so does "1e5".
  if (!readable) return withCurrency(ui::CleanLine(a), currency);
  std::string number = groupThousands(whole);
  if (dot != std::string_view::npos) number += "." + std::string(frac);
  return (neg ? "-" : "") + withCurrency(number, currency);
}

std::string moneyShort(std::string_view amount, std::string_view currency) {
  std::string_view a = trimSpace(amount);
  // std::from_chars does not accept a leading plus. "+-5" is left alone so that it fails to parse
  // and is not read as -5.
  if (a.starts_with('+') && !a.starts_with("+-")) a.remove_prefix(1);  // a sign, like "-"
  double v = 0;
  auto [p, ec] = std::from_chars(a.data(), a.data() + a.size(), v);
  // The whole text must be used up, so "12abc" goes to money. So do "inf" and "nan", which
  // from_chars accepts.
  if (a.empty() || ec != std::errc() || p != a.data() + a.size() || !std::isfinite(v))
    return money(amount, currency);
  double abs = std::fabs(v);
  std::string number;
  if (abs < 999.5) {
    // Adding 0.5 rounds halves up; the format alone would round 2.5 to the even 2.
    number = fmt::format("{:.0f}", std::floor(abs + 0.5));
  } else {
    static constexpr std::pair<double, const char*> kUnits[] = {{1e3, "k"}, {1e6, "M"}, {1e9, "B"}};
    double tenths = 0;
    const char* letter = "B";
    for (const auto& [unit, l] : kUnits) {
      // Scaling before dividing keeps tenths exact (1150 gives 11.5, not 11.499...).
      double scaled = abs < 1e300 ? abs * 10 / unit : abs / unit * 10;
      tenths = std::floor(scaled + 0.5);
      letter = l;
      // Stops at the first unit that stays below 1000 after rounding. 999950 gives 10000 tenths of
      // k, so the loop goes on to M and the result is "1M", not "1000k". B is the last unit, so
      // larger values keep it: 5e12 is "5000B".
      if (tenths < 10000) break;
    }
    number = fmt::format("{:.1f}", tenths / 10);
    if (number.ends_with(".0")) number.resize(number.size() - 2);
    number += letter;
  }
  return (v < 0 ? "-" : "") + withCurrency(number, currency);
}

cell amountCell(const ui::Term& t, const jsonx::Value& item, std::string_view currency) {
  std::string m = money(jsonx::Str(item, "amount"), currency);
  if (jsonx::Str(item, "kind") == "refund") return styled(t, &ui::Term::Green, "-" + m);
  return m;
}

cell signed_(const ui::Term& t, std::string_view amount, std::string_view currency) {
  if (trimSpace(amount).empty()) return kDash;
  if (isNegative(amount)) return styled(t, &ui::Term::Green, money(amount, currency));
  if (isZero(amount)) return money(amount, currency);
  return styled(t, &ui::Term::Red, "+" + money(amount, currency));
}

std::string signedMoney(std::string_view amount, std::string_view currency) {
  // An empty amount counts as zero here, so it shows as the dash without a plus.
  if (isNegative(amount) || isZero(amount)) return money(amount, currency);
  return "+" + money(amount, currency);
}

std::string signedPlain(std::string_view amount, std::string_view currency) {
  // Tested first because the set includes the minus: "-0.00" gives the dash, though isNegative
  // would take it as negative.
  if (onlyOf(amount, "-0.")) return std::string(kDash);
  if (isNegative(amount)) return money(amount, currency);
  return "+" + money(amount, currency);
}

std::string signedPct(std::string_view pct) {
  std::string_view p = trimSpace(pct);
  if (p.empty()) return std::string(kDash);
  if (isNegative(p) || isZero(p)) return ui::CleanLine(p) + "%";
  return "+" + ui::CleanLine(p) + "%";
}

cell colorSigned(const ui::Term& t, std::string_view amount, const cell& shown) {
  if (isNegative(amount)) return styled(t, &ui::Term::Red, shown);
  // An empty amount also counts as zero and leaves the cell as given.
  if (isZero(amount)) return shown;
  return styled(t, &ui::Term::Green, shown);
}

std::string plural(int64_t count, std::string_view word) {
  if (count == 1) return "1 " + std::string(word);
  return fmt::format("{} {}s", count, word);
}

std::string byteSize(int64_t bytes) {
  if (bytes < 1000) return fmt::format("{} B", bytes);
  double b = static_cast<double>(bytes);
  // The unit is chosen before rounding, so 999999 prints as "1000.0 KB".
  if (bytes < 1000000) return fmt::format("{:.1f} KB", b / 1e3);
  if (bytes < 1000000000) return fmt::format("{:.1f} MB", b / 1e6);
  return fmt::format("{:.2f} GB", b / 1e9);
}

std::string roundWhole(std::string_view amount) {
  // Cuts without rounding: "12.9" gives "12".
  std::string_view whole = amount.substr(0, amount.find('.'));
  return whole.empty() ? "0" : ui::CleanLine(whole);
}

std::string amountArg(std::string_view text) {
  std::string_view s = trimSpace(text);
  for (std::string_view prefix : {"R$", "$", "€", "£"})
    if (s.starts_with(prefix)) s.remove_prefix(prefix.size());
  // Trimmed again for a space after the symbol, as in "$ 12".
  return std::string(trimSpace(s));
}

}  // namespace budgora::cmd
