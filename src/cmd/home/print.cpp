/*
 * Prints the home answer in one of two layouts: a dashboard with bars at a colour terminal,
 * labelled lines and tables otherwise. printHome wraps the answer in one `month`, which works out
 * the currency, the budget, the living spending and what is left, so both layouts start from the
 * same figures. The dashboard calls its section helpers from top to bottom, and they write
 * straight to the screen's stream. Amounts stay decimal strings where they are printed and become
 * doubles only for comparisons, shares and bar widths.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "cmd/home/home.h"
#include "cmd/printers/printers.h"

namespace budgora::cmd::home {
namespace {

// The second add subtracts. Working on the decimal text keeps cents exact where doubles could
// drift: "100.10" less "30.05" is "70.05".
std::string difference(std::string_view a, std::string_view b) {
  kit::decimalSum d;
  d.add(a);
  d.add(b, true);
  return d.text();
}

// The figures both layouts derive from the answer.
struct month {
  // A reference, so the answer must outlive the month. The members below are initialised in the
  // order they are declared, and `left` reads `budget` and `living`, so it has to stay after them.
  const jsonx::Value& v;
  std::string currency = jsonx::Str(v, "currency");
  std::string budget = jsonx::Str(v, "budgetTotal");
  // An answer without livingSpent makes no split between living and business, so the total
  // spending stands in for it.
  std::string living =
      jsonx::IsNull(v, "livingSpent") ? jsonx::Str(v, "spentTotal") : jsonx::Str(v, "livingSpent");
  // Exact: the budget less the living spending, in the service's decimals.
  std::string left = difference(budget, living);

  std::string m(std::string_view amount) const { return money(amount, currency); }
  std::string s(std::string_view amount) const { return moneyShort(amount, currency); }
};

// A null budget means none is set; a budget of 0 still counts as one, and keeps its category on
// show even with nothing spent.
bool hasBudget(const jsonx::Value& cat) { return !jsonx::IsNull(cat, "budget"); }

// A category with neither spending nor a budget is left out of both layouts.
bool shown(const jsonx::Value& cat) { return jsonx::Num(cat, "spent") != 0 || hasBudget(cat); }

void headline(const kit::screen& a, const month& h) {
  const ui::Term& t = a.out();
  std::ostream& w = a.stream();
  const std::string spent = t.Bold(h.m(roundWhole(h.living)));
  // Without a budget there is nothing to compare with, so the bar is left out too, and `left`,
  // worked out from an empty budget, is not read.
  if (h.budget.empty()) {
    w << "  " << spent << ' '
      << t.Dim("spent · no monthly budget (set one with `budgora budget set --total 2000`)")
      << '\n';
    return;
  }
  // The sign is read from the exact decimal text. A left of "-40" loses its minus and is shown as
  // 40 "over", because the word already says it; exactly 0 still counts as "left".
  const std::string left = !h.left.starts_with('-')
                               ? t.Green(h.s(h.left) + " left")
                               : t.Red(h.s(std::string_view(h.left).substr(1)) + " over");
  w << "  " << spent << ' ' << t.Dim("of") << ' ' << h.s(h.budget) << "   " << left << '\n';
  // Business categories stay out because the figure and the budget above cover living spending
  // only. The pointers refer into the answer, which outlives this call.
  std::vector<const jsonx::Value*> living;
  for (const jsonx::Value& c : jsonx::List(h.v, "categories"))
    if (jsonx::Str(c, "group") != "business") living.push_back(&c);
  const double budget = jsonx::Num(h.v, "budgetTotal"), spentN = jsonx::Num(h.living);
  // The check keeps a budget of 0 from being divided by. Spending 300 of 1200 gives a ratio of
  // 0.25, and overspending gives one above 1.
  const std::string pct = budget > 0 ? printers::percent(spentN / budget) : "0%";
  w << "  " << stackBar(t, living, 44, budget, spentN) << t.Dim("  " + pct) << '\n';
}

void businessAndIncome(const kit::screen& a, const month& h) {
  const ui::Term& t = a.out();
  std::vector<std::string> parts;
  const std::string bb = jsonx::Str(h.v, "businessBudget");
  const double business = jsonx::Num(h.v, "businessSpent");
  // The business part appears when either figure exists, so a budget with no spending yet is still
  // shown.
  if (business != 0 || !bb.empty()) {
    std::string part = "Business " + h.s(jsonx::Str(h.v, "businessSpent"));
    if (!bb.empty()) part += t.Dim(" / " + h.s(bb));
    if (!bb.empty() && business > jsonx::Num(bb)) part += " " + t.Red("over");
    parts.push_back(part);
  }
  if (jsonx::Obj(h.v, "income") && jsonx::Num(h.v, "income", "count") > 0)
    parts.push_back(t.Green("Income " + h.s(jsonx::Str(h.v, "income", "total"))));
  // The first part is written without a separator, so there must be at least one from here on.
  if (parts.empty()) return;
  a.stream() << "  " << parts[0];
  for (size_t i = 1; i < parts.size(); ++i) a.stream() << t.Dim("  ·  ") << parts[i];
  a.stream() << '\n';
}

void netWorth(const kit::screen& a, const jsonx::Value& v) {
  const ui::Term& t = a.out();
  const jsonx::Value& nw = jsonx::Get(v, "netWorth");
  // An answer with no net worth, or a null one, simply has no such line.
  if (!nw.isObject()) return;
  // Net worth has a currency of its own, which need not be the month's, so the helpers of `month`
  // are not used here.
  const std::string cur = jsonx::Str(nw, "currency");
  a.stream() << "  Net worth " << moneyShort(jsonx::Str(nw, "netWorth"), cur) << t.Dim("  ·  ")
             << "Available wealth " << moneyShort(jsonx::Str(nw, "availableWealth"), cur)
             << (jsonx::Bool(nw, "stale") ? " " + t.Yellow("stale") : "")
             << t.Dim("  (budgora networth)") << '\n';
}

void categoryLines(const kit::screen& a, const month& h) {
  const ui::Term& t = a.out();
  const jsonx::Array& cats = jsonx::List(h.v, "categories");
  // The name column is sized before any row is written, so that the bars line up. It is at least 4
  // wide, and is measured in visible width because names can hold characters of several bytes.
  int width = 4;
  for (const jsonx::Value& c : cats)
    width = std::max(width, ui::VisibleWidth(one(jsonx::Str(c, "name"), 14)));
  const double total = jsonx::Num(h.v, "spentTotal");
  bool any = false;
  for (const jsonx::Value& c : cats) {
    if (!shown(c)) continue;
    any = true;
    const double spent = jsonx::Num(c, "spent"), budget = jsonx::Num(c, "budget");
    // With a budget the bar shows how much of it is used: 30 of 120 fills 0.25. Without one, or
    // with a budget of 0, it shows the part of the month's total: 30 of 600 fills 0.05. A total of
    // 0 gives an empty bar instead of a division by zero.
    const double share = budget > 0 ? spent / budget : total > 0 ? spent / total : 0;
    std::string amount = h.s(jsonx::Str(c, "spent"));
    if (hasBudget(c)) {
      amount += t.Dim(" / " + h.s(jsonx::Str(c, "budget")));
      if (spent > budget) amount += " " + t.Red("over");
    }
    if (jsonx::Str(c, "group") == "business") amount += t.Dim("  business");
    a.stream() << "  " << dot(t, jsonx::Str(c, "colorKey"))
               << ui::Pad(one(jsonx::Str(c, "name"), 14), width) << "  "
               << bar(t, 20, jsonx::Str(c, "colorKey"), share) << "  " << amount << '\n';
  }
  if (!any)
    a.stream() << "  " << t.Dim("Nothing spent yet this month. Add one: ")
               << t.Accent("budgora expenses add 12.50 \"Coffee\"") << '\n';
}

void recentLines(const kit::screen& a, const month& h) {
  const ui::Term& t = a.out();
  const jsonx::Array& recent = jsonx::List(h.v, "recent");
  // The expenses name their category only by id, so the colours are gathered by id first. An
  // expense whose category is not in the answer gets an empty colour key.
  std::map<std::string, std::string> colors;
  for (const jsonx::Value& c : jsonx::List(h.v, "categories"))
    colors[jsonx::Str(c, "id")] = jsonx::Str(c, "colorKey");
  a.stream() << "\n  " << t.Bold("Last 7 days") << '\n';
  // At most 8 expenses are printed; with 11, the line after them says 3 more.
  for (size_t i = 0; i < recent.size() && i < 8; ++i) {
    const jsonx::Value& e = recent[i];
    auto color = colors.find(jsonx::Str(e, "categoryId"));
    a.stream() << "  " << t.Dim(ui::Pad(shortDate(jsonx::Str(e, "occurredOn")), 6)) << "  "
               << dot(t, color == colors.end() ? "" : color->second)
               << ui::Pad(one(jsonx::Str(e, "description"), 32), 32) << "  "
               << amountCell(t, e, h.currency) << '\n';
  }
  if (recent.size() > 8)
    a.stream() << "  " << t.Dim(fmt::format("… {} more: ", recent.size() - 8))
               << t.Accent("budgora expenses") << '\n';
}

void dashboard(const kit::screen& a, const month& h) {
  const ui::Term& t = a.out();
  std::ostream& w = a.stream();
  w << "\n  " << t.AccentBold(monthName(jsonx::Str(h.v, "month")));
  if (jsonx::Bool(h.v, "isCurrentMonth"))
    w << t.Dim("  ·  " + cell(jsonx::Str(h.v, "daysLeft")).str() + " days left");
  w << "\n\n";
  headline(a, h);
  businessAndIncome(a, h);
  netWorth(a, h.v);
  w << '\n';
  categoryLines(a, h);
  if (jsonx::Num(h.v, "notMine", "count") > 0)
    w << "\n  "
      << t.Dim(fmt::format("Not mine: {} in {} expenses (left out of the totals)",
                           h.m(jsonx::Str(h.v, "notMine", "total")),
                           cell(jsonx::Str(h.v, "notMine", "count")).str()))
      << '\n';
  if (const jsonx::Array& alerts = jsonx::List(h.v, "alerts"); !alerts.empty()) {
    w << "\n  " << t.Bold("Alerts") << '\n';
    printers::printAlerts(a, alerts, "  ");
  }
  // recentLines writes its heading without looking at the list, so an empty list has to be stopped
  // here.
  if (!jsonx::List(h.v, "recent").empty()) recentLines(a, h);
  w << '\n';
}

void plain(const kit::screen& a, const month& h) {
  std::ostream& w = a.stream();
  const jsonx::Value& v = h.v;
  kit::detail d{.width = 12, .rows = {}};
  auto line = [&](std::string label, const std::string& value) { d.row(std::move(label), value); };
  line("Month:", jsonx::Str(v, "month"));
  line("Spent:", h.m(jsonx::Str(v, "spentTotal")));
  // Where livingSpent is null, h.living is only the total again, so a Living line would repeat
  // Spent.
  if (!jsonx::IsNull(v, "livingSpent")) {
    line("Living:", h.m(h.living));
    line("Business:", h.m(jsonx::Str(v, "businessSpent")));
  }
  if (!h.budget.empty()) {
    line("Budget:", h.m(h.budget));
    line("Left:", h.m(h.left));
  } else {
    line("Budget:", "none");
  }
  // This label is longer than the 12 columns given to labels, so it brings its own space before
  // the value.
  if (const std::string bb = jsonx::Str(v, "businessBudget"); !bb.empty())
    line("Business budget: ",
         h.m(bb) + " (left " + h.m(difference(bb, jsonx::Str(v, "businessSpent"))) + ")");
  if (jsonx::Obj(v, "income"))
    line("Income:",
         h.m(jsonx::Str(v, "income", "total")) + " (" + jsonx::Str(v, "income", "count") + ")");
  line("Days left:", jsonx::Str(v, "daysLeft"));
  if (const jsonx::Value& nw = jsonx::Get(v, "netWorth"); nw.isObject())
    line("Net worth:",
         money(jsonx::Str(nw, "netWorth"), jsonx::Str(nw, "currency")) + " (available wealth " +
             money(jsonx::Str(nw, "availableWealth"), jsonx::Str(nw, "currency")) + ")");
  if (jsonx::Num(v, "notMine", "count") > 0)
    line("Not mine:",
         h.m(jsonx::Str(v, "notMine", "total")) + " (" + jsonx::Str(v, "notMine", "count") + ")");
  d.print(a.out());
  w << '\n';
  table tb{.headers = {"CATEGORY", "SPENT", "BUDGET", "ID"}, .rows = {}, .right = {1, 2}};
  std::map<std::string, jsonx::Value> byId;
  for (const jsonx::Value& c : jsonx::List(v, "categories")) {
    // Filled before the check below, so that expenseTable can still find a category that the table
    // leaves out.
    byId[jsonx::Str(c, "id")] = c;
    if (!shown(c)) continue;
    cell name(jsonx::Str(c, "name"));
    if (jsonx::Str(c, "group") == "business") name += " (business)";
    const std::string id = jsonx::Str(c, "id");
    tb.rows.push_back({std::move(name), h.m(jsonx::Str(c, "spent")),
                       hasBudget(c) ? h.m(jsonx::Str(c, "budget")) : "—",
                       trimSpace(id).empty() ? "—" : id});
  }
  tb.print(w, a.out());
  if (const jsonx::Array& alerts = jsonx::List(v, "alerts"); !alerts.empty()) {
    w << "\nAlerts:\n";
    printers::printAlerts(a, alerts, "");
  }
  if (const jsonx::Array& recent = jsonx::List(v, "recent"); !recent.empty()) {
    w << "\nRecent (last 7 days):\n";
    printers::expenseTable(a, recent, h.currency, byId);
  }
}

}  // namespace

cell stackBar(const ui::Term& t, const std::vector<const jsonx::Value*>& cats, int width,
              double budget, double spent) {
  // Measuring against the larger of the two keeps the bar within its width when the budget is
  // overspent. With a width of 44, a budget of 1000 and 500 spent, a category of 250 gets 11
  // cells; with a budget of 400 and 1000 spent, it gets 11 as well.
  const double scale = std::max(budget, spent);
  // Neither a budget nor spending: an empty bar, and no division by zero below.
  if (scale <= 0) return bar(t, width, "", 0);
  cell out;
  int filled = 0;
  for (const jsonx::Value* c : cats) {
    const int n = static_cast<int>(std::trunc(jsonx::Num(*c, "spent") / scale * width));
    // A share smaller than one cell, or a negative one, draws nothing. A category that would run
    // past the width is passed over whole, so `filled` never exceeds `width` and the rest computed
    // below is never negative.
    if (n <= 0 || filled + n > width) continue;
    out += bar(t, n, jsonx::Str(*c, "colorKey"), 1.0);
    filled += n;
  }
  return out + bar(t, width - filled, "", 0);
}

void printHome(const kit::screen& a, const jsonx::Value& v, const kit::lookups&) {
  // The month refers to `v` and is used only within this call, while the answer is alive.
  const month h{.v = v};
  if (a.out().Color)
    dashboard(a, h);
  else
    plain(a, h);
  a.flush();
}

}  // namespace budgora::cmd::home
