/*
 * Turns a seed document into checked ledger lists, then puts them in place in a separate step.
 * readLedgerSeed only reads the current ledger and stops at the first error, so a rejected
 * document leaves the ledger as it was. Collections are read before expenses, because seeded
 * categories decide where an expense without a category goes. applyLedgerSeed then moves in just
 * the lists the document named.
 */
#include "sandbox/ledger/seed.h"

#include <fmt/format.h>

#include <set>

#include "sandbox/ledger/collections.h"

#include "sandbox/ids.h"
#include "sandbox/ledger/expenses.h"
#include "sandbox/ledger/wealth.h"

namespace budgora::sandbox {
namespace {

// Names the place by its zero-based index, as in "expenses[0]: must be an object".
Err itemErr(const char* list, size_t i, std::string_view why) {
  return Err(fmt::format("{}[{}]: {}", list, i, why));
}

}  // namespace

Result<std::vector<Expense>> readExpenses(const jsonx::Array& in, const Ledger& refs,
                                          const std::string& other, const std::string& mainCurrency,
                                          int64_t nowMs) {
  std::vector<Expense> out;
  std::set<std::string> ids;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const jsonx::Object* src = in[i].asObject();
    if (!src) return fail(itemErr("expenses", i, "must be an object"));
    Expense e;
    e.source = "seed";
    // Set before applyExpense so that a category in the input replaces it and a missing one leaves
    // it standing.
    e.categoryId = other;
    if (auto r = applyExpense(*src, ExpenseInput::Seed, refs, mainCurrency, e); !r)
      return fail(itemErr("expenses", i, r.error().message()));
    if (e.id.empty()) e.id = newUUID();
    // Compares ids within this input only; the ledger's stored expenses do not matter, since the
    // seed replaces them whole.
    if (!ids.insert(e.id).second)
      return fail(itemErr("expenses", i, "repeats the id \"" + e.id + "\""));
    // Zero stands for a missing time. createdAt has to be filled first because updatedAt falls
    // back to it.
    if (e.createdAt == 0) e.createdAt = nowMs;
    if (e.updatedAt == 0) e.updatedAt = e.createdAt;
    out.push_back(std::move(e));
  }
  return out;
}

bool isLedgerList(std::string_view key) { return key == "expenses" || findCollection(key); }

Result<LedgerSeed> readLedgerSeed(const jsonx::Object& doc, const Ledger& current,
                                  const std::string& mainCurrency, int64_t nowMs) {
  LedgerSeed out;
  for (const auto& spec : collections()) {
    const jsonx::Value* v = doc.find(spec.name);
    // A list that is absent stays untouched later, while an empty array is recorded and empties
    // the stored list.
    if (!v) continue;
    const jsonx::Array* a = v->asArray();
    if (!a) return fail(fmt::format("\"{}\" must be an array", spec.name));
    auto items = readItems(spec, *a);
    if (!items) return fail(items.error());
    out.lists[spec.name] = std::move(*items);
  }
  if (const jsonx::Value* v = doc.find("expenses")) {
    const jsonx::Array* a = v->asArray();
    if (!a) return fail("\"expenses\" must be an array");
    // "Other" as it will be once the seed's own categories are in.
    std::string other = current.otherCategoryId();
    // Seeded categories replace the current ones, so the id of the current "Other" may no longer
    // exist once they are in.
    if (auto seeded = out.lists.find("categories"); seeded != out.lists.end()) {
      other.clear();
      for (const auto& c : seeded->second)
        if (textOf(c, "name") == "Other") {
          other = textOf(c, "id");
          break;
        }
    }
    auto items = readExpenses(*a, current, other, mainCurrency, nowMs);
    if (!items) return fail(items.error());
    out.expenses = std::move(*items);
  }
  return out;
}

void applyLedgerSeed(Ledger& l, LedgerSeed s) {
  const bool balances = s.lists.contains("account-balances");
  for (auto& [name, items] : s.lists) l.items(name) = std::move(items);
  // Seeded balances put their newest on each account, as balance writes do.
  if (balances) syncAccountBalances(l);
  // An unset optional keeps the stored expenses; a set but empty one clears them.
  if (s.expenses) l.replaceExpenses(std::move(*s.expenses));
}

}  // namespace budgora::sandbox
