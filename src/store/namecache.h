// The names shell completion offers (categories, accounts, people,
// subscriptions, assets, report ids): a small file per API URL in the
// configuration directory that every command fetching one of those lists
// refreshes. Completion reads only this file, so a Tab never waits on the
// network, the keyring or a lock.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/err.h"
#include "jsonx/jsonx.h"

namespace budgora::store {

// The kinds of name, as completion asks for them.
inline constexpr std::string_view kNameNouns[] = {"categories",    "accounts", "people",
                                                  "subscriptions", "assets",   "reports"};
// Bumped whenever the file's layout changes; a file of another version is
// ignored and rewritten.
inline constexpr int kNameCacheVersion = 1;
// Bounds on what is kept, so that a huge answer cannot make every Tab slow.
inline constexpr size_t kMaxNames = 2000;
inline constexpr size_t kMaxNameBytes = 200;
inline constexpr size_t kMaxCacheBytes = 1 << 20;

// configuration directory / "names-" + safeName(Account(apiURL)) + ".json".
std::filesystem::path nameCachePath(const std::filesystem::path& dir, std::string_view apiURL);

// Replaces the list of `noun` for `apiURL`, keeping the other lists. A file
// that is damaged, of another version or of another API URL starts afresh.
// The file is written whole under a temporary name (mode 0600) and renamed.
Result<> rememberIn(const std::filesystem::path& dir, std::string_view apiURL,
                    std::string_view noun, const std::vector<std::string>& names,
                    std::chrono::system_clock::time_point now);

struct cachedNames {
  std::vector<std::string> names;
  // When the list was saved; the epoch when there is none.
  std::chrono::system_clock::time_point saved;
};
// The list of `noun`, or none when the file is missing, damaged or foreign.
cachedNames cachedIn(const std::filesystem::path& dir, std::string_view apiURL,
                     std::string_view noun);

// The names one line each may carry: control characters, line and paragraph
// separators and bidirectional controls removed, spaces at the ends trimmed,
// cut to kMaxNameBytes at a character boundary; "" when nothing is left.
std::string completionName(std::string_view raw);

// Called where a list arrives from the service: the route it came from
// ("categories", "accounts?includeArchived=true", "subscriptions?status=all")
// says which list it is, and the names are read from its items. A route that
// is not one of the lists, or a failure to write, changes nothing: the cache
// is a convenience and never fails a command.
void remember(std::string_view apiURL, std::string_view route, const jsonx::Array& items);

// Removes the names kept for `apiURL` (at logout: they are the account's).
void ForgetNames(std::string_view apiURL);

// The names of `noun` for `apiURL` in the configuration directory, without
// creating anything.
std::vector<std::string> CachedNames(std::string_view apiURL, std::string_view noun);

}  // namespace budgora::store
