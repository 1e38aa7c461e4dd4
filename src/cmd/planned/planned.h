// The planned group's pieces: its flag records and field table, the request
// each command makes (pure functions of the flags) and its printers (pure
// functions of the answer and the lookups).
#pragma once

#include <string>
#include <vector>

#include "cmd/kit/group.h"

namespace budgora::cmd::planned {

inline const kit::resource kPlanned{.noun = "planned", .path = "planned-items", .item = "item"};

struct filters {
  std::string from, to;
  bool all = false;
};

struct fields {
  std::string date, amount, description, currency, kind, group, note;
};

// The flags of add and edit, in the order their checks run.
const kit::table<fields>& fieldTable();

void bindFilters(Command& c, filters& f);
// The listing's path with its query, or the usage error of a bad date.
Result<std::string> listPath(const Command& c, const filters& f);

// The listing: the table, or the hint when nothing is planned.
void printList(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l);
// The detail view of `get`.
void printItem(const kit::screen& s, const jsonx::Value& item, const kit::lookups& l);
// "Planned expense €45.00 · Car tax on 2027-01-20" with its id and undo hint.
void printPlanned(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l);
// "Saved Car tax" with the undo hint.
void printSaved(const kit::screen& s, const jsonx::Value& answer, const kit::lookups& l);

}  // namespace budgora::cmd::planned
