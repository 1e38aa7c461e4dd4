// The writes of a registered collection of JSON items: create, change and
// delete, each one change batch whose entity is the collection's singular,
// so that history and undo can find the collection by that name.
#pragma once

#include <functional>
#include <string>

#include "core/err.h"
#include "jsonx/jsonx.h"
#include "sandbox/ledger/item_input.h"

namespace budgora::sandbox {

class Ledger;
class Router;
struct CollectionSpec;

struct ItemWrites {
  std::string collection;  // a name in collections()
  // Applies the body's members to the item (the input knows create from
  // change); the ledger and the account's main currency for references and
  // conversion.
  std::function<Result<>(ItemInput& in, const Ledger& l, const std::string& main,
                         jsonx::Object& item)>
      apply;
  // What a batch summary names the item by: "Salary (5000.00)".
  std::function<std::string(const jsonx::Object& item)> describe;
};

// POST /api/v1/<route> (201), PATCH and DELETE /api/v1/<route>/{id}. Answers
// carry the item under the collection's answer member and the "batchId"; a
// delete answers {"ok": true, "batchId"}. Unknown ids are 404 "no <singular>
// <id>", bad bodies 400 naming the member, and a change with no known member
// 400 "nothing to change".
void addItemWriteRoutes(Router& r, ItemWrites w);

}  // namespace budgora::sandbox
