// What a verb's printer reads besides the answer: the main currency and the
// lists that turn ids back into names. A verb declares what it needs; the
// scaffold fetches those beside the main request and hands the printer the
// result, so a printer never goes to the network itself.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"

namespace budgora::cmd::kit {

enum class need : unsigned {
  none = 0,
  currency = 1,
  categories = 2,
  accounts = 4,
  people = 8,
  assets = 16,
};
constexpr need operator|(need a, need b) { return need(unsigned(a) | unsigned(b)); }
constexpr bool has(need set, need one) { return (unsigned(set) & unsigned(one)) != 0; }

// A lookup that failed leaves its field empty: a missing name prints as the
// id or a dash, never as a failed command.
struct lookups {
  std::string currency;
  std::map<std::string, jsonx::Value> categories, accounts, people, assets;  // by id

  // The name of the item with exactly this id in `from`, or "".
  static std::string nameIn(const std::map<std::string, jsonx::Value>& from, std::string_view id,
                            const char* field = "name");
  std::string accountName(std::string_view id) const { return nameIn(accounts, id); }
};

// One piece of work per need, each filling its field of `into` from the
// run's caches (so name resolution and printing share one fetch).
std::vector<std::function<void()>> lookupWork(const Context& ctx, const app& a, need needs,
                                              lookups& into);

// Fetches what `needs` names, side by side, and returns when all have.
lookups lookUp(const Context& ctx, const app& a, need needs);

}  // namespace budgora::cmd::kit
