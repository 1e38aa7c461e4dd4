// The planned group's pieces: its flag records, the request each command
// makes (pure functions of the flags) and its printers.
#pragma once

#include <string>

#include "cmd/kit/kit.h"

namespace budgora::cmd::planned {

inline const kit::resource kPlanned{.noun = "planned", .path = "planned-items", .item = "item"};

struct filters {
  std::string from, to;
  bool all = false;
};

struct fields {
  std::string date, amount, description, currency, kind, group, note;
};

void bindFilters(Command& c, filters& f);
void bindFields(Command& c, fields& f, bool edit);

// The listing's path with its query, or the usage error of a bad date.
Result<std::string> listPath(const Command& c, const filters& f);
// The body of add and edit from the flags that were given, in their order.
Result<jsonx::Object> fieldsBody(const Command& c, const fields& f, bool edit);

void printTable(const app& a, const jsonx::Array& items, std::string_view currency);
// The detail view of `get`.
void printItem(const app& a, const jsonx::Value& item);

}  // namespace budgora::cmd::planned
