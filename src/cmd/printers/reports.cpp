/*
 * Prints a report answer by looking up its id in a table of layout functions, and holds the budget
 * report, the percentage text and the alert list as well. The shorter printReport calls the longer
 * one with an empty category map. The longer one writes the heading, picks the layout and flushes
 * the screen at the end, so the budget layout just writes to the stream. Within that layout the
 * totals come first, then the table by category.
 */
#include "cmd/printers/printers.h"

#include "cmd/printers/layouts.h"

#include <fmt/format.h>

#include <cmath>

namespace budgora::cmd::printers {
namespace {

// What is left: "—" for none, "20 over" (red) for a negative amount.
cell leftCell(const ui::Term& t, std::string_view left, std::string_view currency) {
  if (left.empty()) return "—";
  // The sign is cut off before formatting because the word "over" carries it: "-20.00" is passed
  // to money as "20.00".
  if (left.starts_with('-'))
    return styled(t, &ui::Term::Red, money(left.substr(1), currency) + " over");
  return money(left, currency);
}

std::string moneyOr(const jsonx::Value& v, std::string_view key, std::string_view currency) {
  const std::string amount = jsonx::Str(v, key);
  return amount.empty() ? "—" : money(amount, currency);
}

// One line per group, or the overall line when the answer has no groups.
void budgetTotals(const kit::screen& s, const jsonx::Value& r, std::string_view currency) {
  const ui::Term& t = s.out();
  // The presence of a "living" object decides the shape: without it there is one overall line and
  // the groups below are not looked at.
  if (jsonx::Obj(r, "living") == nullptr) {
    s.stream() << fmt::format("Budget: {} · Spent: {} · Left: {}\n",
                              moneyOr(r, "budgetTotal", currency),
                              money(jsonx::Str(r, "spentTotal"), currency),
                              leftCell(t, jsonx::Str(r, "left"), currency).str());
    return;
  }
  for (const char* group : {"living", "business"}) {
    const jsonx::Value& g = jsonx::Get(r, group);
    const std::string spent = jsonx::Str(g, "spent");
    // The business line is left out when it has no budget and its spending is made of zeros and
    // points, such as "0.00" or an empty text. "0.50" holds a 5, so that line stays. The living
    // line is printed either way.
    if (std::string_view(group) == "business" && jsonx::Str(g, "budget").empty() &&
        spent.find_first_not_of("0.") == std::string::npos)
      continue;
    // Builds the label from the key: 'l' becomes 'L', then "iving" and the colon follow. The width
    // of 9 below is the length of "Business:", which lines up the two rows.
    const std::string label = std::string(1, char(group[0] - 'a' + 'A')) + (group + 1) + ":";
    s.stream() << fmt::format("{:<9} budget {} · spent {} · left {}\n", label,
                              moneyOr(g, "budget", currency), money(spent, currency),
                              leftCell(t, jsonx::Str(g, "left"), currency).str());
  }
}

void budgetVsActual(const kit::screen& s, const jsonx::Value& r) {
  const ui::Term& t = s.out();
  const std::string currency = jsonx::Str(r, "currency");
  budgetTotals(s, r, currency);
  table tb{.headers = {"CATEGORY", "BUDGET", "SPENT", "LEFT", "USED", ""},
           .rows = {},
           .right = {1, 2, 3, 4}};
  for (const jsonx::Value& it : jsonx::List(r, "items")) {
    cell name = dot(t, jsonx::Str(it, "colorKey")) + cell(jsonx::Str(it, "name"));
    if (jsonx::Str(it, "group") == "business") name += " (business)";
    cell left =
        jsonx::Str(it, "left").empty() ? cell("—") : cell(money(jsonx::Str(it, "left"), currency));
    // Here the red comes from the item's "over" flag, not from a minus sign as in leftCell, and
    // the amount keeps its sign instead of gaining the word "over".
    if (jsonx::Bool(it, "over")) left = styled(t, &ui::Term::Red, left);
    const bool used = !jsonx::IsNull(it, "usedShare");
    const double share = jsonx::Num(it, "usedShare");
    tb.rows.push_back({std::move(name), moneyOr(it, "budget", currency),
                       money(jsonx::Str(it, "spent"), currency), std::move(left),
                       used ? percent(share) : "—", bar(t, 16, jsonx::Str(it, "colorKey"), share)});
  }
  tb.print(s.stream(), t);
}

}  // namespace

std::string percent(double share) {
  // A share the service got wrong (1e308, NaN) has no percentage to show, and
  // converting it to an integer would be undefined.
  const double pct = std::round(share * 100);
  // The bound applies after the multiplication by 100 and lies well within the range of long long:
  // a share of 1e13 still prints, 1e14 gives "—".
  if (!std::isfinite(pct) || std::fabs(pct) > 1e15) return "—";
  return fmt::format("{}%", static_cast<long long>(pct));
}

// This list is kept apart from the layouts in printReport. An id added here also needs an entry
// there, or it prints a heading with nothing below; "biggest" has its own branch instead of an
// entry.
const std::vector<std::string>& reportIds() {
  static const std::vector<std::string> kIds = {
      "by-category", "budget-vs-actual", "month-vs-last", "trend-12", "daily-pace", "top-merchants",
      "biggest",     "recurring",        "not-mine",      "people",   "cash-flow",  "projection"};
  return kIds;
}

void printReport(const kit::screen& s, std::string_view id, const jsonx::Value& report) {
  printReport(s, id, report, {});
}

void printReport(const kit::screen& s, std::string_view id, const jsonx::Value& report,
                 const std::map<std::string, jsonx::Value>& cats) {
  using view = void (*)(const kit::screen&, const jsonx::Value&);
  static const std::map<std::string_view, view> kLayouts = {
      {"by-category", layouts::byCategory},
      {"budget-vs-actual", budgetVsActual},
      {"month-vs-last", layouts::monthVsLast},
      {"trend-12", layouts::trend12},
      {"daily-pace", layouts::dailyPace},
      {"top-merchants", layouts::topMerchants},
      {"recurring", layouts::recurring},
      {"not-mine", layouts::notMine},
      {"people", layouts::people},
      {"cash-flow", printTimeline},
      {"projection", printProjection},
  };
  heading(s.stream(), s.out(),
          clean(jsonx::Str(report, "title")) + " · " + monthName(jsonx::Str(report, "month")));
  if (id == "biggest")
    layouts::biggest(s, report, cats);
  else if (auto it = kLayouts.find(id); it != kLayouts.end())
    it->second(s, report);
  s.flush();
}

void printAlerts(const kit::screen& s, const jsonx::Array& alerts, std::string_view indent) {
  const ui::Term& t = s.out();
  for (const jsonx::Value& al : alerts) {
    const cell message(jsonx::Str(al, "message"));
    const cell kind(jsonx::Str(al, "kind"));
    // In colour a yellow mark leads the line and the kind follows the message, dimmed. Without
    // colour the kind takes the lead, so the line still tells what sort of alert it is.
    if (t.Color)
      s.stream() << indent << t.Yellow("!") << ' ' << message << t.Dim("  (" + kind.str() + ")")
                 << '\n';
    else
      s.stream() << indent << kind << ": " << message << '\n';
  }
  s.flush();
}

}  // namespace budgora::cmd::printers
