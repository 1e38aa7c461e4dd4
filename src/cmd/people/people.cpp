// `people` (alias `not-mine`): "Not mine" rules, who owes the user, and the
// lent / repaid entries behind the balances.
#include <fmt/format.h>

#include "cmd/people/people.h"
#include "core/quote.h"

namespace budgora::cmd {

namespace {

using namespace people;
using kit::need;

// Builds the `people` command tree: `newPeopleCmd` puts together the verbs that the functions
// above it make. A typical verb turns the person typed into a route, builds a JSON body from its
// flags, sends it through `kit` and leaves the wording to a printer. Flag records belong to their
// command, and the run lambdas hold references to them. A step that fails returns its error
// through TRY, so the order of steps decides which mistake is reported first and whether a request
// is made at all.
constexpr const char* kGroupLong =
    "People you share money with. With no subcommand it lists each person's balance and the\n"
    "\"Not mine\" rules.\n"
    "\n"
    "\"Not mine\" rules: an expense that matches one is someone else's and is left out of every\n"
    "total. A rule matches a card's last 4 digits (--card) or text in the description (--text);\n"
    "card rules win. add / edit / delete work on rules, by rule id.\n"
    "\n"
    "Balances: `budgora people set <who> --settles-up` marks someone who pays you back. Their\n"
    "balance = opening + their \"Not mine\" spending + lent - repaid, counted from --since;\n"
    "positive means they owe you. `budgora people lent` / `budgora people repaid` record money\n"
    "that changed hands.";

constexpr const char* kGroupExample =
    "  budgora people\n"
    "  budgora people add Ana --card 1412 --note \"her Visa\"\n"
    "  budgora people add Bruno --text \"BRUNO\"\n"
    "  budgora people delete 7d1e2f3a --yes\n"
    "  budgora people set Ana --settles-up --since 2026-01-01 --opening 120\n"
    "  budgora people repaid Ana 50 \"Dinner share\" --date 2026-11-02\n"
    "  budgora people show Ana";

constexpr const char* kSetLong =
    "Add a person (by name) or change one (by name or id). --settles-up marks someone who pays\n"
    "you back, so their \"Not mine\" spending and lent / repaid entries add up to a balance\n"
    "(--settles-up=false: they don't). --since YYYY-MM-DD counts the balance from that day\n"
    "(\"none\": everything), starting at --opening (main currency; negative: you owe them).";

constexpr const char* kSetExample =
    "  budgora people set Ana --settles-up --since 2026-01-01 --opening 120\n"
    "  budgora people set Bruno --settles-up=false";

// The person's route, from the word typed: resolved first, so that an
// unknown person fails before any check of the flags and any question.
Result<std::string> personPath(const Context& ctx, const app& a, const Command& c,
                               std::string_view who) {
  // `who` may be a name or an id; the route is built from the id that comes back, not from the
  // word typed.
  const std::string id = TRY(a.personID(ctx, c, who));
  return kPerson.itemPath(c, id);
}

// An entry's route: its id is checked before the person is looked up.
Result<std::string> entryPath(const Context& ctx, const app& a, const Command& c,
                              std::string_view who, std::string_view entry) {
  // Entries live beneath a person, so this resource yields just the tail of the route; the
  // person's route and a slash go in front of it.
  const kit::resource entries{.noun = "entry", .path = "entries", .item = "entry"};
  const std::string tail = TRY(entries.itemPath(c, entry));
  return TRY(personPath(ctx, a, c, who)) + "/" + tail;
}

Result<> listAll(const Context& ctx, const app& a, const Command&, const kit::noFlags&) {
  // Two requests make one document. `listingDoc` gets the answers as a plain vector, so the order
  // here, rules and then people, has to stay in step with it.
  return kit::showMany(ctx, a, "Loading", {kRule.path, kPerson.path}, need::currency, listingDoc,
                       printListing);
}

// The string is the storage for `--as-of`: `bind` ties the flag to it and `path` reads it once the
// command line is parsed.
kit::listVerb<std::string> balances() {
  return {.label = "Loading",
          .bind =
              [](Command& c, std::string& asOf) {
                c.flag(asOf, "as-of", "balances as they were on this day, YYYY-MM-DD");
              },
          .path = [](const Context&, const app&, const Command& c,
                     const std::string& asOf) -> Result<std::string> {
            // A bad date returns an error in place of a route, so there is nothing to request.
            TRY(kit::checkDate(c, "as-of", asOf));
            return kPerson.path + query({"asOf", asOf});
          },
          .needs = need::currency,
          .print = printBalances};
}

std::unique_ptr<Command> addRuleCmd() {
  auto c = Command::make("add <who>", "Add a \"Not mine\" rule (--card 1234 or --text \"…\")");
  // The command owns the record. The lambda below runs long after this function has returned, so a
  // local captured by reference would dangle.
  auto& f = c->own<ruleFields>();
  kit::bind(*c, f, ruleTable(), false);
  c->args(exactly(1));
  c->run(run(
      [&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        // `--card` and `--text` do not map one to one onto body fields, so `matchInto` adds the
        // match they describe. The `false` marks a new item; `editEntryCmd` passes `true` for a
        // change.
        jsonx::Object body = TRY(kit::bodyOf(ctx, a, cmd, f, ruleTable(), false,
                                             [&](kit::body& b) { matchInto(b, f); }));
        // The word goes to the service as typed: unlike `show`, adding a rule looks up no person
        // first.
        body.set("label", args[0]);
        return kit::writeBeside(
            ctx, a, "Saving", "POST", kRule.path, std::move(body), need::none,
            [&](const kit::screen& s, const jsonx::Value& v, const kit::lookups&) {
              // The typed word is cleaned for the screen only; the body keeps it raw. The id shown
              // is the one that `edit` and `delete` take.
              s.done("Added the rule for " + clean(args[0]), "id " + jsonx::Str(v, "rule", "id"));
            });
      }));
  return c;
}

// No route is given because the group is built over `kRule`, and a rule is reached by its id
// alone. Entries and people need a person resolved first, so their deletes go through
// `deleteAfter` instead.
kit::actionVerb<> deleteRule() {
  return {.use = "delete <rule_id>",
          .shortHelp = "Delete a \"Not mine\" rule",
          .label = "Deleting",
          .method = "DELETE",
          .bind = [](Command& c, kit::noFlags&) { c.aliases({"rm"}); },
          .question = "Delete this rule?",
          .done = [](const kit::screen& s, const jsonx::Value&, const kit::lookups&,
                     const std::vector<std::string>&) { s.done("Deleted the rule"); }};
}

std::unique_ptr<Command> showCmd() {
  auto c = Command::make(
      "show <who>", "One person: balance, breakdown, rules and the latest lent / repaid entries");
  c->args(exactly(1));
  c->run(
      run([](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        // Resolved once and used for both requests below, so the person and the entries cannot
        // come from different matches of the name.
        const std::string path = TRY(personPath(ctx, a, cmd, args[0]));
        // The answers reach `personDoc` in this order: the person, then the entries. Someone with
        // 35 entries gets the latest 20 here at most; the `entries` verb is the way to the rest.
        return kit::showMany(ctx, a, "Loading", {path, path + "/entries?limit=20"}, need::currency,
                             personDoc, printPerson);
      }));
  return c;
}

// A name adds the person or changes the one of that name; an id changes that
// person and must change something.
std::unique_ptr<Command> setCmd() {
  auto c = Command::make(
      "set <who>", "Add a person or change one: settles up, balance since, opening balance, note");
  c->longHelp(kSetLong).example(kSetExample);
  auto& f = c->own<setFields>();
  kit::bind(*c, f, setTable(), false);
  c->args(exactly(1));
  c->run(run(
      [&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        const std::string& who = args[0];
        // The form of the word alone chooses the request. `set Ana --opening 120` is a POST with
        // the label "Ana"; a word shaped like a UUID is a PATCH of that person. A name that looks
        // like a UUID therefore cannot be added here.
        const bool byID = looksLikeUUID(who);
        // `byID` puts `bodyOf` in its change mode, the one that refuses a body without changes. A
        // bare name passes, since adding someone with no flags is meaningful.
        jsonx::Object body = TRY(kit::bodyOf(ctx, a, cmd, f, setTable(), byID));
        if (byID) {
          // The id was typed in full, so the route is built directly, without the lookup that
          // `personPath` makes.
          const std::string path = TRY(kPerson.itemPath(cmd, who));
          return kit::writeBeside(ctx, a, "Saving", "PATCH", path, std::move(body), need::currency,
                                  printSet);
        }
        // No lookup happens here either: the service decides whether the label is a new person or
        // an existing one.
        body.set("label", who);
        return kit::writeBeside(ctx, a, "Saving", "POST", kPerson.path, std::move(body),
                                need::currency, printSet);
      }));
  return c;
}

std::unique_ptr<Command> entriesCmd() {
  auto c = Command::make("entries <who>", "A person's lent / repaid entries, newest first");
  auto& f = c->own<entryFilters>();
  f.bind(*c);
  c->args(exactly(1));
  c->run(run(
      [&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        // Here the flags come before the person, the reverse of `lent` and `show`: a bad filter
        // fails without the lookup.
        TRY(checkEntryFilters(cmd, f));
        const std::string path = TRY(personPath(ctx, a, cmd, args[0]));
        // `entriesPath` adds the filters to the person's route, while the paging flags are also
        // handed over separately for `listBeside`.
        return kit::listBeside(ctx, a, "Loading", entriesPath(path, f), f.page, need::currency,
                               printEntries);
      }));
  return c;
}

// `lent` and `repaid`: the person first, then the flags in their order.
std::unique_ptr<Command> entryCmd(std::string_view kind) {
  // Any word but "lent" gets the texts of `repaid`, though `kind` itself is sent as given. A new
  // kind would need its own texts here.
  const bool lent = kind == "lent";
  auto c = Command::make(std::string(kind) + " <who> <amount> [description]",
                         lent ? "Record money you lent or paid for someone (they owe you more)"
                              : "Record money someone paid you back (they owe you less)");
  c->example(lent ? "  budgora people lent Ana 1500 \"Flight tickets\" --date 2026-10-20"
                  : "  budgora people repaid Ana 20000 \"Paid back the car\" --account Checking");
  auto& f = c->own<entryFields>();
  kit::bind(*c, f, entryTable(), false);
  c->args(between(2, 3));
  // `kind` is a view of the caller's characters, so the lambda, which runs later, keeps a string
  // of its own.
  c->run(run([&f, kind = std::string(kind)](const Context& ctx, app& a, Command& cmd,
                                            std::vector<std::string> args) -> Result<> {
    // Comes before `bodyOf`, so with both a wrong name and a wrong flag, the name is what the user
    // hears about.
    const std::string path = TRY(personPath(ctx, a, cmd, args[0]));
    jsonx::Object body = TRY(kit::bodyOf(ctx, a, cmd, f, entryTable(), false));
    body.set("kind", kind);
    body.set("amount", amountArg(args[1]));
    // `between(2, 3)` allows the description to be missing, and then the field is left out instead
    // of being sent empty. `repaid Ana 50` has two arguments and sends none; `repaid Ana 50
    // "Dinner share"` has three and sends it.
    if (args.size() > 2) body.set("description", args[2]);
    // Fills the gap only: a date that `bodyOf` already took from the flags stands.
    if (!body.contains("occurredOn")) body.set("occurredOn", kit::today());
    return kit::writeBeside(ctx, a, "Recording", "POST", path + "/entries", std::move(body),
                            need::currency, printRecorded);
  }));
  return c;
}

std::unique_ptr<Command> editEntryCmd() {
  auto c = Command::make("edit-entry <who> <entry_id>",
                         "Change a lent / repaid entry (only the fields you pass)");
  auto& f = c->own<entryFields>();
  // The same table serves `lent` and `repaid`, but with `true` it is bound for a change. Both
  // positional arguments are taken by the person and the entry, so new values can come from flags
  // only.
  kit::bind(*c, f, entryTable(), true);
  c->args(exactly(2));
  c->run(run(
      [&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        // Three checks in a row: the entry id's form, then the person, then the flags in `bodyOf`.
        // The PATCH goes out when all of them have passed.
        const std::string path = TRY(entryPath(ctx, a, cmd, args[0], args[1]));
        jsonx::Object body = TRY(kit::bodyOf(ctx, a, cmd, f, entryTable(), true));
        return kit::writeBeside(ctx, a, "Saving", "PATCH", path, std::move(body), need::currency,
                                printEntrySaved);
      }));
  return c;
}

// A delete of one thing the person's name leads to, after its question.
Result<> deleteAfter(const Context& ctx, const app& a, const Command& c, bool yes,
                     std::string_view question, std::string_view path, std::string line) {
  // A refusal comes back as an error, so TRY leaves before the DELETE is sent. Callers resolve the
  // route first, which spares the user a question about something that cannot be found.
  TRY(a.confirm(c, yes, question));
  return kit::writeBeside(ctx, a, "Deleting", "DELETE", path, {}, need::none,
                          [&](const kit::screen& s, const jsonx::Value& v, const kit::lookups&) {
                            // The hint is drawn from the service's answer to this delete, so it
                            // can be worded only after the request has succeeded.
                            s.done(line, undoHint(v));
                          });
}

std::unique_ptr<Command> deleteEntryCmd() {
  auto c =
      Command::make("delete-entry <who> <entry_id>", "Delete a lent / repaid entry (undoable)");
  // A reference into the command, captured as such below: its value is read when the command runs,
  // after parsing.
  auto& yes = kit::yesFlag(*c);
  c->args(exactly(2));
  c->run(run(
      [&yes](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        // Both words are resolved before the question, so confirming is the last step before the
        // delete.
        const std::string path = TRY(entryPath(ctx, a, cmd, args[0], args[1]));
        return deleteAfter(ctx, a, cmd, yes, "Delete this entry?", path, "Deleted the entry");
      }));
  return c;
}

std::unique_ptr<Command> deletePersonCmd() {
  auto c = Command::make("delete-person <who>",
                         "Remove a person who has no entries and no \"Not mine\" rules (undoable)");
  auto& yes = kit::yesFlag(*c);
  c->args(exactly(1));
  c->run(run(
      [&yes](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        // The condition in the help, no entries and no rules, is not tested by this function; it
        // sends the delete and leaves the decision to the service.
        const std::string path = TRY(personPath(ctx, a, cmd, args[0]));
        // Both texts show the word typed, not the label on record: given an id, the question names
        // the id. It is quoted in the question and cleaned in the done line.
        return deleteAfter(ctx, a, cmd, yes, fmt::format("Remove {}?", quote(args[0])), path,
                           "Removed " + clean(args[0]));
      }));
  return c;
}

}  // namespace

// The group is built over `kRule`, so its own `edit` and `delete` act on rule ids; commands about
// people and entries make their own routes. `listAll` takes the place of the plain list because a
// bare `people` shows two resources. `edit` reuses `ruleTable` and `matchInto` from `add`, so a
// change to either affects both verbs.
std::unique_ptr<Command> newPeopleCmd() {
  return kit::group(kRule, "people",
                    "People: who owes you (balances, lent / repaid) and \"Not mine\" rules")
      .aliases({"not-mine"})
      .longHelp(kGroupLong)
      .example(kGroupExample)
      .list<kit::noFlags>({.own = listAll}, "List balances and rules")
      .command(addRuleCmd())
      .edit<ruleFields>({.use = "edit <rule_id>",
                         .shortHelp = "Change a \"Not mine\" rule",
                         .fields = &ruleTable(),
                         .extra = matchInto,
                         .needs = need::none,
                         .done = [](const kit::screen& s, const jsonx::Value&,
                                    const kit::lookups&) { s.done("Saved the rule"); },
                         .label = "Saving"})
      .action(deleteRule())
      .listing<std::string>(
          [] {
            // Built in a lambda called on the spot, because the alias has to be set before the
            // finished command is handed to `listing`.
            auto c =
                Command::make("balances", "Who owes you: each person's balance and the totals");
            c->aliases({"owed"});
            return c;
          }(),
          balances())
      .command(showCmd())
      .command(setCmd())
      .command(entriesCmd())
      .command(entryCmd("lent"))
      .command(entryCmd("repaid"))
      .command(editEntryCmd())
      .command(deleteEntryCmd())
      .command(deletePersonCmd())
      .build();
}

}  // namespace budgora::cmd
