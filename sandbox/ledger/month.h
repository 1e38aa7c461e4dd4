// One month of the ledger added up, in hundredths: what the budget report and
// the home answer are computed from. Refunds subtract; "not mine" expenses are
// kept apart from every total.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jsonx/jsonx.h"
#include "sandbox/ledger/ledger.h"

namespace budgora::sandbox {

struct MonthSums {
  std::string month;  // YYYY-MM
  std::map<std::string, int64_t, std::less<>> byCategory;
  int64_t living = 0, business = 0;  // spent, by the category's group
  int64_t notMine = 0, notMineCount = 0;
  int64_t total() const { return living + business; }
};

// The expenses whose day lies in `month`.
MonthSums sumMonth(const Ledger& l, std::string_view month);

// The stored living and business totals (the one "budgets" item), nullopt when unset.
struct BudgetTotals {
  std::optional<int64_t> living, business;
};
BudgetTotals budgetTotals(const Ledger& l);
// The id of the one item of the "budgets" collection.
inline constexpr std::string_view kBudgetId = "month";

// A category's monthly budget, nullopt when it has none.
std::optional<int64_t> categoryBudget(const jsonx::Object& category);

// Hundredths as the API's decimal text, or null for none.
jsonx::Value amountOrNull(std::optional<int64_t> minor);
// part / whole as a JSON number with four decimals, rounded half up (whole > 0).
jsonx::Value share(int64_t part, int64_t whole);

// The categories a month shows, in listing order: those not archived, and
// archived ones with spending in the month.
std::vector<const jsonx::Object*> shownCategories(const Ledger& l, const MonthSums& s);
// What the month spent in the category.
int64_t spentIn(const MonthSums& s, const jsonx::Object& category);
// "business" or "living" (a missing group is living).
std::string groupOf(const jsonx::Object& category);

// The month asked for ("month" in the query) or the current one; a validation
// error for a malformed one.
Result<std::string> monthParam(const Query& q, int64_t nowMs);

}  // namespace budgora::sandbox
