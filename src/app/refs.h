// Turning the words people type (a category name, "Visa", "••1412", "btc")
// into the ids the service takes, with the same rules and messages for every
// command. The `app` methods fetch the lists (cmd/app.h); the matchers here
// only read them, so they can be tried on any list.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/err.h"
#include "jsonx/jsonx.h"

namespace budgora::cmd {

class Command;

// One list kept for the run: filled by the first caller, the others wait.
struct cachedList {
  std::once_flag once;
  Result<jsonx::Array> items;
};

// A kind of thing people name on the command line: where its list is, how a
// word is matched against it. A new noun is one more of these.
struct noun {
  std::string_view name;   // "category"
  std::string_view route;  // the list, with the query it needs
  Result<std::string> (*match)(const Command&, const jsonx::Array&, std::string_view);
  // Fetched once per run; a noun often added in the same session is not.
  bool cached = true;
  // A UUID is taken as the id without fetching the list.
  bool idAsIs = false;
};

namespace nouns {
extern const noun category, account, person, subscription, asset;
}

struct runCache {
  // One slot per noun, made on first use.
  cachedList& slot(const noun& n);
  std::once_flag currencyOnce;
  std::string currency;

 private:
  std::mutex m_;
  std::map<const noun*, std::unique_ptr<cachedList>> lists_;
};

std::shared_ptr<runCache> newRunCache();

// 36 bytes: hex digits (either case) with "-" at 8, 13, 18 and 23.
bool looksLikeUUID(std::string_view s);
// The word as the resolvers match and quote it.
std::string trimWord(std::string_view word);

// The matchers take the trimmed word and the list as the service gave it.
Result<std::string> matchCategory(const Command& c, const jsonx::Array& items,
                                  std::string_view word);
Result<std::string> matchAccount(const Command& c, const jsonx::Array& items,
                                 std::string_view word);
Result<std::string> matchPerson(const Command& c, const jsonx::Array& items, std::string_view word);
Result<std::string> matchSubscription(const Command& c, const jsonx::Array& items,
                                      std::string_view word);
Result<std::string> matchAsset(const Command& c, const jsonx::Array& items, std::string_view word);

}  // namespace budgora::cmd
