// `people` (alias `not-mine`): "Not mine" rules, who owes the user, and the
// lent / repaid entries behind the balances.
#include <fmt/format.h>

#include "cmd/people/people.h"
#include "core/quote.h"

namespace budgora::cmd {

namespace {

using namespace people;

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
// unknown person fails before any question.
Result<std::string> personPath(const Context& ctx, const app& a, const Command& c,
                               std::string_view who) {
  auto id = a.personID(ctx, c, who);
  if (!id) return fail(id.error());
  return kPerson.itemPath(c, *id);
}

// An entry's route: its id is checked before the person is looked up.
Result<std::string> entryPath(const Context& ctx, const app& a, const Command& c,
                              std::string_view who, std::string_view entry) {
  auto tail = kit::resource{.noun = "entry", .path = "entries", .item = "entry"}.itemPath(c, entry);
  if (!tail) return fail(tail.error());
  auto person = personPath(ctx, a, c, who);
  if (!person) return fail(person.error());
  return *person + "/" + *tail;
}

Result<> listAll(const Context& ctx, app& a) {
  std::string currency;
  auto got = kit::loadAll(ctx, a, "Loading", {kRule.path, kPerson.path},
                          {[&] { currency = a.mainCurrency(ctx); }});
  if (!got) return fail(got.error());
  const jsonx::Value& rules = (*got)[0];
  const jsonx::Value& folks = (*got)[1];
  if (a.json) {
    jsonx::Object doc;
    doc.set("items", jsonx::List(rules, "items"));
    doc.set("people", jsonx::List(folks, "items"));
    doc.set("owedToYou", jsonx::Get(folks, "owedToYou"));
    doc.set("youOwe", jsonx::Get(folks, "youOwe"));
    return a.emit(doc);
  }
  if (const jsonx::Array& items = jsonx::List(folks, "items"); !items.empty()) {
    peopleTable(a, items, currency);
    owedLine(a, folks, currency);
    a.out.Println("");
  }
  if (const jsonx::Array& items = jsonx::List(rules, "items"); !items.empty())
    rulesTable(a, items);
  else
    a.info("No \"Not mine\" rules yet. Add one: budgora people add Ana --card 1412");
  a.out.Flush();
  return {};
}

std::unique_ptr<Command> listCmd(std::unique_ptr<Command> c) {
  c->args(noArgs());
  c->run(run([](const Context& ctx, app& a, Command&, std::vector<std::string>) -> Result<> {
    return listAll(ctx, a);
  }));
  return c;
}

std::unique_ptr<Command> addRuleCmd() {
  auto c = Command::make("add <who>", "Add a \"Not mine\" rule (--card 1234 or --text \"…\")");
  auto& f = c->own<ruleFlags>();
  f.bind(*c, false);
  c->args(exactly(1));
  c->run(run(
      [&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        auto body = ruleBody(cmd, f, args[0], false);
        if (!body) return fail(body.error());
        return kit::write(ctx, a, "Saving", "POST", kRule.path, std::move(*body),
                          [who = args[0]](const Context&, const app& a, const jsonx::Value& v) {
                            a.done("Added the rule for " + clean(who),
                                   "id " + jsonx::Str(v, "rule", "id"));
                          });
      }));
  return c;
}

std::unique_ptr<Command> editRuleCmd() {
  auto c = Command::make("edit <rule_id>", "Change a \"Not mine\" rule");
  auto& f = c->own<ruleFlags>();
  f.bind(*c, true);
  c->args(exactly(1));
  c->run(run(
      [&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        auto path = kRule.itemPath(cmd, args[0]);
        if (!path) return fail(path.error());
        auto body = ruleBody(cmd, f, "", true);
        if (!body) return fail(body.error());
        return kit::write(
            ctx, a, "Saving", "PATCH", *path, std::move(*body),
            [](const Context&, const app& a, const jsonx::Value&) { a.done("Saved the rule"); });
      }));
  return c;
}

std::unique_ptr<Command> deleteRuleCmd() {
  auto c = Command::make("delete <rule_id>", "Delete a \"Not mine\" rule");
  c->aliases({"rm"});
  auto& yes = kit::yesFlag(*c);
  c->args(exactly(1));
  c->run(run(
      [&yes](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        auto path = kRule.itemPath(cmd, args[0]);
        if (!path) return fail(path.error());
        return kit::deleteOne(
            ctx, a, cmd, yes, "Delete this rule?", *path,
            [](const Context&, const app& a, const jsonx::Value&) { a.done("Deleted the rule"); });
      }));
  return c;
}

std::unique_ptr<Command> balancesCmd() {
  auto c = Command::make("balances", "Who owes you: each person's balance and the totals");
  c->aliases({"owed"});
  auto& asOf = c->own<std::string>();
  c->flag(asOf, "as-of", "balances as they were on this day, YYYY-MM-DD");
  c->args(noArgs());
  c->run(run([&asOf](const Context& ctx, app& a, Command& cmd,
                     std::vector<std::string>) -> Result<> {
    if (auto ok = kit::checkDate(cmd, "as-of", asOf); !ok) return ok;
    std::string currency;
    auto got = kit::loadAll(ctx, a, "Loading", {kPerson.path + query({"asOf", asOf})},
                            {[&] { currency = a.mainCurrency(ctx); }});
    if (!got) return fail(got.error());
    const jsonx::Value& v = (*got)[0];
    return a.show(v, [&] {
      const jsonx::Array& items = jsonx::List(v, "items");
      if (items.empty()) {
        a.info("Nobody yet. Add someone who pays you back: budgora people set Ana --settles-up");
        return;
      }
      peopleTable(a, items, currency);
      owedLine(a, v, currency);
    });
  }));
  return c;
}

std::unique_ptr<Command> showCmd() {
  auto c = Command::make(
      "show <who>", "One person: balance, breakdown, rules and the latest lent / repaid entries");
  c->args(exactly(1));
  c->run(
      run([](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        auto path = personPath(ctx, a, cmd, args[0]);
        if (!path) return fail(path.error());
        std::string currency;
        auto got = kit::loadAll(ctx, a, "Loading", {*path, *path + "/entries?limit=20"},
                                {[&] { currency = a.mainCurrency(ctx); }});
        if (!got) return fail(got.error());
        const jsonx::Value& person = jsonx::Get((*got)[0], "person");
        const jsonx::Array& entries = jsonx::List((*got)[1], "items");
        if (a.json) {
          jsonx::Object doc;
          doc.set("person", person);
          doc.set("entries", entries);
          return a.emit(doc);
        }
        printPerson(a, person, entries, currency);
        return Result<>{};
      }));
  return c;
}

std::unique_ptr<Command> setCmd() {
  auto c = Command::make(
      "set <who>", "Add a person or change one: settles up, balance since, opening balance, note");
  c->longHelp(kSetLong).example(kSetExample);
  auto& f = c->own<setFlags>();
  f.bind(*c);
  c->args(exactly(1));
  c->run(run([&f](const Context& ctx, app& a, Command& cmd,
                  std::vector<std::string> args) -> Result<> {
    auto req = setPerson(cmd, f, args[0]);
    if (!req) return fail(req.error());
    return kit::write(
        ctx, a, "Saving", req->method, req->path, std::move(req->body),
        [](const Context& ctx, const app& a, const jsonx::Value& v) {
          const jsonx::Value& p = jsonx::Get(v, "person");
          std::string detail;
          if (jsonx::Bool(p, "settlesUp"))
            detail =
                "balance: " + balanceWords(jsonx::Str(p, "balance"), a.mainCurrency(ctx)) + " · ";
          detail += kit::idAndUndo(jsonx::Str(p, "id"), v);
          a.done((jsonx::Bool(v, "created") ? "Added " : "Saved ") + clean(jsonx::Str(p, "label")),
                 detail);
        });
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
        if (auto ok = checkEntryFilters(cmd, f); !ok) return ok;
        auto path = personPath(ctx, a, cmd, args[0]);
        if (!path) return fail(path.error());
        std::string currency;
        kit::listing l{.label = "Loading",
                       .path = entriesPath(*path, f),
                       .page = &f.page,
                       .beside = {[&] { currency = a.mainCurrency(ctx); }}};
        return kit::list(ctx, a, l, [&](const jsonx::Value& doc) {
          const jsonx::Array& items = jsonx::List(doc, "items");
          if (items.empty()) {
            a.info("No entries match.");
            return;
          }
          entryTable(a, items, currency);
          a.moreLine(doc, fmt::format("{} entries", items.size()));
        });
      }));
  return c;
}

Result<> recordEntry(const Context& ctx, app& a, const Command& c, const entryFlags& f,
                     std::string_view kind, const std::vector<std::string>& args) {
  if (auto ok = checkEntryFlags(c, f, false); !ok) return ok;
  auto path = personPath(ctx, a, c, args[0]);
  if (!path) return fail(path.error());
  auto body = entryBody(ctx, a, c, f, false);
  if (!body) return fail(body.error());
  body->set("kind", std::string(kind));
  body->set("amount", amountArg(args[1]));
  if (args.size() > 2) body->set("description", args[2]);
  if (!body->contains("occurredOn")) body->set("occurredOn", kit::today());
  return kit::write(
      ctx, a, "Recording", "POST", *path + "/entries", std::move(*body),
      [](const Context& ctx, const app& a, const jsonx::Value& v) {
        const jsonx::Value& e = jsonx::Get(v, "entry");
        a.done(fmt::format("Recorded {} {} · {} on {}", clean(jsonx::Str(e, "kind")),
                           money(jsonx::Str(e, "amount"), a.mainCurrency(ctx)),
                           clean(jsonx::Str(e, "personLabel")), clean(jsonx::Str(e, "occurredOn"))),
               kit::idAndUndo(jsonx::Str(e, "id"), v));
      });
}

std::unique_ptr<Command> entryCmd(std::string_view kind) {
  const bool lent = kind == "lent";
  auto c = Command::make(std::string(kind) + " <who> <amount> [description]",
                         lent ? "Record money you lent or paid for someone (they owe you more)"
                              : "Record money someone paid you back (they owe you less)");
  c->example(lent ? "  budgora people lent Ana 1500 \"Flight tickets\" --date 2026-10-20"
                  : "  budgora people repaid Ana 20000 \"Paid back the car\" --account Checking");
  auto& f = c->own<entryFlags>();
  f.bind(*c, false);
  c->args(between(2, 3));
  c->run(run([&f, kind = std::string(kind)](const Context& ctx, app& a, Command& cmd,
                                            std::vector<std::string> args) -> Result<> {
    return recordEntry(ctx, a, cmd, f, kind, args);
  }));
  return c;
}

std::unique_ptr<Command> editEntryCmd() {
  auto c = Command::make("edit-entry <who> <entry_id>",
                         "Change a lent / repaid entry (only the fields you pass)");
  auto& f = c->own<entryFlags>();
  f.bind(*c, true);
  c->args(exactly(2));
  c->run(run(
      [&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        if (auto ok = checkEntryFlags(cmd, f, true); !ok) return ok;
        auto path = entryPath(ctx, a, cmd, args[0], args[1]);
        if (!path) return fail(path.error());
        auto body = entryBody(ctx, a, cmd, f, true);
        if (!body) return fail(body.error());
        return kit::write(ctx, a, "Saving", "PATCH", *path, std::move(*body),
                          [](const Context& ctx, const app& a, const jsonx::Value& v) {
                            const jsonx::Value& e = jsonx::Get(v, "entry");
                            a.done(fmt::format("Saved {} {} · {}", clean(jsonx::Str(e, "kind")),
                                               money(jsonx::Str(e, "amount"), a.mainCurrency(ctx)),
                                               clean(jsonx::Str(e, "personLabel"))),
                                   undoHint(v));
                          });
      }));
  return c;
}

std::unique_ptr<Command> deleteEntryCmd() {
  auto c =
      Command::make("delete-entry <who> <entry_id>", "Delete a lent / repaid entry (undoable)");
  auto& yes = kit::yesFlag(*c);
  c->args(exactly(2));
  c->run(run(
      [&yes](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        auto path = entryPath(ctx, a, cmd, args[0], args[1]);
        if (!path) return fail(path.error());
        return kit::deleteOne(ctx, a, cmd, yes, "Delete this entry?", *path,
                              [](const Context&, const app& a, const jsonx::Value& v) {
                                a.done("Deleted the entry", undoHint(v));
                              });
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
        auto path = personPath(ctx, a, cmd, args[0]);
        if (!path) return fail(path.error());
        return kit::deleteOne(ctx, a, cmd, yes, fmt::format("Remove {}?", quote(args[0])), *path,
                              [who = args[0]](const Context&, const app& a, const jsonx::Value& v) {
                                a.done("Removed " + clean(who), undoHint(v));
                              });
      }));
  return c;
}

}  // namespace

std::unique_ptr<Command> newPeopleCmd() {
  auto c = listCmd(Command::make(
      "people", "People: who owes you (balances, lent / repaid) and \"Not mine\" rules"));
  c->aliases({"not-mine"}).longHelp(kGroupLong).example(kGroupExample);
  c->add(listCmd(Command::make("list", "List balances and rules")));
  c->add(addRuleCmd());
  c->add(editRuleCmd());
  c->add(deleteRuleCmd());
  c->add(balancesCmd());
  c->add(showCmd());
  c->add(setCmd());
  c->add(entriesCmd());
  c->add(entryCmd("lent"));
  c->add(entryCmd("repaid"));
  c->add(editEntryCmd());
  c->add(deleteEntryCmd());
  c->add(deletePersonCmd());
  return c;
}

}  // namespace budgora::cmd
