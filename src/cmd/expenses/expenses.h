// The expenses group's pieces: its flag records, the request each command
// makes (pure functions of the flags, testable without a server) and its
// printers.
#pragma once

#include <map>
#include <string>

#include "cmd/kit/kit.h"

namespace budgora::cmd::expenses {

inline const kit::resource kExpense{
    .noun = "expense", .path = "expenses", .item = "expense", .confirm = "Delete {} expense(s)?"};

struct filters : kit::periodFlags {
  std::string category, owner, search, min, max, kind, importID, group, account;
  kit::pageFlags page;
};

struct fields {
  std::string date, currency, category, note, label, amount, description, account;
  bool refund = false, notMine = false, mine = false, expense = false;
};

void bindFilters(Command& c, filters& f);
void bindFields(Command& c, fields& f, bool edit);

// The usage errors of the filters, in their order.
Result<> checkFilters(const Command& c, const filters& f);
// The listing's path with its query; the ids are already resolved.
std::string listPath(const filters& f, std::string_view categoryID, std::string_view accountID);
// The net of a page: expenses add, refunds subtract, exactly.
std::string netOf(const jsonx::Array& items);

// The body of add and edit from the flags that were given; a later rule wins.
Result<jsonx::Object> fieldsBody(const Context& ctx, const app& a, const Command& c,
                                 const fields& f, bool edit);

// "●Groceries" with the category's dot, or "—".
cell categoryCell(const ui::Term& t, const std::map<std::string, jsonx::Value>& cats,
                  const std::string& id);
// The detail view of `get`.
void printExpense(const Context& ctx, const app& a, const jsonx::Value& e);

}  // namespace budgora::cmd::expenses
