#include <fmt/format.h>

#include "cmd/income/income.h"

namespace budgora::cmd::income {

const std::vector<std::string>& kinds() {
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

void bindFields(Command& c, fields& f, bool edit) {
  c.flag(f.date, "date",
         edit ? "new date, YYYY-MM-DD" : "date it came in, YYYY-MM-DD (default: today)");
  c.flag(f.currency, "currency",
         edit ? "currency of --amount (default: your main currency)"
              : "currency of the amount (default: your main currency; converted at that day's "
                "rate)");
  c.flag(f.account, "account",
         edit ? "the account it went into (name, id or last 4; \"none\" clears it)"
              : "the account it went into (name, id or last 4)");
  c.flag(f.kind, "kind", "kind: " + kindList() + " (default other)").choices(kinds());
  c.flag(f.note, "note", "a note (\"\" clears it)");
  if (!edit) return;
  c.flag(f.amount, "amount", "new amount");
  c.flag(f.description, "description", "new description");
}

Result<> checkFilters(const Command& c, const filters& f) {
  return kit::firstFailure({
      kit::checkLimit(c, f.page.limit),
      kit::checkPeriod(c, f),
      kit::checkChoice(c, "kind", f.kind, kinds()),
  });
}

std::string listPath(const filters& f, std::string_view accountID) {
  const std::string month = kit::effectiveMonth(f.month, {f.from, f.to, f.search, f.importID});
  return "income" + query({"month", month, "from", f.from, "to", f.to, "kind", f.kind, "q",
                           f.search, "accountId", accountID, "importId", f.importID, "minAmount",
                           f.min, "maxAmount", f.max});
}

Result<jsonx::Object> fieldsBody(const Context& ctx, const app& a, const Command& c,
                                 const fields& f, bool edit) {
  auto account = [&](std::string_view w) { return a.accountRef(ctx, c, w); };
  kit::body b(c, edit);
  b.date("date", f.date, "occurredOn")
      .text("currency", asciiUpper(f.currency), "currency")
      .oneOf("kind", f.kind, "kind", kinds())
      .ref("account", f.account, "accountId", account)
      .nullable("note", f.note, "note");
  if (!edit) return b.take();
  if (b.given("amount")) b.set("amount", amountArg(f.amount));
  b.raw("description", f.description, "description");
  return b.takeChange();
}

std::string summary(const jsonx::Array& items, std::string_view currency) {
  kit::decimalSum total;
  std::vector<kit::decimalSum> byKind(kinds().size());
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
  if (!parts.empty()) line += fmt::format(" ({})", fmt::join(parts, ", "));
  return line;
}

}  // namespace budgora::cmd::income
