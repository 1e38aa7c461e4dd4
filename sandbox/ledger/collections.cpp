#include "sandbox/ledger/collections.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <set>

#include "sandbox/crypto.h"
#include "sandbox/ids.h"
#include "sandbox/ledger/ledger.h"

namespace budgora::sandbox {
namespace {

// The first value sent for `key`, or "".
std::string param(const Query& q, const std::string& key) {
  auto it = q.lower_bound(key);
  return it == q.end() || it->first != key ? std::string() : it->second;
}

bool yes(const Query& q, const std::string& key) {
  std::string v = param(q, key);
  return v == "true" || v == "1";
}

Result<> groupIsKnown(const jsonx::Object& item) {
  std::string g = textOf(item, "group");
  if (g != "living" && g != "business") return fail("group must be \"living\" or \"business\"");
  return {};
}

Keep unlessArchived(const Query& q) {
  if (yes(q, "includeArchived")) return nullptr;
  return [](const jsonx::Object& a) { return !flagOf(a, "archived"); };
}

// Only active ones unless a status (or "all") is asked for.
Keep byStatus(const Query& q) {
  std::string status = param(q, "status");
  if (status.empty()) status = "active";
  if (status == "all") return nullptr;
  return [status](const jsonx::Object& s) { return textOf(s, "status") == status; };
}

// Sold ones (soldOn set) only with includeSold, archived ones only with includeArchived.
Keep heldAssets(const Query& q) {
  const bool sold = yes(q, "includeSold");
  const bool archived = yes(q, "includeArchived");
  return [sold, archived](const jsonx::Object& a) {
    const jsonx::Value* soldOn = a.find("soldOn");
    if (!sold && soldOn && !soldOn->isNull()) return false;
    return archived || !flagOf(a, "archived");
  };
}

// Categories are listed by their "sort" (none counts as 0), stored order among equals.
bool bySort(const jsonx::Object& a, const jsonx::Object& b) {
  return intOf(a, "sort").value_or(0) < intOf(b, "sort").value_or(0);
}

Err itemErr(const std::string& list, size_t i, std::string_view why) {
  return Err(fmt::format("{}[{}]: {}", list, i, why));
}

Result<> completeItem(const CollectionSpec& spec, jsonx::Object& item) {
  const jsonx::Value* req = item.find(spec.nameField);
  if (!req || !req->asString() || req->asString()->empty())
    return fail(spec.nameField + " is required");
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

// A cursor names the collection and the last item of a page, with a check so
// that an edited one is refused rather than read as another position.
std::string cursorCheck(std::string_view payload) {
  return sha256url(std::string("items-cursor|").append(payload)).substr(0, 10);
}

std::string encodeCursor(const CollectionSpec& spec, std::string_view id) {
  std::string payload = "i1|" + spec.name + "|" + std::string(id);
  return base64urlEncode(payload + "|" + cursorCheck(payload));
}

std::optional<std::string> decodeCursor(const CollectionSpec& spec, std::string_view cursor) {
  if (cursor.size() > 512) return std::nullopt;
  auto raw = base64urlDecode(cursor);
  if (!raw) return std::nullopt;
  size_t bar = raw->rfind('|');
  if (bar == std::string::npos) return std::nullopt;
  std::string_view payload = std::string_view(*raw).substr(0, bar);
  if (std::string_view(*raw).substr(bar + 1) != cursorCheck(payload)) return std::nullopt;
  const std::string head = "i1|" + spec.name + "|";
  if (!payload.starts_with(head)) return std::nullopt;
  return std::string(payload.substr(head.size()));
}

Result<size_t> pageLimit(const Query& query) {
  std::string limit = param(query, "limit");
  if (limit.empty()) return kDefaultPage;
  size_t n = 0;
  auto [end, ec] = std::from_chars(limit.data(), limit.data() + limit.size(), n);
  if (ec != std::errc() || end != limit.data() + limit.size() || n < 1 || n > kMaxPage)
    return fail("limit must be 1-200");
  return n;
}

}  // namespace

const std::vector<CollectionSpec>& collections() {
  static const std::vector<CollectionSpec> kAll = {
      {"categories",
       "category",
       "name",
       {{"colorKey", "c16"}, {"group", "living"}, {"archived", false}},
       groupIsKnown,
       nullptr,
       bySort,
       true},
      {"accounts",
       "account",
       "name",
       {{"kind", "checking"}, {"last4", ""}, {"archived", false}},
       nullptr,
       unlessArchived,
       nullptr},
      {"people", "person", "label", {}, nullptr, nullptr, nullptr},
      {"subscriptions", "subscription", "name", {{"status", "active"}}, nullptr, byStatus, nullptr},
      {"assets",
       "asset",
       "name",
       {{"symbol", ""}, {"kind", "other"}, {"archived", false}, {"soldOn", nullptr}},
       nullptr,
       heldAssets,
       nullptr},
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

const jsonx::Object* findItem(const Items& items, std::string_view id) {
  for (const auto& item : items)
    if (const jsonx::Value* v = item.find("id"); v && v->asString() && *v->asString() == id)
      return &item;
  return nullptr;
}

Result<Items> readItems(const CollectionSpec& spec, const jsonx::Array& in) {
  Items out;
  std::set<std::string> ids;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const jsonx::Object* src = in[i].asObject();
    if (!src) return fail(itemErr(spec.name, i, "must be an object"));
    jsonx::Object item = *src;
    const jsonx::Value* id = item.find("id");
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
  std::vector<const jsonx::Object*> shown;
  const Keep keep = spec.filter ? spec.filter(query) : nullptr;
  for (const auto& item : items)
    if (!keep || keep(item)) shown.push_back(&item);
  if (spec.order)
    std::stable_sort(
        shown.begin(), shown.end(),
        [&](const jsonx::Object* a, const jsonx::Object* b) { return spec.order(*a, *b); });
  size_t from = 0, limit = shown.size();
  if (spec.paged) {
    auto n = pageLimit(query);
    if (!n) return fail(n.error());
    limit = *n;
    if (std::string cursor = param(query, "cursor"); !cursor.empty()) {
      auto after = decodeCursor(spec, cursor);
      auto at =
          after
              ? std::ranges::find_if(
                    shown, [&](const jsonx::Object* item) { return textOf(*item, "id") == *after; })
              : shown.end();
      if (at == shown.end()) return fail("cursor is not one this listing gave out");
      from = static_cast<size_t>(at - shown.begin()) + 1;
    }
  }
  ItemPage page;
  const size_t to = std::min(shown.size(), from + limit);
  for (size_t i = from; i < to; ++i) page.items.emplace_back(*shown[i]);
  if (spec.paged && to < shown.size())
    page.nextCursor = encodeCursor(spec, textOf(*shown[to - 1], "id"));
  return page;
}

}  // namespace budgora::sandbox
