// The expenses group's pieces: its flag records and field table, the request
// each command makes (pure functions of the flags, testable without a server)
// and its printers (pure functions of the answer and the lookups).
#pragma once

#include <map>
#include <string>

#include "cmd/kit/group.h"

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

// The flags of add and edit, in the order their checks and names run.
const kit::table<fields>& fieldTable();

void bindFilters(Command& c, filters& f);

// The usage errors of the filters, in their order.
Result<> checkFilters(const Command& c, const filters& f);
// The listing's path with its query; the ids are already resolved.
std::string listPath(const filters& f, std::string_view categoryID, std::string_view accountID);
// The net of a page: expenses add, refunds subtract, exactly.
std::string netOf(const jsonx::Array& items);
// The amount of `add` as typed, without one leading "$".
std::string addAmount(std::string_view typed);

// A page of the listing: the table and its net, or the note when empty.
void printList(const kit::screen& s, const jsonx::Value& page, const kit::lookups& l);
// The detail view of `get`.
void printExpense(const kit::screen& s, const jsonx::Value& e, const kit::lookups& l);
// "Recorded €3.50 · Tea on 2026-12-01" with its id and undo hint.
void printRecorded(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l);

}  // namespace budgora::cmd::expenses
