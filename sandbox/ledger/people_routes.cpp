// The people routes: "Not mine" rules (people-rules), people with their
// computed balances, and each person's lent / repaid entries. Every write is
// one change batch of the stored items before and after.
#include <fmt/format.h>

#include "sandbox/http/router.h"
#include "sandbox/ledger/calendar.h"
#include "sandbox/ledger/member_input.h"
#include "sandbox/ledger/money.h"
#include "sandbox/ledger/people.h"

namespace budgora::sandbox {
namespace {

constexpr const char* kPeople = "people";
constexpr const char* kRules = "people-rules";
constexpr const char* kEntries = "people-entries";

// Callers that record nothing pass an empty `batch`, and the answer then has no `batchId`;
// getPerson relies on this.
Reply saved(int status, const char* member, jsonx::Object item, std::string batch) {
  jsonx::Object doc;
  doc.append(member, std::move(item));
  if (!batch.empty()) doc.append("batchId", std::move(batch));
  return json(status, std::move(doc));
}

// A rule's match: 4 digits for a card, some text otherwise.
Result<> checkRule(const jsonx::Object& rule) {
  // The length and the digit search are both needed for a card: "12a4" has four characters but
  // fails on the "a", and "123" is all digits but too short. The blank check below is what holds
  // for the other kinds, where spaces alone do not count as a value.
  const std::string kind = textOf(rule, "matchKind"), value = textOf(rule, "matchValue");
  if (kind == "card_last4" &&
      (value.size() != 4 || value.find_first_not_of("0123456789") != std::string::npos))
    return fail("matchValue must be exactly 4 digits for a card rule");
  if (value.find_first_not_of(" \t\r\n") == std::string::npos)
    return fail("matchValue is required");
  return {};
}

// The person a rule names, added (in the same batch) when there is none yet.
void ensurePerson(Ledger& l, const std::string& label, std::vector<Change>& changes) {
  // Callers run this before they push the rule's own change, so in the batch the person comes
  // ahead of the rule that names it. When the label is already known, neither the ledger nor
  // `changes` is touched.
  if (personByLabel(l, label)) return;
  jsonx::Object p = freshItem(l, kPeople);
  p.set("label", label);
  // The change takes a copy of `p`, so it has to be made before `p` is moved into the ledger. The
  // null "before" says the person did not exist.
  changes.push_back(Change{"person", textOf(p, "id"), nullptr, p});
  l.items(kPeople).push_back(std::move(p));
}

// Checks the rule as it stands after the body is merged in, not the body alone. A change that
// sends only `matchKind` "card_last4" to a rule whose stored `matchValue` is "rent" therefore
// fails. By then `rule` is already altered, so callers pass a copy and drop it on failure.
Result<int> applyRule(const jsonx::Object& body, jsonx::Object& rule) {
  MemberInput in(body, rule);
  in.text("label")
      .choice("matchKind", {"card_last4", "text"})
      .text("matchValue")
      .nullableText("note");
  auto n = in.done();
  if (!n) return n;
  if (auto ok = checkRule(rule); !ok) return fail(ok.error());
  return n;
}

Reply createRule(Call& c) {
  auto body = writeBody(c.req);
  if (!body) return invalidReply(body.error());
  Ledger& l = c.st.ledger;
  jsonx::Object rule = freshItem(l, kRules);
  // Whatever label the fresh item carries is removed, so the empty-label check further down tells
  // whether the body gave one.
  rule.erase("label");
  if (auto n = applyRule(*body, rule); !n) return invalidReply(n.error());
  if (textOf(rule, "label").empty()) return invalidReply(Err("label is required"));
  std::vector<Change> changes;
  // Runs only once the rule has passed its checks, so a refused request leaves no new person
  // behind.
  ensurePerson(l, textOf(rule, "label"), changes);
  changes.push_back(Change{"rule", textOf(rule, "id"), nullptr, rule});
  // Stores a copy, because `rule` is still needed for the batch text and the answer.
  l.items(kRules).push_back(rule);
  std::string batch = l.record(
      c.st.nowMs(), "Added a \"Not mine\" rule for " + textOf(rule, "label"), std::move(changes));
  return saved(201, "rule", std::move(rule), std::move(batch));
}

Reply changeRule(Call& c) {
  const std::string& id = c.captures.at(0);
  auto body = writeBody(c.req);
  if (!body) return invalidReply(body.error());
  Ledger& l = c.st.ledger;
  jsonx::Object* stored = itemIn(l.items(kRules), id);
  if (!stored) return notFoundReply("rule", id);
  // The body is applied to a copy, so an error return below leaves the stored rule as it was.
  jsonx::Object rule = *stored;
  auto n = applyRule(*body, rule);
  if (!n) return invalidReply(n.error());
  if (*n == 0) return invalidReply(Err("nothing to change"));
  std::vector<Change> changes;
  ensurePerson(l, textOf(rule, "label"), changes);
  // Looked up again because ensurePerson may have added to the ledger in between; the write does
  // not lean on a pointer taken before that.
  stored = itemIn(l.items(kRules), id);
  // The old item is copied into the change before the next line overwrites it; swapped, "before"
  // and "after" would be the same.
  changes.push_back(Change{"rule", id, *stored, rule});
  *stored = rule;
  std::string batch =
      l.record(c.st.nowMs(), "Changed the \"Not mine\" rule for " + textOf(rule, "label"),
               std::move(changes));
  return saved(200, "rule", std::move(rule), std::move(batch));
}

Reply removeRule(Call& c) {
  const std::string& id = c.captures.at(0);
  Ledger& l = c.st.ledger;
  if (!itemIn(l.items(kRules), id)) return notFoundReply("rule", id);
  // Only the rule goes. A person that ensurePerson once added for it stays in the ledger until
  // removePerson takes it out.
  jsonx::Object gone = takeItem(l.items(kRules), id);
  std::string batch =
      l.record(c.st.nowMs(), "Deleted the \"Not mine\" rule for " + textOf(gone, "label"),
               {Change{"rule", id, gone, nullptr}});
  jsonx::Object doc;
  doc.append("ok", true);
  doc.append("batchId", std::move(batch));
  return json(200, std::move(doc));
}

// An empty text is a valid result and means that no day was asked for, which is different from the
// failure given for a malformed or impossible date.
Result<std::string> asOfOf(const Call& c) {
  std::string asOf = first(c.query, "asOf");
  if (!asOf.empty() && !calendar::isDate(asOf)) return fail("asOf must be a real day YYYY-MM-DD");
  return asOf;
}

Reply listPeople(Call& c) {
  auto asOf = asOfOf(c);
  if (!asOf) return invalidReply(asOf.error());
  const Ledger& l = c.st.ledger;
  jsonx::Array items;
  int64_t owed = 0, owe = 0;
  for (const auto& p : l.items(kPeople)) {
    jsonx::Object shown = personJSON(l, p, *asOf);
    // People without `settlesUp` are still listed with their balance but stay out of both totals.
    if (flagOf(p, "settlesUp")) {
      // The sums are made from the balance as shown, so they agree with the listed items. Positive
      // balances go to `owed` and the rest to `owe`, which is therefore zero or negative: 30.00,
      // 5.00 and -12.50 give 3500 and -1250.
      const int64_t b = hundredths(textOf(shown, "balance"));
      (b > 0 ? owed : owe) += b;
    }
    items.emplace_back(std::move(shown));
  }
  jsonx::Object doc;
  doc.append("items", std::move(items));
  doc.append("owedToYou", money::formatAmount(owed));
  doc.append("youOwe", money::formatAmount(owe));
  if (!asOf->empty()) doc.append("asOf", *asOf);
  return json(200, std::move(doc));
}

Reply getPerson(Call& c) {
  const std::string& id = c.captures.at(0);
  const jsonx::Object* p = findItem(c.st.ledger.items(kPeople), id);
  if (!p) return notFoundReply("person", id);
  return saved(200, "person", personJSON(c.st.ledger, *p, ""), "");
}

// Leaves out `label` on purpose: setPerson uses it to find the person and changePerson has to
// check that it is free, so each reads it first. The count returned here does not include it.
Result<int> applyPerson(const jsonx::Object& body, jsonx::Object& p) {
  MemberInput in(body, p);
  in.boolean("settlesUp")
      .date("balanceSince", true)
      .signedAmount("openingBalance")
      .nullableText("note");
  return in.done();
}

// Stores `after` over the person `id` as one batch; the answer shows it.
Reply keepPerson(Call& c, const std::string& id, jsonx::Object after, bool created) {
  Ledger& l = c.st.ledger;
  // For a new person there is nothing to find, so `stored` is read only when `created` is false. A
  // caller that passes false must know that `id` is in the ledger.
  jsonx::Object* stored = itemIn(l.items(kPeople), id);
  // Copies the old person now, since the store below overwrites it in place.
  jsonx::Value before = created ? jsonx::Value() : jsonx::Value(*stored);
  if (created)
    l.items(kPeople).push_back(after);
  else
    *stored = after;
  std::string batch =
      l.record(c.st.nowMs(), (created ? "Added " : "Changed ") + textOf(after, "label"),
               {Change{"person", id, std::move(before), after}});
  jsonx::Object doc;
  doc.append("person", personJSON(l, after, ""));
  doc.append("batchId", std::move(batch));
  doc.append("created", created);
  return json(created ? 201 : 200, std::move(doc));
}

// Adds the person with this label, or changes the one that has it.
Reply setPerson(Call& c) {
  auto body = writeBody(c.req);
  if (!body) return invalidReply(body.error());
  Ledger& l = c.st.ledger;
  jsonx::Object label;
  // The label is read into an object of its own because it decides which person the rest of the
  // body is applied to.
  if (auto n = MemberInput(*body, label).text("label").done(); !n) return invalidReply(n.error());
  if (!label.contains("label")) return invalidReply(Err("label is required"));
  const jsonx::Object* known = personByLabel(l, textOf(label, "label"));
  jsonx::Object p = known ? *known : freshItem(l, kPeople);
  if (!known) p.set("label", textOf(label, "label"));
  auto n = applyPerson(*body, p);
  if (!n) return invalidReply(n.error());
  // A known person and a body with nothing but the label is not an error here, unlike in
  // changePerson. Posting the same lone label twice answers 201 with a batch, then 200 with
  // `created` false and no batch.
  if (known && *n == 0) {
    jsonx::Object doc;
    doc.append("person", personJSON(l, p, ""));
    doc.append("created", false);
    return json(200, std::move(doc));
  }
  // Copied out first, because `p` is moved away in the same call that needs the id.
  const std::string id = textOf(p, "id");
  return keepPerson(c, id, std::move(p), !known);
}

Reply changePerson(Call& c) {
  const std::string& id = c.captures.at(0);
  auto body = writeBody(c.req);
  if (!body) return invalidReply(body.error());
  Ledger& l = c.st.ledger;
  const jsonx::Object* stored = findItem(l.items(kPeople), id);
  if (!stored) return notFoundReply("person", id);
  jsonx::Object p = *stored;
  MemberInput label(*body, p);
  if (auto r = label.text("label").done(); !r) return invalidReply(r.error());
  // The new label is so far only in the copy `p`, so the search still sees the stored labels.
  // Comparing pointers lets a person be sent their own label again; only a match on another item
  // is refused.
  if (const jsonx::Object* other = personByLabel(l, textOf(p, "label")); other && other != stored)
    return invalidReply(Err("label \"" + textOf(p, "label") + "\" is someone else's"));
  auto n = applyPerson(*body, p);
  if (!n) return invalidReply(n.error());
  // The two counts come from separate readers, so a body with only a new label still counts as a
  // change.
  if (*n + label.applied() == 0) return invalidReply(Err("nothing to change"));
  return keepPerson(c, id, std::move(p), false);
}

Reply removePerson(Call& c) {
  const std::string& id = c.captures.at(0);
  Ledger& l = c.st.ledger;
  const jsonx::Object* p = findItem(l.items(kPeople), id);
  if (!p) return notFoundReply("person", id);
  bool used = false;
  // Entries refer to a person by id but rules by label, so two different tests are needed. Either
  // kind of use blocks the removal, which keeps entries and rules from naming someone who is gone.
  for (const auto& e : l.items(kEntries)) used = used || textOf(e, "personId") == id;
  for (const auto& r : l.items(kRules))
    used = used || sameText(textOf(r, "label"), textOf(*p, "label"));
  if (used)
    return apiError(
        409, "CONFLICT",
        textOf(*p, "label") +
            " still has lent / repaid entries or \"Not mine\" rules; delete those first");
  // `p` points into the list that takeItem removes from, so from here on only `gone` is used.
  jsonx::Object gone = takeItem(l.items(kPeople), id);
  std::string batch = l.record(c.st.nowMs(), "Removed " + textOf(gone, "label"),
                               {Change{"person", id, gone, nullptr}});
  jsonx::Object doc;
  doc.append("ok", true);
  doc.append("batchId", std::move(batch));
  return json(200, std::move(doc));
}

}  // namespace

void addPeopleEntryRoutes(Router& r);  // people_entries.cpp

void addPeopleRoutes(Router& r) {
  r.add("POST", "/api/v1/people-rules", createRule);
  r.add("PATCH", "/api/v1/people-rules/{id}", changeRule);
  r.add("DELETE", "/api/v1/people-rules/{id}", removeRule);
  r.add("GET", "/api/v1/people", listPeople);
  r.add("POST", "/api/v1/people", setPerson);
  r.add("GET", "/api/v1/people/{id}", getPerson);
  r.add("PATCH", "/api/v1/people/{id}", changePerson);
  r.add("DELETE", "/api/v1/people/{id}", removePerson);
  addPeopleEntryRoutes(r);
}

}  // namespace budgora::sandbox
