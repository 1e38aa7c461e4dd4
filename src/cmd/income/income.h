// The income group's pieces: its flag records and field tables, the request
// each command makes (pure functions of the flags, testable without a server)
// and its printers (pure functions of the answer and the lookups).
#pragma once

#include <string>
#include <vector>

#include "cmd/kit/group.h"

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

// The flags of add and edit, in the order their checks and names run.
const kit::table<fields>& fieldTable();

void bindFilters(Command& c, filters& f);

// The usage errors of the filters, in their order.
Result<> checkFilters(const Command& c, const filters& f);
// The listing's path with its query; the account is already resolved.
std::string listPath(const filters& f, std::string_view accountID);

// "3 income · total €10,120.00 (salary €10,000.00, dividends €120.00)".
std::string summary(const jsonx::Array& items, std::string_view currency);
// A page of the listing: the table and its summary, or the hint when empty.
void printList(const kit::screen& s, const jsonx::Value& page, const kit::lookups& l);
// The detail view of `get`.
void printIncome(const kit::screen& s, const jsonx::Value& i, const kit::lookups& l);
// "Recorded €5.00 · Refund (other) on 2026-12-01" with its id and undo hint.
void printRecorded(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l);

}  // namespace budgora::cmd::income
