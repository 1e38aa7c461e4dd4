#include "sandbox/ledger/currency_change.h"

#include "sandbox/ledger/collections.h"
#include "sandbox/ledger/flows.h"
#include "sandbox/ledger/item_input.h"
#include "sandbox/ledger/money.h"

namespace budgora::sandbox {
namespace {

struct Plan {
  std::vector<Change> changes;
  std::vector<std::pair<std::string, Items>> lists;  // whole lists to put in place
};

Err recordErr(const std::string& what, const std::string& id, const Err& why) {
  return Err("cannot convert " + what + " " + id + ": " + why.message());
}

// A record kept in the main currency with what was typed beside it
// (`originalCurrency`, `originalAmount`, `fxRate` when it was another currency).
Result<> convertTyped(jsonx::Object& item, const std::string& from, const std::string& to) {
  const bool foreign = item.contains("fxRate") && !textOf(item, "originalCurrency").empty();
  const std::string currency = foreign ? textOf(item, "originalCurrency") : from;
  const int64_t typed =
      money::parseAmount(textOf(item, foreign ? "originalAmount" : "amount")).value_or(0);
  auto c = convertAmount(typed, currency, to);
  if (!c) return fail(c.error());
  setConverted(item, *c);
  return {};
}

// An amount member in the main currency with no typed one (budgets, opening
// balances): converted at the table rate; "", null and zero stay as they are.
Result<> convertPlain(jsonx::Object& item, const char* key, const std::string& from,
                      const std::string& to) {
  const std::string text = textOf(item, key);
  auto minor = flows::signedAmount(text);
  if (!minor || *minor == 0) return {};
  auto converted = flows::inCurrency(*minor, from, to);
  if (!converted) return fail(Err("no exchange rate from " + from + " to " + to));
  item.set(key, money::formatAmount(*converted));
  return {};
}

using Step = std::function<Result<>(jsonx::Object&)>;

// Every item of a collection through `step`; the changed ones recorded.
Result<> eachItem(const Ledger& l, const std::string& name, const Step& step, Plan& plan) {
  const CollectionSpec* spec = findCollection(name);
  if (!spec) return {};
  Items items = l.items(name);
  for (auto& item : items) {
    jsonx::Object before = item;
    if (auto ok = step(item); !ok)
      return fail(recordErr(spec->singular, textOf(item, "id"), ok.error()));
    if (!(before == item))
      plan.changes.push_back(Change{spec->singular, textOf(item, "id"), before, item});
  }
  plan.lists.emplace_back(name, std::move(items));
  return {};
}

}  // namespace

Result<std::vector<Change>> changeMainCurrency(Ledger& l, const std::string& from,
                                               const std::string& to) {
  Plan plan;
  std::vector<Expense> expenses;
  expenses.reserve(l.expenses().size());
  for (const auto& e : l.expenses()) {
    Expense after = *e;
    const std::string currency = e->fxRate > 0 ? e->originalCurrency : from;
    auto c = convertAmount(e->fxRate > 0 ? e->originalAmount : e->amount, currency, to);
    if (!c) return fail(recordErr("the expense", e->id, c.error()));
    after.amount = c->amount;
    after.originalCurrency = c->originalCurrency;
    after.originalAmount = c->originalAmount;
    after.fxRate = c->fxRate;
    if (after.amount != e->amount || after.fxRate != e->fxRate)
      plan.changes.push_back(Change{"expense", e->id, expenseJSON(*e), expenseJSON(after)});
    expenses.push_back(std::move(after));
  }
  auto typed = [&](jsonx::Object& i) { return convertTyped(i, from, to); };
  auto plain = [&](const char* key) {
    return [&, key](jsonx::Object& i) { return convertPlain(i, key, from, to); };
  };
  // Records with a currency of their own keep it, named now that "none" would mean the new one.
  auto ownCurrency = [&](jsonx::Object& i) -> Result<> {
    if (textOf(i, "currency").empty()) i.set("currency", from);
    return {};
  };
  auto plannedMain = [&](jsonx::Object& i) -> Result<> {
    std::string currency = textOf(i, "currency");
    auto minor = flows::inCurrency(money::parseAmount(textOf(i, "amount")).value_or(0),
                                   currency.empty() ? from : currency, to);
    if (!minor) return fail(Err("no exchange rate from " + currency + " to " + to));
    i.set("amountMain", money::formatAmount(*minor));
    return {};
  };
  auto budgets = [&](jsonx::Object& i) -> Result<> {
    if (auto ok = convertPlain(i, "total", from, to); !ok) return ok;
    return convertPlain(i, "businessTotal", from, to);
  };
  const std::pair<const char*, Step> steps[] = {
      {"income", typed},
      {"people-entries", typed},
      {"people", plain("openingBalance")},
      {"categories", plain("budget")},
      {"budgets", budgets},
      {"planned", plannedMain},
      {"subscriptions", ownCurrency},
      {"accounts", ownCurrency},
  };
  for (const auto& [name, step] : steps)
    if (auto ok = eachItem(l, name, step, plan); !ok) return fail(ok.error());
  // Nothing failed: put it all in place.
  l.replaceExpenses(std::move(expenses));
  for (auto& [name, items] : plan.lists) l.items(name) = std::move(items);
  return std::move(plan.changes);
}

}  // namespace budgora::sandbox
