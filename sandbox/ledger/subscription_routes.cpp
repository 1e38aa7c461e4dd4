// The subscription routes: the listing with its totals, one subscription,
// the suggestions, and the writes (a status change is a change like any
// other, one change batch each).
#include <fmt/format.h>

#include <charconv>

#include "sandbox/http/router.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/member_input.h"
#include "sandbox/ledger/subscriptions.h"

namespace budgora::sandbox {
namespace {

// Names the collection in the ledger. The change entries below use the singular "subscription"
// instead, so the two texts are not interchangeable.
constexpr const char* kSubs = "subscriptions";

// The shared answer of create and change: the subscription with its computed members, and the id
// of the batch that recorded the write, which is the kind of id undoBatch takes.
Reply subReply(int status, const Call& c, const jsonx::Object& s, std::string batch) {
  jsonx::Object doc;
  doc.append("subscription", subscriptionJSON(c.st.ledger, s, c.st.mainCurrency()));
  doc.append("batchId", std::move(batch));
  return json(status, std::move(doc));
}

// The day comes from the state's clock, so every date rule here agrees with the timestamps given
// to record.
std::string today(const Call& c) { return calendar::dayOf(c.st.nowMs()); }

// renewingWithin: only active ones renewing from today to that many days on.
Result<std::optional<int>> renewingWithin(const Query& q) {
  const std::string text = first(q, "renewingWithin");
  // An absent or empty parameter is no filter at all, which list tells apart from 0, meaning
  // renewals of today only.
  if (text.empty()) return std::optional<int>();
  int days = -1;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), days);
  // The whole text must be the number: "7d" stops before its end and "+7" does not parse, so both
  // are refused. A number too big for an int fails through ec.
  if (ec != std::errc() || end != text.data() + text.size() || days < 0 || days > 366)
    return fail("renewingWithin must be a whole number of days, 0-366");
  return std::optional<int>(days);
}

Reply list(Call& c) {
  const std::string status = first(c.query, "status");
  // This only refuses unknown words; list does no filtering by status itself beyond the renewal
  // test, and hands the query on to listItems.
  if (!status.empty() && status != "active" && status != "paused" && status != "cancelled" &&
      status != "all")
    return invalidReply(Err("status must be \"active\", \"paused\", \"cancelled\" or \"all\""));
  auto within = renewingWithin(c.query);
  if (!within) return invalidReply(within.error());
  const Ledger& l = c.st.ledger;
  auto page = listItems(*findCollection(kSubs), l.items(kSubs), c.query);
  if (!page) return invalidReply(page.error());
  const std::string from = today(c);
  jsonx::Array items;
  for (const auto& v : page->items) {
    const jsonx::Object& s = *v.asObject();
    // This filter runs on the items listItems has already picked, so it can only shorten that
    // answer. The outer optional says whether the parameter was given, hence the double
    // dereference below. The empty and past days are ruled out before the day arithmetic, which
    // takes real days only. From 2024-01-30, a renewal on 2024-02-02 is 3 days away: kept for 3,
    // dropped for 2.
    if (*within) {
      const std::string next = textOf(s, "nextRenewal");
      if (textOf(s, "status") != "active" || next.empty() || next < from ||
          dayNumber(next) - dayNumber(from) > **within)
        continue;
    }
    items.emplace_back(subscriptionJSON(l, s, c.st.mainCurrency()));
  }
  jsonx::Object doc;
  doc.append("items", std::move(items));
  // Totals are taken from the whole ledger, not from the items above, so filters leave them
  // unchanged.
  doc.append("totals", subscriptionTotals(l, c.st.mainCurrency()));
  return json(200, std::move(doc));
}

Reply get(Call& c) {
  const std::string& id = c.captures.at(0);
  const jsonx::Object* s = findItem(c.st.ledger.items(kSubs), id);
  if (!s) return notFoundReply("subscription", id);
  jsonx::Object doc;
  doc.append("subscription", subscriptionJSON(c.st.ledger, *s, c.st.mainCurrency()));
  return json(200, std::move(doc));
}

Reply suggested(Call& c) {
  jsonx::Object doc;
  doc.append("items", suggestions(c.st.ledger, today(c)));
  return json(200, std::move(doc));
}

// Reads the body's members into `s`, for create and change alike. It works on `s` in place, so a
// caller passes an object it can throw away when the input is refused. The count it returns lets
// change turn down a body that changes nothing.
Result<int> applySub(const jsonx::Object& body, const Ledger& l, jsonx::Object& s) {
  MemberInput in(body, s);
  in.text("name")
      .amount("amount")
      .currency("currency")
      .choice("period", {"monthly", "yearly", "weekly", "quarterly"})
      .choice("status", {"active", "paused", "cancelled"})
      .date("nextRenewal", true)
      .reference("categoryId", l, "category")
      .reference("accountId", l, "account")
      .nullableText("matchText", 200)
      .nullableText("note")
      .date("cancelledOn", true)
      .nullableText("cancellationProtocol", 200);
  return in.done();
}

