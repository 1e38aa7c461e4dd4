/*
 * Turns the flags of the subscriptions commands into what the service is asked: the listing's path
 * with its query, and two tables that tie each flag to a record member, a body key and the rule
 * that reads its value. bindList attaches a record to the listing's command, and listPath, which
 * reads that record, gives a meaningful path only once the command line has been parsed. Both
 * tables are built once and handed out by reference, so the flags offered and the body sent come
 * from the same rows.
 */
#include <string>

#include "cmd/subscriptions/subscriptions.h"

namespace budgora::cmd::subscriptions {

std::string periodShort(std::string_view period) {
  if (period == "monthly") return "mo";
  if (period == "yearly") return "yr";
  if (period == "weekly") return "wk";
  if (period == "quarterly") return "qtr";
  return std::string(period);
}

namespace {

// "all" is a filter for the listing, not a state a subscription can be in, so edit's --status is
// checked against kStatuses, which lacks it.
const std::vector<std::string> kListStatuses = {"active", "paused", "cancelled", "all"};
const std::vector<std::string> kStatuses = {"active", "paused", "cancelled"};

}  // namespace

void bindList(Command& c, listFlags& f) {
  c.flag(f.status, "status", "active, paused, cancelled or all (default all)")
      .choices({"active", "paused", "cancelled", "all"});
  c.flag(f.renewing, "renewing", "only active ones renewing within this many days (e.g. 14)");
}

Result<std::string> listPath(const Command& c, const listFlags& f) {
  TRY(kit::checkChoice(c, "status", f.status, kListStatuses));
  // What counts is whether the flag was typed, not its value: 0 is both the default and an
  // accepted number, so `--renewing 0` must differ from no flag at all. With 14 typed, days
  // becomes "14"; without the flag it is empty.
  const bool renewing = c.changed("renewing");
  if (renewing && (f.renewing < 0 || f.renewing > 366))
    return fail(usagef(c, "--renewing must be 0-366 days"));
  const std::string days = renewing ? std::to_string(f.renewing) : "";
  return kSubscription.path + query({"status", f.status, "renewingWithin", days});
}

// The name, amount and status rows are limited to edit; add takes the first two as arguments,
// through fromArgs. A row without .verbs serves both commands.
const kit::table<subFields>& fieldTable() {
  using kit::on;
  using kit::rule;
  // Every field counts when its flag is on the command line, on add as on
  // edit: a blank --category or --account sends null either way.
  static const kit::table<subFields> kTable = {
      {.flag = "name",
       .member = &subFields::name,
       .help = "new name",
       .key = "name",
       .how = rule::raw(),
       .verbs = on::edit},
      {.flag = "amount",
       .member = &subFields::amount,
       .help = "new amount",
       .key = "amount",
       .how = rule::amount(amountArg),
       .verbs = on::edit},
      {.flag = "status",
       .member = &subFields::status,
       .help = "active, paused or cancelled",
       .key = "status",
       .how = rule::oneOf(kStatuses),
       .verbs = on::edit},
      {.flag = "currency",
       .member = &subFields::currency,
       .help = "currency of the amount (default: your main currency)",
       .key = "currency",
       .how = rule::upper()},
      {.flag = "period",
       .member = &subFields::period,
       .help = "monthly (default), yearly, quarterly or weekly",
       .key = "period",
       .how = rule::oneOf(kPeriods)},
      {.flag = "next-renewal",
       .member = &subFields::next,
       .help = "the next renewal date, YYYY-MM-DD (\"none\" clears it)",
       .key = "nextRenewal",
       .how = rule::dateOrNone()},
      {.flag = "category",
       .member = &subFields::category,
       .help = "category name or id (\"none\" clears it)",
       .key = "categoryId",
       .how = rule::refOrNull(nouns::category)},
      {.flag = "account",
       .member = &subFields::account,
       .help = "the account or card it is charged to (\"none\" clears it)",
       .key = "accountId",
       .how = rule::refOrNull(nouns::account)},
      {.flag = "match",
       .member = &subFields::match,
       .help = "text that appears in its charges (\"\" clears it)",
       .key = "matchText",
       .how = rule::nullable()},
      {.flag = "note",
       .member = &subFields::note,
       .help = "a note (\"\" clears it)",
       .key = "note",
       .how = rule::nullable()},
  };
  return kTable;
}

const kit::table<cancelFields>& cancelTable() {
  using kit::rule;
  // Initialised on the first call, not at program start; later calls return the same object, so
  // the reference stays good for the rest of the run.
  static const kit::table<cancelFields> kTable = {
      // Without a date the service takes today.
      {.flag = "date",
       .member = &cancelFields::date,
       .help = "the day it was cancelled, YYYY-MM-DD (default: today)",
       .key = "cancelledOn",
       .how = rule::looseDate()},
      {.flag = "protocol",
       .member = &cancelFields::protocol,
       .help = "the cancellation protocol / confirmation number",
       .key = "cancellationProtocol",
       .how = rule::nullable()},
  };
  return kTable;
}

}  // namespace budgora::cmd::subscriptions
