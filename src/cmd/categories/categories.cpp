// `categories`: list, show, create, edit, archive, restore and delete
// categories, and add or remove the rules the assistant follows.
#include <fmt/format.h>

#include "cmd/categories/categories.h"

namespace budgora::cmd {

namespace {

using namespace categories;

const kit::resource kCategory{.noun = "category", .path = "categories", .item = "category"};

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
kit::doneFn named(std::string verb, bool withId = false) {
  return [verb = std::move(verb), withId](const Context&, const app& a, const jsonx::Value& v) {
    const jsonx::Value& c = jsonx::Get(v, "category");
    a.done(verb + " " + clean(jsonx::Str(c, "name")),
           withId ? "id " + jsonx::Str(c, "id") : std::string());
  };
}

// The item path of a category word.
Result<std::string> pathOf(const Context& ctx, const app& a, const Command& c,
                           std::string_view word) {
  auto id = a.categoryID(ctx, c, word);
  if (!id) return fail(id.error());
  return kCategory.itemPath(c, *id);
}

std::unique_ptr<Command> newListCmd(std::unique_ptr<Command> c, bool& archived) {
  c->flag(archived, "archived", "also show archived categories");
  c->args(noArgs());
  c->run(run([&archived](const Context& ctx, app& a, Command&,
                         std::vector<std::string>) -> Result<> {
    std::string currency;
    return kit::showBeside(ctx, a, "Loading categories", "categories",
                           {[&] { currency = a.mainCurrency(ctx); }}, [&](const jsonx::Value& v) {
                             printCategories(a, jsonx::List(v, "items"), archived, currency);
                           });
  }));
  return c;
}

std::unique_ptr<Command> newGetCmd() {
  auto c = Command::make("get <category>", "Show one category with its rules");
  c->args(exactly(1));
  c->run(
      run([](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        auto path = pathOf(ctx, a, cmd, args[0]);
        if (!path) return fail(path.error());
        std::string currency;
        return kit::showBeside(ctx, a, "Loading", *path, {[&] { currency = a.mainCurrency(ctx); }},
                               [&](const jsonx::Value& v) {
                                 printCategories(a, {jsonx::Get(v, "category")}, true, currency);
                               });
      }));
  return c;
}

std::unique_ptr<Command> newAddCmd() {
  auto c = Command::make("add <name>", "Create a category");
  auto& f = c->own<categoryFlags>();
  bindFields(*c, f, false);
  c->args(exactly(1));
  c->run(run(
      [&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        auto body = categoryBody(cmd, f, false);
        if (!body) return fail(body.error());
        body->set("name", args[0]);
        return kit::write(ctx, a, "Creating", "POST", kCategory.path, std::move(*body),
                          named("Created", true));
      }));
  return c;
}

std::unique_ptr<Command> newEditCmd() {
  auto c = Command::make("edit <category>",
                         "Rename a category or change its description, budget, color, order or "
                         "group");
  c->example(kEditExample);
  auto& f = c->own<categoryFlags>();
  bindFields(*c, f, true);
  c->args(exactly(1));
  c->run(run(
      [&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        auto path = pathOf(ctx, a, cmd, args[0]);
        if (!path) return fail(path.error());
        auto body = categoryBody(cmd, f, true);
        if (!body) return fail(body.error());
        return kit::write(ctx, a, "Saving", "PATCH", *path, std::move(*body), named("Saved"));
      }));
  return c;
}

std::unique_ptr<Command> newArchiveCmd(bool archive) {
  auto c = archive ? Command::make("archive <category>",
                                   "Hide a category from new expenses (its expenses keep it)")
                   : Command::make("restore <category>", "Bring an archived category back");
  c->args(exactly(1));
  c->run(run([archive](const Context& ctx, app& a, Command& cmd,
                       std::vector<std::string> args) -> Result<> {
    auto path = pathOf(ctx, a, cmd, args[0]);
    if (!path) return fail(path.error());
    jsonx::Object body;
    body.set("archived", archive);
    return kit::write(ctx, a, "Saving", "PATCH", *path, std::move(body),
                      named(archive ? "Archived" : "Restored"));
  }));
  return c;
}

struct deleteFlags {
  std::string moveTo;
  bool yes = false;
};

std::unique_ptr<Command> newDeleteCmd() {
  auto c = Command::make("delete <category>",
                         "Delete a category; its expenses move to --move-to (default Other)");
  c->aliases({"rm"}).longHelp(kDeleteLong);
  auto& f = c->own<deleteFlags>();
  c->flag(f.moveTo, "move-to", "category that receives its expenses (default Other)");
  c->flag(f.yes, "yes", "do not ask for confirmation").shorthand('y');
  c->args(exactly(1));
  c->run(run(
      [&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        auto path = pathOf(ctx, a, cmd, args[0]);
        if (!path) return fail(path.error());
        if (!f.moveTo.empty()) {
          auto to = a.categoryID(ctx, cmd, f.moveTo);
          if (!to) return fail(to.error());
          *path += query({"moveTo", *to});
        }
        if (auto ok = a.confirm(cmd, f.yes, fmt::format("Delete the category {}?", quote(args[0])));
            !ok)
          return ok;
        const std::string word = args[0];
        return kit::write(ctx, a, "Deleting", "DELETE", *path, {},
                          [word](const Context&, const app& a, const jsonx::Value& v) {
                            a.done("Deleted " + word, undoHint(v));
                          });
      }));
  return c;
}

std::unique_ptr<Command> newRuleAddCmd() {
  auto c = Command::make("add <category> <text>", "Add a rule to a category");
  c->args(exactly(2));
  c->run(
      run([](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        auto path = pathOf(ctx, a, cmd, args[0]);
        if (!path) return fail(path.error());
        jsonx::Object body;
        body.set("text", args[1]);
        const std::string word = args[0];
        return kit::write(ctx, a, "Saving", "POST", *path + "/rules", std::move(body),
                          [word](const Context&, const app& a, const jsonx::Value& v) {
                            a.done("Added the rule to " + word,
                                   "rule id " + jsonx::Str(v, "rule", "id"));
                          });
      }));
  return c;
}

std::unique_ptr<Command> newRuleRemoveCmd() {
  auto c = Command::make("remove <category> <rule-id>", "Remove a rule from a category");
  c->aliases({"rm", "delete"});
  auto& yes = c->own<bool>(false);
  c->flag(yes, "yes", "do not ask for confirmation").shorthand('y');
  c->args(exactly(2));
  c->run(run(
      [&yes](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        auto path = pathOf(ctx, a, cmd, args[0]);
        if (!path) return fail(path.error());
        const kit::resource rules{.noun = "rule", .path = *path + "/rules", .item = "rule"};
        auto rule = rules.itemPath(cmd, args[1]);
        if (!rule) return fail(rule.error());
        if (auto ok = a.confirm(cmd, yes, "Remove this rule?"); !ok) return ok;
        return kit::write(
            ctx, a, "Removing", "DELETE", *rule, {},
            [](const Context&, const app& a, const jsonx::Value&) { a.done("Removed the rule"); });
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
  auto group = Command::make("categories", "Categories, their budgets and their rules");
  auto& archived = group->own<bool>(false);
  auto c = newListCmd(std::move(group), archived);
  c->aliases({"category", "cat"}).longHelp(kGroupLong).example(kGroupExample);
  c->add(newListCmd(Command::make("list", "List categories with budgets and rules"), archived));
  c->add(newGetCmd());
  c->add(newAddCmd());
  c->add(newEditCmd());
  c->add(newArchiveCmd(true));
  c->add(newArchiveCmd(false));
  c->add(newDeleteCmd());
  c->add(newRulesCmd());
  return c;
}

}  // namespace budgora::cmd
