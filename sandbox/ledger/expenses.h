// Expenses: turning request bodies into expenses, and the filtered, paged
// listing. The routes themselves are in expenses.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/err.h"
#include "jsonx/jsonx.h"
#include "sandbox/ledger/ledger.h"

namespace budgora::sandbox {

// Create and Patch take the API's members and check that referenced
// categories and accounts exist; Seed also takes the stored members (id,
// source, createdAt, original amounts, card, instalments, import) and keeps
// references as given, so tests can describe any state.
enum class ExpenseInput { Create, Patch, Seed };

// Applies the members of `body` to `e`: the number of members applied, or a
// validation error naming the member. Unknown members are ignored. Create and
// Seed also require amount, description and occurredOn.
Result<int> applyExpense(const jsonx::Object& body, ExpenseInput mode, const Ledger& l,
                         const std::string& mainCurrency, Expense& e);

// The position of a page boundary in the listing order.
struct ListKey {
  std::string occurredOn;
  int64_t createdAt = 0;
  std::string id;
};
std::string encodeCursor(const ListKey& k);
// nullopt for any text that encodeCursor did not make.
std::optional<ListKey> decodeCursor(std::string_view cursor);

struct ListQuery {
  std::string from, to;  // inclusive day bounds, month folded in; "" = open
  std::string categoryId, accountId, importId, kind, group, q;
  std::string owner = "mine";  // "mine", "other" or "all"
  std::optional<int64_t> minAmount, maxAmount;
  size_t limit = 50;
  std::optional<ListKey> after;
};
inline constexpr size_t kMaxLimit = 200;

// The query of GET expenses; a validation error for a malformed value.
Result<ListQuery> parseListQuery(const std::multimap<std::string, std::string>& query);

struct Page {
  std::vector<const Expense*> items;
  std::string nextCursor;  // "" on the last page
};
// One page of the listing. The pointers are valid while the ledger is not changed.
Page listPage(const Ledger& l, const ListQuery& q);

}  // namespace budgora::sandbox
