/*
 * Holds the table that describes how the ledger's JSON-item collections behave, and the shared
 * code that reads that table to load and list them. On loading, readItems gives an item its id and
 * then passes it to completeItem, which fills in defaults before the spec's own check runs. On
 * listing, listItems asks the spec for a filter built from the query, sorts what passes and cuts a
 * page from the result. A page's cursor seals the id of its last item, and the next request finds
 * its place by looking that id up again in a freshly filtered and sorted list.
 */
#include "sandbox/ledger/collections.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <set>

#include "sandbox/crypto.h"
#include "sandbox/ids.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/income.h"
#include "sandbox/ledger/ledger.h"
#include "sandbox/ledger/profile.h"

namespace budgora::sandbox {
namespace {

// Only the exact texts "true" and "1" count; "True", "yes", an empty value or a missing parameter
// all read as no.
bool yes(const Query& q, const std::string& key) {
  std::string v = queryParam(q, key);
  return v == "true" || v == "1";
}

// Runs as the categories' validate hook, after defaults are filled in, so a category sent without
// a group arrives here as "living" and passes.
Result<> groupIsKnown(const jsonx::Object& item) {
  std::string g = textOf(item, "group");
  if (g != "living" && g != "business") return fail("group must be \"living\" or \"business\"");
  return {};
}

// A null Keep means no filtering: listItems tests for it and shows every item.
Keep unlessArchived(const Query& q) {
  if (yes(q, "includeArchived")) return nullptr;
  return [](const jsonx::Object& a) { return !flagOf(a, "archived"); };
}

// Every one unless a status is asked for.
Keep byStatus(const Query& q) {
  std::string status = queryParam(q, "status");
  if (status.empty() || status == "all") return nullptr;
  // The status is captured by value because the filter outlives this call. A status no item has
  // gives an empty listing, not an error.
  return [status](const jsonx::Object& s) { return textOf(s, "status") == status; };
}

// Sold ones (soldOn set) only with includeSold, archived ones only with includeArchived.
Keep heldAssets(const Query& q) {
  const bool sold = yes(q, "includeSold");
  const bool archived = yes(q, "includeArchived");
  return [sold, archived](const jsonx::Object& a) {
    const jsonx::Value* soldOn = a.find("soldOn");
    // A missing soldOn and a null one both mean still held. The two flags are independent: an
    // asset both sold and archived shows only when the query sets both.
    if (!sold && soldOn && !soldOn->isNull()) return false;
    return archived || !flagOf(a, "archived");
  };
}

// Any status other than active or paused ranks 2, so an unexpected one is listed among the
// cancelled.
int statusRank(const jsonx::Object& s) {
  const std::string status = textOf(s, "status");
  return status == "active" ? 0 : status == "paused" ? 1 : 2;
}

// Active first, then paused, then cancelled; by name within each.
bool activeFirst(const jsonx::Object& a, const jsonx::Object& b) {
  if (int ra = statusRank(a), rb = statusRank(b); ra != rb) return ra < rb;
  return textOf(a, "name") < textOf(b, "name");
}

// A person's entries: the route puts the person's id in the query as
// "personId"; kind, month, from and to narrow them (days compare as text).
Keep entriesOf(const Query& q) {
  const std::string person = queryParam(q, "personId"), kind = queryParam(q, "kind"),
                    month = queryParam(q, "month"), from = queryParam(q, "from"),
                    to = queryParam(q, "to");
  // With no personId in the query, this matches only entries whose personId is empty, and
  // completeItem refuses those because personId is the collection's name field.
  return [=](const jsonx::Object& e) {
    const std::string day = textOf(e, "occurredOn");
    // The added dash makes the month match whole: "2024-1" becomes "2024-1-" and so does not pick
    // up "2024-10-05". Both from and to are inclusive.
    return textOf(e, "personId") == person && (kind.empty() || textOf(e, "kind") == kind) &&
           (month.empty() || day.starts_with(month + "-")) && (from.empty() || day >= from) &&
           (to.empty() || day <= to);
  };
}

// Newest first: the day, then the time it was written, then the id.
bool newestEntryFirst(const jsonx::Object& a, const jsonx::Object& b) {
  if (int c = textOf(a, "occurredOn").compare(textOf(b, "occurredOn")); c != 0) return c > 0;
  // The times are compared as instants, not as text. An empty or unreadable createdAt counts as 0,
  // which puts it after the day's entries with later times.
  const int64_t ta = calendar::parseInstant(textOf(a, "createdAt")).value_or(0);
  const int64_t tb = calendar::parseInstant(textOf(b, "createdAt")).value_or(0);
  if (ta != tb) return ta > tb;
  // The id settles exact ties, so the order does not depend on how items are stored and a cursor
  // keeps its place between requests.
  return textOf(a, "id") > textOf(b, "id");
}

Keep valuesOf(const Query& q) {
  const std::string asset = queryParam(q, "assetId");
  return [asset](const jsonx::Object& v) { return textOf(v, "assetId") == asset; };
}

// Newest first: the day, then the time it was written, then the id.
bool newestValueFirst(const jsonx::Object& a, const jsonx::Object& b) {
  if (int c = textOf(a, "asOf").compare(textOf(b, "asOf")); c != 0) return c > 0;
  // Compared as text here, so a value with the default empty createdAt comes last within its day.
  if (int c = textOf(a, "createdAt").compare(textOf(b, "createdAt")); c != 0) return c > 0;
  return textOf(a, "id") > textOf(b, "id");
}

// Categories are listed by their "sort" (none counts as 0), stored order among equals.
bool bySort(const jsonx::Object& a, const jsonx::Object& b) {
  return intOf(a, "sort").value_or(0) < intOf(b, "sort").value_or(0);
}

// The position counts from 0: "categories[2]" is the third item of the input.
Err itemErr(const std::string& list, size_t i, std::string_view why) {
  return Err(fmt::format("{}[{}]: {}", list, i, why));
}

// Changes the item in place, and may have filled in some defaults before it fails, so callers
// should drop the item on an error.
Result<> completeItem(const CollectionSpec& spec, jsonx::Object& item) {
  const jsonx::Value* req = item.find(spec.nameField);
  if (!req || !req->asString() || req->asString()->empty())
    return fail(spec.nameField + " is required");
  // A given null is not the same as a missing member: "archived": null is refused because the
  // default is a bool, while "note" has a null default and takes any kind. Members the spec does
  // not list pass through untouched.
  for (const auto& [key, def] : spec.defaults) {
    const jsonx::Value* v = item.find(key);
    if (!v)
      item.set(key, def);
    else if (!def.isNull() && v->kind() != def.kind())
      return fail(fmt::format("{} must be {}", key, def.isBool() ? "true or false" : "a text"));
  }
  if (spec.validate) return spec.validate(item);
  return {};
}

// A cursor names the collection and the last item of a page.
constexpr std::string_view kCursorSalt = "items-cursor";

std::string encodeCursor(const CollectionSpec& spec, std::string_view id) {
  return sealCursor(kCursorSalt, "i1|" + spec.name + "|" + std::string(id));
}

// The collection name in the payload ties a cursor to its own listing. The closing bar matters:
// without it, a "people" head would also match a "people-entries" cursor.
std::optional<std::string> decodeCursor(const CollectionSpec& spec, std::string_view cursor) {
  auto payload = openCursor(kCursorSalt, cursor);
  const std::string head = "i1|" + spec.name + "|";
  if (!payload || !payload->starts_with(head)) return std::nullopt;
  return payload->substr(head.size());
}

Result<size_t> pageLimit(const Query& query) {
  std::string limit = queryParam(query, "limit");
  if (limit.empty()) return kDefaultPage;
  size_t n = 0;
  // The whole text must be digits: from_chars takes no leading space or sign for an unsigned
  // number, the end test refuses "50x", and a number too large sets ec.
  auto [end, ec] = std::from_chars(limit.data(), limit.data() + limit.size(), n);
  if (ec != std::errc() || end != limit.data() + limit.size() || n < 1 || n > kMaxPage)
    return fail("limit must be 1-200");
  return n;
}

}  // namespace

// In a multimap, lower_bound lands on the earliest inserted of equal keys, or on a greater key
// when this one is absent, hence the key test.
std::string queryParam(const Query& q, const std::string& key) {
  auto it = q.lower_bound(key);
  return it == q.end() || it->first != key ? std::string() : it->second;
}

// Built once on first use and never changed afterwards, so pointers and references to its entries
// stay valid; the collection routes capture such references.
const std::vector<CollectionSpec>& collections() {
  // Entries without member names, such as categories and budgets, depend on the field order of
  // CollectionSpec; a field inserted among the early ones would shift their values.
  static const std::vector<CollectionSpec> kAll = {
      {"categories",
       "category",
       "name",
       {{"colorKey", "c16"}, {"group", "living"}, {"archived", false}},
       groupIsKnown,
       nullptr,
       bySort,
       true},
      {.name = "accounts",
       .singular = "account",
       .nameField = "name",
       .defaults = {{"kind", "checking"}, {"last4", ""}, {"archived", false}},
       .validate = nullptr,
       .filter = unlessArchived,
       .order = nullptr,
       .listRoute = false},
      {.name = "account-balances",
       .singular = "balance",
       .nameField = "accountId",
       .defaults = {{"asOf", ""}, {"balance", "0.00"}, {"note", nullptr}, {"createdAt", ""}},
       .validate = nullptr,
       .filter = nullptr,
       .order = nullptr,
       .listRoute = false},
      {.name = "people",
       .singular = "person",
       .nameField = "label",
       .defaults = {{"settlesUp", false},
                    {"balanceSince", nullptr},
                    {"openingBalance", "0.00"},
                    {"note", nullptr}},
       .validate = nullptr,
       .filter = nullptr,
       .order = nullptr,
       .listRoute = false},
      {.name = "people-rules",
       .singular = "rule",
       .nameField = "label",
       .defaults = {{"matchKind", "text"}, {"matchValue", ""}, {"note", nullptr}},
       .validate = nullptr,
       .filter = nullptr,
       .order = nullptr},
      {.name = "people-entries",
       .singular = "entry",
       .nameField = "personId",
       .defaults = {{"kind", "lent"},
                    {"amount", "0.00"},
                    {"occurredOn", ""},
                    {"description", ""},
                    {"accountId", nullptr},
                    {"note", nullptr},
                    {"createdAt", ""}},
       .validate = nullptr,
       .filter = entriesOf,
       .order = newestEntryFirst,
       .paged = true,
       .listRoute = false},
      {.name = "subscriptions",
       .singular = "subscription",
       .nameField = "name",
       .defaults = {{"status", "active"},
                    {"amount", "0.00"},
                    {"currency", ""},
                    {"period", "monthly"},
                    {"nextRenewal", nullptr},
                    {"categoryId", nullptr},
                    {"accountId", nullptr},
                    {"matchText", nullptr},
                    {"note", nullptr},
                    {"cancelledOn", nullptr},
                    {"cancellationProtocol", nullptr}},
       .validate = nullptr,
       .filter = byStatus,
       .order = activeFirst,
       .listRoute = false},
      {.name = "assets",
       .singular = "asset",
       .nameField = "name",
       .defaults = {{"symbol", ""}, {"kind", "other"}, {"archived", false}, {"soldOn", nullptr}},
       .validate = nullptr,
       .filter = heldAssets,
       .order = nullptr,
       .listRoute = false},
      // An asset's recorded values; its routes put the asset's id in the
      // query as "assetId".
      {.name = "asset-values",
       .singular = "value",
       .nameField = "assetId",
       .defaults = {{"asOf", ""},
                    {"value", "0.00"},
                    {"unitPrice", nullptr},
                    {"source", "manual"},
                    {"note", nullptr},
                    {"createdAt", ""}},
       .validate = nullptr,
       .filter = valuesOf,
       .order = newestValueFirst,
       .paged = true,
       .listRoute = false},
      incomeCollection(),
      plannedCollection(),
      profileCollection(),
      // The one item "month": the living and the business monthly totals.
      {"budgets",
       "budget",
       "id",
       {{"total", nullptr}, {"businessTotal", nullptr}},
       nullptr,
       nullptr,
       nullptr},
  };
  return kAll;
}

const CollectionSpec* findCollection(std::string_view name) {
  for (const auto& spec : collections())
    if (spec.name == name) return &spec;
  return nullptr;
}

// Items whose id is missing or not a text are passed over. The pointer refers into the given list,
// so adding or erasing items can invalidate it.
const jsonx::Object* findItem(const Items& items, std::string_view id) {
  for (const auto& item : items)
    if (const jsonx::Value* v = item.find("id"); v && v->asString() && *v->asString() == id)
      return &item;
  return nullptr;
}

// Stops at the first bad item and returns no partial list.
Result<Items> readItems(const CollectionSpec& spec, const jsonx::Array& in) {
  Items out;
  std::set<std::string> ids;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const jsonx::Object* src = in[i].asObject();
    if (!src) return fail(itemErr(spec.name, i, "must be an object"));
    jsonx::Object item = *src;
    const jsonx::Value* id = item.find("id");
    // Must come before completeItem: budgets use "id" as their name field, so an item without one
    // would otherwise be refused.
    if (!id || id->isNull())
      item.set("id", newUUID());
    else if (!id->asString() || id->asString()->empty())
      return fail(itemErr(spec.name, i, "id must be a non-empty text"));
    if (!ids.insert(textOf(item, "id")).second)
      return fail(itemErr(spec.name, i, "repeats the id \"" + textOf(item, "id") + "\""));
    if (auto r = completeItem(spec, item); !r)
      return fail(itemErr(spec.name, i, r.error().message()));
    out.push_back(std::move(item));
  }
  return out;
}

