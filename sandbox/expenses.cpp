// The expense routes: list, get, create, change and delete. Every write is one
// change batch with the expense before and after.
#include "sandbox/expenses.h"

#include "sandbox/ids.h"
#include "sandbox/money.h"
#include "sandbox/router.h"

namespace budgora::sandbox {
namespace {

// Returns nothing, so that the handlers can send the error and leave in a single return statement.
void invalid(Call& c, const Err& e) { sendAPIError(c.res, 400, "VALIDATION", e.message()); }

void notFound(Call& c, const std::string& id) {
  sendAPIError(c.res, 404, "NOT_FOUND", "no expense " + id);
}

// The body as an object; an empty body reads as {} (so a PATCH without one
// has nothing to change rather than bad JSON).
Result<jsonx::Value> bodyObject(const httplib::Request& req) {
  if (req.body.find_first_not_of(" \t\r\n") == std::string::npos)
    return jsonx::Value(jsonx::Object());
  return jsonObjectBody(req);
}

// The query is parsed before the lock is taken, so a bad one does not hold up other requests.
void list(Call& c) {
  auto q = parseListQuery(c.query);
  if (!q) return invalid(c, q.error());
  jsonx::Array items;
  std::string next;
  {
    std::lock_guard lock(c.st.mu);
    Page page = listPage(c.st.ledger, *q);
    items.reserve(page.items.size());
    // Turned into JSON while the lock is held, because the page only points at expenses that
    // another request could change or delete.
    for (const Expense* e : page.items) items.emplace_back(expenseJSON(*e));
    next = std::move(page.nextCursor);
  }
  jsonx::Object doc;
  doc.append("items", std::move(items));
  doc.append("nextCursor", std::move(next));
  sendJSON(c.res, 200, std::move(doc));
}

void get(Call& c) {
  const std::string& id = c.captures.at(0);
  jsonx::Object doc;
  {
    std::lock_guard lock(c.st.mu);
    const Expense* e = c.st.ledger.findExpense(id);
    if (!e) return notFound(c, id);
    doc.append("expense", expenseJSON(*e));
  }
  sendJSON(c.res, 200, std::move(doc));
}

void create(Call& c) {
  auto body = bodyObject(c.req);
  if (!body) return invalid(c, body.error());
  jsonx::Object doc;
  {
    std::lock_guard lock(c.st.mu);
    Ledger& l = c.st.ledger;
    Expense e;
    // Set before applyExpense, which replaces it only when the body names a category.
    e.categoryId = l.otherCategoryId();
    auto applied = applyExpense(*body->asObject(), ExpenseInput::Create, l, c.st.mainCurrency(), e);
    if (!applied) return invalid(c, applied.error());
    // Draws again until no stored expense has the id, which findExpense and the routes use to tell
    // expenses apart.
    do e.id = newUUID();
    while (l.findExpense(e.id));
    const int64_t now = c.st.nowMs();
    e.createdAt = e.updatedAt = l.stamp(now);
    // The JSON, the summary and the id are taken before insert, because `e` is moved into the
    // ledger there.
    jsonx::Object after = expenseJSON(e);
    std::string summary =
        "Added expense " + e.description + " (" + money::formatAmount(e.amount) + ")";
    std::string id = e.id;
    l.insert(std::move(e));
    // A null before marks a creation, as a null after marks a deletion in remove().
    std::string batch = l.record(now, std::move(summary), {Change{"expense", id, nullptr, after}});
    doc.append("expense", std::move(after));
    doc.append("batchId", std::move(batch));
  }
  sendJSON(c.res, 201, std::move(doc));
}

// Lookup, validation, replacement and the change record share one lock, so no other request can
// alter the expense between being read and being replaced.
void change(Call& c) {
  const std::string& id = c.captures.at(0);
  auto body = bodyObject(c.req);
  if (!body) return invalid(c, body.error());
  jsonx::Object doc;
  {
    std::lock_guard lock(c.st.mu);
    Ledger& l = c.st.ledger;
    const Expense* old = l.findExpense(id);
    if (!old) return notFound(c, id);
    // A copy, so that a body refused halfway through leaves the stored expense untouched.
    Expense e = *old;
    auto applied = applyExpense(*body->asObject(), ExpenseInput::Patch, l, c.st.mainCurrency(), e);
    if (!applied) return invalid(c, applied.error());
    // Counts the members present, not the values that differ: sending the same description again
    // is still recorded as a change, while {} or only unknown members are refused.
    if (*applied == 0) return invalid(c, Err("nothing to change"));
    const int64_t now = c.st.nowMs();
    e.updatedAt = l.stamp(now);
    // Must be read before the erase below, after which `old` no longer points at a stored expense.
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
  sendJSON(c.res, 200, std::move(doc));
}

void remove(Call& c) {
  const std::string& id = c.captures.at(0);
  jsonx::Object doc;
  {
    std::lock_guard lock(c.st.mu);
    Ledger& l = c.st.ledger;
    if (!l.findExpense(id)) return notFound(c, id);
    // erase hands the expense back, so its description and last state can still go into the change
    // record.
    Expense gone = l.erase(id);
    std::string batch = l.record(c.st.nowMs(), "Deleted expense " + gone.description,
                                 {Change{"expense", id, expenseJSON(gone), nullptr}});
    doc.append("ok", true);
    doc.append("batchId", std::move(batch));
  }
  sendJSON(c.res, 200, std::move(doc));
}

}  // namespace

// The handlers for one expense read {id} as captures.at(0); `list` and `create` have no capture to
// read.
void addExpenseRoutes(Router& r) {
  r.add("GET", "/api/v1/expenses", list);
  r.add("POST", "/api/v1/expenses", create);
  r.add("GET", "/api/v1/expenses/{id}", get);
  r.add("PATCH", "/api/v1/expenses/{id}", change);
  r.add("DELETE", "/api/v1/expenses/{id}", remove);
}

}  // namespace budgora::sandbox
