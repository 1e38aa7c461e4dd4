// Income: money in, in the main currency (an amount typed in another currency
// keeps its original amount, currency and rate), filtered like expenses.
#include "sandbox/ledger/income.h"

#include <tuple>

#include "sandbox/http/router.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/item_writes.h"
#include "sandbox/ledger/ledger.h"
#include "sandbox/ledger/money.h"

namespace budgora::sandbox {
namespace {

// ASCII letters only: bytes outside A-Z pass unchanged, so a UTF-8 "É" is not folded to "é".
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

// `needle` must already be folded, since only the item's text is folded here; incomeFilter folds
// the query's text once and reuses it for each item.
bool holds(const jsonx::Object& item, const char* key, const std::string& needle) {
  return folded(textOf(item, key)).find(needle) != std::string::npos;
}

// A missing or unreadable instant counts as 0, so among items of the same day it sorts after those
// with a later time.
int64_t instant(const jsonx::Object& item, const char* key) {
  return calendar::parseInstant(textOf(item, key)).value_or(0);
}

// A stored record may carry a kind the writes do not take (one a later service
// added), so that the client's handling of it can be tried.
Result<> checkIncome(const jsonx::Object& item) {
  if (auto ok = checkDay(item, "occurredOn"); !ok) return ok;
  if (auto ok = checkAmount(item, "amount"); !ok) return ok;
  if (textOf(item, "kind").empty()) return fail(invalidMember("kind", "must not be empty"));
  return {};
}

// An empty parameter counts as not given. Bad values have to be refused here because incomeFilter
// has no way to report one: an amount that does not parse simply becomes no bound there.
Result<> checkIncomeQuery(const Query& q) {
  if (std::string m = queryParam(q, "month"); !m.empty() && !calendar::isMonth(m))
    return fail("month must be YYYY-MM");
  for (const char* key : {"from", "to"})
    if (std::string d = queryParam(q, key); !d.empty() && !calendar::isDate(d))
      return fail(invalidMember(key, "must be YYYY-MM-DD"));
  for (const char* key : {"minAmount", "maxAmount"})
    if (std::string a = queryParam(q, key); !a.empty() && !money::parseAmount(a))
      return fail(invalidMember(key, "must be an amount such as \"12.50\""));
  return {};
}

// The query is read once and the returned predicate captures copies, so it does not depend on `q`
// staying alive.
Keep incomeFilter(const Query& q) {
  std::string from = queryParam(q, "from"), to = queryParam(q, "to");
  if (std::string m = queryParam(q, "month"); !m.empty()) {
    // A month narrows the range: its first and last possible day.
    from = std::max(from, m + "-01");
    // Days compare as text, so the bound need not be a real date: month 2024-02 with
    // from=2024-02-10 gives 2024-02-10 to 2024-02-31, which takes in 29 February and stops before
    // March. An empty `to` needs its own case because the smaller of "" and any text is "", which
    // would mean no upper bound; an empty `from` loses to the month's first day by itself.
    to = to.empty() ? m + "-31" : std::min(to, m + "-31");
  }
  const std::string kind = queryParam(q, "kind"), account = queryParam(q, "accountId"),
                    import = queryParam(q, "importId"), text = folded(queryParam(q, "q"));
  const auto least = money::parseAmount(queryParam(q, "minAmount"));
  const auto most = money::parseAmount(queryParam(q, "maxAmount"));
  return [=](const jsonx::Object& i) {
    const std::string day = textOf(i, "occurredOn");
    // An unreadable stored amount counts as 0, so a positive minAmount leaves the item out.
    const int64_t amount = money::parseAmount(textOf(i, "amount")).value_or(0);
    // Each criterion passes when it was not given and all must pass together; the day and amount
    // bounds are inclusive, and the text may be in either the description or the note.
    return (from.empty() || day >= from) && (to.empty() || day <= to) &&
           (kind.empty() || textOf(i, "kind") == kind) &&
           (account.empty() || textOf(i, "accountId") == account) &&
           (import.empty() || textOf(i, "importId") == import) &&
           (text.empty() || holds(i, "description", text) || holds(i, "note", text)) &&
           (!least || amount >= *least) && (!most || amount <= *most);
  };
}

// Newest first: occurredOn, then createdAt, then id, each descending.
bool newestFirst(const jsonx::Object& a, const jsonx::Object& b) {
  // Comparing with > instead of < makes all three parts descend while staying a strict order, as
  // sorting needs. The id settles ties, so that pages do not shuffle items of the same day and
  // instant.
  return std::tuple(textOf(a, "occurredOn"), instant(a, "createdAt"), textOf(a, "id")) >
         std::tuple(textOf(b, "occurredOn"), instant(b, "createdAt"), textOf(b, "id"));
}

// The amount in the main currency; a currency alone says what the amount
// already typed was in.
Result<> applyMoney(ItemInput& in, const std::string& main, jsonx::Object& item) {
  auto typed = in.money("amount", "currency");
  if (!typed) return fail(typed.error());
  // Reached without an amount only on a change, since money() requires one on create; the stored
  // amount and its rate then stay as they are.
  if (!typed->amount && !typed->currency) return {};
  const std::string* original =
      item.find("originalAmount") ? item.find("originalAmount")->asString() : nullptr;
  // With a currency alone, the number the user once typed is converted again, not its converted
  // value: an item of 92.00 with originalAmount 100.00, changed to another currency, converts
  // 10000 hundredths, not 9200. An amount alone is read as the main currency, whatever the item
  // was typed in before.
  int64_t amount = typed->amount.value_or(
      money::parseAmount(original ? *original : textOf(item, "amount")).value_or(0));
  auto c = convertAmount(amount, typed->currency.value_or(main), main);
  if (!c) return fail(c.error());
  setConverted(item, *c);
  return {};
}

// Members are written to `item` as they pass, so a failure can leave it partly changed; callers
// must hand in a copy or a new item and drop it on error.
Result<> applyIncome(ItemInput& in, const Ledger& l, const std::string& main, jsonx::Object& item) {
  // The order is the order of the messages: the first bad member is named.
  if (auto ok = in.text(item, "description", kMaxDescription); !ok) return ok;
  if (auto ok = in.day(item, "occurredOn"); !ok) return ok;
  if (auto ok = applyMoney(in, main, item); !ok) return ok;
  if (auto ok = in.choice(item, "kind", incomeKinds(), "other"); !ok) return ok;
  if (auto ok = in.account(item, "accountId", l); !ok) return ok;
  return in.note(item, "note", kMaxNote);
}

}  // namespace

// One static list, so the returned reference stays valid; its order is also the order in which the
// error message names the kinds.
const std::vector<std::string>& incomeKinds() {
  static const std::vector<std::string> kKinds = {"dividends", "salary", "services",
                                                  "interest",  "rent",   "other"};
  return kKinds;
}

Result<> checkDay(const jsonx::Object& item, const char* key) {
  if (!calendar::isDate(textOf(item, key)))
    return fail(invalidMember(key, "must be a real date, YYYY-MM-DD"));
  return {};
}

Result<> checkAmount(const jsonx::Object& item, const char* key) {
  auto a = money::parseAmount(textOf(item, key));
  if (!a || *a <= 0) return fail(invalidMember(key, "must be a positive decimal text"));
  return {};
}

CollectionSpec incomeCollection() {
  CollectionSpec s;
  s.name = s.singular = "income";
  s.nameField = "description";
  // Items made through the API get the source "cli" from the create route instead of this default.
  s.defaults = {{"kind", "other"}, {"accountId", nullptr}, {"note", nullptr}, {"source", "seed"}};
  s.validate = checkIncome;
  s.filter = incomeFilter;
  s.order = newestFirst;
  s.getRoute = s.paged = true;
  s.checkQuery = checkIncomeQuery;
  return s;
}

// The collection must be registered under this name, because addItemWriteRoutes takes its spec and
// route from there.
void addIncomeRoutes(Router& r) {
  addItemWriteRoutes(
      r, {.collection = "income", .apply = applyIncome, .describe = [](const jsonx::Object& i) {
            return textOf(i, "description") + " (" + textOf(i, "amount") + ")";
          }});
}

}  // namespace budgora::sandbox