jsonx::Array itemsJSON(const Items& items) {
  jsonx::Array a;
  a.reserve(items.size());
  for (const auto& item : items) a.emplace_back(item);
  return a;
}

Result<ItemPage> listItems(const CollectionSpec& spec, const Items& items, const Query& query) {
  // Has to happen before the filter is built, since a Keep can only answer true or false and
  // cannot report a bad parameter.
  if (spec.checkQuery)
    if (auto ok = spec.checkQuery(query); !ok) return fail(ok.error());
  // Pointers let the listing be filtered and sorted without copying or reordering the stored
  // items.
  std::vector<const jsonx::Object*> shown;
  const Keep keep = spec.filter ? spec.filter(query) : nullptr;
  for (const auto& item : items)
    if (!keep || keep(item)) shown.push_back(&item);
  // The sort is stable, so items the order treats as equal, such as categories with the same
  // "sort", keep their stored order.
  if (spec.order)
    std::stable_sort(
        shown.begin(), shown.end(),
        [&](const jsonx::Object* a, const jsonx::Object* b) { return spec.order(*a, *b); });
  // These values show the full list; an unpaged collection keeps them and ignores limit and cursor
  // in the query.
  size_t from = 0, limit = shown.size();
  if (spec.paged) {
    auto n = pageLimit(query);
    if (!n) return fail(n.error());
    limit = *n;
    if (std::string cursor = queryParam(query, "cursor"); !cursor.empty()) {
      auto after = decodeCursor(spec, cursor);
      auto at =
          after
              ? std::ranges::find_if(
                    shown, [&](const jsonx::Object* item) { return textOf(*item, "id") == *after; })
              : shown.end();
      // The search covers only the filtered items, so a cursor is also refused when a changed
      // query now hides its item.
      if (at == shown.end()) return fail("cursor is not one this listing gave out");
      from = static_cast<size_t>(at - shown.begin()) + 1;
    }
  }
  ItemPage page;
  // With 120 items and a limit of 50, the pages cover 0-49, 50-99 and 100-119; the last has to
  // equal to 120 and gets no cursor.
  const size_t to = std::min(shown.size(), from + limit);
  for (size_t i = from; i < to; ++i) page.items.emplace_back(*shown[i]);
  if (spec.paged && to < shown.size())
    page.nextCursor = encodeCursor(spec, textOf(*shown[to - 1], "id"));
  return page;
}

}  // namespace budgora::sandbox
