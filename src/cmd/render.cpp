/*
 * Turns amounts, dates, shares, lists and content types into the text that commands print. Amounts
 * pass as text through trim and the sign tests isNegative and isZero into money, which the signed
 * variants wrap with "+" or a colour; moneyShort alone parses a number and falls back to money.
 * Times go through readRFC3339 and daysFromCivil to seconds, then through the local zone to a
 * calendar day number that is compared with today's. Layout code splits text with fields and
 * measures with ui::VisibleWidth. The one state kept between calls is the table built once in
 * systemMimeTypes.
 */
#include "cmd/render.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include <fmt/format.h>

#include "cmd/usage.h"
#include "ui/utf8.h"

namespace budgora::cmd {
namespace {

constexpr std::string_view kDash = "—";

// Walks by code point, so white space of several bytes is dropped whole. The two bounds start
// crossed (begin at the size, end at 0) and stay so when no visible character is met, which gives
// an empty view. The result points into `s` and lives no longer than it.
std::string_view trim(std::string_view s) {
  size_t begin = s.size(), end = 0;
  for (size_t i = 0; i < s.size();) {
    ui::utf8::Unit u = ui::utf8::decode(s, i);
    if (!ui::utf8::isSpace(u.cp)) {
      begin = std::min(begin, i);
      end = i + u.len;
    }
    i += u.len;
  }
  return begin >= end ? std::string_view() : s.substr(begin, end - begin);
}

// Splits at runs of Unicode white space and yields no empty words. `start` is npos while between
// words. The views point into `s`, so the caller must keep that text alive while using them.
std::vector<std::string_view> fields(std::string_view s) {
  std::vector<std::string_view> out;
  size_t start = std::string_view::npos;
  for (size_t i = 0; i < s.size();) {
    ui::utf8::Unit u = ui::utf8::decode(s, i);
    if (ui::utf8::isSpace(u.cp)) {
      if (start != std::string_view::npos) out.push_back(s.substr(start, i - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
    i += u.len;
  }
  if (start != std::string_view::npos) out.push_back(s.substr(start));
  return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// True for an empty text as well. money relies on this for ".5" and "5", where one side of the dot
// is empty, and checks separately that the two sides are not both empty.
bool allDigits(std::string_view s) { return std::all_of(s.begin(), s.end(), isDigit); }

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The code is matched in any case. The symbol is a view of a static literal, so it stays valid
// after the local `code` is gone.
std::optional<std::string_view> symbolOf(std::string_view currency) {
  static constexpr std::pair<std::string_view, std::string_view> kSymbols[] = {
      {"USD", "$"},   {"EUR", "€"},   {"GBP", "£"},   {"BRL", "R$"},  {"JPY", "¥"},
      {"CAD", "CA$"}, {"AUD", "A$"},  {"MXN", "MX$"}, {"INR", "₹"},   {"CHF", "CHF "},
      {"CNY", "CN¥"}, {"ARS", "AR$"}, {"CLP", "CL$"}, {"COP", "CO$"},
  };
  std::string code = upper(currency);
  for (const auto& [c, sym] : kSymbols)
    if (c == code) return sym;
  return std::nullopt;
}

// The currency around an already formatted number.
std::string withCurrency(std::string number, std::string_view currency) {
  // A known symbol goes in front and an unknown code goes behind, spelled as it was given. "CHF "
  // carries its own space because no separator is added here.
  if (auto sym = symbolOf(currency)) return std::string(*sym) + number;
  if (!currency.empty()) return number + " " + std::string(currency);
  return number;
}

bool isNegative(std::string_view amount) { return trim(amount).starts_with('-'); }

// Made only of the characters in `set` (vacuously true for an empty text).
bool onlyOf(std::string_view amount, std::string_view set) {
  return trim(amount).find_first_not_of(set) == std::string_view::npos;
}

// Blank text also counts as zero, so a caller that wants the dash for a missing amount must test
// for blank first. "-0" is not zero here, since "-" is outside the set.
bool isZero(std::string_view amount) { return onlyOf(amount, "0."); }

// ---- Calendar ----

constexpr std::array<std::string_view, 12> kMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// Needs m from 1 to 12, because it indexes the table unchecked. Cutting at three bytes works since
// the names are ASCII.
std::string_view monthAbbrev(int m) { return kMonths[static_cast<size_t>(m - 1)].substr(0, 3); }

bool leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysIn(int64_t y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, int m, int d) {
  // Counts January and February as the end of the previous year, so the leap day comes last and
  // the month lengths follow one formula. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306
  // and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  // Rounds towards minus infinity, as plain division would round negative years towards zero and
  // make `yoe` negative.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Gives 0 when no number can be read, so callers check that the text is digits before they rely on
// the value.
int num(std::string_view s) {
  int v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

struct Date {
  int y, m, d;
};

// A real calendar date in "YYYY-MM-DD".
std::optional<Date> readDate(std::string_view s) {
  // The shape is checked first so that num only sees digits, and the month range is tested before
  // daysIn uses it as an index. "2026-02-29" has the right shape but is refused, as that February
  // has 28 days.
  if (!isDate(s)) return std::nullopt;
  Date dt{num(s.substr(0, 4)), num(s.substr(5, 2)), num(s.substr(8, 2))};
  if (dt.m < 1 || dt.m > 12 || dt.d < 1 || dt.d > daysIn(dt.y, dt.m)) return std::nullopt;
  return dt;
}

bool digitsAt(std::string_view s, size_t pos, size_t n) {
  return pos + n <= s.size() && allDigits(s.substr(pos, n));
}

// Seconds since the epoch of "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)".
std::optional<std::time_t> readRFC3339(std::string_view s) {
  // Twenty bytes is the shortest valid form: 19 for date and time plus "Z". This also makes the
  // read of s[19] below valid.
  if (s.size() < 20 || s[10] != 'T') return std::nullopt;
  auto date = readDate(s.substr(0, 10));
  if (!date || !digitsAt(s, 11, 2) || s[13] != ':' || !digitsAt(s, 14, 2) || s[16] != ':' ||
      !digitsAt(s, 17, 2))
    return std::nullopt;
  int hh = num(s.substr(11, 2)), mm = num(s.substr(14, 2)), ss = num(s.substr(17, 2));
  if (hh > 23 || mm > 59 || ss > 59) return std::nullopt;
  size_t i = 19;
  // Fraction digits are skipped, not rounded, but a dot must have at least one digit after it. `i`
  // ends at the first byte of the zone.
  if (s[i] == '.') {
    size_t j = i + 1;
    while (j < s.size() && isDigit(s[j])) ++j;
    if (j == i + 1) return std::nullopt;
    i = j;
  }
  std::string_view zone = s.substr(i);
  int64_t offset = 0;
  if (zone != "Z") {
    // A missing zone ends up here too: the empty text is not "Z" and is not six bytes long, so the
    // time is refused instead of being taken as local.
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !digitsAt(zone, 1, 2) ||
        zone[3] != ':' || !digitsAt(zone, 4, 2))
      return std::nullopt;
    int oh = num(zone.substr(1, 2)), om = num(zone.substr(4, 2));
    if (oh > 23 || om > 59) return std::nullopt;
    // Positive east of UTC and subtracted below: "2026-01-01T00:30:00+02:00" becomes 22:30 UTC on
    // 31 December.
    offset = (oh * 3600 + om * 60) * (zone[0] == '-' ? -1 : 1);
  }
  int64_t days = daysFromCivil(date->y, date->m, date->d);
  return static_cast<std::time_t>(days * 86400 + hh * 3600 + mm * 60 + ss - offset);
}

std::optional<std::tm> local(std::time_t t) {
  std::tm out{};
  if (!localtime_r(&t, &out)) return std::nullopt;
  return out;
}

// Numbers the calendar date and ignores the hour. Differences therefore count dates, and a day of
// 23 or 25 hours at a clock change does not shift them.
int64_t localDay(const std::tm& t) {
  return daysFromCivil(int64_t{t.tm_year} + 1900, t.tm_mon + 1, t.tm_mday);
}

// ---- Colours ----

int colorCode(std::string_view name) {
  // Terminal foreground codes by category colour name. A name outside the table gets 90, bright
  // black.
  static constexpr std::pair<std::string_view, int> kCodes[] = {
      {"groc", 32}, {"house", 34},  {"eat", 33},  {"trans", 36}, {"bill", 35}, {"health", 91},
      {"shop", 95}, {"travel", 96}, {"leis", 93}, {"edu", 94},   {"c11", 92},  {"c12", 31},
      {"c13", 94},  {"c14", 95},    {"c15", 96},  {"c16", 33},
  };
  for (const auto& [n, code] : kCodes)
    if (n == name) return code;
  return 90;
}

// Empty text gets no escape codes, so a bar with no filled cells adds nothing for that part.
std::string paint(int code, std::string_view s) {
  if (s.empty()) return "";
  return fmt::format("\x1b[{}m{}\x1b[0m", code, s);
}

}  // namespace

// ---- Money and numbers ----

std::string groupThousands(std::string_view digits) {
  if (digits.size() < 4) return std::string(digits);
  std::string out;
  // The digits left over from groups of three come first: "1234567" has a lead of 1 and gives "1",
  // then ",234" and ",567". With six digits the lead is 0, and the test for an empty `out`
  // prevents a leading comma.
  size_t lead = digits.size() % 3;
  if (lead) out.append(digits.substr(0, lead));
  for (size_t i = lead; i < digits.size(); i += 3) {
    if (!out.empty()) out += ',';
    out.append(digits.substr(i, 3));
  }
  return out;
}

// Works on the characters and never converts to a number, so long amounts and trailing zeros
// survive. "-1234.50" in USD splits into a sign, "1234" and "50", and comes out as "-$1,234.50".
std::string money(std::string_view amount, std::string_view currency) {
  std::string_view a = trim(amount);
  if (a.empty()) return std::string(kDash);
  bool neg = a.starts_with('-');
  std::string_view rest = neg ? a.substr(1) : a;
  size_t dot = rest.find('.');
  std::string_view whole = rest.substr(0, dot);
  std::string_view frac = dot == std::string_view::npos ? "" : rest.substr(dot + 1);
  // Grouping is for digits only: anything else is shown as the service sent it.
  bool readable = allDigits(whole) && allDigits(frac) && whole.size() + frac.size() > 0;
  // The currency is still added, and a sign stays inside the text: "-1e5" in USD gives "$-1e5".
  if (!readable) return withCurrency(std::string(a), currency);
  std::string number = groupThousands(whole);
  if (dot != std::string_view::npos) number += "." + std::string(frac);
  return (neg ? "-" : "") + withCurrency(number, currency);
}

std::string moneyShort(std::string_view amount, std::string_view currency) {
  std::string_view a = trim(amount);
  // std::from_chars accepts a leading "-" but not "+". "+-5" keeps its plus so that parsing fails
  // and the text goes to money.
  if (a.starts_with('+') && !a.starts_with("+-")) a.remove_prefix(1);  // a sign, like "-"
  double v = 0;
  auto [p, ec] = std::from_chars(a.data(), a.data() + a.size(), v);
  // The whole text must be consumed, so "12abc" is not shortened to 12. The finite test is needed
  // because from_chars also reads "inf" and "nan".
  if (a.empty() || ec != std::errc() || p != a.data() + a.size() || !std::isfinite(v))
    return money(amount, currency);
  double abs = std::fabs(v);
  std::string number;
  // The limit is 999.5 because anything from there on would round to 1000. 999.5 itself goes to
  // the unit loop, gives 10 tenths and prints as "1k".
  if (abs < 999.5) {
    // Rounds halves up by hand, as the format alone would take 2.5 to the even 2.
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
      // Below 10000 tenths the value prints under 1000 of this unit. 999950 gives exactly 10000
      // tenths of "k", so the loop moves on and prints "1M". After "B" there is no larger unit,
      // and the number simply grows.
      if (tenths < 10000) break;
    }
    number = fmt::format("{:.1f}", tenths / 10);
    if (number.ends_with(".0")) number.resize(number.size() - 2);
    number += letter;
  }
  return (v < 0 ? "-" : "") + withCurrency(number, currency);
}

std::string amountCell(const ui::Term& t, const jsonx::Value& item, std::string_view currency) {
  std::string m = money(jsonx::Str(item, "amount"), currency);
  if (jsonx::Str(item, "kind") == "refund") return t.Green("-" + m);
  return m;
}

std::string signed_(const ui::Term& t, std::string_view amount, std::string_view currency) {
  // Must come before the zero test, which is also true for blank text. A negative amount needs no
  // sign added, since money keeps its own.
  if (trim(amount).empty()) return std::string(kDash);
  if (isNegative(amount)) return t.Green(money(amount, currency));
  if (isZero(amount)) return money(amount, currency);
  return t.Red("+" + money(amount, currency));
}

std::string signedMoney(std::string_view amount, std::string_view currency) {
  // Blank text takes this branch as zero and comes back from money as the dash, without a "+" in
  // front.
  if (isNegative(amount) || isZero(amount)) return money(amount, currency);
  return "+" + money(amount, currency);
}

std::string signedPlain(std::string_view amount, std::string_view currency) {
  // The set includes "-", so "-0.00" is shown as the dash too, as is blank text. This has to
  // precede the sign test, which would treat "-0.00" as negative.
  if (onlyOf(amount, "-0.")) return std::string(kDash);
  if (isNegative(amount)) return money(amount, currency);
  return "+" + money(amount, currency);
}

std::string signedPct(std::string_view pct) {
  std::string_view p = trim(pct);
  if (p.empty()) return std::string(kDash);
  if (isNegative(p) || isZero(p)) return std::string(p) + "%";
  return "+" + std::string(p) + "%";
}

std::string colorSigned(const ui::Term& t, std::string_view amount, std::string_view shown) {
  if (isNegative(amount)) return t.Red(shown);
  if (isZero(amount)) return std::string(shown);
  return t.Green(shown);
}

std::string plural(int64_t count, std::string_view word) {
  if (count == 1) return "1 " + std::string(word);
  return fmt::format("{} {}s", count, word);
}

std::string byteSize(int64_t bytes) {
  // The unit is chosen from the exact byte count before rounding, so 999999 prints as "1000.0 KB"
  // and not as "1.0 MB".
  if (bytes < 1000) return fmt::format("{} B", bytes);
  double b = static_cast<double>(bytes);
  if (bytes < 1000000) return fmt::format("{:.1f} KB", b / 1e3);
  if (bytes < 1000000000) return fmt::format("{:.1f} MB", b / 1e6);
  return fmt::format("{:.2f} GB", b / 1e9);
}

// Cuts at the dot without rounding: "12.99" gives "12", and ".5" gives "0".
std::string roundWhole(std::string_view amount) {
  std::string_view whole = amount.substr(0, amount.find('.'));
  return whole.empty() ? "0" : std::string(whole);
}

std::string amountArg(std::string_view text) {
  std::string_view s = trim(text);
  for (std::string_view prefix : {"R$", "$", "€", "£"})
    if (s.starts_with(prefix)) s.remove_prefix(prefix.size());
  // The second trim removes the space left after a symbol, so "R$ 50" becomes "50".
  return std::string(trim(s));
}

// ---- Dates and times ----

std::string friendlyTimeAt(std::string_view text, std::time_t now) {
  std::string rewritten = jsonx::RFC3339(text);
  auto when = readRFC3339(rewritten);
  if (!when) return std::string(text);
  auto then = local(*when), today = local(now);
  if (!then || !today) return std::string(text);
  // Compares local dates, not elapsed hours: 23:50 seen at 00:10 the next day is already
  // "yesterday".
  int64_t d = localDay(*today) - localDay(*then);
  if (d <= 0) return fmt::format("today {:02}:{:02}", then->tm_hour, then->tm_min);
  if (d == 1) return "yesterday";
  // Only 2 to 29 days remain for the "days ago" form below, so its plural is always right.
  if (d >= 30)
    return fmt::format("{} {}, {}", monthAbbrev(then->tm_mon + 1), then->tm_mday,
                       int64_t{then->tm_year} + 1900);
  return fmt::format("{} days ago", d);
}

std::string friendlyTime(std::string_view text) { return friendlyTimeAt(text, std::time(nullptr)); }

std::string shortDateAt(std::string_view date, std::time_t now) {
  auto dt = readDate(date);
  if (!dt) return std::string(date);
  std::string out = fmt::format("{} {}", monthAbbrev(dt->m), dt->d);
  auto today = local(now);
  // Only today's year depends on the time zone; the date itself is not shifted. If the local time
  // cannot be worked out, the year is printed.
  if (today && today->tm_year + 1900 == dt->y) return out;
  return fmt::format("{}, {}", out, dt->y);
}

std::string shortDate(std::string_view date) { return shortDateAt(date, std::time(nullptr)); }

std::string monthName(std::string_view month) {
  if (!isMonth(month)) return std::string(month);
  int m = num(month.substr(5, 2));
  // isMonth accepts "2026-13", so the range must be checked before the table is indexed.
  if (m < 1 || m > 12) return std::string(month);
  return fmt::format("{} {}", kMonths[static_cast<size_t>(m - 1)], month.substr(0, 4));
}

bool isMonth(std::string_view s) {
  // The length test comes first and protects the index and the substr calls after it, which would
  // otherwise reach past a short text.
  return s.size() == 7 && s[4] == '-' && allDigits(s.substr(0, 4)) && allDigits(s.substr(5));
}

bool isDate(std::string_view s) {
  return s.size() == 10 && s[4] == '-' && s[7] == '-' && allDigits(s.substr(0, 4)) &&
         allDigits(s.substr(5, 2)) && allDigits(s.substr(8));
}

// ---- Text and layout ----

std::string dot(const ui::Term& t, std::string_view colorName) {
  if (!t.Color) return "";
  return paint(colorCode(colorName), "●") + " ";
}

std::string bar(const ui::Term& t, int width, std::string_view colorName, double share) {
  if (!t.Color) return "";
  width = std::max(width, 0);
  // std::clamp passes NaN through, and converting NaN to int is undefined, so it is replaced by 0
  // first.
  double clamped = std::isnan(share) ? 0 : std::clamp(share, 0.0, 1.0);
  // Rounds to the nearest cell, halves up: width 10 and share 0.25 give 3 filled cells and 7 light
  // ones.
  int filled = static_cast<int>(std::round(width * clamped));
  // Tests the share before clamping, so 1.2 draws a full bar in red (31).
  int code = share > 1 ? 31 : colorCode(colorName);
  return paint(code, repeat("█", filled)) + t.Dim(repeat("░", width - filled));
}

void heading(std::ostream& w, const ui::Term& t, std::string_view text) {
  w << t.Bold(text) << '\n';
}

std::string clean(std::string_view s) { return ui::Clean(s); }

std::string_view trimSpace(std::string_view s) { return trim(s); }

std::string one(std::string_view s, int n) {
  // Kept in a local because the words from fields point into it. Truncation comes last, so `n`
  // counts the folded text and not the white space removed from it.
  std::string cleaned = ui::Clean(s);
  std::string folded;
  for (std::string_view word : fields(cleaned)) {
    if (!folded.empty()) folded += ' ';
    folded.append(word);
  }
  return ui::Truncate(folded, n);
}

std::string wrapText(std::string_view s, int width, std::string_view indent) {
  std::string out;
  std::string line(indent);
  bool hasWord = false;
  for (std::string_view word : fields(s)) {
    // The first word is placed whatever its length, so a word wider than `width` gets its own line
    // and no blank line before it. Lengths are bytes and include the indent; an accented letter
    // counts as more than one.
    if (hasWord && static_cast<int64_t>(line.size() + 1 + word.size()) > width) {
      out += line + "\n";
      line = std::string(indent);
      hasWord = false;
    }
    if (hasWord) line += ' ';
    line.append(word);
    hasWord = true;
  }
  // The last line has no break after it. Blank input gives the indent alone.
  return out + line;
}

std::string firstNonEmpty(std::initializer_list<std::string_view> texts) {
  for (std::string_view t : texts)
    if (!trim(t).empty()) return std::string(t);
  return "";
}

std::string quoteArg(std::string_view s) {
  if (s.find_first_of(" \t'\"") == std::string_view::npos) return std::string(s);
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::vector<std::string> strList(const jsonx::Array& values) {
  std::vector<std::string> out;
  out.reserve(values.size());
  for (const jsonx::Value& v : values) {
    // Numbers are handled here, integers first; the format used for doubles writes the shortest
    // text that reads back as the same value.
    if (const int64_t* i = v.asInt())
      out.push_back(std::to_string(*i));
    else if (const double* d = v.asDouble())
      out.push_back(fmt::format("{}", *d));
    else
      out.push_back(jsonx::Str(v));
  }
  return out;
}

std::string orList(const std::vector<std::string>& items) {
  if (items.empty()) return "";
  if (items.size() == 1) return items[0];
  std::string out;
  for (size_t i = 0; i + 1 < items.size(); ++i) {
    if (i) out += ", ";
    out += items[i];
  }
  return out + " or " + items.back();
}

Result<> oneOfFlag(const Command& c, std::string_view flag, std::string_view value,
                   const std::vector<std::string>& allowed) {
  if (std::find(allowed.begin(), allowed.end(), value) != allowed.end()) return {};
  return fail(usagef(c, "--{} must be {}", flag, orList(allowed)));
}

bool clears(std::string_view s) {
  std::string_view t = trim(s);
  return t.empty() || lower(t) == "none";
}

bool isTerminalFile(int fd) { return fd >= 0 && isatty(fd) == 1; }

// Works in two passes: the first finds the widest cell of each column, header included, and the
// second pads to it. All rows must therefore be present before printing.
void table::print(std::ostream& w, const ui::Term& t) const {
  const size_t cols = headers.size();
  std::vector<int> widths(cols, 0);
  auto cell = [](const std::vector<std::string>& row, size_t c) -> std::string_view {
    // A row shorter than the headers reads as empty cells here, so neither pass indexes beyond its
    // end.
    return c < row.size() ? std::string_view(row[c]) : std::string_view();
  };
  for (size_t c = 0; c < cols; ++c) {
    widths[c] = ui::VisibleWidth(headers[c]);
    for (const auto& row : rows) widths[c] = std::max(widths[c], ui::VisibleWidth(cell(row, c)));
  }
  auto line = [&](const std::vector<std::string>& row, bool header) {
    std::string out;
    for (size_t c = 0; c < cols; ++c) {
      if (c) out += "  ";
      std::string text = header ? t.Dim(row[c]) : std::string(cell(row, c));
      // Header text is measured after Dim, so alignment depends on VisibleWidth not counting
      // colour codes. A column 6 wide with the cell "ab" gets a gap of 4.
      int gap = widths[c] - ui::VisibleWidth(text);
      bool alignRight = right.contains(static_cast<int>(c));
      if (alignRight) out.append(static_cast<size_t>(std::max(gap, 0)), ' ');
      out += text;
      if (!alignRight && c + 1 < cols) out.append(static_cast<size_t>(std::max(gap, 0)), ' ');
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    w << out << '\n';
  };
  line(headers, true);
  for (const auto& row : rows) line(row, false);
}

void printTwoCol(const ui::Term& out,
                 const std::vector<std::pair<std::string, std::string>>& rows) {
  size_t longest = 0;
  for (const auto& [label, value] : rows) longest = std::max(longest, label.size());
  for (const auto& [label, value] : rows) {
    std::string line = out.Dim(label);
    // Uses the length of the plain label, because `line` may already hold colour codes. With
    // labels "Name" and "Category", "Name" gets 8 - 4 + 2 = 6 spaces.
    line.append(longest - label.size() + 2, ' ');
    line += value;
    out.Println(line);
  }
}

void moreLine(const ui::Term& out, const jsonx::Value& page, std::string_view text) {
  std::string line(text);
  std::string cursor = jsonx::Str(page, "nextCursor");
  if (!cursor.empty()) line += " · more: --cursor " + ui::Clean(cursor) + " (or --all)";
  out.Println(out.Dim(line));
}

// ---- Content types ----

MimeTable parseMimeTypes(std::string_view text) {
  MimeTable out;
  std::istringstream in{std::string(text)};
  for (std::string row; std::getline(in, row);) {
    std::string_view r = row;
    r = r.substr(0, r.find('#'));
    std::vector<std::string_view> f = fields(r);
    // A type listed without extensions maps nothing, and a line that was blank or only a comment
    // has no words left.
    if (f.size() < 2) continue;
    std::string type(trim(f[0].substr(0, f[0].find(';'))));
    if (type.empty()) continue;
    for (size_t i = 1; i < f.size(); ++i) {
      // Stored in lower case with a dot, the same form contentTypeOf builds for its lookup, so
      // "PDF" and ".pdf" share one key.
      std::string ext = lower(f[i]);
      if (!ext.starts_with('.')) ext.insert(0, ".");
      out.emplace(std::move(ext), type);  // keeps the first mention
    }
  }
  return out;
}

const MimeTable& systemMimeTypes() {
  // A static local is initialised once even when several threads arrive together, and the returned
  // reference stays valid for later callers.
  static const MimeTable table = [] {
    MimeTable t;
    if (std::ifstream f("/etc/mime.types", std::ios::binary); f) {
      std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      t = parseMimeTypes(text);
    }
    // Common types for systems without a mime.types file; the file wins.
    static constexpr std::pair<const char*, const char*> kCommon[] = {
        {".txt", "text/plain"},
        {".html", "text/html"},
        {".htm", "text/html"},
        {".css", "text/css"},
        {".js", "text/javascript"},
        {".xml", "text/xml"},
        {".gif", "image/gif"},
        {".svg", "image/svg+xml"},
        {".tif", "image/tiff"},
        {".tiff", "image/tiff"},
        {".zip", "application/zip"},
        {".gz", "application/gzip"},
        {".doc", "application/msword"},
        {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {".ods", "application/vnd.oasis.opendocument.spreadsheet"},
        {".ofx", "application/x-ofx"},
    };
    // emplace leaves an existing key alone, which is what lets entries from the file win.
    for (const auto& [ext, type] : kCommon) t.emplace(ext, type);
    return t;
  }();
  return table;
}

std::string contentTypeOf(std::string_view path, const MimeTable& platform) {
  size_t sep = path.find_last_of("/\\");
  // The dot is searched for only after the last separator, of either slash kind, so "dir.v2/file"
  // has no extension. The last dot counts: "a.tar.gz" is looked up as ".gz".
  std::string_view base = sep == std::string_view::npos ? path : path.substr(sep + 1);
  size_t dot = base.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string ext = lower(base.substr(dot));
  static constexpr std::pair<std::string_view, std::string_view> kUploads[] = {
      {".pdf", "application/pdf"},
      {".csv", "text/csv"},
      {".json", "application/json"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".png", "image/png"},
      {".heic", "image/heic"},
      {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {".xls", "application/vnd.ms-excel"},
      {".webp", "image/webp"},
  };
  // Searched before `platform`, so these types are the same on every machine whatever its own
  // table says.
  for (const auto& [e, type] : kUploads)
    if (e == ext) return std::string(type);
  if (auto it = platform.find(ext); it != platform.end()) return it->second;
  return "application/octet-stream";
}

std::string contentTypeOf(std::string_view path) { return contentTypeOf(path, systemMimeTypes()); }

}  // namespace budgora::cmd
