// `planned`: one-off future money with a due date, which the projection adds
// to its month: list, show, add, change and delete.
#include <fmt/format.h>

#include "cmd/planned/planned.h"

namespace budgora::cmd {

namespace {

using namespace planned;

constexpr const char* kGroupLong =
    "Planned items: one-off future expenses or income with a date, which `budgora projection`\n"
    "adds to their month. With no subcommand it lists those due today or later.";

constexpr const char* kGroupExample =
    "  budgora planned\n"
    "  budgora planned add 15000 \"Birth costs\" --date 2027-02-10\n"
    "  budgora planned add 30000 \"Year-end bonus\" --date 2026-12-20 --kind income\n"
    "  budgora planned edit 3f2a… --amount 16000\n"
    "  budgora planned delete 3f2a… --yes";

Result<> listPlanned(const Context& ctx, app& a, const Command& c, const filters& f) {
  auto path = listPath(c, f);
  if (!path) return fail(path.error());
  auto v = a.load(ctx, "Loading", "GET", *path);
  if (!v) return fail(v.error());
  return a.show(*v, [&] {
    const jsonx::Array& items = jsonx::List(*v, "items");
    if (items.empty()) {
      a.info("Nothing planned. Add one: budgora planned add 4500 \"Car tax\" --date 2027-01-20");
      return;
    }
    printTable(a, items, a.mainCurrency(ctx));
  });
}

void doneLine(const Context&, const app& a, const jsonx::Value& v) {
  const jsonx::Value& i = jsonx::Get(v, "item");
  a.done(fmt::format("Planned {} {} · {} on {}", clean(jsonx::Str(i, "kind")),
                     money(jsonx::Str(i, "amount"), jsonx::Str(i, "currency")),
                     clean(jsonx::Str(i, "description")), clean(jsonx::Str(i, "dueOn"))),
         kit::idAndUndo(jsonx::Str(i, "id"), v));
}

Result<> addPlanned(const Context& ctx, app& a, const Command& c, const fields& f,
                    const std::vector<std::string>& args) {
  if (!c.changed("date")) return fail(usagef(c, "pass --date YYYY-MM-DD (when it is due)"));
  auto body = fieldsBody(c, f, false);
  if (!body) return fail(body.error());
  body->set("amount", amountArg(args[0]));
  body->set("description", args[1]);
  return kit::write(ctx, a, "Saving", "POST", kPlanned.path, std::move(*body), doneLine);
}

Result<> editPlanned(const Context& ctx, app& a, const Command& c, const fields& f,
                     const std::string& id) {
  return kit::editItem(
      ctx, a, c, kPlanned, id, [&] { return fieldsBody(c, f, true); },
      [](const Context&, const app& a, const jsonx::Value& v) {
        a.done("Saved " + clean(jsonx::Str(v, "item", "description")), undoHint(v));
      });
}

template <class Body>
std::unique_ptr<Command> writeCmd(std::string use, std::string help, bool edit, int args,
                                  Body body) {
  auto c = Command::make(std::move(use), std::move(help));
  auto& f = c->own<fields>();
  bindFields(*c, f, edit);
  c->args(exactly(args));
  c->run(run([&f, body](const Context& ctx, app& a, Command& cmd, std::vector<std::string> v) {
    return body(ctx, a, cmd, f, v);
  }));
  return c;
}

}  // namespace

std::unique_ptr<Command> newPlannedCmd() {
  auto c = Command::make(
      "planned", "One-off future money (a birth, a car tax, a bonus) that the projection counts");
  c->longHelp(kGroupLong).example(kGroupExample);
  // The group command and `list` read one set of flag values.
  auto& f = c->own<filters>();
  auto listing = [&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string>) {
    return listPlanned(ctx, a, cmd, f);
  };
  bindFilters(*c, f);
  c->args(noArgs()).run(run(listing));
  auto list = Command::make("list", "List planned items by date");
  bindFilters(*list, f);
  list->args(noArgs()).run(run(listing));
  c->add(std::move(list));
  c->add(kit::getCmd(kPlanned, "Show one planned item",
                     [](const Context&, const app& a, const jsonx::Value& v) {
                       printItem(a, jsonx::Get(v, "item"));
                     }));
  c->add(writeCmd("add <amount> <description>",
                  "Plan a one-off future expense (or --kind income); --date is required", false, 2,
                  addPlanned));
  c->add(writeCmd(
      "edit <id>", "Change a planned item (only the fields you pass)", true, 1,
      [](const Context& ctx, app& a, const Command& cmd, const fields& f,
         const std::vector<std::string>& v) { return editPlanned(ctx, a, cmd, f, v[0]); }));
  c->add(kit::deleteManyCmd(kPlanned, "Delete one or more planned items (each can be undone)"));
  return c;
}

}  // namespace budgora::cmd
