// The account routes: the listing with its totals, one account with its
// balances, the writes, the balances of a day, and the move of an account to
// the assets. Every write is one change batch; a balance write also records
// the account, whose `balance` member follows its newest balance.
#include <fmt/format.h>

#include "sandbox/http/router.h"
#include "sandbox/ledger/assets.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/member_input.h"
#include "sandbox/ledger/money.h"
#include "sandbox/ledger/wealth.h"

namespace budgora::sandbox {
namespace {

// Caps the balances sent along with one account; the balances route passes SIZE_MAX instead and so
// lists them all.
constexpr size_t kShownBalances = 24;

std::string today(const Call& c) { return calendar::dayOf(c.st.nowMs()); }

// Builds the answer on a copy, so the members filled in here never reach the stored record. The
// balance is the newest one recorded; without any, a stored `balance` object is kept, and if that
// is missing too or is no object, the member is left out.
jsonx::Object accountJSON(const Ledger& l, const jsonx::Object& stored, const std::string& main) {
  jsonx::Object a = stored;
  a.set("currency", accountCurrency(stored, main));
  if (!a.contains("institution")) a.set("institution", "");
  jsonx::Value latest = latestBalance(l, textOf(stored, "id"));
  if (latest.isNull()) {
    const jsonx::Value* kept = stored.find("balance");
    if (kept && kept->isObject()) latest = *kept;
  }
  if (latest.isNull())
    a.erase("balance");
  else
    a.set("balance", std::move(latest));
  return a;
}

jsonx::Array balancesJSON(const Ledger& l, std::string_view accountId, size_t limit) {
  jsonx::Array out;
  for (const jsonx::Object* b : balancesOf(l, accountId)) {
    // Tested before adding, so a limit of 24 gives at most 24 items and a limit of 0 none.
    if (out.size() == limit) break;
    out.emplace_back(*b);
  }
  return out;
}

// Sums over the ledger as of `day`. `append` keeps the order of the calls, so the members that
// addWealth adds stand between `net` and `noBalance`.
jsonx::Object accountTotals(const Ledger& l, const std::string& main, const std::string& day) {
  const AccountSums s = accountSums(l, main, day);
  jsonx::Object t;
  t.append("currency", main);
  t.append("liquid", money::formatAmount(s.liquid));
  t.append("cardDebt", money::formatAmount(s.cardDebt));
  t.append("net", money::formatAmount(s.net()));
  addWealth(t, l, main, day);
  t.append("noBalance", textArray(s.noBalance));
  t.append("notConverted", textArray(s.notConverted));
  return t;
}

// The stored `balance` member brought in step with the balances; the
// account's change when it moved.
std::optional<Change> syncBalance(Ledger& l, const std::string& accountId) {
  // The pointer is used unchecked: callers must have made sure that the account exists, as
  // setBalance and deleteBalance do. They must also have stored or removed the balance already,
  // since the newest one is read from the ledger here.
  jsonx::Object* a = itemIn(l.items(kAccounts), accountId);
  jsonx::Object after = *a;
  jsonx::Value latest = latestBalance(l, accountId);
  if (latest.isNull())
    after.erase("balance");
  else
    after.set("balance", std::move(latest));
  // A balance recorded for an earlier day than the newest one leaves the member as it was, and the
  // batch then holds no account change.
  if (after == *a) return std::nullopt;
  // Made before the assignment below, which overwrites the old state and empties `after`; the
  // change needs both.
  Change ch{"account", accountId, *a, after};
  *a = std::move(after);
  return ch;
}

Reply list(Call& c) {
  const Ledger& l = c.st.ledger;
  auto page = listItems(*findCollection(kAccounts), l.items(kAccounts), c.query);
  if (!page) return invalidReply(page.error());
  const std::string main = c.st.mainCurrency();
  jsonx::Array items;
  for (const auto& v : page->items) items.emplace_back(accountJSON(l, *v.asObject(), main));
  jsonx::Object doc;
  doc.append("items", std::move(items));
  // The totals get the ledger and not the page, so the filters and the paging of the query do not
  // alter them.
  doc.append("totals", accountTotals(l, main, today(c)));
  return json(200, std::move(doc));
}

Reply get(Call& c) {
  const std::string& id = c.captures.at(0);
  const Ledger& l = c.st.ledger;
  const jsonx::Object* a = l.account(id);
  if (!a) return notFoundReply("account", id);
  jsonx::Object doc;
  doc.append("account", accountJSON(l, *a, c.st.mainCurrency()));
  doc.append("balances", balancesJSON(l, id, kShownBalances));
  return json(200, std::move(doc));
}

// Compares with '0' to '9' directly, so only ASCII digits pass, whatever the locale.
bool fourDigits(const std::string& s) {
  return s.size() == 4 && std::ranges::all_of(s, [](char ch) { return ch >= '0' && ch <= '9'; });
}

// Shared by create and change. The result counts the members taken from the body, which is how
// change tells an empty request. The last4 check runs when `a` has already been written to, so
// callers hand in a new item or a copy and store it only on success.
Result<int> applyAccount(const jsonx::Object& body, jsonx::Object& a) {
  MemberInput in(body, a);
  in.text("name")
      .choice("kind", {"checking", "savings", "credit_card", "investment", "cash", "other"})
      .currency("currency")
      .nullableText("institution", 200)
      .nullableText("last4", 4)
      .boolean("archived");
  auto n = in.done();
  if (!n) return n;
  // A null clears these two members; it is stored as empty text, so that null and "" in a request
  // leave the same record and compare as equal in change.
  for (const char* key : {"institution", "last4"})
    if (const jsonx::Value* v = a.find(key); v && v->isNull()) a.set(key, "");
  // Looks at the resulting item: "1234" and "" pass, "123" and "12a4" are refused.
  if (const std::string last4 = textOf(a, "last4"); !last4.empty() && !fourDigits(last4))
    return fail("last4 must be exactly 4 digits or empty");
  return n;
}

Reply accountReply(int status, const Call& c, const jsonx::Object& a, std::string batch) {
  jsonx::Object doc;
  doc.append("account", accountJSON(c.st.ledger, a, c.st.mainCurrency()));
  // An empty batch id means that nothing was recorded, and the member is then left out.
  if (!batch.empty()) doc.append("batchId", std::move(batch));
  return json(status, std::move(doc));
}

Reply create(Call& c) {
  auto body = writeBody(c.req);
  if (!body) return invalidReply(body.error());
  if (!body->contains("name")) return invalidReply(Err("name is required"));
  Ledger& l = c.st.ledger;
  jsonx::Object a = freshItem(l, kAccounts);
  // The defaults go in before the body is applied, so a currency or institution in the request
  // replaces them.
  a.set("currency", c.st.mainCurrency());
  a.set("institution", "");
  if (auto n = applyAccount(*body, a); !n) return invalidReply(n.error());
  // A null `before` marks an item that did not exist; deleteBalance uses a null `after` for one
  // that is gone.
  std::string batch = l.record(c.st.nowMs(), "Added account " + textOf(a, "name"),
                               {Change{"account", textOf(a, "id"), nullptr, a}});
  l.items(kAccounts).push_back(a);
  return accountReply(201, c, a, std::move(batch));
}

// One line stands for the whole request, and a switch of `archived` outranks other edits: a new
// name sent together with archived=true reads "Archived account" followed by the new name.
std::string changeSummary(const jsonx::Object& before, const jsonx::Object& after) {
  const bool was = flagOf(before, "archived"), now = flagOf(after, "archived");
  const std::string name = textOf(after, "name");
  if (!was && now) return "Archived account " + name;
  if (was && !now) return "Restored account " + name;
  return "Changed account " + name;
}

Reply change(Call& c) {
  const std::string& id = c.captures.at(0);
  auto body = writeBody(c.req);
  if (!body) return invalidReply(body.error());
  Ledger& l = c.st.ledger;
  jsonx::Object* stored = itemIn(l.items(kAccounts), id);
  if (!stored) return notFoundReply("account", id);
  // The edits go to a copy, so a refused request leaves the stored account alone and the old state
  // is still there for the comparison, the summary and the change.
  jsonx::Object a = *stored;
  auto n = applyAccount(*body, a);
  if (!n) return invalidReply(n.error());
  // Zero means that the body named no member known here, which is an error; naming one with the
  // value it already has is not.
  if (*n == 0) return invalidReply(Err("nothing to change"));
  // The same values again change nothing and record nothing.
  if (a == *stored) return accountReply(200, c, a, "");
  std::string batch =
      l.record(c.st.nowMs(), changeSummary(*stored, a), {Change{"account", id, *stored, a}});
  *stored = a;
  return accountReply(200, c, a, std::move(batch));
}

Reply balances(Call& c) {
  const std::string& id = c.captures.at(0);
  if (!c.st.ledger.account(id)) return notFoundReply("account", id);
  jsonx::Object doc;
  doc.append("items", balancesJSON(c.st.ledger, id, SIZE_MAX));
  return json(200, std::move(doc));
}

// Records the balance of a day. The body, the amount, the note and the day are checked before the
// first balance is written, and the balance and the account's own change go into one batch under
// one id.
Reply setBalance(Call& c) {
  const std::string& id = c.captures.at(0);
  auto body = writeBody(c.req);
  if (!body) return invalidReply(body.error());
  Ledger& l = c.st.ledger;
  const jsonx::Object* account = l.account(id);
  if (!account) return notFoundReply("account", id);
  if (!body->contains("balance")) return invalidReply(Err("balance is required"));
  jsonx::Object b = freshItem(l, kBalances);
  MemberInput in(*body, b);
  in.signedAmount("balance").nullableText("note", 10000);
  if (auto n = in.done(); !n) return invalidReply(n.error());
  auto day = pastDay(*body, "asOf", today(c));
  if (!day) return invalidReply(day.error());
  const int64_t now = c.st.nowMs();
  b.set("accountId", id);
  b.set("asOf", *day);
  b.set("createdAt", calendar::formatInstant(l.stamp(now)));
  std::vector<Change> changes = recordOfADay(l, kBalances, "balance", balancesOf(l, id), b);
  // Has to follow recordOfADay, because syncBalance reads the newest balance from the ledger.
  if (auto moved = syncBalance(l, id)) changes.push_back(std::move(*moved));
  const jsonx::Object& a = *l.account(id);
  std::string batch = l.record(now,
                               fmt::format("Set the balance of {} on {} to {}", textOf(a, "name"),
                                           *day, textOf(b, "balance")),
                               std::move(changes));
  jsonx::Object doc;
  doc.append("account", accountJSON(l, a, c.st.mainCurrency()));
  doc.append("balance", b);
  doc.append("batchId", std::move(batch));
  return json(201, std::move(doc));
}

Reply deleteBalance(Call& c) {
  const std::string &id = c.captures.at(0), &balanceId = c.captures.at(1);
  Ledger& l = c.st.ledger;
  if (!l.account(id)) return notFoundReply("account", id);
  Items& all = l.items(kBalances);
  const jsonx::Object* b = findItem(all, balanceId);
  // A balance of another account is answered as not found, so a path cannot delete across
  // accounts.
  if (!b || textOf(*b, "accountId") != id) return notFoundReply("balance", balanceId);
  std::vector<Change> changes;
  // Moves the item out of the ledger into the change; `b` pointed into that list and must not be
  // used from here on.
  changes.push_back(Change{"balance", balanceId, takeItem(all, balanceId), nullptr});
  // With the newest balance gone, the account falls back to the next one, or loses its `balance`
  // member if none is left.
  if (auto moved = syncBalance(l, id)) changes.push_back(std::move(*moved));
  // The day is read from the change, the one place that still holds the deleted balance.
  const std::string summary =
      fmt::format("Deleted a balance of {} ({})", textOf(*l.account(id), "name"),
                  textOf(*changes[0].before.asObject(), "asOf"));
  jsonx::Object doc;
  doc.append("ok", true);
  doc.append("batchId", l.record(c.st.nowMs(), summary, std::move(changes)));
  return json(200, std::move(doc));
}

// The account becomes an asset in its currency, its newest balance the
// asset's first value on that balance's day, and the account is archived.
Reply toAsset(Call& c) {
  const std::string& id = c.captures.at(0);
  auto body = writeBody(c.req);
  if (!body) return invalidReply(body.error());
  Ledger& l = c.st.ledger;
  jsonx::Object* stored = itemIn(l.items(kAccounts), id);
  if (!stored) return notFoundReply("account", id);
  // Every refusal comes before the first push into the ledger, so a failed move leaves neither an
  // asset nor a value behind.
  const std::string kind = textOf(*stored, "kind");
  if (kind != "investment" && kind != "other")
    return invalidReply(Err(fmt::format(
        "only an investment or \"other\" account can become an asset (this one is {})", kind)));
  if (flagOf(*stored, "archived")) return invalidReply(Err("the account is archived"));
  if (!body->contains("kind")) return invalidReply(Err("kind is required"));
  // Only these members of the body reach applyAsset; others, such as a currency, are left out
  // without an error.
  jsonx::Object taken;
  for (const char* key : {"kind", "name", "paidAmount", "paidOn", "available"})
    if (const jsonx::Value* v = body->find(key)) taken.append(key, *v);
  const std::string main = c.st.mainCurrency();
  jsonx::Object asset = freshItem(l, kAssets);
  // The account's name is set first and the currency after applyAsset: a name in the body wins
  // over the account's, while the currency is the account's in any case.
  asset.set("name", textOf(*stored, "name"));
  if (auto n = applyAsset(taken, l, asset); !n) return invalidReply(n.error());
  asset.set("currency", accountCurrency(*stored, main));
  completeNewAsset(asset, main);
  const int64_t now = c.st.nowMs();
  asset.set("createdAt", calendar::formatInstant(l.stamp(now)));
  const std::string assetId = textOf(asset, "id");
  std::vector<Change> changes{Change{"asset", assetId, nullptr, asset}};
  l.items(kAssets).push_back(asset);
  // An account without balances gives an asset without a first value. A balance that cannot be
  // read as an amount counts as 0.
  if (auto latest = balancesOf(l, id); !latest.empty()) {
    jsonx::Object v =
        valueItem(l, now, assetId, textOf(*latest[0], "asOf"),
                  signedMinor(textOf(*latest[0], "balance")).value_or(0), "account", nullptr);
    changes.push_back(Change{"value", textOf(v, "id"), nullptr, v});
    l.items(kValues).push_back(std::move(v));
  }
  // The account stays in the ledger with its balances and is only flagged. Its old state goes into
  // the change before being overwritten, so the batch covers the asset, its value if any, and the
  // account.
  jsonx::Object archived = *stored;
  archived.set("archived", true);
  changes.push_back(Change{"account", id, *stored, archived});
  *stored = archived;
  std::string batch = l.record(now,
                               fmt::format("Moved account {} to assets as {}",
                                           textOf(archived, "name"), textOf(asset, "name")),
                               std::move(changes));
  jsonx::Object doc;
  doc.append("asset", assetJSON(l, asset, main, today(c)));
  doc.append("account", accountJSON(l, archived, main));
  doc.append("batchId", std::move(batch));
  return json(201, std::move(doc));
}

}  // namespace

// The handlers take no lock of their own, since the server calls a route with State::mu held.
// Captures follow the order in the path: {id} is 0 and {balance} is 1.
void addAccountRoutes(Router& r) {
  r.add("GET", "/api/v1/accounts", list);
  r.add("POST", "/api/v1/accounts", create);
  r.add("GET", "/api/v1/accounts/{id}", get);
  r.add("PATCH", "/api/v1/accounts/{id}", change);
  r.add("GET", "/api/v1/accounts/{id}/balances", balances);
  r.add("POST", "/api/v1/accounts/{id}/balances", setBalance);
  r.add("DELETE", "/api/v1/accounts/{id}/balances/{balance}", deleteBalance);
  r.add("POST", "/api/v1/accounts/{id}/to-asset", toAsset);
}

}  // namespace budgora::sandbox
