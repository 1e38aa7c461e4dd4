#include "sandbox/ledger/seed.h"

#include <fmt/format.h>

#include <set>

#include "sandbox/ids.h"
#include "sandbox/ledger/expenses.h"

namespace budgora::sandbox {
namespace {

// How the items of one list are completed: the member every item needs, and
// the defaults (whose kinds are also the kinds a given member must have; a
// null default accepts anything).
struct ListShape {
  const char* name;
  const char* required;
  std::vector<std::pair<const char*, jsonx::Value>> defaults;
};

const std::vector<ListShape>& shapes() {
  static const std::vector<ListShape> kShapes = {
      {"categories", "name", {{"colorKey", "c16"}, {"group", "living"}, {"archived", false}}},
      {"accounts", "name", {{"kind", "checking"}, {"last4", ""}, {"archived", false}}},
      {"people", "label", {}},
      {"subscriptions", "name", {{"status", "active"}}},
      {"assets",
       "name",
       {{"symbol", ""}, {"kind", "other"}, {"archived", false}, {"soldOn", nullptr}}},
  };
  return kShapes;
}

Err itemErr(const char* list, size_t i, std::string_view why) {
  return Err(fmt::format("{}[{}]: {}", list, i, why));
}

Result<std::vector<jsonx::Object>> readItems(const ListShape& shape, const jsonx::Array& in) {
  std::vector<jsonx::Object> out;
  std::set<std::string> ids;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const jsonx::Object* src = in[i].asObject();
    if (!src) return fail(itemErr(shape.name, i, "must be an object"));
    jsonx::Object item = *src;
    const jsonx::Value* id = item.find("id");
    if (!id || id->isNull()) {
      item.set("id", newUUID());
    } else if (!id->asString() || id->asString()->empty()) {
      return fail(itemErr(shape.name, i, "id must be a non-empty text"));
    }
    if (!ids.insert(textOf(item, "id")).second)
      return fail(itemErr(shape.name, i, "repeats the id \"" + textOf(item, "id") + "\""));
    const jsonx::Value* req = item.find(shape.required);
    if (!req || !req->asString() || req->asString()->empty())
      return fail(itemErr(shape.name, i, std::string(shape.required) + " is required"));
    for (const auto& [key, def] : shape.defaults) {
      const jsonx::Value* v = item.find(key);
      if (!v) {
        item.set(key, def);
      } else if (!def.isNull() && v->kind() != def.kind()) {
        return fail(
            itemErr(shape.name, i,
                    fmt::format("{} must be {}", key, def.isBool() ? "true or false" : "a text")));
      }
    }
    if (std::string_view(shape.name) == "categories") {
      std::string g = textOf(item, "group");
      if (g != "living" && g != "business")
        return fail(itemErr(shape.name, i, "group must be \"living\" or \"business\""));
    }
    out.push_back(std::move(item));
  }
  return out;
}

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
    e.categoryId = other;
    if (auto r = applyExpense(*src, ExpenseInput::Seed, refs, mainCurrency, e); !r)
      return fail(itemErr("expenses", i, r.error().message()));
    if (e.id.empty()) e.id = newUUID();
    if (!ids.insert(e.id).second)
      return fail(itemErr("expenses", i, "repeats the id \"" + e.id + "\""));
    if (e.createdAt == 0) e.createdAt = nowMs;
    if (e.updatedAt == 0) e.updatedAt = e.createdAt;
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace

bool isLedgerList(std::string_view key) {
  if (key == "expenses") return true;
  for (const auto& s : shapes())
    if (key == s.name) return true;
  return false;
}

Result<LedgerSeed> readLedgerSeed(const jsonx::Object& doc, const Ledger& current,
                                  const std::string& mainCurrency, int64_t nowMs) {
  LedgerSeed out;
  std::optional<std::vector<jsonx::Object>>* slots[] = {&out.categories, &out.accounts, &out.people,
                                                        &out.subscriptions, &out.assets};
  for (size_t k = 0; k < shapes().size(); ++k) {
    const ListShape& shape = shapes()[k];
    const jsonx::Value* v = doc.find(shape.name);
    if (!v) continue;
    const jsonx::Array* a = v->asArray();
    if (!a) return fail(fmt::format("\"{}\" must be an array", shape.name));
    auto items = readItems(shape, *a);
    if (!items) return fail(items.error());
    *slots[k] = std::move(*items);
  }
  if (const jsonx::Value* v = doc.find("expenses")) {
    const jsonx::Array* a = v->asArray();
    if (!a) return fail("\"expenses\" must be an array");
    // "Other" as it will be once the seed's own categories are in.
    std::string other = current.otherCategoryId();
    if (out.categories) {
      other.clear();
      for (const auto& c : *out.categories)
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
  if (s.categories) l.categories = std::move(*s.categories);
  if (s.accounts) l.accounts = std::move(*s.accounts);
  if (s.people) l.people = std::move(*s.people);
  if (s.subscriptions) l.subscriptions = std::move(*s.subscriptions);
  if (s.assets) l.assets = std::move(*s.assets);
  if (s.expenses) l.replaceExpenses(std::move(*s.expenses));
}

}  // namespace budgora::sandbox
