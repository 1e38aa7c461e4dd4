// The spending reports: by category, against last month, twelve months and
// the daily pace.
#include <fmt/format.h>

#include "cmd/printers/layouts.h"

namespace budgora::cmd::printers::layouts {
namespace {

// The colour dot, the cleaned name and " (business)" for a business category.
cell categoryName(const ui::Term& t, const jsonx::Value& item) {
  cell name = dot(t, jsonx::Str(item, "colorKey")) + cell(jsonx::Str(item, "name"));
  if (jsonx::Str(item, "group") == "business") name += " (business)";
  return name;
}

// Hands out the value itself rather than its text, so that percentOr can work on the digits as
// sent. When v is no object or lacks the key, the result refers to a static empty Value; otherwise
// it points into v and must not outlive it.
const jsonx::Value& member(const jsonx::Value& v, std::string_view key) {
  static const jsonx::Value none;
  const jsonx::Object* o = jsonx::Obj(v);
  const jsonx::Value* m = o ? o->find(key) : nullptr;
  return m ? *m : none;
}

std::string moneyOrDash(const jsonx::Value& v, std::string_view key, std::string_view cur) {
  const std::string amount = jsonx::Str(v, key);
  return amount.empty() ? "—" : money(amount, cur);
}

// Not zero: not a plain decimal made of zeros.
bool nonZero(std::string_view amount) {
  // compareAmounts looks at digits, so "0.00" equals "0" and counts as zero. A text it can't parse
  // counts as not zero unless it is empty, so byCategory still shows the split for a form such as
  // "1e3".
  auto c = compareAmounts(amount, "0");
  return c ? *c != 0 : !amount.empty();
}

// Hundredths of a plain decimal with at most two decimals; 0 for anything else.
int64_t cents(std::string_view text) {
  // The sign comes off first so that the loops below meet digits, and goes back on at the end:
  // "-12.5" gives whole 12, fraction 5 padded to 50, and the result -1250. An empty text ends as
  // 0, which trend12 relies on when there is no budget.
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  int64_t whole = 0, frac = 0;
  size_t i = 0, decimals = 0;
  for (; i < text.size() && text[i] != '.'; ++i) {
    if (text[i] < '0' || text[i] > '9' || whole > INT64_MAX / 1000) return 0;
    whole = whole * 10 + (text[i] - '0');
  }
  if (i < text.size())
    for (++i; i < text.size() && decimals < 2; ++i, ++decimals) {
      if (text[i] < '0' || text[i] > '9') return 0;
      frac = frac * 10 + (text[i] - '0');
    }
  for (; decimals < 2; ++decimals) frac *= 10;
  const int64_t v = whole * 100 + frac;
  return negative ? -v : v;
}

}  // namespace

void byCategory(const kit::screen& s, const jsonx::Value& r) {
  const ui::Term& t = s.out();
  const std::string cur = jsonx::Str(r, "currency");
  std::string line = "Total: " + money(jsonx::Str(r, "total"), cur);
  if (nonZero(jsonx::Str(r, "businessTotal")))
    line += fmt::format(" (living {} · business {})", money(jsonx::Str(r, "livingTotal"), cur),
                        money(jsonx::Str(r, "businessTotal"), cur));
  s.stream() << line << '\n';
  table tb{.headers = {"CATEGORY", "SPENT", "COUNT", "SHARE", ""}, .rows = {}, .right = {1, 2, 3}};
  // The share is read twice: percentOr rounds it on the digits as sent, while bar takes it as a
  // double for the drawing.
  for (const jsonx::Value& it : jsonx::List(r, "items"))
    tb.rows.push_back({categoryName(t, it), money(jsonx::Str(it, "spent"), cur),
                       jsonx::Str(it, "count"), percentOr(member(it, "share")),
                       bar(t, 20, jsonx::Str(it, "colorKey"), jsonx::Num(it, "share"))});
  tb.print(s.stream(), t);
}

void monthVsLast(const kit::screen& s, const jsonx::Value& r) {
  const ui::Term& t = s.out();
  const std::string cur = jsonx::Str(r, "currency");
  s.stream() << fmt::format(
      "This month: {} · {}: {} · Change: {}\n", money(jsonx::Str(r, "total"), cur),
      monthName(jsonx::Str(r, "previousMonth")), money(jsonx::Str(r, "previousTotal"), cur),
      signed_(t, jsonx::Str(r, "change"), cur).str());
  table tb{
      .headers = {"CATEGORY", "NOW", "BEFORE", "CHANGE", "%"}, .rows = {}, .right = {1, 2, 3, 4}};
  for (const jsonx::Value& it : jsonx::List(r, "items")) {
    const jsonx::Value& share = member(it, "changeShare");
    tb.rows.push_back({categoryName(t, it), money(jsonx::Str(it, "spent"), cur),
                       money(jsonx::Str(it, "previous"), cur),
                       signed_(t, jsonx::Str(it, "change"), cur),
                       share.isNull() ? "—" : percentOr(share)});
  }
  tb.print(s.stream(), t);
}

void trend12(const kit::screen& s, const jsonx::Value& r) {
  const ui::Term& t = s.out();
  const std::string cur = jsonx::Str(r, "currency");
  const std::string budget = jsonx::Str(r, "budget");
  s.stream() << fmt::format("Average: {} · Budget: {}\n", money(jsonx::Str(r, "average"), cur),
                            budget.empty() ? "—" : money(budget, cur));
  // These whole hundredths serve the bars alone; the printed amounts are formatted from the texts.
  // Without a budget the limit is 0, so it neither stretches the scale nor turns a bar red.
  const int64_t limit = cents(budget);
  // The scale is the larger of the budget and the highest month, which keeps a bar within 30
  // cells. With a budget of 2000 and months of 1500 and 2500 it is 250000: the first month gets 18
  // cells, the second 30, in red because it is above the budget.
  int64_t scale = limit;
  for (const jsonx::Value& m : jsonx::List(r, "months"))
    scale = std::max(scale, cents(jsonx::Str(m, "total")));
  table tb{.headers = {"MONTH", "TOTAL", "COUNT", ""}, .rows = {}, .right = {1, 2}};
  for (const jsonx::Value& m : jsonx::List(r, "months")) {
    const int64_t total = cents(jsonx::Str(m, "total"));
    cell cells;
    // Without colour the column stays empty. The check on scale rules out a division by zero, and
    // the one on total keeps a negative number out of the cast to size_t. The 128-bit product
    // leaves room for total times 60.
    if (t.Color && scale > 0 && total > 0) {
      // total / scale × 30 cells, half up, in whole numbers.
      const auto n = static_cast<size_t>((__int128(total) * 60 + scale) / (2 * __int128(scale)));
      std::string filled;
      for (size_t i = 0; i < n; ++i) filled += "█";
      cells = styled(t, limit > 0 && total > limit ? &ui::Term::Red : &ui::Term::Accent, filled);
    }
    tb.rows.push_back({jsonx::Str(m, "month"), money(jsonx::Str(m, "total"), cur),
                       jsonx::Str(m, "count"), cells});
  }
  tb.print(s.stream(), t);
}

void dailyPace(const kit::screen& s, const jsonx::Value& r) {
  const ui::Term& t = s.out();
  const std::string cur = jsonx::Str(r, "currency");
  s.stream() << fmt::format("Budget: {} · Spent: {} · Day {} of {}\n",
                            moneyOrDash(r, "budget", cur), money(jsonx::Str(r, "spentTotal"), cur),
                            cell(jsonx::Str(r, "daysElapsed")).str(),
                            cell(jsonx::Str(r, "daysInMonth")).str());
  table tb{.headers = {"DATE", "SPENT", "SO FAR", "PACE", ""}, .rows = {}, .right = {1, 2, 3}};
  for (const jsonx::Value& d : jsonx::List(r, "days")) {
    // A day with a null running total gets no row, so the table can be shorter than the month.
    if (jsonx::IsNull(d, "cumulative")) continue;
    const std::string soFar = jsonx::Str(d, "cumulative"), pace = jsonx::Str(d, "pace");
    // The comparison is exact, and being level is not ahead: "120.00" against a pace of "120"
    // leaves the last cell blank, "120.01" is marked. Without a pace, or with an amount that can't
    // be parsed, nothing is marked.
    const auto ahead = pace.empty() ? std::nullopt : compareAmounts(soFar, pace);
    tb.rows.push_back({jsonx::Str(d, "date"), money(jsonx::Str(d, "spent"), cur), money(soFar, cur),
                       pace.empty() ? "—" : money(pace, cur),
                       ahead && *ahead > 0 ? styled(t, &ui::Term::Red, "ahead of pace") : cell()});
  }
  tb.print(s.stream(), t);
}

}  // namespace budgora::cmd::printers::layouts
