// The change-batch log and undo. Undo puts back the `before` of every change
// of a batch, newest change first, with one rule for every kind of record: a
// change whose `entity` is "expense" goes through the expense store, "user" is
// the account's own record (its settings), and any other entity names a
// registered collection by its singular or its name ("income", "person",
// "category", ...). So a collection whose writes record their changes this
// way is undoable without code of its own.
#include <fmt/format.h>

#include <algorithm>

#include "sandbox/http/router.h"
#include "sandbox/ids.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/expenses.h"
#include "sandbox/ledger/undo.h"

namespace budgora::sandbox {
namespace {

jsonx::Object historyItem(const Batch& b) {
  jsonx::Object o;
  o.append("batchId", b.id);
  o.append("createdAt", calendar::formatInstant(b.createdAt));
  o.append("actor", b.actor);
  o.append("summary", b.summary);
  o.append("count", int64_t(b.changes.size()));
  o.append("undoneAt",
           b.undoneAt ? jsonx::Value(calendar::formatInstant(b.undoneAt)) : jsonx::Value());
  return o;
}

std::string cursorOf(const std::string& batchId) { return base64urlEncode("b1|" + batchId); }

Reply history(Call& c) {
  const auto& batches = c.st.ledger.batches;
  size_t limit = 50;
  if (std::string l = first(c.query, "limit"); !l.empty()) {
    const bool digits =
        l.size() <= 3 && std::ranges::all_of(l, [](char ch) { return ch >= '0' && ch <= '9'; });
    limit = digits ? std::stoul(l) : 0;
    if (limit < 1 || limit > 200) return apiError(400, "VALIDATION", "limit must be 1-200");
  }
  // Newest first: from the end of the log, or from before the cursor's batch.
  auto from = batches.rbegin();
  if (std::string cursor = first(c.query, "cursor"); !cursor.empty()) {
    from = std::find_if(batches.rbegin(), batches.rend(),
                        [&](const Batch& b) { return cursorOf(b.id) == cursor; });
    if (from == batches.rend())
      return apiError(400, "VALIDATION", "cursor is not one this listing gave out");
    ++from;
  }
  jsonx::Array items;
  auto it = from;
  for (; it != batches.rend() && items.size() < limit; ++it) items.emplace_back(historyItem(*it));
  jsonx::Object doc;
  doc.append("items", std::move(items));
  doc.append("nextCursor", it == batches.rend() ? std::string() : cursorOf(std::prev(it)->id));
  return json(200, std::move(doc));
}

bool sameRecord(const Change& a, const Change& b) { return a.entity == b.entity && a.id == b.id; }

// The newest later batch, still applied, that changed a record of `b` again.
const Batch* laterChange(const std::vector<Batch>& batches, size_t at) {
  for (size_t j = batches.size(); j-- > at + 1;) {
    const Batch& later = batches[j];
    if (later.undoneAt) continue;
    for (const Change& mine : batches[at].changes)
      if (std::ranges::any_of(later.changes,
                              [&](const Change& ch) { return sameRecord(mine, ch); }))
        return &later;
  }
  return nullptr;
}

const CollectionSpec* collectionOf(std::string_view entity) {
  for (const auto& spec : collections())
    if (spec.singular == entity || spec.name == entity) return &spec;
  return nullptr;
}

// One change put back, prepared first so that a batch is restored whole or
// not at all.
struct Restore {
  const Change* change;
  std::optional<Expense> expense;  // the expense before, for an expense change
  const CollectionSpec* spec = nullptr;
  bool user = false;  // the account's own record (its settings)
};

Result<Restore> prepare(const State& st, const Change& ch) {
  Restore r{&ch, std::nullopt, nullptr};
  if (ch.entity == "expense") {
    if (const jsonx::Object* before = ch.before.asObject()) {
      Expense e;
      auto ok = applyExpense(*before, ExpenseInput::Seed, st.ledger, st.mainCurrency(), e);
      if (!ok) return fail("the expense " + ch.id + " cannot be put back: " + ok.error().message());
      r.expense = std::move(e);
    }
    return r;
  }
  if (ch.entity == "user") {
    if (!ch.before.asObject()) return fail("the account's settings cannot be put back");
    r.user = true;
    return r;
  }
  r.spec = collectionOf(ch.entity);
  if (!r.spec) return fail("no record kind \"" + ch.entity + "\" to put back");
  return r;
}

void apply(State& st, const Restore& r) {
  Ledger& l = st.ledger;
  const Change& ch = *r.change;
  if (r.user) {
    st.user = *ch.before.asObject();
    return;
  }
  if (!r.spec) {
    if (l.findExpense(ch.id)) l.erase(ch.id);
    if (r.expense) l.insert(*r.expense);
    return;
  }
  Items& items = l.items(r.spec->name);
  auto it =
      std::ranges::find_if(items, [&](const jsonx::Object& o) { return textOf(o, "id") == ch.id; });
  const jsonx::Object* before = ch.before.asObject();
  if (!before) {
    if (it != items.end()) items.erase(it);
  } else if (it != items.end()) {
    *it = *before;
  } else {
    items.push_back(*before);
  }
}

Reply undo(Call& c) {
  const std::string& id = c.captures.at(0);
  if (auto refused = undoBatch(c.st, id)) return std::move(*refused);
  const Batch& b = *std::ranges::find(c.st.ledger.batches, id, &Batch::id);
  jsonx::Object doc;
  doc.append("ok", true);
  doc.append("batchId", id);
  doc.append("undoneAt", calendar::formatInstant(b.undoneAt));
  return json(200, std::move(doc));
}

}  // namespace

std::optional<Reply> undoBatch(State& st, const std::string& id) {
  Ledger& l = st.ledger;
  auto at = std::ranges::find(l.batches, id, &Batch::id);
  if (at == l.batches.end()) return apiError(404, "NOT_FOUND", "no change batch " + id);
  if (at->undoneAt) return apiError(409, "CONFLICT", "the batch " + id + " was already undone");
  const size_t index = size_t(at - l.batches.begin());
  if (const Batch* later = laterChange(l.batches, index))
    return apiError(
        409, "CONFLICT",
        fmt::format("the batch {} changed these records again; undo it first", later->id));
  std::vector<Restore> plan;
  for (auto ch = at->changes.rbegin(); ch != at->changes.rend(); ++ch) {
    auto r = prepare(st, *ch);
    if (!r) return apiError(409, "CONFLICT", r.error().message());
    plan.push_back(std::move(*r));
  }
  for (const Restore& r : plan) apply(st, r);
  l.markUndone(*at, st.nowMs());
  return std::nullopt;
}

void addChangeRoutes(Router& r) {
  r.add("GET", "/api/v1/changes", history);
  r.add("POST", "/api/v1/changes/{id}/undo", undo);
}

}  // namespace budgora::sandbox
