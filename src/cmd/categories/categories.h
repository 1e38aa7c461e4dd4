// The categories group's pieces: the flag record and its field table, and the
// printers (pure functions of the answer and the lookups).
#pragma once

#include <string>
#include <vector>

#include "cmd/kit/group.h"

namespace budgora::cmd::categories {

// A category is named on the command line, so its items resolve through the
// category noun.
inline const kit::resource kCategory{
    .noun = "category", .path = "categories", .item = "category", .names = &nouns::category};

// The colour keys a category can have, in the order help lists them.
const std::vector<std::string>& colorKeys();

struct categoryFlags {
  std::string name, description, color, budget, group;
  int sort = 0;
  bool business = false;
};
// The flags of add and edit, in the order of their checks.
const kit::table<categoryFlags>& fieldTable();

// Categories in server order, archived ones only when `showArchived`: a
// coloured list at a colour terminal, a table and rule lines otherwise.
void printCategories(const kit::screen& s, const jsonx::Array& items, bool showArchived,
                     std::string_view currency);

}  // namespace budgora::cmd::categories
