// The monthly budget: the living and business totals and the category
// budgets, written together as one change batch, and the two answers computed
// from a month of the ledger: the budget-vs-actual report and the home screen.
#include <fmt/format.h>

#include <algorithm>

#include "sandbox/http/router.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/money.h"
#include "sandbox/ledger/month.h"

namespace budgora::sandbox {
namespace {

Reply invalid(std::string_view message) {
  return apiError(400, "VALIDATION", std::string(message));
}

// A budget value as sent: null clears it, else an amount above zero.
Result<jsonx::Value> budgetValue(const jsonx::Value& v, std::string_view member) {
  // Null is a successful result that means "no budget"; only the failure below stops the write.
  if (v.isNull()) return jsonx::Value();
  const std::string* text = v.asString();
  auto minor = text ? money::parseAmount(*text) : std::nullopt;
  // Zero is refused because null is the one way to say there is no budget. An accepted amount is
  // formatted again from its parsed number, so equal amounts are stored as equal texts.
  if (!minor || *minor == 0)
    return fail(fmt::format("{} must be an amount above zero, or null", member));
  return jsonx::Value(money::formatAmount(*minor));
}

// Gives end() when no item has the id. The iterator lets the caller overwrite the item in place,
// but adding to or removing from the list may invalidate it.
Items::iterator findById(Items& items, std::string_view id) {
  return std::ranges::find_if(items, [&](const jsonx::Object& c) { return textOf(c, "id") == id; });
}

// The stored totals item with the members of `body` that name them applied.
Result<jsonx::Object> totalsAfter(const Ledger& l, const jsonx::Object& body) {
  // Works on a copy of the stored item, so a refused value leaves the ledger unchanged; put() does
  // the saving.
  const jsonx::Object* stored = findItem(l.items("budgets"), kBudgetId);
  jsonx::Object after;
  if (stored) after = *stored;
  after.set("id", kBudgetId);
  for (const char* key : {"total", "businessTotal"}) {
    if (const jsonx::Value* v = body.find(key)) {
      auto value = budgetValue(*v, key);
      if (!value) return fail(value.error());
      after.set(key, std::move(*value));
    }
    // A member that was not sent keeps its stored value, and one that was never stored becomes
    // null. Sending only "total" on a first write therefore gives a "businessTotal" of null.
    if (!after.find(key)) after.set(key, nullptr);
  }
  return after;
}

Reply put(Call& c) {
  auto body = jsonObjectBody(c.req);
  if (!body) return invalid(body.error().message());
  const jsonx::Object& in = *body->asObject();
  Ledger& l = c.st.ledger;
  auto totals = totalsAfter(l, in);
  if (!totals) return invalid(totals.error().message());
  // Every entry is checked before anything changes: one bad one writes nothing.
  std::vector<std::pair<std::string, jsonx::Value>> budgets;
  const jsonx::Value* list = in.find("categories");
  if (list && !list->isNull() && !list->asArray()) return invalid("categories must be an array");
  // A missing or null list runs over an empty array, so a body may set the totals alone.
  for (const jsonx::Value& entry : list && list->asArray() ? *list->asArray() : jsonx::Array()) {
    const std::string id = jsonx::Str(entry, "id");
    // The write loop below relies on this check when it uses the category it finds without testing
    // for end().
    if (!l.category(id)) return invalid("categories: no category " + id);
    auto value = budgetValue(jsonx::Get(entry, "budget"), "categories: budget");
    if (!value) return invalid(value.error().message());
    budgets.emplace_back(id, std::move(*value));
  }
  std::vector<Change> changes;
  Items& stored = l.items("budgets");
  auto old = findById(stored, kBudgetId);
  // The old item is copied into the change before it is overwritten below. On the first write
  // there is none, and null as the earlier state marks the item as new.
  changes.push_back(Change{"budget", std::string(kBudgetId),
                           old == stored.end() ? jsonx::Value() : jsonx::Value(*old), *totals});
  if (old == stored.end())
    stored.push_back(*totals);
  else
    *old = *totals;
  for (auto& [id, value] : budgets) {
    auto cat = findById(l.items("categories"), id);
    // The earlier state is read inside the loop, so an id listed twice still gives a connected
    // history. With budgets 50 and then 80 for one category, the second change goes from 50 to 80,
    // and 80 is what stays.
    jsonx::Object before = *cat;
    cat->set("budget", std::move(value));
    changes.push_back(Change{"category", id, std::move(before), *cat});
  }
  // All changes go into a single record call, so the totals and the category budgets share one
  // batch id.
  std::string batch = l.record(c.st.nowMs(), "Set the budget", std::move(changes));
  jsonx::Object doc;
  doc.append("budgetTotal", jsonx::Get(*totals, "total"));
  doc.append("businessBudget", jsonx::Get(*totals, "businessTotal"));
  doc.append("batchId", std::move(batch));
  return json(200, std::move(doc));
}

std::string amount(int64_t minor) { return money::formatAmount(minor); }

// budget, spent and left of one group; left is null without a budget.
jsonx::Object groupJSON(std::optional<int64_t> budget, int64_t spent) {
  // Overspending shows as a negative `left`: a budget of 100 with 130 spent gives -30. Null means
  // that no budget is set, which is different from zero left.
  jsonx::Object o;
  o.append("budget", amountOrNull(budget));
  o.append("spent", amount(spent));
  o.append("left", budget ? jsonx::Value(amount(*budget - spent)) : jsonx::Value());
  return o;
}

jsonx::Object reportItem(const jsonx::Object& c, int64_t spent) {
  const auto budget = categoryBudget(c);
  jsonx::Object o;
  o.append("id", textOf(c, "id"));
  o.append("name", textOf(c, "name"));
  o.append("colorKey", textOf(c, "colorKey"));
  o.append("group", groupOf(c));
  o.append("budget", amountOrNull(budget));
  o.append("spent", amount(spent));
  o.append("left", budget ? jsonx::Value(amount(*budget - spent)) : jsonx::Value());
  // Spending exactly the budget is not over it. With a budget of 100, 100 spent gives false and
  // 100 plus one minor unit gives true.
  o.append("over", budget && spent > *budget);
  // Left out without a budget, as there is nothing to take a share of. The budget writes refuse
  // zero, so a budget they stored can serve as the divisor.
  if (budget) o.append("usedShare", share(spent, *budget));
  return o;
}

Reply budgetVsActual(Call& c) {
  auto month = monthParam(c.query, c.st.nowMs());
  if (!month) return invalid(month.error().message());
  const Ledger& l = c.st.ledger;
  // The month is summed once, and the totals, the groups and the items are all drawn from that
  // result, so they describe the same state of the ledger.
  const MonthSums s = sumMonth(l, *month);
  const BudgetTotals t = budgetTotals(l);
  std::optional<int64_t> overall;
  // One budget is enough for an overall figure, the other counting as zero: living 2000 and no
  // business budget give 2000. With neither set it stays empty, so the answer does not claim a
  // budget of zero.
  if (t.living || t.business) overall = t.living.value_or(0) + t.business.value_or(0);
  jsonx::Array items;
  for (const jsonx::Object* cat : shownCategories(l, s))
    items.emplace_back(reportItem(*cat, spentIn(s, *cat)));
  jsonx::Object doc;
  doc.append("id", "budget-vs-actual");
  doc.append("title", "Budget vs actual");
  doc.append("month", *month);
  doc.append("currency", c.st.mainCurrency());
  doc.append("budgetTotal", amountOrNull(overall));
  doc.append("spentTotal", amount(s.total()));
  doc.append("left", overall ? jsonx::Value(amount(*overall - s.total())) : jsonx::Value(""));
  doc.append("living", groupJSON(t.living, s.living));
  doc.append("business", groupJSON(t.business, s.business));
  doc.append("items", std::move(items));
  return json(200, std::move(doc));
}

}  // namespace

void addBudgetRoutes(Router& r) {
  r.add("PUT", "/api/v1/budget", put);
  r.add("GET", "/api/v1/reports/budget-vs-actual", budgetVsActual);
}

}  // namespace budgora::sandbox
