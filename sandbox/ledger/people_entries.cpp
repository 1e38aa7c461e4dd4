// A person's lent / repaid entries: listed newest first with filters and
// cursors, written in the main currency (an amount typed in another one is
// converted at the table rate and kept as typed beside it).
#include <fmt/format.h>

#include "sandbox/http/router.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/member_input.h"
#include "sandbox/ledger/money.h"
#include "sandbox/ledger/people.h"

namespace budgora::sandbox {
namespace {

// Also passed to MemberInput::reference(), which compares it with "people" to word its refusal as
// "person".
constexpr const char* kPeople = "people";
constexpr const char* kEntries = "people-entries";

Reply entryReply(int status, const Ledger& l, const jsonx::Object& entry, std::string batch) {
  jsonx::Object doc;
  doc.append("entry", entryJSON(l, entry));
  doc.append("batchId", std::move(batch));
  return json(status, std::move(doc));
}

// An empty filter counts as not given. The checks run before the listing so that a malformed value
// gets a message naming its parameter.
Result<> checkFilters(const Query& q) {
  const std::string kind = first(q, "kind"), month = first(q, "month");
  if (!kind.empty() && kind != "lent" && kind != "repaid")
    return fail("kind must be \"lent\" or \"repaid\"");
  if (!month.empty() && !calendar::isMonth(month)) return fail("month must be YYYY-MM");
  for (const char* key : {"from", "to"})
    if (std::string day = first(q, key); !day.empty() && !calendar::isDate(day))
      return fail(fmt::format("{} must be a real day YYYY-MM-DD", key));
  return {};
}

Reply list(Call& c) {
  const std::string& person = c.captures.at(0);
  const Ledger& l = c.st.ledger;
  if (!findItem(l.items(kPeople), person)) return notFoundReply("person", person);
  if (auto ok = checkFilters(c.query); !ok) return invalidReply(ok.error());
  Query q = c.query;
  // The person in the path replaces any personId in the query. Without the erase, a value from the
  // query could remain and list someone else's entries.
  q.erase("personId");
  q.emplace("personId", person);
  auto page = listItems(*findCollection(kEntries), l.items(kEntries), q);
  if (!page) return invalidReply(page.error());
  jsonx::Array items;
  for (const auto& e : page->items) items.emplace_back(entryJSON(l, *e.asObject()));
  jsonx::Object doc;
  doc.append("items", std::move(items));
  doc.append("nextCursor", std::move(page->nextCursor));
  return json(200, std::move(doc));
}

// The amount in the main currency: what was typed, in the currency given (or
// the one it was typed in before, or the main one).
Result<> convertAmount(const jsonx::Object& body, const std::string& main, jsonx::Object& e) {
  // These flags come from the body because `e` already holds the stored and the new members mixed,
  // and can no longer show which were sent.
  const bool amountGiven = body.contains("amount"), currencyGiven = body.contains("currency");
  const std::string typedCurrency = textOf(e, "currency");
  // The currency is only an input. It is read first and then removed, so it is never stored under
  // this name.
  e.erase("currency");
  if (!amountGiven && !currencyGiven) return {};
  // With only a currency sent, the amount as first typed is converted again, not the result of the
  // earlier conversion. An entry that was never converted has no original amount and falls back to
  // its stored one.
  std::string typed = amountGiven ? textOf(e, "amount") : textOf(e, "originalAmount");
  if (typed.empty()) typed = textOf(e, "amount");
  // A new amount sent without a currency is in the main one, even if the entry was typed in
  // another before. The original currency is used only when no amount was sent.
  std::string cur = currencyGiven ? typedCurrency
                    : amountGiven ? main
                                  : textOf(e, "originalCurrency");
  if (cur.empty()) cur = main;
  // The three go together, and are dropped before the branch so that an entry now in the main
  // currency keeps no trace of an old rate.
  e.erase("originalAmount");
  e.erase("originalCurrency");
  e.erase("fxRate");
  const int64_t minor = hundredths(typed);
  if (cur == main) {
    e.set("amount", money::formatAmount(minor));
    return {};
  }
  // For 100.00 USD with EUR as main, the rate is 920000 millionths and 10000 becomes 9200: "92.00"
  // is stored, with "100.00", "USD" and "0.92" beside it.
  auto rate = money::rate(cur, main);
  auto converted = rate ? money::convert(minor, *rate) : std::nullopt;
  // A tiny amount can round to nothing: 0.01 JPY in EUR is 6100 millionths of a cent, which
  // becomes 0 and is refused.
  if (!converted || *converted <= 0)
    return fail("amount cannot be converted from " + cur + " to " + main);
  e.set("amount", money::formatAmount(*converted));
  e.set("originalAmount", money::formatAmount(minor));
  e.set("originalCurrency", cur);
  e.set("fxRate", money::formatRate(*rate));
  return {};
}

// Writes into `e` as it goes, even when it fails later, so callers pass an object that is not yet
// in the ledger.
Result<int> applyEntry(const jsonx::Object& body, const Ledger& l, const std::string& main,
                       bool create, jsonx::Object& e) {
  MemberInput in(body, e);
  in.choice("kind", {"lent", "repaid"})
      .amount("amount")
      .currency("currency")
      .date("occurredOn", false)
      .text("description", 1000, true)
      .reference("accountId", l, "account")
      .nullableText("note");
  // Only a change may name the person, which moves the entry to them; on create the person comes
  // from the path.
  if (!create) in.reference("personId", l, kPeople);
  auto n = in.done();
  if (!n) return n;
  // Looks at the body, not at `e`, because the defaults of a new item could hide a missing member.
  if (create)
    for (const char* key : {"kind", "amount", "occurredOn"})
      if (!body.contains(key)) return fail(fmt::format("{} is required", key));
  // Has to follow the checks above, as hundredths() would turn an unreadable amount into 0 without
  // an error.
  if (auto ok = convertAmount(body, main, e); !ok) return fail(ok.error());
  return n;
}

// The stored entry `entry` of `person`, or the 404 that says which is missing.
Result<jsonx::Object*> entryOf(Call& c, std::optional<Reply>& missing) {
  // The reply goes out through `missing`; the error text is only a marker, and callers answer with
  // `missing` instead.
  const std::string &person = c.captures.at(0), &id = c.captures.at(1);
  Ledger& l = c.st.ledger;
  if (!findItem(l.items(kPeople), person)) {
    missing = notFoundReply("person", person);
    return fail("missing");
  }
  jsonx::Object* e = itemIn(l.items(kEntries), id);
  // An entry that belongs to someone else is reported as not found, so an entry can be reached
  // only through its own person.
  if (!e || textOf(*e, "personId") != person) {
    missing = notFoundReply("entry", id);
    return fail("missing");
  }
  return e;
}

Reply create(Call& c) {
  const std::string& person = c.captures.at(0);
  Ledger& l = c.st.ledger;
  const jsonx::Object* p = findItem(l.items(kPeople), person);
  if (!p) return notFoundReply("person", person);
  auto body = writeBody(c.req);
  if (!body) return invalidReply(body.error());
  jsonx::Object e = freshItem(l, kEntries);
  e.set("personId", person);
  if (auto n = applyEntry(*body, l, c.st.mainCurrency(), true, e); !n)
    return invalidReply(n.error());
  const int64_t now = c.st.nowMs();
  e.set("createdAt", calendar::formatInstant(l.stamp(now)));
  // The change carries the state before and after: nothing before for a new entry, nothing after
  // for a deleted one, both for an edit.
  std::string batch = l.record(now,
                               fmt::format("Recorded {} {} · {}", textOf(e, "kind"),
                                           textOf(e, "amount"), textOf(*p, "label")),
                               {Change{"entry", textOf(e, "id"), nullptr, e}});
  // Stored as a copy, since the reply below still needs `e`.
  l.items(kEntries).push_back(e);
  return entryReply(201, l, e, std::move(batch));
}

Reply change(Call& c) {
  std::optional<Reply> missing;
  auto stored = entryOf(c, missing);
  if (!stored) return std::move(*missing);
  auto body = writeBody(c.req);
  if (!body) return invalidReply(body.error());
  Ledger& l = c.st.ledger;
  // The work is done on a copy, so a refused change leaves the stored entry untouched and the
  // record below can hold both versions.
  jsonx::Object e = **stored;
  auto n = applyEntry(*body, l, c.st.mainCurrency(), false, e);
  if (!n) return invalidReply(n.error());
  // Unknown members are not counted, so a body with nothing else is refused here. A known member
  // sent with its present value does count.
  if (*n == 0) return invalidReply(Err("nothing to change"));
  std::string batch = l.record(c.st.nowMs(), "Changed a " + textOf(e, "kind") + " entry",
                               {Change{"entry", textOf(e, "id"), **stored, e}});
  **stored = e;
  return entryReply(200, l, e, std::move(batch));
}

Reply remove(Call& c) {
  std::optional<Reply> missing;
  // Besides giving the 404, this makes sure the entry exists, which takeItem() requires.
  auto stored = entryOf(c, missing);
  if (!stored) return std::move(*missing);
  Ledger& l = c.st.ledger;
  const std::string id = c.captures.at(1);
  jsonx::Object gone = takeItem(l.items(kEntries), id);
  std::string batch = l.record(c.st.nowMs(), "Deleted a " + textOf(gone, "kind") + " entry",
                               {Change{"entry", id, gone, nullptr}});
  jsonx::Object doc;
  doc.append("ok", true);
  doc.append("batchId", std::move(batch));
  return json(200, std::move(doc));
}

}  // namespace

// The handlers read {id} as capture 0 and {entry} as capture 1, so the order of the two in a path
// matters.
void addPeopleEntryRoutes(Router& r) {
  r.add("GET", "/api/v1/people/{id}/entries", list);
  r.add("POST", "/api/v1/people/{id}/entries", create);
  r.add("PATCH", "/api/v1/people/{id}/entries/{entry}", change);
  r.add("DELETE", "/api/v1/people/{id}/entries/{entry}", remove);
}

}  // namespace budgora::sandbox
