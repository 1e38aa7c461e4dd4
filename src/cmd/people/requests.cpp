/*
 * Turns the flags of the people commands into request bodies and paths. The tables map each flag
 * to a struct member, a JSON key and a rule for writing it, so a plain new flag needs a member and
 * a row and no further code here. What a single row can't express is done by functions: matchInto
 * combines two flags into one match, and ruleNote behaves differently on add and edit. The entry
 * filters go a separate way: bind declares them, checkEntryFilters validates them and entriesPath
 * builds the query.
 */
#include "cmd/people/people.h"
#include "format/detail.h"

namespace budgora::cmd::people {

namespace {

// Shared by the --kind filter, its check and the --kind flag of an entry edit, so a new kind is
// accepted by all three at once.
const std::vector<std::string> kKinds = {"lent", "repaid"};

// A rule's note: on add only when it says something, on edit "" clears it.
void ruleNote(kit::body& b, std::string_view flag, std::string_view key, const std::string& text,
              bool) {
  if (b.edit())
    b.nullable(flag, text, key);
  else
    b.text(flag, text, key);
}

}  // namespace

// An empty string counts as not given. With neither flag the result is a match with an empty kind
// and no error, because whether that is allowed depends on the caller.
Result<match> matchFlags(const Command& c, const std::string& card, const std::string& text) {
  if (!card.empty() && !text.empty()) return fail(usagef(c, "pass --card or --text, not both"));
  if (!card.empty()) {
    // The card stays a string, so leading zeros survive: "0042" passes as it is, while "141" and
    // "12a4" are refused.
    if (card.size() != 4 || !detail::allDigits(card))
      return fail(usagef(c, "--card must be exactly 4 digits"));
    return match{"card_last4", card};
  }
  if (!text.empty()) return match{"text", text};
  return match{};
}

// An empty kind means neither flag was given. On add that is an error, since a rule needs
// something to match; on edit nothing is written to the body. Errors are recorded in the body
// through check, as this function returns nothing.
void matchInto(kit::body& b, const ruleFields& f) {
  auto m = matchFlags(b.command(), f.card, f.text);
  if (!m) {
    b.check(fail(m.error()));
  } else if (!m->kind.empty()) {
    // Kind and value are set together, so an edit that goes from a card to a text can't send one
    // without the other.
    b.set("matchKind", m->kind).set("matchValue", m->value);
  } else if (!b.edit()) {
    b.check(fail(usagef(b.command(), "pass --card 1234 or --text \"…\"")));
  }
}

const kit::table<ruleFields>& ruleTable() {
  using kit::on;
  using kit::rule;
  // --card and --text are read together by matchInto.
  static const kit::table<ruleFields> kTable = {
      {.flag = "label",
       .member = &ruleFields::label,
       .help = "whose it is",
       .key = "label",
       .how = rule::raw(),
       .verbs = on::edit},
      {.flag = "card", .member = &ruleFields::card, .help = "last 4 digits of their card"},
      {.flag = "text", .member = &ruleFields::text, .help = "text that appears in the description"},
      {.flag = "note",
       .member = &ruleFields::note,
       .help = "a note",
       .key = "note",
       .how = rule::custom(ruleNote),
       .editHelp = "a note (\"\" clears it)"},
  };
  return kTable;
}

// The settles-up rule uses the bool and ignores the text, and asks whether the flag was given.
// That is how --settles-up=false can be sent as false and still differ from leaving the flag out.
const kit::table<setFields>& setTable() {
  using kit::rule;
  // Each field only when its flag is given, for a new person as for one by id.
  static const kit::table<setFields> kTable = {
      {.flag = "settles-up",
       .member = &setFields::settlesUp,
       .help = "they pay you back (--settles-up=false: they don't)",
       .key = "settlesUp",
       .how = rule::custom([](kit::body& b, std::string_view flag, std::string_view key,
                              const std::string&, bool on) { b.whenGiven(flag, key, on); })},
      {.flag = "since",
       .member = &setFields::since,
       .help = "count the balance from this day, YYYY-MM-DD (\"none\": everything)",
       .key = "balanceSince",
       .how = rule::dateOrNone()},
      {.flag = "opening",
       .member = &setFields::opening,
       .help = "what they owed on --since, main currency (negative: you owed them)",
       .key = "openingBalance",
       .how = rule::amount(amountArg)},
      {.flag = "note",
       .member = &setFields::note,
       .help = "a note (\"\" clears it)",
       .key = "note",
       .how = rule::nullable()},
  };
  return kTable;
}

// Only declares the flags; the values are judged later by checkEntryFilters.
void entryFilters::bind(Command& c) {
  c.flag(kind, "kind", "lent or repaid").choices(kKinds);
  c.flag(month, "month", "a month, YYYY-MM");
  c.flag(from, "from", "from this date, YYYY-MM-DD");
  c.flag(to, "to", "up to this date, YYYY-MM-DD");
  kit::bindPage(c, page, {.all = "every entry"});
}

Result<> checkEntryFilters(const Command& c, const entryFilters& f) {
  // The checks all run while the list is built, in the order written, and the first failure is the
  // one reported: with a bad limit and a bad month, the user sees the limit's error.
  return kit::firstFailure({
      kit::checkLimit(c, f.page.limit),
      kit::checkChoice(c, "kind", f.kind, kKinds),
      kit::checkMonth(c, "month", f.month),
      kit::checkRange(c, f.from, f.to),
  });
}

// The filter values are used as they stand, so checkEntryFilters has to run before this. The page
// settings are not part of the query built here.
std::string entriesPath(std::string_view personPath, const entryFilters& f) {
  return std::string(personPath) + "/entries" +
         query({"kind", f.kind, "month", f.month, "from", f.from, "to", f.to});
}

const kit::table<entryFields>& entryTable() {
  using kit::on;
  using kit::rule;
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. It uses kKinds, which is set up at program start; don't call this from another file's
  // static initialiser, where kKinds may not exist yet.
  static const kit::table<entryFields> kTable = {
      {.flag = "date",
       .member = &entryFields::date,
       .help = "the day, YYYY-MM-DD (default: today)",
       .key = "occurredOn",
       .how = rule::date(),
       .editHelp = "new date, YYYY-MM-DD"},
      {.flag = "currency",
       .member = &entryFields::currency,
       .help = "currency of the amount (default: your main currency)",
       .key = "currency",
       .how = rule::upper()},
      {.flag = "account",
       .member = &entryFields::account,
       .help = "the account the money left or came into (name, id or last 4; \"none\" clears it)",
       .key = "accountId",
       .how = rule::ref(nouns::account)},
      {.flag = "note",
       .member = &entryFields::note,
       .help = "a note (\"\" clears it)",
       .key = "note",
       .how = rule::nullable()},
      {.flag = "kind",
       .member = &entryFields::kind,
       .help = "lent or repaid",
       .key = "kind",
       .how = rule::oneOf(kKinds),
       .verbs = on::edit},
      {.flag = "amount",
       .member = &entryFields::amount,
       .help = "new amount",
       .key = "amount",
       .how = rule::amount(amountArg),
       .verbs = on::edit},
      {.flag = "description",
       .member = &entryFields::description,
       .help = "new description",
       .key = "description",
       .how = rule::raw(),
       .verbs = on::edit},
      {.flag = "person",
       .member = &entryFields::person,
       .help = "move it to another person (name or id)",
       .key = "personId",
       .how = rule::id(nouns::person),
       .verbs = on::edit},
  };
  return kTable;
}

}  // namespace budgora::cmd::people
