/*
 * Holds the asset kinds and builds the text shown for net worth, gains and prices. One table feeds
 * both the accepted kind keys and their labels, and typed kinds are normalised before they are
 * checked against it. The age of a price is read from its quote: the stale mark first, then the
 * date, then the time, which is parsed to epoch seconds and shown in local time.
 */
#include <fmt/format.h>

#include <ctime>

#include "cmd/assets/assets.h"
#include "core/text.h"
#include "format/dates.h"

namespace budgora::cmd::assets {

namespace {

struct kindName {
  std::string kind, label;
};

// The order here is also the order of kinds(), and so of the list in the passKind message.
const std::vector<kindName>& table() {
  static const std::vector<kindName> kTable = {
      {"property", "Property"},
      {"vehicle", "Vehicle"},
      {"stock", "Stock"},
      {"etf", "ETF"},
      {"reit", "REIT"},
      {"fund", "Fund"},
      {"fixed_income", "Fixed income"},
      {"crypto", "Crypto"},
      {"business", "Business"},
      {"other", "Other"},
  };
  return kTable;
}

// "2026-03-11T14:05:00Z" (or with a fraction, or "+hh:mm") as seconds since
// the epoch; nullopt when it is not such a time.
std::optional<std::time_t> parseTime(std::string_view s) {
  std::tm tm{};
  int off = 0;
  // The shortest accepted form, "2026-03-11T14:05:00Z", has 20 characters. The length is tested
  // first so that the fixed positions read here and below stay inside the text.
  if (s.size() < 20 || s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != 't') ||
      s[13] != ':' || s[16] != ':')
    return std::nullopt;
  auto num = [&](size_t at, size_t n) -> std::optional<int> {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
      if (s[i] < '0' || s[i] > '9') return std::nullopt;
      v = v * 10 + (s[i] - '0');
    }
    return v;
  };
  auto y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2),
       se = num(17, 2);
  if (!y || !mo || !d || !h || !mi || !se) return std::nullopt;
  size_t at = 19;
  // A fraction of a second is skipped and does not count in the result.
  if (at < s.size() && s[at] == '.') {
    ++at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
  }
  std::string_view zone = s.substr(at);
  if (zone == "Z" || zone == "z") {
  } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
    // `num` reads positions in the whole text, not in `zone`: at + 1 is past the sign and at + 4
    // past the colon.
    auto zh = num(at + 1, 2), zm = num(at + 4, 2);
    if (!zh || !zm) return std::nullopt;
    // "+02:30" gives (2 * 60 + 30) * 60 = 9000 seconds, and "-02:30" gives -9000.
    off = (*zh * 60 + *zm) * 60 * (zone[0] == '-' ? -1 : 1);
  } else {
    return std::nullopt;
  }
  // std::tm counts years from 1900 and months from 0.
  tm.tm_year = *y - 1900;
  tm.tm_mon = *mo - 1;
  tm.tm_mday = *d;
  tm.tm_hour = *h;
  tm.tm_min = *mi;
  tm.tm_sec = *se;
  // timegm reads the fields as UTC whatever the local zone is, so the offset is taken off
  // afterwards: 14:05 at +02:00 is 12:05 UTC.
  return timegm(&tm) - off;
}

// The day in the local zone, written as YYYY-MM-DD so that priceWhen can compare it with a quote's
// date as text.
std::string localToday() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return fmt::format("{:04}-{:02}-{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

}  // namespace

const std::vector<std::string>& kinds() {
  static const std::vector<std::string> kKinds = [] {
    std::vector<std::string> out;
    for (const auto& k : table()) out.push_back(k.kind);
    return out;
  }();
  return kKinds;
}

std::string kindLabel(std::string_view kind) {
  for (const auto& k : table())
    if (k.kind == kind) return k.label;
  // A kind missing from the table is shown by its key instead of as a blank.
  return std::string(kind);
}

Err passKind(const Command& c) { return usagef(c, "pass --kind ({})", fmt::join(kinds(), ", ")); }

