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

void listFlags::bind(Command& c) {
  c.flag(status, "status", "active, paused, cancelled or all (default all)")
      .choices({"active", "paused", "cancelled", "all"});
  c.flag(renewing, "renewing", "only active ones renewing within this many days (e.g. 14)");
}

Result<> checkList(const Command& c, const listFlags& f) {
  if (auto ok = kit::checkChoice(c, "status", f.status, {"active", "paused", "cancelled", "all"});
      !ok)
    return ok;
  if (c.changed("renewing") && (f.renewing < 0 || f.renewing > 366))
    return fail(usagef(c, "--renewing must be 0-366 days"));
  return {};
}

std::string listPath(const Command& c, const listFlags& f) {
  const std::string days = c.changed("renewing") ? std::to_string(f.renewing) : "";
  return kSubscription.path + query({"status", f.status, "renewingWithin", days});
}

void subFlags::bind(Command& c, bool edit) {
  if (edit) {
    c.flag(name, "name", "new name");
    c.flag(amount, "amount", "new amount");
    c.flag(status, "status", "active, paused or cancelled")
        .choices({"active", "paused", "cancelled"});
  }
  c.flag(currency, "currency", "currency of the amount (default: your main currency)");
  c.flag(period, "period", "monthly (default), yearly, quarterly or weekly").choices(kPeriods);
  c.flag(next, "next-renewal", "the next renewal date, YYYY-MM-DD (\"none\" clears it)");
  c.flag(category, "category", "category name or id (\"none\" clears it)");
  c.flag(account, "account", "the account or card it is charged to (\"none\" clears it)");
  c.flag(match, "match", "text that appears in its charges (\"\" clears it)");
  c.flag(note, "note", "a note (\"\" clears it)");
}

Result<> checkSub(const Command& c, const subFlags& f) {
  if (c.changed("status"))
    if (auto ok = oneOfFlag(c, "status", f.status, {"active", "paused", "cancelled"}); !ok)
      return ok;
  if (c.changed("period"))
    if (auto ok = oneOfFlag(c, "period", f.period, kPeriods); !ok) return ok;
  auto day = kit::body(c, true).dateOrNone("next-renewal", f.next, "nextRenewal").take();
  if (!day) return fail(day.error());
  return {};
}

Result<jsonx::Object> subBody(const Context& ctx, const app& a, const Command& c,
                              const subFlags& f) {
  auto category = [&](std::string_view w) -> Result<std::optional<std::string>> {
    if (clears(trimSpace(w))) return std::optional<std::string>();
    auto id = a.categoryID(ctx, c, w);
    if (!id) return fail(id.error());
    return std::optional<std::string>(std::move(*id));
  };
  auto account = [&](std::string_view w) { return a.accountRef(ctx, c, w); };
  // Every field counts when its flag is on the command line, on add as on edit.
  kit::body b(c, true);
  b.check(checkSub(c, f))
      .raw("name", f.name, "name")
      .whenGiven("amount", "amount", amountArg(f.amount))
      .raw("status", f.status, "status")
      .text("currency", asciiUpper(f.currency), "currency")
      .raw("period", f.period, "period")
      .dateOrNone("next-renewal", f.next, "nextRenewal")
      .ref("category", f.category, "categoryId", category)
      .ref("account", f.account, "accountId", account)
      .nullable("match", f.match, "matchText")
      .nullable("note", f.note, "note");
  return b.take();
}

void cancelFlags::bind(Command& c) {
  c.flag(date, "date", "the day it was cancelled, YYYY-MM-DD (default: today)");
  c.flag(protocol, "protocol", "the cancellation protocol / confirmation number");
}

Result<jsonx::Object> cancelBody(const Command& c, const cancelFlags& f) {
  kit::body b(c, true);
  b.check(kit::checkDate(c, "date", f.date))
      .set("status", "cancelled")
      .text("date", f.date, "cancelledOn")
      .nullable("protocol", f.protocol, "cancellationProtocol");
  return b.take();
}

}  // namespace budgora::cmd::subscriptions
