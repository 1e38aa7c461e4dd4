// The registry of the ledger's JSON-item collections (categories, accounts,
// people, ...): items kept in the form the API answers with, listed, paged,
// looked up, seeded and saved by the same code. A new collection is one entry
// in collections.cpp.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/err.h"
#include "jsonx/jsonx.h"

namespace budgora::sandbox {

using Items = std::vector<jsonx::Object>;
using Query = std::multimap<std::string, std::string>;
using Keep = std::function<bool(const jsonx::Object&)>;

struct CollectionSpec {
  std::string name;       // the route after /api/v1/, and the seed, ledger and data-file member
  std::string singular;   // the member of a get answer and the word of its 404
  std::string nameField;  // the text member every item needs ("name", "label")
  // Filled in when an item lacks them; their kinds are also the kinds a given
  // member must have (a null default accepts anything).
  std::vector<std::pair<std::string, jsonx::Value>> defaults;
  // Further checks of one completed item; the message names the member.
  std::function<Result<>(const jsonx::Object&)> validate;
  // Which items a listing answers for its query; unset: all.
  std::function<Keep(const Query&)> filter;
  // The listing order; unset: the stored order.
  std::function<bool(const jsonx::Object&, const jsonx::Object&)> order;
  bool getRoute = false;  // GET /api/v1/<name>/{id}
  bool paged = false;     // the listing takes limit and cursor and answers nextCursor
  // The route after /api/v1/ when it is not `name` ("planned-items").
  std::string route = {};
  // The member of a get or write answer when it is not `singular` ("item").
  std::string member = {};
  // Refuses a malformed query before the filter reads it; the message names
  // the parameter.
  std::function<Result<>(const Query&)> checkQuery = {};

  const std::string& routeName() const { return route.empty() ? name : route; }
  const std::string& answerMember() const { return member.empty() ? singular : member; }
  // GET /api/v1/<name> answers the stored items; false when the collection's
  // own routes answer with what they compute (balances, totals).
  bool listRoute = true;
};

// Every collection, in the order the ledger document lists them.
const std::vector<CollectionSpec>& collections();
const CollectionSpec* findCollection(std::string_view name);

// The first value sent for `key`, or "".
std::string queryParam(const Query& q, const std::string& key);

// The item with this "id", or nullptr.
const jsonx::Object* findItem(const Items& items, std::string_view id);
// Seed or stored items: ids kept (a missing one gets a UUID) and unique, the
// name field present, the defaults filled in, the hook satisfied. Errors name
// the collection and the position.
Result<Items> readItems(const CollectionSpec& spec, const jsonx::Array& in);
jsonx::Array itemsJSON(const Items& items);

struct ItemPage {
  jsonx::Array items;
  std::string nextCursor;  // "" on the last page (and for unpaged collections)
};
inline constexpr size_t kDefaultPage = 50;
inline constexpr size_t kMaxPage = 200;
// The listing for `query`: filtered and ordered; for a paged collection one
// page of `limit` (1-200, default 50) after `cursor`. A validation error for a
// bad limit or a cursor this listing did not give out (or whose item is gone).
Result<ItemPage> listItems(const CollectionSpec& spec, const Items& items, const Query& query);

}  // namespace budgora::sandbox
