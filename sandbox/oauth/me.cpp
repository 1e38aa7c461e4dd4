// The signed-in account and its connected apps (one per OAuth grant).
#include <algorithm>
#include <tuple>

#include "sandbox/http/router.h"
#include "sandbox/oauth/settings.h"

namespace budgora::sandbox {
namespace {

// Uses the same userJSON as the settings replies, so reading and changing the account show the
// same members.
Reply me(Call& c) {
  jsonx::Object doc;
  doc.set("user", userJSON(c.st));
  return json(200, std::move(doc));
}

Reply connections(Call& c) {
  // Oldest first, as they were made.
  std::vector<const Grant*> live;
  // The list holds pointers into the grants map, so nothing may remove a grant before the items
  // are built.
  for (const auto& [id, g] : c.st.grants)
    if (!g.revoked) live.push_back(&g);
  // The id breaks ties, so grants made at the same instant keep a fixed order between requests.
  std::ranges::sort(live, [](const Grant* a, const Grant* b) {
    return std::tie(a->createdAt, a->id) < std::tie(b->createdAt, b->id);
  });
  jsonx::Array items;
  for (const Grant* g : live) {
    auto cl = c.st.clients.find(g->clientId);
    jsonx::Object item;
    item.set("id", g->id);
    // A grant can refer to a client that is no longer registered; it stays in the list with an
    // empty name so that it can still be disconnected.
    item.set("appName", cl == c.st.clients.end() ? "" : cl->second.name);
    item.set("clientId", g->clientId);
    item.set("createdAt", rfc3339(g->createdAt));
    item.set("lastUsedAt", rfc3339(g->lastUsedAt));
    // True for the grant that this very request was made with.
    item.set("current", g->id == c.grantId);
    items.emplace_back(std::move(item));
  }
  jsonx::Object doc;
  doc.set("items", std::move(items));
  return json(200, std::move(doc));
}

// What "Disconnect" under Account > Connected apps does.
Reply disconnect(Call& c) {
  {
    auto it = c.st.grants.find(c.captures.at(0));
    // A revoked grant is answered like an unknown one, in step with the list above, so a second
    // disconnect of the same id gets 404.
    if (it == c.st.grants.end() || it->second.revoked)
      return apiError(404, "NOT_FOUND", "no such connection");
    c.st.revokeGrant(it->first);
  }
  jsonx::Object doc;
  doc.set("ok", true);
  return json(200, std::move(doc));
}

}  // namespace

void addMeRoutes(Router& r) {
  r.add("GET", "/api/v1/me", me);
  r.add("GET", "/api/v1/me/connections", connections);
  r.add("DELETE", "/api/v1/me/connections/{id}", disconnect);
}

}  // namespace budgora::sandbox
