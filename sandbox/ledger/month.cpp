/*
 * Adds up one month of expenses and reads the budgets to set against them. sumMonth() makes a
 * single pass over the ledger, and spentIn() and shownCategories() then answer from its result
 * without reading the expenses again. Amounts stay integers in hundredths, and an unset budget
 * travels as nullopt until amountOrNull() turns it into null.
 */
#include "sandbox/ledger/month.h"

#include <fmt/format.h>

#include <algorithm>

#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/money.h"

namespace budgora::sandbox {

MonthSums sumMonth(const Ledger& l, std::string_view month) {
  MonthSums s;
  s.month = std::string(month);
  for (const auto& e : l.expenses()) {
    // A prefix test: "2024-05" takes in "2024-05-17". An empty month would match every expense.
    if (!std::string_view(e->occurredOn).starts_with(month)) continue;
    const int64_t amount = e->kind == "refund" ? -e->amount : e->amount;
    // Skipping the rest keeps these out of byCategory as well as out of both group totals. A
    // refund lowers the sum but still raises the count.
    if (e->owner == "other") {
      s.notMine += amount;
      ++s.notMineCount;
      continue;
    }
    s.byCategory[e->categoryId] += amount;
    // An expense whose category is not found counts as living, so total() still includes it.
    const jsonx::Object* c = l.category(e->categoryId);
    (c && textOf(*c, "group") == "business" ? s.business : s.living) += amount;
  }
  return s;
}

namespace {

// A member that is absent, not a text or not a plain amount reads as unset. So does a negative
// one, as the parser takes no sign.
std::optional<int64_t> amountMember(const jsonx::Object& o, std::string_view key) {
  const jsonx::Value* v = o.find(key);
  const std::string* text = v ? v->asString() : nullptr;
  if (!text) return std::nullopt;
  return money::parseAmount(*text);
}

}  // namespace

BudgetTotals budgetTotals(const Ledger& l) {
  const jsonx::Object* b = findItem(l.items("budgets"), kBudgetId);
  if (!b) return {};
  // The order follows the struct: the stored "total" is the living budget, not the sum of both.
  return {amountMember(*b, "total"), amountMember(*b, "businessTotal")};
}

std::optional<int64_t> categoryBudget(const jsonx::Object& category) {
  return amountMember(category, "budget");
}

jsonx::Value amountOrNull(std::optional<int64_t> minor) {
  return minor ? jsonx::Value(money::formatAmount(*minor)) : jsonx::Value();
}

jsonx::Value share(int64_t part, int64_t whole) {
  // The sign is set aside because n / 10000 is 0 for shares below one and would lose it. For -1 of
  // 8, n is 1250 and the text "-0.1250".
  const bool negative = part < 0;
  const __int128 p = negative ? -__int128(part) : __int128(part);
  // Adding `whole` before dividing by twice `whole` rounds halves up: 2 of 3 gives 40003 / 6 =
  // 6667, or "0.6667". The wide type keeps the multiplication by 20000 from overflowing.
  const __int128 tenThousandths = (p * 10000 * 2 + whole) / (2 * __int128(whole));
  const auto n = static_cast<int64_t>(tenThousandths);
  return jsonx::Value::number(fmt::format("{}{}.{:04}", negative ? "-" : "", n / 10000, n % 10000));
}

std::vector<const jsonx::Object*> shownCategories(const Ledger& l, const MonthSums& s) {
  std::vector<const jsonx::Object*> all, out;
  for (const auto& c : l.items("categories")) all.push_back(&c);
  const auto& inOrder = findCollection("categories")->order;
  std::ranges::stable_sort(
      all, [&](const jsonx::Object* a, const jsonx::Object* b) { return inOrder(*a, *b); });
  // Tests for an entry, not for a nonzero sum, so an archived category whose refunds cancel its
  // spending still shows.
  for (const jsonx::Object* c : all)
    if (!flagOf(*c, "archived") || s.byCategory.contains(textOf(*c, "id"))) out.push_back(c);
  return out;
}

int64_t spentIn(const MonthSums& s, const jsonx::Object& category) {
  auto it = s.byCategory.find(textOf(category, "id"));
  return it == s.byCategory.end() ? 0 : it->second;
}

std::string groupOf(const jsonx::Object& category) {
  return textOf(category, "group") == "business" ? "business" : "living";
}

Result<std::string> monthParam(const Query& q, int64_t nowMs) {
  auto it = q.find("month");
  // An empty parameter means the same as none. The first seven characters of a day are its
  // YYYY-MM.
  if (it == q.end() || it->second.empty()) return calendar::dayOf(nowMs).substr(0, 7);
  if (!calendar::isMonth(it->second)) return fail("month must be YYYY-MM");
  return it->second;
}

}  // namespace budgora::sandbox
