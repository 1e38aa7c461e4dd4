/*
 * Fetches the currency and name lists a verb asked for and finds names in them by id. lookupWork
 * only builds the tasks, so a caller can run them beside its own requests, while lookUp runs them
 * at once. Each task writes a different field of one lookups object, so they share it without a
 * lock.
 */
#include "cmd/kit/lookups.h"

namespace budgora::cmd::kit {

namespace {

std::map<std::string, jsonx::Value> byID(const Result<jsonx::Array>& items) {
  std::map<std::string, jsonx::Value> out;
  if (!items) return out;
  // When two items carry the same id, the later one replaces the earlier.
  for (const jsonx::Value& it : *items) out.insert_or_assign(jsonx::Str(it, "id"), it);
  return out;
}

}  // namespace

std::string lookups::nameIn(const std::map<std::string, jsonx::Value>& from, std::string_view id,
                            const char* field) {
  if (id.empty()) return "";
  auto it = from.find(std::string(id));
  return it == from.end() ? "" : jsonx::Str(it->second, field);
}

// The tasks hold references to ctx, a and into, so all three must stay alive until the last task
// has run.
std::vector<std::function<void()>> lookupWork(const Context& ctx, const app& a, need needs,
                                              lookups& into) {
  std::vector<std::function<void()>> work;
  if (has(needs, need::currency))
    work.emplace_back([&ctx, &a, &into] { into.currency = a.mainCurrency(ctx); });
  auto list = [&](need n, const noun& which, std::map<std::string, jsonx::Value>& field) {
    if (has(needs, n))
      work.emplace_back([&ctx, &a, &which, &field] { field = byID(a.names(ctx, which)); });
  };
  list(need::categories, nouns::category, into.categories);
  list(need::accounts, nouns::account, into.accounts);
  list(need::people, nouns::person, into.people);
  list(need::assets, nouns::asset, into.assets);
  return work;
}

lookups lookUp(const Context& ctx, const app& a, need needs) {
  lookups l;
  app::together(lookupWork(ctx, a, needs, l));
  return l;
}

}  // namespace budgora::cmd::kit
