/*
 * Holds the income kinds, the flags with their checks, the listing's path and the summary text.
 * kinds() is the one list behind the flag help, the accepted values and the order of the summary.
 * For a listing, bindFilters ties the flags to a filters record, checkFilters rejects bad values
 * and listPath turns the record into a query. fieldTable describes the flags that fill the body of
 * an add or edit.
 */
#include <fmt/format.h>

#include "cmd/income/income.h"

namespace budgora::cmd::income {

const std::vector<std::string>& kinds() {
  // Built on the first call and kept until the program ends, so the reference stays valid for
  // tables that hold on to it. The order matters, because summary() uses positions in this list.
  static const std::vector<std::string> kKinds = {"dividends", "salary", "services",
                                                  "interest",  "rent",   "other"};
  return kKinds;
}

namespace {

std::string kindList() { return fmt::format("{}", fmt::join(kinds(), ", ")); }

}  // namespace

void bindFilters(Command& c, filters& f) {
  kit::bindPeriod(c, f);
  c.flag(f.kind, "kind", "only this kind: " + kindList()).choices(kinds());
  c.flag(f.search, "search", "text in the description or note").shorthand('s');
  c.flag(f.account, "account", "only this account (name, id or last 4)");
  c.flag(f.importID, "import", "only income written by this statement import");
  c.flag(f.min, "min", "at least this amount (main currency)");
  c.flag(f.max, "max", "at most this amount (main currency)");
  kit::bindPage(c, f.page);
}

// Each entry ties a flag to a member of fields, to its key in the body and to the rule that
// converts it. Amount and description are limited to edit because add takes them as positional
// arguments. The {choices} mark in a help text is filled in by helpText from the rule's own list.
const kit::table<fields>& fieldTable() {
  using kit::on;
  using kit::rule;
  static const kit::table<fields> kTable = {
      {.flag = "date",
       .member = &fields::date,
       .help = "date it came in, YYYY-MM-DD (default: today)",
       .key = "occurredOn",
       .how = rule::date(),
       .editHelp = "new date, YYYY-MM-DD"},
      {.flag = "currency",
       .member = &fields::currency,
       .help = "currency of the amount (default: your main currency; converted at that day's "
               "rate)",
       .key = "currency",
       .how = rule::upper(),
       .editHelp = "currency of --amount (default: your main currency)"},
      {.flag = "kind",
       .member = &fields::kind,
       .help = "kind: {choices} (default other)",
       .key = "kind",
       .how = rule::oneOf(kinds())},
      {.flag = "account",
       .member = &fields::account,
       .help = "the account it went into (name, id or last 4)",
       .key = "accountId",
       .how = rule::ref(nouns::account),
       .editHelp = "the account it went into (name, id or last 4; \"none\" clears it)"},
      {.flag = "note",
       .member = &fields::note,
       .help = "a note (\"\" clears it)",
       .key = "note",
       .how = rule::nullable()},
      {.flag = "amount",
       .member = &fields::amount,
       .help = "new amount",
       .key = "amount",
       .how = rule::amount(amountArg),
       .verbs = on::edit},
      {.flag = "description",
       .member = &fields::description,
       .help = "new description",
       .key = "description",
       .how = rule::raw(),
       .verbs = on::edit},
  };
  return kTable;
}

Result<> checkFilters(const Command& c, const filters& f) {
  // All three checks run while the list is built, in this order. Passing the plain number selects
  // the checkLimit overload with the fixed range 1-200. The --min, --max and --search values are
  // not checked here and go into the query as typed.
  return kit::firstFailure({
      kit::checkLimit(c, f.page.limit),
      kit::checkPeriod(c, f),
      kit::checkChoice(c, "kind", f.kind, kinds()),
  });
}

std::string listPath(const filters& f, std::string_view accountID) {
  // Only the period, the search and the import stop the default month. So --kind salary alone
  // lists this month's salary, while --search refund leaves the month empty and is not bound to
  // this month.
  const std::string month = kit::effectiveMonth(f.month, {f.from, f.to, f.search, f.importID});
  return "income" + query({"month", month, "from", f.from, "to", f.to, "kind", f.kind, "q",
                           f.search, "accountId", accountID, "importId", f.importID, "minAmount",
                           f.min, "maxAmount", f.max});
}

// Each amount goes into the total and into the sum at its kind's position. A salary of 10000 and
// dividends of 120 give a total of 10120, with dividends named first whatever the order of the
// items. An item of a kind outside the list counts in the total but gets no part of its own.
std::string summary(const jsonx::Array& items, std::string_view currency) {
  kit::decimalSum total;
  std::vector<kit::decimalSum> byKind(kinds().size());
  // Records that a kind occurred, so a kind whose amounts add up to zero is still listed.
  std::vector<bool> seen(kinds().size());
  for (const jsonx::Value& it : items) {
    const std::string amount = jsonx::Str(it, "amount");
    total.add(amount);
    for (size_t k = 0; k < kinds().size(); ++k)
      if (jsonx::Str(it, "kind") == kinds()[k]) {
        byKind[k].add(amount);
        seen[k] = true;
      }
  }
  std::vector<std::string> parts;
  for (size_t k = 0; k < kinds().size(); ++k)
    if (seen[k]) parts.push_back(kinds()[k] + " " + money(byKind[k].text(), currency));
  std::string line =
      fmt::format("{} income · total {}", items.size(), money(total.text(), currency));
  // With no items, or none of a known kind, the brackets are left out instead of being printed
  // empty.
  if (!parts.empty()) line += fmt::format(" ({})", fmt::join(parts, ", "));
  return line;
}

}  // namespace budgora::cmd::income
