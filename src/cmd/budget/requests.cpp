/*
 * Builds the body of the budget write from the flags of `budget set`. A total goes in only when
 * its flag was given, as an amount or as null, while the categories list goes in even when empty.
 * The first malformed entry or unresolved name ends the build with an error.
 */
#include "cmd/budget/budget.h"

namespace budgora::cmd::budget {
namespace {

// null for a blank text or "none", else the text made by `made`.
jsonx::Value amountOrNone(std::string_view text, std::string (*made)(std::string_view)) {
  if (clears(text)) return nullptr;
  return made(text);
}

std::string trimmed(std::string_view s) { return std::string(trimSpace(s)); }

}  // namespace

Result<jsonx::Object> setBody(const Command& c, const setFlags& f,
                              const std::function<Result<std::string>(std::string_view)>& resolve) {
  // Asks whether the flag was given, not whether its text is empty, so a blank --total still
  // counts and sends null.
  const bool total = c.changed("total"), business = c.changed("business");
  if (!total && !business && f.categories.empty())
    return fail(usagef(c, "pass --total, --business and/or --category name=amount"));
  jsonx::Object body;
  if (total) body.set("total", amountOrNone(f.total, amountArg));
  if (business) body.set("businessTotal", amountOrNone(f.business, amountArg));
  jsonx::Array entries;
  for (const std::string& entry : f.categories) {
    // Splits at the first "=": "Pets=80" gives "Pets" and "80", and a further "=" would stay in
    // the amount.
    const size_t eq = entry.find('=');
    if (eq == std::string::npos || trimSpace(entry.substr(0, eq)).empty())
      return fail(usagef(c, "--category {} must be name=amount", quote(entry)));
    jsonx::Object o;
    o.set("id", TRY(resolve(entry.substr(0, eq))));
    o.set("budget", amountOrNone(entry.substr(eq + 1), trimmed));
    entries.emplace_back(std::move(o));
  }
  body.set("categories", std::move(entries));
  return body;
}

}  // namespace budgora::cmd::budget
