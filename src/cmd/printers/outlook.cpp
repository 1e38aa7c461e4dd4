// The timeline and the projection: shown by their own commands and, under a
// report's heading, by the "cash-flow" and "projection" reports.
#include <fmt/format.h>

#include "cmd/printers/printers.h"

namespace budgora::cmd::printers {
namespace {

// "25%" for a savings rate, "—" when the service could not compute one.
std::string savedText(const jsonx::Value& row) {
  // Looks the field up by pointer to tell a missing or null rate from a real zero: the first two
  // give a dash, while a rate of 0 goes on to percentOr.
  const jsonx::Value* rate = jsonx::Obj(row) ? jsonx::Obj(row)->find("savingsRate") : nullptr;
  if (!rate || rate->isNull()) return "—";
  return percentOr(*rate);
}

// The star marks a partial month. Its meaning is given by the footnote under each table, and
// differs: the timeline's partial month covers the days so far, the projection's the days left.
cell monthCell(const jsonx::Value& m) {
  return cell(jsonx::Str(m, "month")) + (jsonx::Bool(m, "partial") ? "*" : "");
}

// Red with colour when the amount is below zero.
cell redWhenNegative(const ui::Term& t, std::string_view amount, std::string_view currency) {
  // The sign is read from the raw amount and not from the formatted text, so it doesn't matter
  // where money puts the currency.
  cell shown(money(amount, currency));
  return amount.starts_with('-') ? styled(t, &ui::Term::Red, shown) : shown;
}

// Writes up to three lines, each from its own section of the document; a section that isn't an
// object is skipped without affecting the others. It doesn't flush, which is left to
// printTimeline.
void timelineFooter(const kit::screen& s, const jsonx::Value& doc, const std::string& cur) {
  const ui::Term& t = s.out();
  std::ostream& w = s.stream();
  if (const jsonx::Value& a = jsonx::Get(doc, "averages"); a.isObject())
    w << fmt::format(
        "Average of {} months: income {} · living {} · business {} · net {} · saved {}\n",
        cell(jsonx::Str(a, "basis")).str(), money(jsonx::Str(a, "income"), cur),
        money(jsonx::Str(a, "living"), cur), money(jsonx::Str(a, "business"), cur),
        money(jsonx::Str(a, "net"), cur), savedText(a));
  if (const jsonx::Value& l = jsonx::Get(doc, "liquid"); l.isObject()) {
    // Stays empty for a fresh balance, so the line below reads on without a gap.
    const std::string old =
        jsonx::Bool(l, "stale")
            ? t.Yellow(" (an old balance: set a new one with `budgora accounts balance set`)")
            : "";
    w << fmt::format("Money at hand: {} (as of {}){} · card debt {}\n",
                     money(jsonx::Str(l, "total"), cur), cell(jsonx::Str(l, "asOf")).str(), old,
                     money(jsonx::Str(l, "cardDebt"), cur));
  }
  if (const jsonx::Value& r = jsonx::Get(doc, "runway"); r.isObject()) {
    // A null months has two meanings, told apart by incomeSource: with "none" the runway can't be
    // known, otherwise money isn't running out. The figures are printed as received and nothing is
    // divided here; months 8, liquid 12000 and outflow 1500 read as 8 months, with the two amounts
    // in brackets as the explanation.
    const bool months = !jsonx::IsNull(r, "months");
    if (!months && jsonx::Str(r, "incomeSource") == "none")
      w << "Runway: unknown (no income recorded or set; `budgora profile income <amount>`)\n";
    else if (months)
      w << fmt::format("Runway: {} months ({} at hand / {} a month)\n",
                       cell(jsonx::Str(r, "months")).str(), money(jsonx::Str(r, "liquid"), cur),
                       money(jsonx::Str(r, "monthlyOutflow"), cur));
    else
      w << "Runway: not burning money (net is not negative on average)\n";
  }
}

}  // namespace

// The currency comes from the document itself, so no lookups are needed.
void printTimeline(const kit::screen& s, const jsonx::Value& doc) {
  const ui::Term& t = s.out();
  const std::string cur = jsonx::Str(doc, "currency");
  table tb{.headers = {"MONTH", "INCOME", "LIVING", "BUSINESS", "NET", "SAVED", "AT HAND"},
           .rows = {},
           .right = {1, 2, 3, 4, 5, 6}};
  for (const jsonx::Value& m : jsonx::List(doc, "months")) {
    // An empty value becomes a dash in the last column, so a month without a known balance isn't
    // shown as an amount.
    const std::string atHand = jsonx::Str(m, "liquidEnd");
    tb.rows.push_back({monthCell(m), money(jsonx::Str(m, "income", "total"), cur),
                       money(jsonx::Str(m, "living"), cur), money(jsonx::Str(m, "business"), cur),
                       redWhenNegative(t, jsonx::Str(m, "net"), cur), savedText(m),
                       atHand.empty() ? "—" : money(atHand, cur)});
  }
  tb.print(s.stream(), t);
  // Printed even if no row has a star.
  s.stream() << t.Dim("* this month so far") << '\n';
  timelineFooter(s, doc, cur);
  s.flush();
}

// Prints in reading order: where the projection starts and what it assumes, the months, then the
// result with the planned items and notes that explain it. Everything goes to one stream and is
// flushed once at the end.
void printProjection(const kit::screen& s, const jsonx::Value& doc) {
  const ui::Term& t = s.out();
  std::ostream& w = s.stream();
  const std::string cur = jsonx::Str(doc, "currency");
  const jsonx::Value& start = jsonx::Get(doc, "start");
  const jsonx::Value& basis = jsonx::Get(doc, "basis");
  std::string source = jsonx::Str(start, "source");
  // The date joins the source inside the same brackets: a source "accounts" as of 2026-12-01 reads
  // "accounts, 2026-12-01".
  if (const std::string asOf = jsonx::Str(start, "asOf"); !asOf.empty()) source += ", " + asOf;
  w << fmt::format(
      "Start: {} ({}) · income {}/month ({}) · spending {}/month ({})\n",
      money(jsonx::Str(start, "balance"), cur), cell(source).str(),
      money(jsonx::Str(basis, "income"), cur), cell(jsonx::Str(basis, "incomeSource")).str(),
      money(jsonx::Str(basis, "spending"), cur), cell(jsonx::Str(basis, "spendingSource")).str());
  table tb{.headers = {"MONTH", "INCOME", "SPENDING", "PLANNED", "NET", "BALANCE"},
           .rows = {},
           .right = {1, 2, 3, 4, 5}};
  // Collects the items of all months while the rows are built, because they are printed as a
  // single line after the table.
  std::vector<std::string> planned;
  for (const jsonx::Value& m : jsonx::List(doc, "months")) {
    tb.rows.push_back(
        {monthCell(m), money(jsonx::Str(m, "income"), cur), money(jsonx::Str(m, "spending"), cur),
         signedPlain(jsonx::Str(m, "plannedNet"), cur), money(jsonx::Str(m, "net"), cur),
         redWhenNegative(t, jsonx::Str(m, "balance"), cur)});
    // The sign comes from the kind: an expense of 15000 due on 2027-02-10 gives the date, a minus
    // with the amount, then the description. Anything other than "income" gets the minus.
    for (const jsonx::Value& p : jsonx::List(m, "planned"))
      planned.push_back(fmt::format("{} {}{} {}", cell(jsonx::Str(p, "dueOn")).str(),
                                    jsonx::Str(p, "kind") == "income" ? "+" : "-",
                                    money(jsonx::Str(p, "amount"), cur),
                                    one(jsonx::Str(p, "description"), 50)));
  }
  tb.print(w, t);
  w << t.Dim("* the rest of this month") << '\n';
  // Starts a line that the next two conditions may extend with the lowest month and the first
  // month below zero; the newline is written only after both.
  w << "End: " << money(jsonx::Str(doc, "endBalance"), cur);
  if (const jsonx::Value& low = jsonx::Get(doc, "lowest"); low.isObject())
    w << fmt::format(" · lowest {} in {}", money(jsonx::Str(low, "balance"), cur),
                     cell(jsonx::Str(low, "month")).str());
  // An empty month means the balance has no such point to report, and the line ends without the
  // warning.
  if (const std::string below = jsonx::Str(doc, "belowZeroMonth"); !below.empty())
    w << " · " << t.Red("below zero in " + cell(below).str());
  w << '\n';
  // Left out when no month had planned items, so there is no bare heading.
  if (!planned.empty()) w << "Planned: " << fmt::format("{}", fmt::join(planned, "; ")) << '\n';
  for (const jsonx::Value& note : jsonx::List(doc, "notes"))
    w << t.Dim("· " + cell(jsonx::Str(note)).str()) << '\n';
  s.flush();
}

}  // namespace budgora::cmd::printers
