// The categories group's pieces: the flag record, the body of add and edit
// (a pure function of the flags), and the listing printer.
#pragma once

#include <string>
#include <vector>

#include "cmd/kit/kit.h"

namespace budgora::cmd::categories {

// The colour keys a category can have, in the order help lists them.
const std::vector<std::string>& colorKeys();

struct categoryFlags {
  std::string name, description, color, budget, group;
  int sort = 0;
  bool business = false;
};
void bindFields(Command& c, categoryFlags& f, bool edit);

// The body from the flags given, in their order; the usage errors of
// --color and --group on the way; an edit that sends nothing is refused.
Result<jsonx::Object> categoryBody(const Command& c, const categoryFlags& f, bool edit);

// Categories in server order, archived ones only when `showArchived`: a
// coloured list at a colour terminal, a table and rule lines otherwise.
void printCategories(const app& a, const jsonx::Array& items, bool showArchived,
                     std::string_view currency);

}  // namespace budgora::cmd::categories
