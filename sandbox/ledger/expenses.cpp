// The expense routes: list, get, create, change and delete. Every write is one
// change batch with the expense before and after.
#include "sandbox/ledger/expenses.h"

#include "sandbox/http/router.h"
#include "sandbox/ids.h"
#include "sandbox/ledger/money.h"

namespace budgora::sandbox {
namespace {

Reply invalid(const Err& e) { return apiError(400, "VALIDATION", e.message()); }

Reply notFound(const std::string& id) { return apiError(404, "NOT_FOUND", "no expense " + id); }

Reply list(Call& c) {
  auto q = parseListQuery(c.query);
  if (!q) return invalid(q.error());
  jsonx::Array items;
  std::string next;
  {
    Page page = listPage(c.st.ledger, *q);
    items.reserve(page.items.size());
    // The page holds pointers into the ledger, so each expense is turned into JSON here, before
    // anything can change it.
    for (const Expense* e : page.items) items.emplace_back(expenseJSON(*e));
    next = std::move(page.nextCursor);
  }
  jsonx::Object doc;
  doc.append("items", std::move(items));
  doc.append("nextCursor", std::move(next));
  return json(200, std::move(doc));
}

Reply get(Call& c) {
  const std::string& id = c.captures.at(0);
  jsonx::Object doc;
  {
    const Expense* e = c.st.ledger.findExpense(id);
    if (!e) return notFound(id);
    doc.append("expense", expenseJSON(*e));
  }
  return json(200, std::move(doc));
}

Reply create(Call& c) {
  auto body = optionalObjectBody(c.req);
  if (!body) return invalid(body.error());
  jsonx::Object doc;
  {
    Ledger& l = c.st.ledger;
    Expense e;
    // Set before the body is applied, so that a categoryId in the body replaces it and a missing
    // one leaves it.
    e.categoryId = l.otherCategoryId();
    auto applied = applyExpense(*body->asObject(), ExpenseInput::Create, l, c.st.mainCurrency(), e);
    if (!applied) return invalid(applied.error());
    // Draws again until no stored expense has the id, because lookups, changes and deletes all go
    // by id alone.
    do e.id = newUUID();
    while (l.findExpense(e.id));
    // The clock is read once, so the expense's stamps and the recorded batch come from the same
    // moment.
    const int64_t now = c.st.nowMs();
    e.createdAt = e.updatedAt = l.stamp(now);
    // The JSON, the summary and the id are all taken before the expense is moved into the ledger,
    // after which `e` must not be read.
    jsonx::Object after = expenseJSON(e);
    std::string summary =
        "Added expense " + e.description + " (" + money::formatAmount(e.amount) + ")";
    std::string id = e.id;
    l.insert(std::move(e));
    // Null on the before side marks an expense that did not exist; remove uses null on the after
    // side in the same way.
    std::string batch = l.record(now, std::move(summary), {Change{"expense", id, nullptr, after}});
    doc.append("expense", std::move(after));
    doc.append("batchId", std::move(batch));
  }
  return json(201, std::move(doc));
}

Reply change(Call& c) {
  const std::string& id = c.captures.at(0);
  auto body = optionalObjectBody(c.req);
  if (!body) return invalid(body.error());
  jsonx::Object doc;
  {
    Ledger& l = c.st.ledger;
    const Expense* old = l.findExpense(id);
    if (!old) return notFound(id);
    // Works on a copy, so that a patch failing halfway leaves the stored expense as it was.
    Expense e = *old;
    auto applied = applyExpense(*body->asObject(), ExpenseInput::Patch, l, c.st.mainCurrency(), e);
    if (!applied) return invalid(applied.error());
    // Refuses an empty body or one with only unknown members. A member that repeats the stored
    // value does count, so such a patch still renews updatedAt and records a batch.
    if (*applied == 0) return invalid(Err("nothing to change"));
    const int64_t now = c.st.nowMs();
    e.updatedAt = l.stamp(now);
    // Must come before the erase below, because `old` points at the expense inside the ledger.
    jsonx::Object before = expenseJSON(*old);
    jsonx::Object after = expenseJSON(e);
    std::string summary = "Changed expense " + e.description;
    // Out and back in: a new date moves it in the listing order.
    l.erase(id);
    l.insert(std::move(e));
    std::string batch =
        l.record(now, std::move(summary), {Change{"expense", id, std::move(before), after}});
    doc.append("expense", std::move(after));
    doc.append("batchId", std::move(batch));
  }
  return json(200, std::move(doc));
}

Reply remove(Call& c) {
  const std::string& id = c.captures.at(0);
  jsonx::Object doc;
  {
    Ledger& l = c.st.ledger;
    // Checked first so that an unknown id gets a 404 and records no batch.
    if (!l.findExpense(id)) return notFound(id);
    // The erased expense is handed back, and both the summary and the before side of the record
    // are made from it.
    Expense gone = l.erase(id);
    std::string batch = l.record(c.st.nowMs(), "Deleted expense " + gone.description,
                                 {Change{"expense", id, expenseJSON(gone), nullptr}});
    doc.append("ok", true);
    doc.append("batchId", std::move(batch));
  }
  return json(200, std::move(doc));
}

}  // namespace

void addExpenseRoutes(Router& r) {
  r.add("GET", "/api/v1/expenses", list);
  r.add("POST", "/api/v1/expenses", create);
  r.add("GET", "/api/v1/expenses/{id}", get);
  r.add("PATCH", "/api/v1/expenses/{id}", change);
  r.add("DELETE", "/api/v1/expenses/{id}", remove);
}

}  // namespace budgora::sandbox
