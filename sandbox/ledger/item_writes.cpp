/*
 * Serves create, change and delete for a registered collection of JSON items. addItemWriteRoutes
 * binds three handlers to one shared, constant Writes, which pairs the collection's spec with the
 * callbacks that fill in and describe an item. Create and change run the callback on an item
 * outside the collection and store it only once every check has passed, so a refused body leaves
 * the ledger untouched. Each successful write records one change batch, whose id goes into the
 * answer.
 */
#include "sandbox/ledger/item_writes.h"

#include <algorithm>
#include <memory>

#include "sandbox/http/router.h"
#include "sandbox/ids.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/collections.h"
#include "sandbox/ledger/ledger.h"

namespace budgora::sandbox {
namespace {

// `spec` is a reference, so the registered spec must outlive the routes; the callbacks are owned
// here.
struct Writes {
  const CollectionSpec& spec;
  ItemWrites w;

  Reply notFound(const std::string& id) const {
    return apiError(404, "NOT_FOUND", "no " + spec.singular + " " + id);
  }

  Reply answer(int status, jsonx::Object item, std::string batch) const {
    jsonx::Object doc;
    doc.append(spec.answerMember(), std::move(item));
    doc.append("batchId", std::move(batch));
    return json(status, std::move(doc));
  }
};

Reply invalid(const Err& e) { return apiError(400, "VALIDATION", e.message()); }

// An empty body reads as {} (so a change without one has nothing to change).
Result<jsonx::Value> bodyOf(const httplib::Request& req) {
  if (blankText(req.body)) return jsonx::Value(jsonx::Object());
  return jsonObjectBody(req);
}

// Gives an iterator, since change assigns through it and remove erases it; end() when no item has
// the id.
Items::iterator findIn(Items& items, const std::string& id) {
  return std::ranges::find_if(items, [&](const jsonx::Object& i) { return textOf(i, "id") == id; });
}

Reply create(const Writes& ws, Call& c) {
  auto body = bodyOf(c.req);
  if (!body) return invalid(body.error());
  Ledger& l = c.st.ledger;
  Items& items = l.items(ws.spec.name);
  jsonx::Object item;
  do item.set("id", newUUID());
  while (findItem(items, textOf(item, "id")));
  ItemInput in(*body->asObject(), true);
  if (auto ok = ws.w.apply(in, l, c.st.mainCurrency(), item); !ok) return invalid(ok.error());
  const int64_t now = c.st.nowMs();
  const std::string at = calendar::formatInstant(l.stamp(now));
  // Set after apply, so these values win over anything it wrote under the same names.
  item.set("source", "cli");
  item.set("createdAt", at);
  item.set("updatedAt", at);
  const std::string id = textOf(item, "id");
  // A null before-state marks a creation, as a null after-state marks a deletion.
  std::string batch = l.record(now, "Added " + ws.spec.singular + " " + ws.w.describe(item),
                               {Change{ws.spec.singular, id, nullptr, item}});
  // Stored as a copy, because the answer below moves the item away.
  items.push_back(item);
  return ws.answer(201, std::move(item), std::move(batch));
}

Reply change(const Writes& ws, Call& c) {
  const std::string& id = c.captures.at(0);
  auto body = bodyOf(c.req);
  if (!body) return invalid(body.error());
  Ledger& l = c.st.ledger;
  Items& items = l.items(ws.spec.name);
  auto at = findIn(items, id);
  if (at == items.end()) return ws.notFound(id);
  // Works on a copy: apply may fail after writing some members, and the stored item must not show
  // them.
  jsonx::Object item = *at;
  ItemInput in(*body->asObject(), false);
  if (auto ok = ws.w.apply(in, l, c.st.mainCurrency(), item); !ok) return invalid(ok.error());
  // Can be checked only after apply, which does the counting: a body with only unknown members
  // gives 0. A known member repeating its old value counts, and still makes a batch.
  if (in.applied() == 0) return invalid(Err("nothing to change"));
  const int64_t now = c.st.nowMs();
  item.set("updatedAt", calendar::formatInstant(l.stamp(now)));
  // Recorded before the assignment below, while `*at` still holds the old state that the batch
  // needs as its before-state.
  std::string batch = l.record(now, "Changed " + ws.spec.singular + " " + ws.w.describe(item),
                               {Change{ws.spec.singular, id, *at, item}});
  *at = item;
  return ws.answer(200, std::move(item), std::move(batch));
}

Reply remove(const Writes& ws, Call& c) {
  const std::string& id = c.captures.at(0);
  Ledger& l = c.st.ledger;
  Items& items = l.items(ws.spec.name);
  auto at = findIn(items, id);
  // An unknown id returns before anything is erased or recorded.
  if (at == items.end()) return ws.notFound(id);
  jsonx::Object gone = std::move(*at);
  items.erase(at);
  std::string batch =
      l.record(c.st.nowMs(), "Deleted " + ws.spec.singular + " " + ws.w.describe(gone),
               {Change{ws.spec.singular, id, std::move(gone), nullptr}});
  jsonx::Object doc;
  doc.append("ok", true);
  doc.append("batchId", std::move(batch));
  return json(200, std::move(doc));
}

}  // namespace

void addItemWriteRoutes(Router& r, ItemWrites w) {
  const CollectionSpec* spec = findCollection(w.collection);
  // The three handlers share ownership, so the callbacks live as long as any of the routes.
  auto ws = std::make_shared<const Writes>(Writes{*spec, std::move(w)});
  const std::string path = "/api/v1/" + spec->routeName();
  r.add("POST", path, [ws](Call& c) { return create(*ws, c); });
  r.add("PATCH", path + "/{id}", [ws](Call& c) { return change(*ws, c); });
  r.add("DELETE", path + "/{id}", [ws](Call& c) { return remove(*ws, c); });
}

}  // namespace budgora::sandbox
