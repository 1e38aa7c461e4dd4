#include "cmd/expenses/expenses.h"

namespace budgora::cmd::expenses {

void bindFilters(Command& c, filters& f) {
  kit::bindPeriod(c, f);
  c.flag(f.category, "category", "only this category (name or id)");
  c.flag(f.owner, "owner", "mine (default), other (\"Not mine\") or all")
      .choices({"mine", "other", "all"});
  c.flag(f.search, "search", "text in the description or note").shorthand('s');
  c.flag(f.min, "min", "at least this amount (main currency)");
  c.flag(f.max, "max", "at most this amount (main currency)");
  c.flag(f.kind, "kind", "expense or refund").choices({"expense", "refund"});
  c.flag(f.importID, "import", "only expenses written by this statement import");
  c.flag(f.group, "group", "only living or business categories").choices({"living", "business"});
  c.flag(f.account, "account", "only this account (name, id or last 4)");
  kit::bindPage(c, f.page);
}

void bindFields(Command& c, fields& f, bool edit) {
  c.flag(f.date, "date",
         edit ? "new date, YYYY-MM-DD" : "date it happened, YYYY-MM-DD (default: today)");
  c.flag(f.currency, "currency",
         edit ? "currency of --amount (default: your main currency; converted at that day's rate)"
              : "currency of the amount (default: your main currency; converted at that day's "
                "rate)");
  c.flag(f.category, "category",
         edit ? "move it to this category (name or id)" : "category name or id (default: Other)");
  c.flag(f.note, "note", "a note");
  c.flag(f.refund, "refund", "money back (subtracted from totals)");
  c.flag(f.notMine, "not-mine", "someone else's expense (left out of totals)");
  c.flag(f.label, "label", "whose it is, for a \"Not mine\" expense");
  c.flag(f.account, "account",
         edit ? "the account or card it was paid from (name, id or last 4; \"none\" clears it)"
              : "the account or card it was paid from (name, id or last 4)");
  if (!edit) return;
  c.flag(f.amount, "amount", "new amount");
  c.flag(f.description, "description", "new description");
  c.flag(f.mine, "mine", "mark it as yours again");
  c.flag(f.expense, "expense", "mark a refund as an ordinary expense again");
}

Result<> checkFilters(const Command& c, const filters& f) {
  return kit::firstFailure({
      kit::checkLimit(c, f.page.limit),
      kit::checkPeriod(c, f),
      kit::checkChoice(c, "owner", f.owner, {"mine", "other", "all"}),
      kit::checkChoice(c, "kind", f.kind, {"expense", "refund"}),
      kit::checkChoice(c, "group", f.group, {"living", "business"}),
  });
}

std::string listPath(const filters& f, std::string_view categoryID, std::string_view accountID) {
  const std::string month = kit::effectiveMonth(f.month, {f.from, f.to, f.search, f.importID});
  return "expenses" +
         query({"month",      month,      "from",      f.from,  "to",        f.to,
                "categoryId", categoryID, "owner",     f.owner, "q",         f.search,
                "minAmount",  f.min,      "maxAmount", f.max,   "kind",      f.kind,
                "importId",   f.importID, "group",     f.group, "accountId", accountID});
}

std::string netOf(const jsonx::Array& items) {
  kit::decimalSum net;
  for (const jsonx::Value& it : items)
    net.add(jsonx::Str(it, "amount"), jsonx::Str(it, "kind") == "refund");
  return net.text();
}

Result<jsonx::Object> fieldsBody(const Context& ctx, const app& a, const Command& c,
                                 const fields& f, bool edit) {
  auto category = [&](std::string_view w) { return a.categoryID(ctx, c, w); };
  auto account = [&](std::string_view w) { return a.accountRef(ctx, c, w); };
  kit::body b(c, edit);
  if (!f.date.empty() && (!edit || b.given("date"))) b.check(kit::checkDate(c, "date", f.date));
  b.text("date", f.date, "occurredOn")
      .text("currency", asciiUpper(f.currency), "currency")
      .id("category", f.category, "categoryId", category)
      .nullable("note", f.note, "note")
      .ref("account", f.account, "accountId", account)
      .whenOn("refund", f.refund, "kind", "refund");
  if (edit) b.whenGiven("expense", "kind", "expense");
  b.whenOn("not-mine", f.notMine, "owner", "other");
  if (edit && b.given("mine") && f.mine) b.set("owner", "mine").set("otherLabel", nullptr);
  b.nullable("label", f.label, "otherLabel");
  if (!edit && b.given("label")) b.set("owner", "other");
  if (edit) b.raw("amount", f.amount, "amount").raw("description", f.description, "description");
  return edit ? b.takeChange() : b.take();
}

}  // namespace budgora::cmd::expenses