std::string normalKind(std::string_view typed) {
  std::string k = asciiLower(trimSpace(typed));
  for (char& ch : k)
    if (ch == '-' || ch == ' ') ch = '_';
  // The aliases are tested after lower-casing and the change to underscores, so "FII" becomes
  // "reit". Unknown words pass through unchanged, and the callers check them against kinds().
  if (k == "fii") k = "reit";
  if (k == "fixedincome") k = "fixed_income";
  return k;
}

Result<std::string> assetKind(const Command& c, std::string_view typed) {
  std::string k = normalKind(typed);
  TRY(oneOfFlag(c, "kind", k, kinds()));
  return k;
}

// Works on the text without converting it to a number: "-0.00" loses its sign and splits into "0"
// and "00", which is zero.
bool isZero(std::string_view amount) {
  if (amount.starts_with('-') || amount.starts_with('+')) amount.remove_prefix(1);
  const size_t dot = amount.find('.');
  const std::string_view whole = amount.substr(0, dot);
  const std::string_view frac = dot == std::string_view::npos ? "" : amount.substr(dot + 1);
  // Digits are needed on both sides of a dot, so "", ".0" and "0." are not zero.
  if (whole.empty() || (dot != std::string_view::npos && frac.empty())) return false;
  auto zeros = [](std::string_view s) {
    return s.find_first_not_of('0') == std::string_view::npos;
  };
  auto digits = [](std::string_view s) {
    return s.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return digits(whole) && digits(frac) && zeros(whole) && zeros(frac);
}

std::string netWorthLine(const jsonx::Value& totals, std::string_view currency) {
  return "Net worth: " + money(jsonx::Str(totals, "netWorth"), currency) +
         " · Available wealth: " + money(jsonx::Str(totals, "availableWealth"), currency);
}

cell gainText(const ui::Term& t, const jsonx::Value& gain, std::string_view currency) {
  if (!gain.isObject()) return cell("—");
  const std::string amount = jsonx::Str(gain, "amount");
  std::string text = signedMoney(amount, currency);
  // The percentage is added only when there is one; a null leaves the amount alone.
  if (const jsonx::Value& pct = jsonx::Get(gain, "pct"); !pct.isNull())
    text += " (" + signedPct(jsonx::Str(gain, "pct")) + ")";
  return colorSigned(t, amount, cell(text));
}

cell priceWhen(const ui::Term& t, const jsonx::Value& quote) {
  // Stale comes first and hides the date and time.
  if (jsonx::Bool(quote, "stale")) return styled(t, &ui::Term::Yellow, cell("stale"));
  const std::string date = jsonx::Str(quote, "priceDate");
  // A price from another local day shows its day. An empty date goes on to the time below.
  if (!date.empty() && date != localToday()) return cell("price from " + shortDate(date));
  auto at = parseTime(jsonx::Str(quote, "priceTime"));
  // A missing or unreadable time still leaves a usable text.
  if (!at) return cell("updated today");
  std::tm tm{};
  localtime_r(&*at, &tm);
  return cell(fmt::format("updated {:02}:{:02}", tm.tm_hour, tm.tm_min));
}

cell priceBadge(const ui::Term& t, const jsonx::Value& quote, std::string_view currency) {
  if (!quote.isObject()) return cell("—");
  return cell(money(jsonx::Str(quote, "price"), currency) + " · ") + priceWhen(t, quote);
}

std::string availableText(bool available) { return available ? "yes" : "no"; }

std::string boldLabel(const ui::Term& t, std::string_view label) { return t.Bold(label); }

void notCountedLine(const kit::screen& s, std::string_view what, const jsonx::Value& list) {
  const jsonx::Array& items = jsonx::List(list);
  if (items.empty()) return;
  std::vector<std::string> names;
  // An entry that is not a string keeps its place in the list as an empty text.
  for (const auto& i : items) names.push_back(clean(i.asString() ? *i.asString() : ""));
  s.out().Println(s.out().Dim(fmt::format("{} (not counted): {}", what, fmt::join(names, ", "))));
}

void staleLine(const kit::screen& s) {
  s.out().Println(s.out().Yellow(
      "Some market prices could not be updated just now (stale); the last known ones are used."));
}

}  // namespace budgora::cmd::assets
