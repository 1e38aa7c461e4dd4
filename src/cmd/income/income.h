// The income group's pieces: its flag records, the request each command makes
// (pure functions of the flags, testable without a server) and its printers.
#pragma once

#include <string>
#include <vector>

#include "cmd/kit/kit.h"

namespace budgora::cmd::income {

inline const kit::resource kIncome{.noun = "income", .path = "income", .item = "income"};

// The fixed kinds, in the order summaries list them.
const std::vector<std::string>& kinds();

struct filters : kit::periodFlags {
  std::string kind, search, account, importID, min, max;
  kit::pageFlags page;
};

struct fields {
  std::string date, currency, kind, account, note, amount, description;
};

void bindFilters(Command& c, filters& f);
void bindFields(Command& c, fields& f, bool edit);

// The usage errors of the filters, in their order.
Result<> checkFilters(const Command& c, const filters& f);
// The listing's path with its query; the account is already resolved.
std::string listPath(const filters& f, std::string_view accountID);

// The body of add and edit from the flags that were given, in their order.
Result<jsonx::Object> fieldsBody(const Context& ctx, const app& a, const Command& c,
                                 const fields& f, bool edit);

// "3 income · total €10,120.00 (salary €10,000.00, dividends €120.00)".
std::string summary(const jsonx::Array& items, std::string_view currency);
// The listing's table.
void printTable(const Context& ctx, const app& a, const jsonx::Array& items,
                std::string_view currency);
// The detail view of `get`.
void printIncome(const Context& ctx, const app& a, const jsonx::Value& i);

}  // namespace budgora::cmd::income
