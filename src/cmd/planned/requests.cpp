#include "cmd/planned/planned.h"

namespace budgora::cmd::planned {

void bindFilters(Command& c, filters& f) {
  c.flag(f.from, "from", "due on or after this date, YYYY-MM-DD (default: today)");
  c.flag(f.to, "to", "due on or before this date, YYYY-MM-DD");
  c.flag(f.all, "all", "include past items");
}

void bindFields(Command& c, fields& f, bool edit) {
  c.flag(f.date, "date", "when it is due, YYYY-MM-DD");
  if (edit) {
    c.flag(f.amount, "amount", "new amount");
    c.flag(f.description, "description", "new description");
  }
  c.flag(f.currency, "currency", "currency of the amount (default: your main currency)");
  c.flag(f.kind, "kind", "expense (default) or income").choices({"expense", "income"});
  c.flag(f.group, "group", "living (default) or business").choices({"living", "business"});
  c.flag(f.note, "note", "a note (\"\" clears it)");
}

Result<std::string> listPath(const Command& c, const filters& f) {
  if (auto ok = kit::checkRange(c, f.from, f.to); !ok) return fail(ok.error());
  return "planned-items" + query({"from", f.from, "to", f.to, "includePast", f.all ? "true" : ""});
}

Result<jsonx::Object> fieldsBody(const Command& c, const fields& f, bool edit) {
  kit::body b(c, edit);
  b.date("date", f.date, "dueOn");
  if (b.given("amount")) b.set("amount", amountArg(f.amount));
  b.raw("description", f.description, "description")
      .text("currency", asciiUpper(f.currency), "currency")
      .oneOf("kind", f.kind, "kind", {"expense", "income"})
      .oneOf("group", f.group, "group", {"living", "business"})
      .nullable("note", f.note, "note");
  return edit ? b.takeChange() : b.take();
}

}  // namespace budgora::cmd::planned
