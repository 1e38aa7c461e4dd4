// Planned items: one-off future money with a due date, in their own currency
// with the main-currency amount beside it; listed by due date from today.
#include <chrono>
#include <tuple>

#include "sandbox/http/router.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/income.h"
#include "sandbox/ledger/item_writes.h"
#include "sandbox/ledger/ledger.h"
#include "sandbox/ledger/money.h"

namespace budgora::sandbox {
namespace {

// checkPlanned and applyPlanned share these two lists, so stored items and request bodies are held
// to the same choices.
const std::vector<std::string> kKinds = {"expense", "income"};
const std::vector<std::string> kGroups = {"living", "business"};

// A missing or unreadable instant counts as 0, which sorts that item first among those due on the
// same day.
int64_t instant(const jsonx::Object& item, const char* key) {
  return calendar::parseInstant(textOf(item, key)).value_or(0);
}

Result<> checkPlanned(const jsonx::Object& item) {
  if (auto ok = checkDay(item, "dueOn"); !ok) return ok;
  if (auto ok = checkAmount(item, "amount"); !ok) return ok;
  // The lookup serves only as a test that the currency is known; its value is not used here.
  if (!money::eurValue(textOf(item, "currency")))
    return fail(invalidMember("currency", "must be one of " + money::knownCurrencies()));
  // The match is exact and neither list holds an empty text, so an item without a kind or group
  // fails too.
  for (auto [key, choices] : {std::pair{"kind", &kKinds}, {"group", &kGroups}}) {
    bool known = false;
    for (const auto& c : *choices) known = known || c == textOf(item, key);
    if (!known) return fail(invalidMember(key, "must be " + choiceList(*choices)));
  }
  return {};
}

Result<> checkPlannedQuery(const Query& q) {
  for (const char* key : {"from", "to"})
    if (std::string d = queryParam(q, key); !d.empty() && !calendar::isDate(d))
      return fail(invalidMember(key, "must be YYYY-MM-DD"));
  return {};
}

// The day of the wall clock in UTC (the token clock's offset is for tokens).
std::string today() {
  using namespace std::chrono;
  return calendar::dayOf(
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// Due today or later unless `includePast` (or a `from` of its own) says otherwise.
Keep plannedFilter(const Query& q) {
  std::string from = queryParam(q, "from");
  const std::string past = queryParam(q, "includePast");
  // A `from` in the query wins over `includePast`. Today is worked out once, when the filter is
  // made, and not for each item.
  if (from.empty() && past != "true" && past != "1") from = today();
  const std::string to = queryParam(q, "to");
  // Captures by value because the filter outlives this call and its locals. Days in YYYY-MM-DD
  // form sort as text in calendar order ("2025-09-30" < "2025-10-01"), and both ends are included.
  return [=](const jsonx::Object& i) {
    const std::string day = textOf(i, "dueOn");
    return (from.empty() || day >= from) && (to.empty() || day <= to);
  };
}

// Soonest first: dueOn, then createdAt, then id.
bool soonestFirst(const jsonx::Object& a, const jsonx::Object& b) {
  // `createdAt` is compared as a parsed instant and not as text; the id settles what is still
  // equal, so the order does not shift between calls.
  return std::tuple(textOf(a, "dueOn"), instant(a, "createdAt"), textOf(a, "id")) <
         std::tuple(textOf(b, "dueOn"), instant(b, "createdAt"), textOf(b, "id"));
}

// The amount stays in its currency; amountMain follows any change of either.
Result<> applyMoney(ItemInput& in, const std::string& main, jsonx::Object& item) {
  auto typed = in.money("amount", "currency");
  if (!typed) return fail(typed.error());
  // With neither member in the body the stored amounts are left alone, including an `amountMain`
  // worked out earlier.
  if (!typed->amount && !typed->currency) return {};
  // The member that was not sent is taken from the item. Sending only a new currency for a stored
  // "50.00" keeps 50.00, now in that currency, and works out `amountMain` afresh.
  const int64_t amount =
      typed->amount.value_or(money::parseAmount(textOf(item, "amount")).value_or(0));
  std::string code = typed->currency.value_or(textOf(item, "currency"));
  if (code.empty()) code = main;
  // The conversion comes before the three writes, so a failure leaves amount, currency and
  // `amountMain` matching each other.
  auto c = convertAmount(amount, code, main);
  if (!c) return fail(c.error());
  item.set("amount", money::formatAmount(amount));
  item.set("currency", code);
  item.set("amountMain", money::formatAmount(c->amount));
  return {};
}

// Stops at the first member that fails, and the ones before it are then already written to `item`.
// The last arguments of the two choices are the same values that plannedCollection has as
// defaults.
Result<> applyPlanned(ItemInput& in, const Ledger&, const std::string& main, jsonx::Object& item) {
  if (auto ok = in.text(item, "description", kMaxDescription); !ok) return ok;
  if (auto ok = in.day(item, "dueOn"); !ok) return ok;
  if (auto ok = applyMoney(in, main, item); !ok) return ok;
  if (auto ok = in.choice(item, "kind", kKinds, "expense"); !ok) return ok;
  if (auto ok = in.choice(item, "group", kGroups, "living"); !ok) return ok;
  return in.note(item, "note", kMaxNote);
}

}  // namespace

CollectionSpec plannedCollection() {
  CollectionSpec s;
  s.name = "planned";
  s.singular = "planned item";
  s.nameField = "description";
  // `amountMain` has no default here; applyMoney sets it together with the amount and the
  // currency.
  s.defaults = {{"currency", "EUR"},
                {"kind", "expense"},
                {"group", "living"},
                {"note", nullptr},
                {"source", "seed"}};
  s.validate = checkPlanned;
  s.filter = plannedFilter;
  s.order = soonestFirst;
  s.getRoute = true;
  s.route = "planned-items";
  s.member = "item";
  s.checkQuery = checkPlannedQuery;
  return s;
}

void addPlannedRoutes(Router& r) {
  addItemWriteRoutes(
      r, {.collection = "planned", .apply = applyPlanned, .describe = [](const jsonx::Object& i) {
            // Gives a text such as "Car tax (120.00 EUR)", with the amount in the item's own
            // currency.
            return textOf(i, "description") + " (" + textOf(i, "amount") + " " +
                   textOf(i, "currency") + ")";
          }});
}

}  // namespace budgora::sandbox
