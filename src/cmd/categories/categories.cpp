// `categories`: list, show, create, edit, archive, restore and delete
// categories, and add or remove the rules the assistant follows.
#include <fmt/format.h>

#include "cmd/categories/categories.h"

namespace budgora::cmd {

namespace {

using namespace categories;

constexpr const char* kGroupLong =
    "Categories. With no subcommand it lists them (archived ones with --archived). A category\n"
    "is given by name or id everywhere; names are at most 12 characters. Each category is in\n"
    "the living group (the default) or the business group (--business): business spending is\n"
    "your own money spent on your business, shown apart from living costs with its own budget\n"
    "(`budgora budget set --business`).";

constexpr const char* kGroupExample =
    "  budgora categories\n"
    "  budgora categories add Pets --budget 80 --description \"food, vet, toys\"\n"
    "  budgora categories add Orvanta --business --description \"my consultancy's costs\"\n"
    "  budgora categories edit Pets --budget none\n"
    "  budgora categories rules add Groceries \"Costco goes here\"\n"
    "  budgora categories delete Pets --move-to Other --yes";

constexpr const char* kDeleteLong =
    "Delete a category and its rules. Its expenses move to --move-to (default the Other\n"
    "category). The whole delete is one change batch that `budgora undo` can revert.";

constexpr const char* kEditExample =
    "  budgora categories edit Eating --name Restaurants --budget 300\n"
    "  budgora categories edit Pets --budget none";

// The done line of a write that answers the category: `verb` and its name.
kit::view named(std::string verb, bool withId = false) {
  // The returned view runs after this function has ended, so it keeps its own copies of `verb` and
  // `withId`.
  return [verb = std::move(verb), withId](const kit::screen& s, const jsonx::Value& v,
                                          const kit::lookups&) {
    const jsonx::Value& c = jsonx::Get(v, "category");
    // The id goes in as the second text only when asked for, as it is for a newly created
    // category; otherwise that text is empty.
    s.done(verb + " " + clean(jsonx::Str(c, "name")),
           withId ? "id " + jsonx::Str(c, "id") : std::string());
  };
}

kit::actionDone namedAction(std::string verb) {
  // Fits the view from `named` to the signature of an action by dropping the arguments, so the
  // name shown is the one in the answer and not the one typed.
  return [print = named(std::move(verb))](const kit::screen& s, const jsonx::Value& v,
                                          const kit::lookups& l,
                                          const std::vector<std::string>&) { print(s, v, l); };
}

struct listFlags {
  // Read when printing and not when asking: the request path is the same with or without it.
  bool archived = false;
};

// Loads the list by a fixed path and leaves the choice of archived categories to printCategories,
// which gets the flag through printFlags. The currency is needed because the printer formats
// budgets as money.
kit::listVerb<listFlags> listing() {
  return {
      .label = "Loading categories",
      .bind = [](Command& c,
                 listFlags& f) { c.flag(f.archived, "archived", "also show archived categories"); },
      .path = [](const Context&, const app&, const Command&,
                 const listFlags&) -> Result<std::string> { return "categories"; },
      .needs = kit::need::currency,
      .printFlags =
          [](const kit::screen& s, const jsonx::Value& v, const kit::lookups& l,
             const listFlags& f) {
            printCategories(s, jsonx::List(v, "items"), f.archived, l.currency);
          }};
}

// Makes both archive and restore. The argument picks the command's words and is also the value
// sent, so the two verbs cannot drift apart.
kit::actionVerb<> archiving(bool archive) {
  return {.use = archive ? "archive <category>" : "restore <category>",
          .shortHelp = archive ? "Hide a category from new expenses (its expenses keep it)"
                               : "Bring an archived category back",
          .label = "Saving",
          .method = "PATCH",
          .body = [archive](const Context&, const app&, const Command&, const kit::noFlags&,
                            const std::vector<std::string>&) -> Result<Body> {
            jsonx::Object body;
            // The only key in the PATCH body, so the request says nothing about the category's
            // name, budget or other fields.
            body.set("archived", archive);
            return Body(std::move(body));
          },
          .done = namedAction(archive ? "Archived" : "Restored")};
}

struct deleteFlags {
  std::string moveTo;
};

// Builds the delete action: `more` turns --move-to into a query, the question is asked with the
// category filled in, and the last line names the category as it was typed, with an undo hint
// taken from the answer.
kit::actionVerb<deleteFlags> deleting() {
  return {
      .use = "delete <category>",
      .shortHelp = "Delete a category; its expenses move to --move-to (default Other)",
      .longHelp = kDeleteLong,
      .label = "Deleting",
      .method = "DELETE",
      .bind =
          [](Command& c, deleteFlags& f) {
            c.aliases({"rm"});
            c.flag(f.moveTo, "move-to", "category that receives its expenses (default Other)");
          },
      .more = [](const Context& ctx, const app& a, const Command& c,
                 const deleteFlags& f) -> Result<std::string> {
        // Without --move-to no query is made and the request names no target category.
        if (f.moveTo.empty()) return "";
        // The target may be given by name; it is resolved to an id first, and a failed lookup
        // returns the error instead of a query.
        return query({"moveTo", TRY(a.categoryID(ctx, c, f.moveTo))});
      },
      .question = "Delete the category {}?",
      .done =
          [](const kit::screen& s, const jsonx::Value& v, const kit::lookups&,
             const std::vector<std::string>& args) { s.done("Deleted " + args[0], undoHint(v)); }};
}

std::unique_ptr<Command> newRuleAddCmd() {
  auto c = Command::make("add <category> <text>", "Add a rule to a category");
  // Guarantees that args[0] and args[1] exist in the handler below. The rule text is a single
  // argument, so one with spaces has to be quoted in a shell.
  c->args(exactly(2));
  c->run(
      run([](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        // Resolves the category to its own path first, since the rules are posted beneath it. A
        // category that cannot be resolved ends the command before the write.
        const std::string path = TRY(kit::itemRoute(ctx, a, cmd, kCategory, args[0]));
        jsonx::Object body;
        body.set("text", args[1]);
        // The printing function captures `args` by reference, so it may only be called before this
        // handler returns.
        return kit::writeBeside(
            ctx, a, "Saving", "POST", path + "/rules", std::move(body), kit::need::none,
            [&](const kit::screen& s, const jsonx::Value& v, const kit::lookups&) {
              // Shows the new rule's id because `rules remove` takes an id and not the rule's
              // text.
              s.done("Added the rule to " + args[0], "rule id " + jsonx::Str(v, "rule", "id"));
            });
      }));
  return c;
}

std::unique_ptr<Command> newRuleRemoveCmd() {
  auto c = Command::make("remove <category> <rule-id>", "Remove a rule from a category");
  c->aliases({"rm", "delete"});
  // A reference to the value behind the yes flag, captured by the handler and read only when the
  // command runs, after the flags are parsed.
  auto& yes = kit::yesFlag(*c);
  c->args(exactly(2));
  c->run(run(
      [&yes](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        const std::string path = TRY(kit::itemRoute(ctx, a, cmd, kCategory, args[0]));
        // Rules live under their category, so this resource is made on the spot from the resolved
        // path. Unlike kCategory it sets no `names`, and the second argument is used as an id.
        const kit::resource rules{.noun = "rule", .path = path + "/rules", .item = "rule"};
        const std::string rule = TRY(rules.itemPath(cmd, args[1]));
        // Asked only after both paths are worked out, so a wrong argument is reported before the
        // question. If confirm fails, TRY returns and the delete below is not sent.
        TRY(a.confirm(cmd, yes, "Remove this rule?"));
        return kit::writeBeside(ctx, a, "Removing", "DELETE", rule, {}, kit::need::none,
                                [](const kit::screen& s, const jsonx::Value&, const kit::lookups&) {
                                  s.done("Removed the rule");
                                });
      }));
  return c;
}

std::unique_ptr<Command> newRulesCmd() {
  auto c =
      Command::make("rules", "Add or remove a category rule (\"place expenses from X into Y\")");
  c->add(newRuleAddCmd());
  c->add(newRuleRemoveCmd());
  return c;
}

}  // namespace

std::unique_ptr<Command> newCategoriesCmd() {
  // Ties the verbs to one resource. Add and edit share the field table, and the flag types given
  // to `list`, `add` and `edit` have to match their records. `get` prints its single category as a
  // list of one, with archived ones allowed, because the printer would otherwise drop an archived
  // category and show nothing.
  return kit::group(kCategory, "categories", "Categories, their budgets and their rules")
      .aliases({"category", "cat"})
      .longHelp(kGroupLong)
      .example(kGroupExample)
      .list<listFlags>(listing(), "List categories with budgets and rules")
      .get({.shortHelp = "Show one category with its rules",
            .needs = kit::need::currency,
            .print = [](const kit::screen& s, const jsonx::Value& c,
                        const kit::lookups& l) { printCategories(s, {c}, true, l.currency); },
            .use = "get <category>"})
      .add<categoryFlags>({.use = "add <name>",
                           .shortHelp = "Create a category",
                           .fields = &fieldTable(),
                           .args = exactly(1),
                           .finish = [](const categoryFlags&, const std::vector<std::string>& args,
                                        jsonx::Object& body) -> Result<> {
                             // An add takes its name from the argument, which exactly(1)
                             // guarantees is there, and writes it once the flags have been
                             // handled.
                             body.set("name", args[0]);
                             return {};
                           },
                           .needs = kit::need::none,
                           .done = named("Created", true),
                           .label = "Creating"})
      .edit<categoryFlags>({.use = "edit <category>",
                            .shortHelp = "Rename a category or change its description, budget, "
                                         "color, order or group",
                            .example = kEditExample,
                            .fields = &fieldTable(),
                            .needs = kit::need::none,
                            .done = named("Saved")})
      .action(archiving(true))
      .action(archiving(false))
      .action(deleting())
      .command(newRulesCmd())
      .build();
}

}  // namespace budgora::cmd
