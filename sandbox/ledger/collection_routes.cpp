// The routes of every registered collection: the listing, and a lookup by id
// for collections that ask for one. Their writes come with their own commands.
#include "sandbox/http/router.h"
#include "sandbox/ledger/collections.h"
#include "sandbox/ledger/ledger.h"

namespace budgora::sandbox {
namespace {

Reply list(const CollectionSpec& spec, Call& c) {
  auto page = listItems(spec, c.st.ledger.items(spec.name), c.query);
  if (!page) return apiError(400, "VALIDATION", page.error().message());
  jsonx::Object doc;
  doc.append("items", std::move(page->items));
  if (spec.paged) doc.append("nextCursor", std::move(page->nextCursor));
  return json(200, std::move(doc));
}

Reply get(const CollectionSpec& spec, Call& c) {
  const std::string& id = c.captures.at(0);
  const jsonx::Object* item = findItem(c.st.ledger.items(spec.name), id);
  if (!item) return apiError(404, "NOT_FOUND", "no " + spec.singular + " " + id);
  jsonx::Object doc;
  doc.append(spec.answerMember(), *item);
  return json(200, std::move(doc));
}

}  // namespace

void addCollectionRoutes(Router& r) {
  for (const CollectionSpec& spec : collections()) {
    const std::string path = "/api/v1/" + spec.routeName();
    if (spec.listRoute) r.add("GET", path, [&spec](Call& c) { return list(spec, c); });
    if (spec.getRoute) r.add("GET", path + "/{id}", [&spec](Call& c) { return get(spec, c); });
  }
}

}  // namespace budgora::sandbox
