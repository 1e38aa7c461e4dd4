/*
 * Keeps a sandbox's data in memory and turns it into JSON. Registered collections are lists of
 * JSON items, while expenses are structs in a sorted vector with an index by id beside it. Each
 * change to the set of expenses updates vector and index together and leaves a mark in touched_,
 * which takeTouched hands over and clears. Batches stand apart: record stores the changes a caller
 * describes and applies nothing.
 */
#include "sandbox/ledger/ledger.h"

#include <fmt/format.h>
#include <algorithm>
#include <charconv>
#include <utility>

#include "sandbox/ids.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/money.h"

namespace budgora::sandbox {
namespace {

jsonx::Object category(int n, const char* name, const char* color, const char* group,
                       bool archived) {
  jsonx::Object c;
  // The number is padded to twelve digits, so category 10 gets an id ending in 000000000010.
  // Built-in ids are the same in each fresh sandbox, and a number must not be reused within the
  // list.
  c.set("id", fmt::format("c0000000-0000-4000-8000-{:012}", n));
  c.set("name", name);
  c.set("colorKey", color);
  c.set("group", group);
  c.set("archived", archived);
  return c;
}

jsonx::Object account(int n, const char* name, const char* kind, const char* last4) {
  jsonx::Object a;
  a.set("id", fmt::format("a0000000-0000-4000-8000-{:012}", n));
  a.set("name", name);
  a.set("kind", kind);
  a.set("last4", last4);
  a.set("archived", false);
  return a;
}

jsonx::Value optionalText(const std::optional<std::string>& s) {
  return s ? jsonx::Value(*s) : jsonx::Value();
}

}  // namespace

std::vector<jsonx::Object> defaultCategories() {
  return {
      category(1, "Groceries", "groc", "living", false),
      category(2, "Eating out", "eat", "living", false),
      category(3, "Transport", "trans", "living", false),
      category(4, "Housing", "house", "living", false),
      category(5, "Bills", "bill", "living", false),
      category(6, "Health", "health", "living", false),
      category(7, "Shopping", "shop", "living", false),
      category(8, "Travel", "travel", "living", false),
      category(9, "Leisure", "leis", "living", false),
      category(10, "Work", "c11", "business", false),
      category(11, "Other", "c16", "living", false),
      category(12, "Gifts", "c12", "living", true),
  };
}

std::vector<jsonx::Object> defaultAccounts() {
  return {account(1, "Checking", "checking", ""), account(2, "Visa", "credit_card", "1412")};
}

Ledger::Ledger() {
  // Gives each registered collection an entry, even an empty one. Both items() overloads
  // dereference the result of find unchecked and rely on this.
  for (const auto& spec : collections()) lists_[spec.name];
  items("categories") = defaultCategories();
  items("accounts") = defaultAccounts();
}

Items& Ledger::items(std::string_view collection) { return lists_.find(collection)->second; }

const Items& Ledger::items(std::string_view collection) const {
  return lists_.find(collection)->second;
}

bool newerFirst(const Expense& a, const Expense& b) {
  // Days are YYYY-MM-DD, so comparing them as text compares them in time. The id settles equal
  // days with equal creation times; without it, position could land on the wrong one of two such
  // expenses.
  if (int c = a.occurredOn.compare(b.occurredOn); c != 0) return c > 0;
  if (a.createdAt != b.createdAt) return a.createdAt > b.createdAt;
  return a.id > b.id;
}

namespace {

bool newerFirstPtr(const std::unique_ptr<Expense>& a, const std::unique_ptr<Expense>& b) {
  return newerFirst(*a, *b);
}

}  // namespace

const Expense* Ledger::findExpense(std::string_view id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

// Binary search for the first expense that does not come before e: the expense itself if it is
// stored, else the place to insert it. This needs a sorted vector, and stored expenses whose
// occurredOn, createdAt and id do not change.
Ledger::Expenses::const_iterator Ledger::position(const Expense& e) const {
  return std::lower_bound(
      expenses_.begin(), expenses_.end(), e,
      [](const std::unique_ptr<Expense>& a, const Expense& b) { return newerFirst(*a, b); });
}

const Expense& Ledger::insert(Expense e) {
  auto owned = std::make_unique<Expense>(std::move(e));
  // Taken before ownership moves into the vector. The struct keeps this address when the vector
  // shifts or grows, so the index can hold both the pointer and a view of its id.
  Expense* p = owned.get();
  expenses_.insert(position(*p), std::move(owned));
  byId_.emplace(p->id, p);
  touched_.ids.push_back(p->id);
  return *p;
}

Expense Ledger::erase(std::string_view id) {
  const Expense* e = findExpense(id);
  auto at = position(*e);
  // The index key views the text of e->id, so the entry must go, and the id be copied to touched_,
  // before the move below takes the strings away.
  byId_.erase(e->id);
  touched_.ids.push_back(e->id);
  Expense out = std::move(**at);
  expenses_.erase(at);
  return out;
}

void Ledger::replaceExpenses(std::vector<Expense> all) {
  expenses_.clear();
  byId_.clear();
  append(std::move(all));
}

void Ledger::append(std::vector<Expense> more) {
  touched_.bulk = true;
  const auto mid = static_cast<ptrdiff_t>(expenses_.size());
  expenses_.reserve(expenses_.size() + more.size());
  byId_.reserve(expenses_.size() + more.size());
  for (auto& e : more) {
    expenses_.push_back(std::make_unique<Expense>(std::move(e)));
    byId_.emplace(expenses_.back()->id, expenses_.back().get());
  }
  // The old part is already sorted, so only the new tail is sorted and the two runs are merged:
  // with 1000 old and 3 new expenses, sort handles 3. Until the merge is done, position must not
  // be used.
  std::sort(expenses_.begin() + mid, expenses_.end(), newerFirstPtr);
  std::inplace_merge(expenses_.begin(), expenses_.begin() + mid, expenses_.end(), newerFirstPtr);
}

Ledger::Touched Ledger::takeTouched() { return std::exchange(touched_, Touched{}); }

const jsonx::Object* Ledger::category(std::string_view id) const {
  return findItem(items("categories"), id);
}
const jsonx::Object* Ledger::account(std::string_view id) const {
  return findItem(items("accounts"), id);
}

std::string Ledger::otherCategoryId() const {
  for (const auto& c : items("categories"))
    if (textOf(c, "name") == "Other") return textOf(c, "id");
  return "";
}

std::string textOf(const jsonx::Object& item, std::string_view key) {
  const jsonx::Value* v = item.find(key);
  const std::string* s = v ? v->asString() : nullptr;
  return s ? *s : std::string();
}

bool flagOf(const jsonx::Object& item, std::string_view key) {
  const jsonx::Value* v = item.find(key);
  const bool* b = v ? v->asBool() : nullptr;
  return b && *b;
}

std::optional<int64_t> intOf(const jsonx::Object& item, std::string_view key) {
  const jsonx::Value* v = item.find(key);
  if (!v) return std::nullopt;
  if (const int64_t* n = v->asInt()) return *n;
  const jsonx::Number* num = v->asNumber();
  int64_t n = 0;
  if (!num) return std::nullopt;
  // A number kept as text must be consumed to its last character. "12" gives 12, but "12.5" stops
  // at the point, "1e3" stops at the e, and a value beyond int64_t sets ec, so these three give
  // nullopt.
  auto [end, ec] = std::from_chars(num->text.data(), num->text.data() + num->text.size(), n);
  if (ec != std::errc() || end != num->text.data() + num->text.size()) return std::nullopt;
  return n;
}

int64_t Ledger::stamp(int64_t nowMs) {
  // Greater than the last stamp even if the clock stands still or goes back: after 1999, a call
  // with nowMs 1999 gives 2000, which the step below lifts to 2001.
  lastStamp_ = std::max(nowMs, lastStamp_ + 1);
  // Never a whole second: those are shown without milliseconds ("...:07Z"),
  // which would sort after "...:07.250Z" as text although they are earlier.
  if (lastStamp_ % 1000 == 0) ++lastStamp_;
  return lastStamp_;
}

std::string Ledger::record(int64_t nowMs, std::string summary, std::vector<Change> changes) {
  Batch b;
  b.id = newUUID();
  b.createdAt = nowMs;
  b.summary = std::move(summary);
  b.changes = std::move(changes);
  batches.push_back(std::move(b));
  // push_back may move the batches, so a Batch reference held across a call to record can dangle.
  // The id stays usable.
  return batches.back().id;
}

// nowMs must not be 0, since undoneAt 0 means the batch is still applied. Nothing here reverts the
// expenses.
void Ledger::markUndone(Batch& b, int64_t nowMs) {
  b.undoneAt = nowMs;
  undone_.push_back(b.id);
}

jsonx::Object expenseJSON(const Expense& e) {
  jsonx::Object o;
  o.reserve(22);
  o.append("id", e.id);
  o.append("occurredOn", e.occurredOn);
  o.append("description", e.description);
  o.append("amount", money::formatAmount(e.amount));
  o.append("kind", e.kind);
  // An empty plain string leaves its member out, while an unset optional is written as null.
  if (!e.categoryId.empty()) o.append("categoryId", e.categoryId);
  o.append("owner", e.owner);
  o.append("otherLabel", optionalText(e.otherLabel));
  // A rate of 0 means no foreign amount was typed; the three original members appear together or
  // not at all.
  if (e.fxRate > 0) {
    o.append("originalCurrency", e.originalCurrency);
    o.append("originalAmount", money::formatAmount(e.originalAmount));
    o.append("fxRate", money::formatRate(e.fxRate));
  }
  o.append("accountId", optionalText(e.accountId));
  o.append("note", optionalText(e.note));
  if (!e.cardLast4.empty()) o.append("cardLast4", e.cardLast4);
  if (e.installmentNo > 0) {
    o.append("installmentNo", e.installmentNo);
    o.append("installmentTotal", e.installmentTotal);
  }
  if (!e.importId.empty()) o.append("importId", e.importId);
  o.append("source", e.source);
  o.append("createdAt", calendar::formatInstant(e.createdAt));
  o.append("updatedAt", calendar::formatInstant(e.updatedAt));
  return o;
}

jsonx::Value batchJSON(const Batch& b) {
  jsonx::Array changes;
  for (const auto& c : b.changes) {
    jsonx::Object o;
    o.append("entity", c.entity);
    o.append("id", c.id);
    o.append("before", c.before);
    o.append("after", c.after);
    changes.emplace_back(std::move(o));
  }
  jsonx::Object o;
  o.append("id", b.id);
  o.append("createdAt", calendar::formatInstant(b.createdAt));
  o.append("actor", b.actor);
  o.append("summary", b.summary);
  o.append("changes", std::move(changes));
  o.append("undoneAt",
           b.undoneAt ? jsonx::Value(calendar::formatInstant(b.undoneAt)) : jsonx::Value());
  return o;
}

jsonx::Value ledgerJSON(const Ledger& l) {
  jsonx::Array expenses, batches;
  expenses.reserve(l.expenses().size());
  for (const auto& e : l.expenses()) expenses.emplace_back(expenseJSON(*e));
  for (const auto& b : l.batches) batches.push_back(batchJSON(b));
  jsonx::Object o;
  for (const auto& spec : collections()) o.append(spec.name, itemsJSON(l.items(spec.name)));
  o.append("expenses", std::move(expenses));
  o.append("batches", std::move(batches));
  return o;
}

}  // namespace budgora::sandbox
