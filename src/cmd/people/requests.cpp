#include "cmd/kit/kit.h"
#include "cmd/people/people.h"
#include "format/detail.h"

namespace budgora::cmd::people {

namespace {

const std::vector<std::string> kKinds = {"lent", "repaid"};

}  // namespace

Result<match> matchFlags(const Command& c, const std::string& card, const std::string& text) {
  if (!card.empty() && !text.empty()) return fail(usagef(c, "pass --card or --text, not both"));
  if (!card.empty()) {
    if (card.size() != 4 || !detail::allDigits(card))
      return fail(usagef(c, "--card must be exactly 4 digits"));
    return match{"card_last4", card};
  }
  if (!text.empty()) return match{"text", text};
  return match{};
}

void ruleFlags::bind(Command& c, bool edit) {
  if (edit) c.flag(label, "label", "whose it is");
  c.flag(card, "card", "last 4 digits of their card");
  c.flag(text, "text", "text that appears in the description");
  c.flag(note, "note", edit ? "a note (\"\" clears it)" : "a note");
}

Result<jsonx::Object> ruleBody(const Command& c, const ruleFlags& f, std::string_view who,
                               bool edit) {
  auto m = matchFlags(c, f.card, f.text);
  if (!m) return fail(m.error());
  kit::body b(c, edit);
  if (!edit) {
    if (m->kind.empty()) return fail(usagef(c, "pass --card 1234 or --text \"…\""));
    b.set("label", std::string(who));
  }
  if (!m->kind.empty()) b.set("matchKind", m->kind).set("matchValue", m->value);
  if (!edit) return b.text("note", f.note, "note").take();
  return b.raw("label", f.label, "label").nullable("note", f.note, "note").takeChange();
}

void setFlags::bind(Command& c) {
  c.flag(settlesUp, "settles-up", "they pay you back (--settles-up=false: they don't)");
  c.flag(since, "since", "count the balance from this day, YYYY-MM-DD (\"none\": everything)");
  c.flag(opening, "opening", "what they owed on --since, main currency (negative: you owed them)");
  c.flag(note, "note", "a note (\"\" clears it)");
}

Result<setRequest> setPerson(const Command& c, const setFlags& f, std::string_view who) {
  kit::body b(c, true);
  b.whenGiven("settles-up", "settlesUp", f.settlesUp)
      .dateOrNone("since", f.since, "balanceSince")
      .whenGiven("opening", "openingBalance", amountArg(f.opening))
      .nullable("note", f.note, "note");
  if (looksLikeUUID(who)) {
    auto path = kPerson.itemPath(c, who);
    if (!path) return fail(path.error());
    auto body = b.takeChange();
    if (!body) return fail(body.error());
    return setRequest{"PATCH", *path, std::move(*body)};
  }
  auto body = b.take();
  if (!body) return fail(body.error());
  body->set("label", std::string(who));
  return setRequest{"POST", kPerson.path, std::move(*body)};
}

void entryFilters::bind(Command& c) {
  c.flag(kind, "kind", "lent or repaid").choices(kKinds);
  c.flag(month, "month", "a month, YYYY-MM");
  c.flag(from, "from", "from this date, YYYY-MM-DD");
  c.flag(to, "to", "up to this date, YYYY-MM-DD");
  kit::bindPage(c, page, {.all = "every entry"});
}

Result<> checkEntryFilters(const Command& c, const entryFilters& f) {
  return kit::firstFailure({
      kit::checkLimit(c, f.page.limit),
      kit::checkChoice(c, "kind", f.kind, kKinds),
      kit::checkMonth(c, "month", f.month),
      kit::checkRange(c, f.from, f.to),
  });
}

std::string entriesPath(std::string_view personPath, const entryFilters& f) {
  return std::string(personPath) + "/entries" +
         query({"kind", f.kind, "month", f.month, "from", f.from, "to", f.to});
}

void entryFlags::bind(Command& c, bool edit) {
  if (edit) {
    c.flag(kind, "kind", "lent or repaid").choices(kKinds);
    c.flag(amount, "amount", "new amount");
    c.flag(description, "description", "new description");
    c.flag(person, "person", "move it to another person (name or id)");
  }
  c.flag(date, "date", edit ? "new date, YYYY-MM-DD" : "the day, YYYY-MM-DD (default: today)");
  c.flag(currency, "currency", "currency of the amount (default: your main currency)");
  c.flag(account, "account",
         "the account the money left or came into (name, id or last 4; \"none\" clears it)");
  c.flag(note, "note", "a note (\"\" clears it)");
}

Result<> checkEntryFlags(const Command& c, const entryFlags& f, bool edit) {
  if (c.changed("date") && !isDate(f.date)) return fail(usagef(c, "--date must be YYYY-MM-DD"));
  if (!edit) return {};
  if (c.changed("kind"))
    if (auto ok = oneOfFlag(c, "kind", f.kind, kKinds); !ok) return ok;
  return kit::somethingGiven(
      c, {"kind", "amount", "description", "person", "date", "currency", "account", "note"});
}

Result<jsonx::Object> entryBody(const Context& ctx, const app& a, const Command& c,
                                const entryFlags& f, bool edit) {
  auto account = [&](std::string_view w) { return a.accountRef(ctx, c, w); };
  auto person = [&](std::string_view w) { return a.personID(ctx, c, w); };
  kit::body b(c, edit);
  b.check(checkEntryFlags(c, f, edit))
      .raw("date", f.date, "occurredOn")
      .text("currency", asciiUpper(f.currency), "currency")
      .ref("account", f.account, "accountId", account)
      .nullable("note", f.note, "note");
  if (!edit) return b.take();
  b.raw("kind", f.kind, "kind")
      .whenGiven("amount", "amount", amountArg(f.amount))
      .raw("description", f.description, "description")
      .id("person", f.person, "personId", person);
  return b.takeChange();
}

}  // namespace budgora::cmd::people
