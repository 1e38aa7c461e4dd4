// The ledger tools: expenses recorded, listed, changed and deleted, and the
// categories listed. They take the same rules as the REST routes (through
// applyExpense) and record one change batch per call, by the actor "ai".
#include "sandbox/assistant/tool_kit.h"
#include "sandbox/ids.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/expenses.h"
#include "sandbox/ledger/money.h"

namespace budgora::sandbox::tools {

namespace {

// The snake_case arguments as the REST body's members; nulls left out, and a
// null day read as today.
jsonx::Object expenseBody(const State& st, const jsonx::Object& args, bool creating) {
  // Only these names pass; an argument not listed here never reaches applyExpense.
  static const std::pair<const char*, const char*> names[] = {
      {"amount", "amount"},          {"description", "description"}, {"category_id", "categoryId"},
      {"occurred_on", "occurredOn"}, {"currency", "currency"},       {"kind", "kind"}};
  jsonx::Object body;
  // Leaving nulls out means an edit treats null as "not given": {"category_id": "x", "amount":
  // null} becomes {"categoryId": "x"}.
  for (const auto& [from, to] : names)
    if (const jsonx::Value* v = args.find(from); v && !v->isNull()) body.set(to, *v);
  // Only for a new expense. On an edit a filled-in day would move the expense to today.
  if (creating && !body.contains("occurredOn")) body.set("occurredOn", calendar::dayOf(st.nowMs()));
  return body;
}

// Builds and checks one expense without inserting it, so that addExpenses can still give up on the
// whole list.
Result<Expense> newExpense(State& st, const jsonx::Object& args) {
  Ledger& l = st.ledger;
  Expense e;
  // These defaults are in place before applyExpense works on the expense with the caller's values.
  e.categoryId = l.otherCategoryId();
  e.source = "ai";
  auto applied =
      applyExpense(expenseBody(st, args, true), ExpenseInput::Create, l, st.mainCurrency(), e);
  if (!applied) return fail(applied.error());
  // Draws again until the ledger has no expense with this id.
  do e.id = newUUID();
  while (l.findExpense(e.id));
  e.createdAt = e.updatedAt = l.stamp(st.nowMs());
  return e;
}

// Works in two passes so that a list is added whole or not at all. If the second of three items is
// refused, the function returns from the first pass with nothing inserted and no batch recorded.
// Each item must already be an object, as it is dereferenced unchecked.
ToolResult addExpenses(State& st, const jsonx::Array& list) {
  std::vector<Expense> made;
  for (const jsonx::Value& item : list) {
    auto e = newExpense(st, *item.asObject());
    if (!e) return invalid(e.error().message());
    made.push_back(std::move(*e));
  }
  std::vector<Change> changes;
  jsonx::Array out;
  for (Expense& e : made) {
    // The JSON is taken before the insert moves the expense away. The change has null as its
    // earlier state, which marks a creation.
    jsonx::Object after = expenseJSON(e);
    changes.push_back(Change{"expense", e.id, nullptr, after});
    out.push_back(std::move(after));
    st.ledger.insert(std::move(e));
  }
  std::string summary = list.size() == 1 ? "Added expense " + jsonx::Str(out[0], "description")
                                         : "Added " + std::to_string(out.size()) + " expenses";
  std::string batch = recordAsAI(st, summary, std::move(changes));
  jsonx::Object r;
  // The shape follows the number of items, not the tool: add_expenses with a single item also
  // answers with "expense" instead of "expenses".
  if (list.size() == 1)
    r.set("expense", out[0]);
  else
    r.set("expenses", std::move(out));
  r.set("batchId", batch);
  return ToolDone{std::move(r), summary};
}

}  // namespace

ToolResult addExpense(State& st, const jsonx::Object& args) {
  return addExpenses(st, jsonx::Array{jsonx::Value(args)});
}

ToolResult addManyExpenses(State& st, const jsonx::Object& args) {
  return addExpenses(st, jsonx::List(jsonx::Value(args), "expenses"));
}

// Turns the arguments into the query parameters that parseListQuery reads, so its checks apply
// here too. The summary counts the items of this page, not all that match.
ToolResult listExpenses(State& st, const jsonx::Object& args) {
  std::multimap<std::string, std::string> query;
  jsonx::Value a(args);
  query.emplace("month", jsonx::Str(a, "month"));
  query.emplace("categoryId", jsonx::Str(a, "category_id"));
  query.emplace("q", jsonx::Str(a, "query"));
  query.emplace("limit", jsonx::Str(a, "limit"));
  auto q = parseListQuery(query);
  if (!q) return invalid(q.error().message());
  Page page = listPage(st.ledger, *q);
  jsonx::Array items;
  for (const Expense* e : page.items) items.emplace_back(expenseJSON(*e));
  std::string summary = std::to_string(items.size()) + " expenses";
  jsonx::Object r;
  r.set("items", std::move(items));
  r.set("nextCursor", page.nextCursor);
  return ToolDone{std::move(r), summary};
}

// The patch is applied to a copy, so a refused edit leaves the stored expense untouched. An edit
// that applies no member is refused as well, and records no batch.
ToolResult editExpense(State& st, const jsonx::Object& args) {
  Ledger& l = st.ledger;
  const std::string id = textOf(args, "expense_id");
  const Expense* old = l.findExpense(id);
  if (!old) return notFound("no expense " + id);
  Expense e = *old;
  auto applied =
      applyExpense(expenseBody(st, args, false), ExpenseInput::Patch, l, st.mainCurrency(), e);
  if (!applied) return invalid(applied.error().message());
  if (*applied == 0) return invalid("nothing to change");
  e.updatedAt = l.stamp(st.nowMs());
  // Both states are written out before the erase, since old points to the ledger's own entry and
  // must not be read afterwards.
  jsonx::Object before = expenseJSON(*old), after = expenseJSON(e);
  std::string summary = "Changed expense " + e.description;
  l.erase(id);
  l.insert(std::move(e));
  // The earlier state is moved, but the new one is copied, because the answer below still needs
  // it.
  std::string batch = recordAsAI(st, summary, {Change{"expense", id, std::move(before), after}});
  jsonx::Object r;
  r.set("expense", std::move(after));
  r.set("batchId", batch);
  return ToolDone{std::move(r), summary};
}

ToolResult deleteExpense(State& st, const jsonx::Object& args) {
  Ledger& l = st.ledger;
  const std::string id = textOf(args, "expense_id");
  // Checked first because erase hands back the removed expense, which the summary and the change
  // record are made from.
  if (!l.findExpense(id)) return notFound("no expense " + id);
  Expense gone = l.erase(id);
  std::string summary = "Deleted expense " + gone.description;
  // The reverse of a creation: the full earlier state, and null for what is left.
  std::string batch = recordAsAI(st, summary, {Change{"expense", id, expenseJSON(gone), nullptr}});
  jsonx::Object r;
  r.set("ok", true);
  r.set("batchId", batch);
  return ToolDone{std::move(r), summary};
}

ToolResult listCategories(State& st, const jsonx::Object&) {
  jsonx::Object r;
  r.set("items", itemsJSON(st.ledger.items("categories")));
  return ToolDone{std::move(r),
                  std::to_string(st.ledger.items("categories").size()) + " categories"};
}

}  // namespace budgora::sandbox::tools
