/*
 * Builds the requests of the planned commands from their flags. Add and edit go through
 * fieldTable, whose rules write each flag to the body, with dueDate as the one rule that depends
 * on which of the two is running. The listing goes through bindFilters and then listPath, which
 * checks the dates before it builds the path.
 */
#include "cmd/planned/planned.h"

namespace budgora::cmd::planned {

namespace {

const std::vector<std::string> kKinds = {"expense", "income"};
const std::vector<std::string> kGroups = {"living", "business"};

// A planned item is nothing without the day it is due: add refuses to go on
// without --date before anything else is looked at.
void dueDate(kit::body& b, std::string_view flag, std::string_view key, const std::string& text,
             bool) {
  // Asks whether the flag was given and not whether its text is empty, so --date "" still reaches
  // the date rule below. On edit a missing date is no error.
  if (!b.edit() && !b.given(flag)) {
    // Records the error and stops, so the date rule isn't also run on a missing value.
    b.check(fail(usagef(b.command(), "pass --date YYYY-MM-DD (when it is due)")));
    return;
  }
  b.date(flag, text, key);
}

}  // namespace

const kit::table<fields>& fieldTable() {
  using kit::on;
  using kit::rule;
  // The date comes first so that its absence is reported ahead of a bad currency or kind. The
  // table is static, which keeps the pointer taken by newPlannedCmd valid.
  static const kit::table<fields> kTable = {
      {.flag = "date",
       .member = &fields::date,
       .help = "when it is due, YYYY-MM-DD",
       .key = "dueOn",
       .how = rule::custom(dueDate)},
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
      {.flag = "currency",
       .member = &fields::currency,
       .help = "currency of the amount (default: your main currency)",
       .key = "currency",
       .how = rule::upper()},
      // The help words the choices its own way, so no {choices} here.
      {.flag = "kind",
       .member = &fields::kind,
       .help = "expense (default) or income",
       .key = "kind",
       .how = rule::oneOf(kKinds)},
      {.flag = "group",
       .member = &fields::group,
       .help = "living (default) or business",
       .key = "group",
       .how = rule::oneOf(kGroups)},
      {.flag = "note",
       .member = &fields::note,
       .help = "a note (\"\" clears it)",
       .key = "note",
       .how = rule::nullable()},
  };
  return kTable;
}

void bindFilters(Command& c, filters& f) {
  // The default named in the help is not filled in here; without the flag, from stays empty.
  c.flag(f.from, "from", "due on or after this date, YYYY-MM-DD (default: today)");
  c.flag(f.to, "to", "due on or before this date, YYYY-MM-DD");
  c.flag(f.all, "all", "include past items");
}

Result<std::string> listPath(const Command& c, const filters& f) {
  // A bad range returns its usage error from here, before a path exists.
  TRY(kit::checkRange(c, f.from, f.to));
  // With --from 2027-01-01 --all the query gets that date and includePast=true; without --all the
  // includePast value is an empty string.
  return kPlanned.path + query({"from", f.from, "to", f.to, "includePast", f.all ? "true" : ""});
}

}  // namespace budgora::cmd::planned
