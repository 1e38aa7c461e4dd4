/*
 * Works out what stands between the user and a person each time it is asked, and writes nothing
 * back to the ledger. countFor() gathers the parts and personJSON() formats them beside the stored
 * members. Entries are tied to a person by id, but expenses and rules by label, so a new label
 * changes which expenses count while the entries stay.
 */
#include "sandbox/ledger/member_input.h"
#include "sandbox/ledger/money.h"
#include "sandbox/ledger/people.h"

namespace budgora::sandbox {

namespace {

// Both ends are included and an empty end is open. Comparing as text works because YYYY-MM-DD
// sorts in date order.
struct range {
  std::string since, asOf;
  bool holds(std::string_view day) const {
    return (since.empty() || day >= since) && (asOf.empty() || day <= asOf);
  }
};

// What the person owes is positive: 1000 opening, 2000 not mine and 500 lent, less 3000 repaid,
// leaves 500, or "5.00".
struct breakdown {
  int64_t opening = 0, notMine = 0, lent = 0, repaid = 0;
  int64_t balance() const { return opening + notMine + lent - repaid; }
};

breakdown countFor(const Ledger& l, const jsonx::Object& person, const range& r) {
  breakdown b;
  // The opening balance is taken whatever the range; only expenses and entries are filtered by
  // day.
  b.opening = hundredths(textOf(person, "openingBalance"));
  const std::string label = textOf(person, "label"), id = textOf(person, "id");
  for (const auto& e : l.expenses())
    if (e->owner == "other" && e->otherLabel && sameText(*e->otherLabel, label) &&
        r.holds(e->occurredOn))
      b.notMine += e->kind == "refund" ? -e->amount : e->amount;
  for (const auto& entry : l.items("people-entries")) {
    if (textOf(entry, "personId") != id || !r.holds(textOf(entry, "occurredOn"))) continue;
    // Any kind other than "repaid" is added to lent.
    const int64_t amount = hundredths(textOf(entry, "amount"));
    (textOf(entry, "kind") == "repaid" ? b.repaid : b.lent) += amount;
  }
  return b;
}

}  // namespace

// Should two labels match, the first in stored order wins.
const jsonx::Object* personByLabel(const Ledger& l, std::string_view label) {
  for (const auto& p : l.items("people"))
    if (sameText(textOf(p, "label"), label)) return &p;
  return nullptr;
}

jsonx::Object personJSON(const Ledger& l, const jsonx::Object& person, std::string_view asOf) {
  const breakdown b = countFor(l, person, range{textOf(person, "balanceSince"), std::string(asOf)});
  jsonx::Object out = person;
  // A missing or null start is answered as "", so readers always get a text.
  if (const jsonx::Value* since = out.find("balanceSince"); !since || since->isNull())
    out.set("balanceSince", "");
  out.set("balance", money::formatAmount(b.balance()));
  jsonx::Object parts;
  parts.append("opening", money::formatAmount(b.opening));
  parts.append("notMine", money::formatAmount(b.notMine));
  parts.append("lent", money::formatAmount(b.lent));
  parts.append("repaid", money::formatAmount(b.repaid));
  out.set("breakdown", std::move(parts));
  jsonx::Array rules;
  for (const auto& rule : l.items("people-rules"))
    if (sameText(textOf(rule, "label"), textOf(person, "label"))) rules.emplace_back(rule);
  out.set("rules", std::move(rules));
  return out;
}

jsonx::Object entryJSON(const Ledger& l, const jsonx::Object& entry) {
  jsonx::Object out = entry;
  const jsonx::Object* p = findItem(l.items("people"), textOf(entry, "personId"));
  // An entry whose person is not found is still answered, with an empty label.
  out.set("personLabel", p ? textOf(*p, "label") : "");
  return out;
}

}  // namespace budgora::sandbox
