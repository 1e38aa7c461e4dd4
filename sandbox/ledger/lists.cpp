// The read-only lists of the ledger: categories, accounts, people,
// subscriptions and assets. Their writes come with their own commands.
#include "sandbox/http/router.h"
#include "sandbox/ledger/ledger.h"

namespace budgora::sandbox {
namespace {

bool yes(const Call& c, const std::string& key) {
  std::string v = first(c.query, key);
  return v == "true" || v == "1";
}

// {"items": [...]} of the items `keep` lets through, in stored order.
template <class Keep>
Reply answer(Call& c, const std::vector<jsonx::Object> Ledger::*list, Keep keep) {
  jsonx::Array items;
  {
    for (const auto& item : c.st.ledger.*list)
      if (keep(item)) items.emplace_back(item);
  }
  jsonx::Object doc;
  doc.append("items", std::move(items));
  return json(200, std::move(doc));
}

Reply categories(Call& c) {
  return answer(c, &Ledger::categories, [](const jsonx::Object&) { return true; });
}

Reply accounts(Call& c) {
  const bool archived = yes(c, "includeArchived");
  return answer(c, &Ledger::accounts,
                [&](const jsonx::Object& a) { return archived || !flagOf(a, "archived"); });
}

Reply people(Call& c) {
  return answer(c, &Ledger::people, [](const jsonx::Object&) { return true; });
}

// Only active ones unless a status (or "all") is asked for.
Reply subscriptions(Call& c) {
  std::string status = first(c.query, "status");
  if (status.empty()) status = "active";
  return answer(c, &Ledger::subscriptions, [&](const jsonx::Object& s) {
    return status == "all" || textOf(s, "status") == status;
  });
}

Reply assets(Call& c) {
  const bool sold = yes(c, "includeSold");
  const bool archived = yes(c, "includeArchived");
  return answer(c, &Ledger::assets, [&](const jsonx::Object& a) {
    const jsonx::Value* soldOn = a.find("soldOn");
    if (!sold && soldOn && !soldOn->isNull()) return false;
    return archived || !flagOf(a, "archived");
  });
}

}  // namespace

void addListRoutes(Router& r) {
  r.add("GET", "/api/v1/categories", categories);
  r.add("GET", "/api/v1/accounts", accounts);
  r.add("GET", "/api/v1/people", people);
  r.add("GET", "/api/v1/subscriptions", subscriptions);
  r.add("GET", "/api/v1/assets", assets);
}

}  // namespace budgora::sandbox