// A cancelled one has its day (today unless given); any other has none.
void settleStatus(jsonx::Object& s, const std::string& day) {
  // Runs after applySub, so it sees the status as it will be stored. A cancelledOn sent with an
  // active or paused status is dropped, and resuming a cancelled subscription clears its old day.
  const bool cancelled = textOf(s, "status") == "cancelled";
  if (cancelled && textOf(s, "cancelledOn").empty()) s.set("cancelledOn", day);
  if (!cancelled) s.set("cancelledOn", nullptr);
}

Reply create(Call& c) {
  auto body = writeBody(c.req);
  if (!body) return invalidReply(body.error());
  Ledger& l = c.st.ledger;
  jsonx::Object s = freshItem(l, kSubs);
  // Set before the body is applied, so that a currency in the body wins over this default.
  s.set("currency", c.st.mainCurrency());
  if (auto n = applySub(*body, l, s); !n) return invalidReply(n.error());
  // Only a new subscription needs these two; a change may leave them out. The test looks at the
  // body because freshItem may fill members of its own.
  for (const char* key : {"name", "amount"})
    if (!body->contains(key)) return invalidReply(Err(fmt::format("{} is required", key)));
  settleStatus(s, today(c));
  // Nothing is recorded or stored until all checks have passed. The null before the new state
  // marks the entry as an addition.
  std::string batch = l.record(c.st.nowMs(), "Added subscription " + textOf(s, "name"),
                               {Change{"subscription", textOf(s, "id"), nullptr, s}});
  l.items(kSubs).push_back(s);
  return subReply(201, c, s, std::move(batch));
}

// The status decides the wording even when other members change too. The last line is reached only
// by a move to active, from paused or cancelled. The name is the new one, so a rename is reported
// under the new name.
std::string changeSummary(const jsonx::Object& before, const jsonx::Object& after) {
  const std::string was = textOf(before, "status"), now = textOf(after, "status");
  const std::string name = textOf(after, "name");
  if (was == now) return "Changed subscription " + name;
  if (now == "cancelled") return "Cancelled subscription " + name;
  if (now == "paused") return "Paused subscription " + name;
  return "Resumed subscription " + name;
}

Reply change(Call& c) {
  const std::string& id = c.captures.at(0);
  auto body = writeBody(c.req);
  if (!body) return invalidReply(body.error());
  Ledger& l = c.st.ledger;
  jsonx::Object* stored = itemIn(l.items(kSubs), id);
  if (!stored) return notFoundReply("subscription", id);
  // The edits go to a copy: a refused body leaves the stored item untouched, and the old state is
  // still there for the summary and the change entry. The copy replaces it only after the batch is
  // recorded.
  jsonx::Object s = *stored;
  auto n = applySub(*body, l, s);
  if (!n) return invalidReply(n.error());
  if (*n == 0) return invalidReply(Err("nothing to change"));
  settleStatus(s, today(c));
  std::string batch =
      l.record(c.st.nowMs(), changeSummary(*stored, s), {Change{"subscription", id, *stored, s}});
  *stored = s;
  return subReply(200, c, s, std::move(batch));
}

Reply remove(Call& c) {
  const std::string& id = c.captures.at(0);
  Ledger& l = c.st.ledger;
  // An unknown id is answered here, before takeItem removes anything and before a batch is
  // written.
  if (!itemIn(l.items(kSubs), id)) return notFoundReply("subscription", id);
  jsonx::Object gone = takeItem(l.items(kSubs), id);
  // The removed item is kept whole as the state before, with null after it, so the entry holds
  // what is needed to put it back.
  std::string batch = l.record(c.st.nowMs(), "Deleted subscription " + textOf(gone, "name"),
                               {Change{"subscription", id, gone, nullptr}});
  jsonx::Object doc;
  doc.append("ok", true);
  doc.append("batchId", std::move(batch));
  return json(200, std::move(doc));
}

}  // namespace

void addSubscriptionRoutes(Router& r) {
  r.add("GET", "/api/v1/subscriptions", list);
  r.add("POST", "/api/v1/subscriptions", create);
  // Before {id}: the first route that matches answers.
  r.add("GET", "/api/v1/subscriptions/suggestions", suggested);
  r.add("GET", "/api/v1/subscriptions/{id}", get);
  r.add("PATCH", "/api/v1/subscriptions/{id}", change);
  r.add("DELETE", "/api/v1/subscriptions/{id}", remove);
}

}  // namespace budgora::sandbox
