/*
 * Declares the flags of the timeline and projection commands, checks them and turns them into
 * request paths; it also prints the alerts. For each command the bind function fills a flag
 * record, and the path function later reads that record, stops at the first failed check and
 * otherwise appends the query. Nothing here sends a request, so a bad flag is caught before the
 * network is used.
 */
#include <fmt/format.h>

#include "cmd/diagnosis/diagnosis.h"
#include "cmd/printers/printers.h"

namespace budgora::cmd::diagnosis {
namespace {

constexpr const char* kBasisHelp = "complete months the averages use: 3 (default) or 6";

// An empty basis sends none, and the service's default (3) applies.
Result<> checkBasis(const Command& c, std::string_view basis) {
  // Compared as text, so "03" is refused although it is the same number.
  if (!basis.empty() && basis != "3" && basis != "6")
    return fail(usagef(c, "--basis must be 3 or 6"));
  return {};
}

// The bound serves both the check and the message: 30 months pass for the timeline, where most is
// 36, and fail for the projection, with "--months must be 1-24".
Result<> checkMonths(const Command& c, int months, int most) {
  if (months < 1 || months > most) return fail(usagef(c, "--months must be 1-{}", most));
  return {};
}

}  // namespace

void bindTimeline(Command& c, timelineFlags& f) {
  c.flag(f.months, "months", "how many months, 1-36");
  c.flag(f.month, "month", "the last month, YYYY-MM (default: this month)");
  c.flag(f.basis, "basis", kBasisHelp).choices({"3", "6"});
}

Result<std::string> timelinePath(const Command& c, const timelineFlags& f) {
  TRY(checkMonths(c, f.months, 36));
  TRY(kit::checkMonth(c, "month", f.month));
  TRY(checkBasis(c, f.basis));
  const std::string months = std::to_string(f.months);
  // The list alternates key and value, so a new parameter has to be added as a pair.
  return "timeline" + query({"months", months, "month", f.month, "basis", f.basis});
}

void bindProjection(Command& c, projectionFlags& f) {
  c.flag(f.months, "months", "how many months ahead, 1-24");
  c.flag(f.basis, "basis", kBasisHelp).choices({"3", "6"});
  c.flag(f.income, "income", "what if the monthly income were this (main currency)");
  c.flag(f.spending, "spending", "what if the monthly spending were this (living + business)");
  c.flag(f.start, "start", "what if the money at hand today were this");
}

// Amounts stay text in the flag record, which keeps --income 0 (no income at all) apart from a
// flag that was not given.
Result<std::string> projectionPath(const Command& c, const projectionFlags& f) {
  TRY(checkMonths(c, f.months, 24));
  TRY(checkBasis(c, f.basis));
  const std::string months = std::to_string(f.months), income = amountArg(f.income),
                    spending = amountArg(f.spending), start = amountArg(f.start);
  // The keys differ from the flag names: --income is sent as monthlyIncome, --spending as
  // monthlySpending and --start as startBalance.
  return "projection" + query({"months", months, "basis", f.basis, "monthlyIncome", income,
                               "monthlySpending", spending, "startBalance", start});
}

void printAlerts(const kit::screen& s, const jsonx::Value& answer, const kit::lookups&) {
  const jsonx::Array& items = jsonx::List(answer, "items");
  if (items.empty()) {
    s.info("Nothing needs a look right now.");
    return;
  }
  // The namespace must be spelled out, as this function has the same name as the printer it calls.
  printers::printAlerts(s, items, "");
}

}  // namespace budgora::cmd::diagnosis
