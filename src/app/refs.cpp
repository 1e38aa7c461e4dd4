// Name resolution: the first match in the service's order wins, ids are
// matched exactly (after lower-casing what was typed), names under Unicode case
// folding; what cannot be found is a usage error listing what can.
#include "app/refs.h"

#include <algorithm>

#include "app/app.h"
#include "cli/usage.h"
#include "core/fold.h"
#include "format/format.h"
#include "store/namecache.h"

namespace budgora::cmd {

namespace {

// An empty list gives "", and the separator goes in only once there is text before it, so no comma
// leads or trails.
std::string joinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The word after every leading "•" and "*", as card numbers are often shown.
std::string_view stripCardMask(std::string_view word) {
  // The bullet takes several bytes in UTF-8, so it is compared and removed as a whole string,
  // never as one char.
  static constexpr std::string_view kBullet = "\u2022";
  // Marks may be mixed: "•*1412" loses one mark per pass and leaves "1412". A word made only of
  // marks ends as an empty view.
  for (;;) {
    if (word.starts_with('*'))
      word.remove_prefix(1);
    else if (word.starts_with(kBullet))
      word.remove_prefix(kBullet.size());
    else
      return word;
  }
}

// "PETR4" from "PETR4.BR", "BTC" from "BTC:USD".
std::string baseSymbol(std::string_view symbol) {
  // Turning ":" into "." first lets one search find either separator: "BTC:USD" becomes "BTC.USD",
  // is cut at 3 and gives "BTC". With no separator, find gives npos and substr keeps the whole
  // symbol.
  std::string s(symbol);
  std::replace(s.begin(), s.end(), ':', '.');
  return s.substr(0, s.find('.'));
}

// A field that holds no string matches nothing, not even an empty word.
bool sameName(const jsonx::Value& item, const char* field, std::string_view word) {
  const jsonx::Value& v = jsonx::Get(item, field);
  const std::string* s = v.asString();
  return s && equalFold(*s, word);
}

// Bytes are compared as they are, so the caller must lower-case the typed word first.
bool exactID(const jsonx::Value& item, const std::string& lowered) {
  const std::string* id = jsonx::Get(item, "id").asString();
  return id && *id == lowered;
}

// Fills a slot once; a failure stays in it for the rest of the run.
const Result<jsonx::Array>& fill(cachedList& slot, const app& a, const Context& ctx,
                                 std::string_view path) {
  // Callers arriving during the fetch block here until the slot is filled. A failed fetch still
  // returns normally and so uses up the flag; only an exception would let the next caller try
  // again.
  std::call_once(slot.once, [&] {
    auto v = a.fetch(ctx, "GET", path);
    if (!v)
      slot.items = fail(v.error());
    else
      slot.items = jsonx::List(*v, "items");
    if (slot.items) store::remember(a.apiURL, path, *slot.items);  // for shell completion
  });
  // Handed out by reference without a lock: nothing writes the slot after the call above has
  // finished.
  return slot.items;
}

}  // namespace

std::shared_ptr<runCache> newRunCache() { return std::make_shared<runCache>(); }

bool looksLikeUUID(std::string_view s) {
  if (s.size() != 36) return false;
  // The length check comes first, so every index here is in range. Version and variant digits are
  // not looked at: 36 characters of the right shape are enough.
  for (size_t i = 0; i < s.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // A dash is required at the four positions and refused elsewhere, since isHex does not accept
    // it.
    if (dash ? s[i] != '-' : !isHex(s[i])) return false;
  }
  return true;
}

std::string trimWord(std::string_view word) { return std::string(trimSpace(word)); }

// ---- Matchers ----

Result<std::string> matchCategory(const Command& c, const jsonx::Array& items,
                                  std::string_view word) {
  // Only the id comparison needs the lowered form; names are folded by equalFold, and the messages
  // quote the word as typed.
  const std::string lowered = lowerUnicode(word);
  // Ids get a full pass before names, so a category whose name looks like another's id cannot win
  // over it.
  for (const jsonx::Value& it : items)
    if (exactID(it, lowered)) return jsonx::Str(it, "id");
  for (const jsonx::Value& it : items)
    if (sameName(it, "name", word)) return jsonx::Str(it, "id");
  // Archived categories can be matched above but are left out of the suggestions.
  std::vector<std::string> names;
  for (const jsonx::Value& it : items)
    if (!jsonx::Bool(it, "archived")) names.push_back(jsonx::Str(it, "name"));
  return fail(usagef(c, "no category {}; yours are: {}", quote(word), joinNames(names)));
}

Result<std::string> matchAccount(const Command& c, const jsonx::Array& items,
                                 std::string_view word) {
  const std::string lowered = lowerUnicode(word);
  // Id and name are tried together on each account, so the earliest account that fits either one
  // wins.
  for (const jsonx::Value& it : items)
    if (exactID(it, lowered) || sameName(it, "name", word)) return jsonx::Str(it, "id");

  // The last four digits answer only when exactly one account has them.
  const std::string_view digits = stripCardMask(word);
  // Points into `items` at the first hit and is used only if the count ends at 1. For "••1412",
  // two accounts ending in 1412 bring the count to 2, and the word is refused rather than guessed.
  const jsonx::Value* only = nullptr;
  int candidates = 0;
  for (const jsonx::Value& it : items) {
    const std::string last4 = jsonx::Str(it, "last4");
    // The empty check keeps a word of bare mask marks, stripped to "", from matching accounts
    // without digits.
    if (!last4.empty() && last4 == digits && ++candidates == 1) only = &it;
  }
  if (candidates == 1) return jsonx::Str(*only, "id");

  std::vector<std::string> names;
  for (const jsonx::Value& it : items)
    if (!jsonx::Bool(it, "archived")) names.push_back(jsonx::Str(it, "name"));
  if (names.empty())
    return fail(usagef(c,
                       "no account {}; you have none yet (add one: budgora accounts add \"Main "
                       "checking\" --kind checking)",
                       quote(word)));
  return fail(usagef(c, "no account {}; yours are: {}", quote(word), joinNames(names)));
}

Result<std::string> matchPerson(const Command& c, const jsonx::Array& items,
                                std::string_view word) {
  const std::string lowered = lowerUnicode(word);
  // Labels are gathered in the same pass as the matching; they matter only when the loop ends
  // without a match.
  std::vector<std::string> labels;
  for (const jsonx::Value& it : items) {
    if (exactID(it, lowered) || sameName(it, "label", word)) return jsonx::Str(it, "id");
    labels.push_back(jsonx::Str(it, "label"));
  }
  const std::string hint = "add them: budgora people set " + quoteArg(word) + " --settles-up";
  if (labels.empty()) return fail(usagef(c, "no person {} yet; {}", quote(word), hint));
  return fail(usagef(c, "no person {} (you have: {}); {}", quote(word), joinNames(labels), hint));
}

Result<std::string> matchSubscription(const Command& c, const jsonx::Array& items,
                                      std::string_view word) {
  // Names may repeat here, so the whole list is read before deciding: two called "Gym" give an
  // error asking for the id. Ids are not compared, because `resolve` returns a UUID before
  // reaching this matcher.
  std::vector<std::string> matches, names;
  for (const jsonx::Value& it : items) {
    if (sameName(it, "name", word)) matches.push_back(jsonx::Str(it, "id"));
    names.push_back(jsonx::Str(it, "name"));
  }
  if (matches.size() == 1) return matches[0];
  if (matches.size() > 1)
    return fail(usagef(c, "{} subscriptions are named {}; give the id (budgora subscriptions)",
                       matches.size(), quote(word)));
  if (names.empty())
    return fail(usagef(c, "no subscription {}; you have none saved yet", quote(word)));
  return fail(usagef(c, "no subscription {}; yours are: {}", quote(word), joinNames(names)));
}

Result<std::string> matchAsset(const Command& c, const jsonx::Array& items, std::string_view word) {
  // Names get a full pass before symbols, so an asset named "BTC" wins over an earlier one whose
  // symbol is BTC.
  for (const jsonx::Value& it : items)
    if (sameName(it, "name", word)) return jsonx::Str(it, "id");
  for (const jsonx::Value& it : items) {
    const std::string symbol = jsonx::Str(it, "symbol");
    if (symbol.empty()) continue;
    // Both "btc:usd" and "btc" find "BTC:USD". When several symbols share a base, the first in the
    // list is taken.
    if (equalFold(symbol, word) || equalFold(baseSymbol(symbol), word)) return jsonx::Str(it, "id");
  }
  std::vector<std::string> names;
  // Sold and archived assets still match above; only the suggestions leave them out.
  for (const jsonx::Value& it : items)
    if (!jsonx::Bool(it, "archived") && jsonx::IsNull(it, "soldOn"))
      names.push_back(jsonx::Str(it, "name"));
  if (names.empty())
    return fail(usagef(c,
                       "no asset {}; you have none yet (add one: budgora assets add \"Apartment\" "
                       "--kind property --value 600000)",
                       quote(word)));
  return fail(usagef(c, "no asset {}; yours are: {}", quote(word), joinNames(names)));
}

// ---- The nouns ----

namespace nouns {
// The extern declarations in refs.h give these constants external linkage, so the program has one
// of each. That matters because runCache keys its lists by a noun's address. With idAsIs left
// false, a typed UUID must be found in the list.
const noun category{.name = "category", .route = "categories", .match = matchCategory};
// The query brings in archived accounts, so they can still be named and looked up by id.
const noun account{
    .name = "account", .route = "accounts?includeArchived=true", .match = matchAccount};
const noun person{.name = "person", .route = "people", .match = matchPerson};
// Without caching, each name lookup sees the list as it is then. idAsIs is needed here, as the
// matcher knows names only.
const noun subscription{.name = "subscription",
                        .route = "subscriptions?status=all",
                        .match = matchSubscription,
                        .cached = false,
                        .idAsIs = true};
const noun asset{.name = "asset",
                 .route = "assets?includeSold=true&includeArchived=true",
                 .match = matchAsset,
                 .idAsIs = true};
}  // namespace nouns

// The lock covers finding or making the slot, not filling it, so lists of different nouns can load
// side by side. Entries are never removed, which keeps the returned reference good for the cache's
// lifetime.
cachedList& runCache::slot(const noun& n) {
  std::lock_guard lock(m_);
  auto& s = lists_[&n];
  if (!s) s = std::make_unique<cachedList>();
  return *s;
}

// ---- The run's lists ----

const Result<jsonx::Array>& app::names(const Context& ctx, const noun& n) const {
  return fill(cache->slot(n), *this, ctx, n.route);
}

Result<std::string> app::resolve(const Context& ctx, const Command& c, const noun& n,
                                 std::string_view word) const {
  const std::string w = trimWord(word);
  // The id is not checked for existence here; it is only lower-cased, and no request is made.
  if (n.idAsIs && looksLikeUUID(w)) return lowerUnicode(w);
  if (!n.cached) {
    auto v = TRY(fetch(ctx, "GET", n.route));
    // Remembered before matching, so completion gets the list even when the word is not found.
    store::remember(apiURL, n.route, jsonx::List(v, "items"));  // for shell completion
    return n.match(c, jsonx::List(v, "items"), w);
  }
  const auto& items = names(ctx, n);
  if (!items) return fail(items.error());
  return n.match(c, *items, w);
}

// Success has two forms: an id, or an empty optional for a blank word or "none" in any case. An
// item actually named "none" therefore cannot be reached by name through this method.
Result<std::optional<std::string>> app::resolveRef(const Context& ctx, const Command& c,
                                                   const noun& n, std::string_view word) const {
  const std::string w = trimWord(word);
  if (w.empty() || equalFold(w, "none")) return std::optional<std::string>();
  return std::optional<std::string>(TRY(resolve(ctx, c, n, w)));
}

const Result<jsonx::Array>& app::categories(const Context& ctx) const {
  return names(ctx, nouns::category);
}

const Result<jsonx::Array>& app::accounts(const Context& ctx) const {
  return names(ctx, nouns::account);
}

const Result<jsonx::Array>& app::people(const Context& ctx) const {
  return names(ctx, nouns::person);
}

const Result<jsonx::Array>& app::allAssets(const Context& ctx) const {
  return names(ctx, nouns::asset);
}

std::string app::mainCurrency(const Context& ctx) const {
  // A failed request also uses up the flag, so the currency stays empty for the rest of the run
  // with no second try.
  std::call_once(cache->currencyOnce, [&] {
    // Without it money prints bare; that is no reason to fail a command.
    auto v = fetch(ctx, "GET", "me");
    if (v) cache->currency = jsonx::Str(*v, "user", "mainCurrency");
  });
  return cache->currency;
}

// A failed fetch gives an empty map, the same as having no categories. Items are copied on each
// call, so keep the map rather than calling this per row. If an id repeats, the later item stays.
std::map<std::string, jsonx::Value> app::categoryByID(const Context& ctx) const {
  std::map<std::string, jsonx::Value> out;
  const auto& items = categories(ctx);
  if (!items) return out;
  for (const jsonx::Value& it : *items) out.insert_or_assign(jsonx::Str(it, "id"), it);
  return out;
}

std::string app::accountName(const Context& ctx, std::string_view id) const {
  // Returning early saves fetching the accounts when there is nothing to look up.
  if (id.empty()) return "";
  const auto& items = accounts(ctx);
  if (!items) return "";
  for (const jsonx::Value& it : *items) {
    const std::string* have = jsonx::Get(it, "id").asString();
    if (have && *have == id) return jsonx::Str(it, "name");
  }
  // An unknown id and a failed fetch both end as "", so callers cannot tell them apart.
  return "";
}

// ---- Resolvers ----

Result<std::string> app::categoryID(const Context& ctx, const Command& c,
                                    std::string_view word) const {
  return resolve(ctx, c, nouns::category, word);
}

Result<std::string> app::accountID(const Context& ctx, const Command& c,
                                   std::string_view word) const {
  return resolve(ctx, c, nouns::account, word);
}

Result<std::optional<std::string>> app::accountRef(const Context& ctx, const Command& c,
                                                   std::string_view word) const {
  return resolveRef(ctx, c, nouns::account, word);
}

Result<std::string> app::personID(const Context& ctx, const Command& c,
                                  std::string_view word) const {
  return resolve(ctx, c, nouns::person, word);
}

Result<std::string> app::subscriptionID(const Context& ctx, const Command& c,
                                        std::string_view word) const {
  return resolve(ctx, c, nouns::subscription, word);
}

Result<std::string> app::assetID(const Context& ctx, const Command& c,
                                 std::string_view word) const {
  return resolve(ctx, c, nouns::asset, word);
}

}  // namespace budgora::cmd
