// The asset routes: the listing with its totals, one asset with its values,
// the writes (selling and archiving are changes like any other) and the
// values of a day. Every write is one change batch; a change that changes
// nothing records none and answers without a batch id.
#include <fmt/format.h>

#include "sandbox/http/router.h"
#include "sandbox/ledger/assets.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/member_input.h"
#include "sandbox/ledger/money.h"
#include "sandbox/ledger/wealth.h"

namespace budgora::sandbox {
namespace {

// Caps the values sent along with one asset. The market value of today counts too, so a market
// asset shows at most 59 recorded ones.
constexpr size_t kShownValues = 60;

std::string today(const Call& c) { return calendar::dayOf(c.st.nowMs()); }

// The answer is computed from the ledger as well as from `a`, so writers store the item and its
// values before calling this.
Reply assetReply(int status, const Call& c, const jsonx::Object& a, std::string batch) {
  jsonx::Object doc;
  doc.append("asset", assetJSON(c.st.ledger, a, c.st.mainCurrency(), today(c)));
  if (!batch.empty()) doc.append("batchId", std::move(batch));
  return json(status, std::move(doc));
}

Reply list(Call& c) {
  const Ledger& l = c.st.ledger;
  auto page = listItems(*findCollection(kAssets), l.items(kAssets), c.query);
  if (!page) return invalidReply(page.error());
  const std::string main = c.st.mainCurrency(), day = today(c);
  jsonx::Array items;
  for (const auto& v : page->items) items.emplace_back(assetJSON(l, *v.asObject(), main, day));
  jsonx::Object doc;
  doc.append("items", std::move(items));
  // Taken over the ledger and not the page, so a filter or a limit in the query leaves the totals
  // as they are.
  doc.append("totals", assetTotals(l, main, day));
  return json(200, std::move(doc));
}

// A market asset's value of today, listed before the recorded ones: it has
// no record of its own and cannot be deleted.
std::optional<jsonx::Object> marketValue(const Ledger& l, const jsonx::Object& asset,
                                         const std::string& day) {
  // Gives nothing for an asset without a market symbol, nor for one that has no value on `day`;
  // callers then show the recorded values alone.
  if (!marketSymbol(asset)) return std::nullopt;
  auto v = assetValueOn(l, asset, day);
  if (!v) return std::nullopt;
  jsonx::Object o;
  o.append("id", v->id);
  o.append("assetId", textOf(asset, "id"));
  o.append("asOf", v->asOf);
  o.append("value", money::formatAmount(v->value));
  o.append("unitPrice", money::formatAmount(*v->unitPrice));
  o.append("source", "market");
  o.append("note", nullptr);
  return o;
}

Reply get(Call& c) {
  const std::string& id = c.captures.at(0);
  const Ledger& l = c.st.ledger;
  const jsonx::Object* a = findItem(l.items(kAssets), id);
  if (!a) return notFoundReply("asset", id);
  jsonx::Array values;
  // Goes in first, so that the cap below drops the last recorded value and not this one.
  if (auto m = marketValue(l, *a, today(c))) values.emplace_back(std::move(*m));
  for (const jsonx::Object* v : valuesOf(l, id)) {
    if (values.size() == kShownValues) break;
    values.emplace_back(*v);
  }
  jsonx::Object doc;
  doc.append("asset", assetJSON(l, *a, c.st.mainCurrency(), today(c)));
  doc.append("values", std::move(values));
  return json(200, std::move(doc));
}

// A value typed by the user: an amount of zero or more.
Result<int64_t> typedValue(const jsonx::Value& v, const char* key) {
  const std::string* s = v.asString();
  auto a = s ? money::parseAmount(*s) : std::nullopt;
  if (!a || *a > money::kMaxMinor)
    return fail(fmt::format("{} must be an amount of zero or more with at most 2 decimals", key));
  return *a;
}

Reply create(Call& c) {
  auto body = writeBody(c.req);
  if (!body) return invalidReply(body.error());
  if (!body->contains("name")) return invalidReply(Err("name is required"));
  Ledger& l = c.st.ledger;
  const std::string main = c.st.mainCurrency(), day = today(c);
  jsonx::Object a = freshItem(l, kAssets);
  if (auto n = applyAsset(*body, l, a); !n) return invalidReply(n.error());
  // A kind in the body wins. Without one, a symbol with an exact match gives its own kind, and
  // without a match nothing is set here.
  if (!body->contains("kind"))
    if (const market::Symbol* s = market::exact(textOf(a, "symbol")))
      a.set("kind", std::string(s->kind));
  completeNewAsset(a, main);
  std::optional<int64_t> value;
  // A null value is treated like a missing one, so what was paid can still become the first value.
  if (const jsonx::Value* v = body->find("value"); v && !v->isNull()) {
    if (a.contains("quantity"))
      return invalidReply(
          Err("value is not taken with a quantity: a market asset's value "
              "follows market prices"));
    auto typed = typedValue(*v, "value");
    if (!typed) return invalidReply(typed.error());
    value = *typed;
  }
  // Checked even if no value was sent, so a bad `valueOn` refuses the request in any case.
  auto valueOn = pastDay(*body, "valueOn", day);
  if (!valueOn) return invalidReply(valueOn.error());
  const int64_t now = c.st.nowMs();
  a.set("createdAt", calendar::formatInstant(l.stamp(now)));
  const std::string id = textOf(a, "id");
  std::vector<Change> changes{Change{"asset", id, nullptr, a}};
  // Without a value, what was paid is the first value of a manual asset.
  std::optional<jsonx::Object> first;
  // A typed value wins over the paid amount. An asset with a quantity gets neither: a typed value
  // was refused above and the paid amount is skipped here.
  if (value)
    first = valueItem(l, now, id, *valueOn, *value, "manual", nullptr);
  else if (auto paid = signedMinor(textOf(a, "paidAmount")); paid && !a.contains("quantity")) {
    const std::string paidOn = textOf(a, "paidOn");
    // A purchase day that is missing or still to come is replaced by today, so the first value is
    // never dated ahead: on 2024-05-10 a `paidOn` of 2024-06-01 gives 2024-05-10, while 2024-03-01
    // stays.
    first = valueItem(l, now, id, paidOn.empty() || paidOn > day ? day : paidOn, *paid, "paid",
                      nullptr);
  }
  // The asset and its first value share one batch. The change takes a copy, because `first` itself
  // is moved into the ledger further down.
  if (first) changes.push_back(Change{"value", textOf(*first, "id"), nullptr, *first});
  std::string batch = l.record(now, "Added asset " + textOf(a, "name"), std::move(changes));
  l.items(kAssets).push_back(a);
  if (first) l.items(kValues).push_back(std::move(*first));
  return assetReply(201, c, a, std::move(batch));
}

// Picks one line for the whole request, a sale before archiving: setting `soldOn` and `archived`
// together reads "Sold asset". Moving a sale from one day to another is neither a sale nor a
// take-back and, with `archived` unchanged, reads "Changed asset".
std::string changeSummary(const jsonx::Object& before, const jsonx::Object& after) {
  const std::string name = textOf(after, "name");
  const std::string wasSold = textOf(before, "soldOn"), isSold = textOf(after, "soldOn");
  if (wasSold.empty() && !isSold.empty()) return "Sold asset " + name + " on " + isSold;
  if (!wasSold.empty() && isSold.empty()) return "Took back the sale of asset " + name;
  const bool was = flagOf(before, "archived"), now = flagOf(after, "archived");
  if (!was && now) return "Archived asset " + name;
  if (was && !now) return "Restored asset " + name;
  return "Changed asset " + name;
}

Reply change(Call& c) {
  const std::string& id = c.captures.at(0);
  auto body = writeBody(c.req);
  if (!body) return invalidReply(body.error());
  Ledger& l = c.st.ledger;
  jsonx::Object* stored = itemIn(l.items(kAssets), id);
  if (!stored) return notFoundReply("asset", id);
  // Works on a copy, so that a refused body leaves the stored asset as it was and the old state is
  // at hand for the change.
  jsonx::Object a = *stored;
  auto n = applyAsset(*body, l, a);
  if (!n) return invalidReply(n.error());
  // No known member in the body is an error; known members with the values they already have are
  // answered with 200 and no batch id.
  if (*n == 0) return invalidReply(Err("nothing to change"));
  if (a == *stored) return assetReply(200, c, a, "");
  std::string batch =
      l.record(c.st.nowMs(), changeSummary(*stored, a), {Change{"asset", id, *stored, a}});
  *stored = a;
  return assetReply(200, c, a, std::move(batch));
}

Reply values(Call& c) {
  const std::string& id = c.captures.at(0);
  const Ledger& l = c.st.ledger;
  const jsonx::Object* a = findItem(l.items(kAssets), id);
  if (!a) return notFoundReply("asset", id);
  // The asset of the path must win over an `assetId` in the query. `emplace` does not replace an
  // entry that is already there, hence the `erase` before it.
  Query q(c.query.begin(), c.query.end());
  q.erase("assetId");
  q.emplace("assetId", id);
  auto page = listItems(*findCollection(kValues), l.items(kValues), q);
  if (!page) return invalidReply(page.error());
  // Only a request without a cursor, the first page, gets the market value; on later pages it
  // would be repeated. It comes on top of the items that listItems chose.
  if (first(c.query, "cursor").empty())
    if (auto m = marketValue(l, *a, today(c))) page->items.insert(page->items.begin(), *m);
  jsonx::Object doc;
  doc.append("items", std::move(page->items));
  // Null, not empty text, tells the client that there is no further page.
  doc.append("nextCursor",
             page->nextCursor.empty() ? jsonx::Value() : jsonx::Value(page->nextCursor));
  return json(200, std::move(doc));
}

Reply addValue(Call& c) {
  const std::string& id = c.captures.at(0);
  auto body = writeBody(c.req);
  if (!body) return invalidReply(body.error());
  Ledger& l = c.st.ledger;
  const jsonx::Object* a = findItem(l.items(kAssets), id);
  if (!a) return notFoundReply("asset", id);
  // Tested before the members of the body, so a market asset answers 409 even if `value` is
  // missing or malformed.
  if (marketSymbol(*a))
    return apiError(409, "CONFLICT",
                    "a market asset's value comes from market prices; change its quantity instead");
  const jsonx::Value* typed = body->find("value");
  if (!typed) return invalidReply(Err("value is required"));
  auto value = typedValue(*typed, "value");
  if (!value) return invalidReply(value.error());
  auto day = pastDay(*body, "asOf", today(c));
  if (!day) return invalidReply(day.error());
  // A scratch object: MemberInput checks the note and writes it here, and valueItem then gets it,
  // or null if the body has none.
  jsonx::Object noted;
  MemberInput in(*body, noted);
  in.nullableText("note", 10000);
  if (auto n = in.done(); !n) return invalidReply(n.error());
  const int64_t now = c.st.nowMs();
  jsonx::Object v = valueItem(l, now, id, *day, *value, "manual",
                              noted.contains("note") ? *noted.find("note") : jsonx::Value());
  // Must come before assetJSON below, so that the asset in the answer is computed with the new
  // value in the ledger.
  std::vector<Change> changes = recordOfADay(l, kValues, "value", valuesOf(l, id), v);
  const jsonx::Object& asset = *findItem(l.items(kAssets), id);
  std::string batch = l.record(
      now,
      fmt::format("Valued asset {} on {} at {}", textOf(asset, "name"), *day, textOf(v, "value")),
      std::move(changes));
  jsonx::Object doc;
  doc.append("asset", assetJSON(l, asset, c.st.mainCurrency(), today(c)));
  doc.append("value", std::move(v));
  doc.append("batchId", std::move(batch));
  return json(201, std::move(doc));
}

Reply deleteValue(Call& c) {
  const std::string &id = c.captures.at(0), &valueId = c.captures.at(1);
  Ledger& l = c.st.ledger;
  const jsonx::Object* a = findItem(l.items(kAssets), id);
  if (!a) return notFoundReply("asset", id);
  Items& all = l.items(kValues);
  const jsonx::Object* v = findItem(all, valueId);
  // The value must belong to the asset in the path; one of another asset is answered as not found.
  if (!v || textOf(*v, "assetId") != id) return notFoundReply("value", valueId);
  // Written before takeItem, because `v` points into the list from which the item is about to be
  // taken.
  const std::string summary =
      fmt::format("Deleted a value of asset {} ({})", textOf(*a, "name"), textOf(*v, "asOf"));
  jsonx::Object gone = takeItem(all, valueId);
  jsonx::Object doc;
  doc.append("ok", true);
  // One change is enough here: unlike an account with its `balance` member, the asset's own record
  // is not touched when a value goes.
  doc.append("batchId",
             l.record(c.st.nowMs(), summary, {Change{"value", valueId, std::move(gone), nullptr}}));
  return json(200, std::move(doc));
}

}  // namespace

// Captures are numbered by their place in the path, so deleteValue finds {id} at 0 and {value} at
// 1; renaming them is harmless to the handlers, reordering is not.
void addAssetRoutes(Router& r) {
  r.add("GET", "/api/v1/assets", list);
  r.add("POST", "/api/v1/assets", create);
  r.add("GET", "/api/v1/assets/{id}", get);
  r.add("PATCH", "/api/v1/assets/{id}", change);
  r.add("GET", "/api/v1/assets/{id}/values", values);
  r.add("POST", "/api/v1/assets/{id}/values", addValue);
  r.add("DELETE", "/api/v1/assets/{id}/values/{value}", deleteValue);
}

}  // namespace budgora::sandbox
