// `assets` (alias `asset`): what the user owns besides accounts, with its
// values over time, the price paid, gains, and the totals the service
// computes: net worth and available wealth.
#include <fmt/format.h>

#include "cmd/assets/assets.h"
#include "core/text.h"
#include "format/dates.h"

namespace budgora::cmd {

namespace {

using namespace assets;
using kit::need;

constexpr const char* kGroupLong =
    "What you own besides accounts: property, vehicles, stocks, ETFs, REITs, funds, fixed\n"
    "income, crypto, a business, other things, each with the price paid and its value over\n"
    "time. An asset with a market --symbol and a --quantity is valued from market prices;\n"
    "the others from the values you record. With no subcommand it lists the active assets by\n"
    "kind with the totals: net worth = accounts net + every active asset; available wealth =\n"
    "accounts net + the assets that count as available (by default all but property and\n"
    "business). An asset is given by name, id or symbol. Assets are archived, never deleted;\n"
    "a sold asset leaves the totals and keeps its gain (amount - price paid).";

constexpr const char* kGroupExample =
    "  budgora assets\n"
    "  budgora assets add \"Apartment\" --kind property --value 600000 --paid 450000 --paid-on "
    "2019-03-01\n"
    "  budgora assets add --symbol AAPL --quantity 10\n"
    "  budgora assets value Apartment 620000 --on 2026-11-30\n"
    "  budgora assets sell Car --on 2026-11-20 --amount 60000\n"
    "  budgora networth";

constexpr const char* kAddLong =
    "Market investments take --symbol (search with `budgora market search`) and --quantity:\n"
    "the value then follows market prices, the currency is the symbol's, and the name and kind\n"
    "default to the symbol's. Anything else takes --kind and its current --value (your share)\n"
    "in --currency (default your main currency); without a value the price paid is the first\n"
    "value. Property and business do not count as available wealth unless --available.";

constexpr const char* kEditLong =
    "Change only the fields you pass. --symbol none (or an empty value) removes the symbol and\n"
    "the quantity, so the value becomes manual; --paid none, --paid-on none and --account none\n"
    "clear them. Record a new value with `budgora assets value`; selling with `budgora assets "
    "sell`.";

constexpr const char* kValueLong =
    "Record a manual asset's value (your share, in the asset's currency) on --on (default\n"
    "today, never in the future). A value on a day that has one replaces it. A market asset's\n"
    "value comes from market prices (change its quantity with `budgora assets edit`).";

constexpr const char* kSellLong =
    "Mark an asset as sold on --on, for --amount (in the asset's currency; optional). A sold\n"
    "asset leaves net worth and the totals and keeps its realised gain (amount - price paid);\n"
    "`budgora assets --sold` lists it; `budgora assets unsell` takes it back.";

// Turns what the user typed for an asset into its route. Sell, value and value delete call it
// before they build their request, so a word that cannot be resolved ends the command with nothing
// written.
Result<std::string> assetPath(const Context& ctx, const app& a, const Command& c,
                              std::string_view word) {
  return kit::itemRoute(ctx, a, c, kAsset, word);
}

void bindList(Command& c, listFlags& f) {
  c.flag(f.sold, "sold", "also list sold assets");
  c.flag(f.archived, "archived", "also list archived assets");
}

kit::listVerb<listFlags> listing() {
  return {.label = "Loading assets",
          .bind = bindList,
          .path = [](const Context&, const app&, const Command&,
                     const listFlags& f) -> Result<std::string> {
            // query takes names and values in turn. A flag that is off passes an empty value, not
            // "false".
            return "assets" + query({"includeSold", f.sold ? "true" : "", "includeArchived",
                                     f.archived ? "true" : ""});
          },
          .print = printAssets};
}

// Fits availability to the shape the edit verb's `extra` wants. Add calls it as well, so both
// commands treat --available and --not-available alike.
void availableRule(kit::body& b, const assetFlags& f) {
  availability(b, f.available, f.notAvailable);
}

// Words the answer to an add. The amount sits one level down, at asset.value.value, and is left
// off the line when the service returned none, as for an asset added without a value.
void addedLine(const kit::screen& s, const jsonx::Value& v, const kit::lookups&) {
  const jsonx::Value& asset = jsonx::Get(v, "asset");
  std::string line = "Added " + clean(jsonx::Str(asset, "name"));
  if (const std::string value = jsonx::Str(asset, "value", "value"); !value.empty())
    line += ": " + money(value, jsonx::Str(asset, "currency"));
  s.done(line, kit::idAndUndo(jsonx::Str(asset, "id"), v));
}

// Adds an asset in three steps: settle the name, make the body from the flags, then fill a missing
// name or kind from a market search on --symbol. The command owns the flags, since the handler
// keeps a reference to them.
std::unique_ptr<Command> addCmd() {
  auto c = Command::make("add [name]", "Add an asset (--kind, and a --value, --paid or --symbol)");
  c->longHelp(kAddLong);
  c->example(
      "  budgora assets add \"Apartment\" --kind property --value 600000 --paid 450000\n"
      "  budgora assets add \"Apple\" --kind stock --symbol AAPL --quantity 10 --paid 1500\n"
      "  budgora assets add --symbol PETR4 --quantity 200\n"
      "  budgora assets add \"Car\" --kind vehicle --value 80000 --available\n"
      "  budgora assets add \"Treasury 2029\" --kind fixed_income --value 10000 --account Broker");
  auto& f = c->own<assetFlags>();
  kit::bind(*c, f, assetFields(), false);
  c->args(atMost(1));
  c->run(run([&f](const Context& ctx, app& a, Command& cmd,
                  std::vector<std::string> args) -> Result<> {
    std::string name = f.name;
    if (!args.empty()) {
      // The same name given twice is accepted: `add Car --name Car` passes, while `add Car --name
      // Bike` is refused.
      if (cmd.changed("name") && f.name != args[0])
        return fail(usagef(cmd, "give the name once: as the argument or with --name"));
      name = args[0];
    }
    // Built before any search, so a bad flag fails without a request. The table writes a field
    // only when its flag was passed, so below body.contains("kind") tells whether --kind was
    // given.
    jsonx::Object body = TRY(kit::bodyOf(ctx, a, cmd, f, assetFields(), false,
                                         [&f](kit::body& b) { availableRule(b, f); }));
    // A name of blanks counts as no name.
    const bool named = !trimSpace(name).empty();
    // The search runs only when something is missing. `add --symbol AAPL --quantity 10` lacks both
    // name and kind and looks the symbol up; `add Apple --kind stock --symbol AAPL` has both and
    // goes straight to the write.
    if (!named || !body.contains("kind")) {
      // Without a symbol there is nothing to take defaults from. If the kind is there, the name
      // must be what is missing; otherwise the kind is asked for first, even when both are
      // missing.
      if (!cmd.changed("symbol")) {
        if (body.contains("kind"))
          return fail(usagef(cmd, "give the asset a name: budgora assets add <name> --kind {} …",
                             jsonx::Str(jsonx::Value(body), "kind")));
        return fail(passKind(cmd));
      }
      // Trimmed once, so that the search, the match and the fallback name all use the same text.
      const std::string typed(trimSpace(f.symbol));
      jsonx::Value found = TRY(a.load(ctx, "Looking up " + asciiUpper(typed), "GET",
                                      "market/search" + query({"q", typed})));
      jsonx::Value match = pickTicker(found, typed);
      // What the user gave wins over the match. The name falls back from the match's name to its
      // symbol and then to the typed symbol in capitals, so "aapl" without a usable match becomes
      // "AAPL".
      if (!named)
        name = firstNonEmpty(
            {jsonx::Str(match, "name"), jsonx::Str(match, "symbol"), asciiUpper(typed)});
      // "stock" is the last resort, when the match carries no kind.
      if (!body.contains("kind"))
        body.set("kind", firstNonEmpty({jsonx::Str(match, "kind"), "stock"}));
    }
    // Set last, because the name may have come from the argument or the search, which the flag
    // table knows nothing about. It replaces any name the table wrote.
    body.set("name", name);
    return kit::writeBeside(ctx, a, "Saving", "POST", kAsset.path, std::move(body), need::none,
                            addedLine);
  }));
  return c;
}

// Tells a real edit from one that changed nothing by the `batchId` in the answer: without it the
// line says so and carries no undo hint. The test for an object comes first, since contains is
// called through the pointer Obj returns.
void editedLine(const kit::screen& s, const jsonx::Value& v, const kit::lookups&) {
  const std::string name = clean(jsonx::Str(v, "asset", "name"));
  if (!jsonx::Obj(v) || !jsonx::Obj(v)->contains("batchId"))
    return s.done("Nothing changed for " + name);
  s.done("Saved " + name, undoHint(v));
}

// A write of one asset whose done line is the word, the name and the undo hint.
Result<> patchAsset(const Context& ctx, const app& a, const std::string& path, jsonx::Object body,
                    std::function<std::string(const jsonx::Value&)> line) {
  // `line` is handed only the answer's asset, while undoHint reads the whole answer. The callback
  // is moved into the closure, so it does not depend on the caller's copy.
  return kit::writeBeside(
      ctx, a, "Saving", "PATCH", path, std::move(body), need::none,
      [line = std::move(line)](const kit::screen& s, const jsonx::Value& v, const kit::lookups&) {
        s.done(line(jsonx::Get(v, "asset")), undoHint(v));
      });
}

// `on` is required and `amount` optional; the handler in sellCmd enforces both.
struct sellFlags {
  std::string on, amount;
};

std::unique_ptr<Command> sellCmd() {
  auto c = Command::make("sell <asset>",
                         "Mark an asset as sold (it leaves the totals; its gain is kept)");
  c->longHelp(kSellLong);
  c->example("  budgora assets sell Car --on 2026-11-20 --amount 60000");
  auto& f = c->own<sellFlags>();
  c->flag(f.on, "on", "the day it was sold, YYYY-MM-DD (required)");
  c->flag(f.amount, "amount", "what it was sold for, in the asset's currency");
  c->args(exactly(1));
  c->run(run(
      [&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        // This is also what makes --on required: left out, it stays empty and fails as a date. It
        // stands before assetPath, so a wrong date costs no lookup.
        if (!isDate(f.on)) return fail(usagef(cmd, "pass --on YYYY-MM-DD (the day it was sold)"));
        const std::string path = TRY(assetPath(ctx, a, cmd, args[0]));
        jsonx::Object body;
        body.set("soldOn", f.on);
        // Tests whether the flag was passed, not whether it has text. Without --amount the body
        // has no soldAmount; with an amount that amountArg reads as empty, soldAmount is sent as
        // null.
        if (cmd.changed("amount")) {
          const std::string amount = amountArg(f.amount);
          body.set("soldAmount", amount.empty() ? jsonx::Value() : jsonx::Value(amount));
        }
        // The line is worded from the asset in the answer, not from the flags, so it shows what
        // the service stored.
        return patchAsset(ctx, a, path, std::move(body), [](const jsonx::Value& asset) {
          std::string line = "Marked " + clean(jsonx::Str(asset, "name")) + " as sold on " +
                             clean(jsonx::Str(asset, "soldOn"));
          if (const std::string amount = jsonx::Str(asset, "soldAmount"); !amount.empty())
            line += " for " + money(amount, jsonx::Str(asset, "currency"));
          return line;
        });
      }));
  return c;
}

// unsell, archive and restore: one change and one word.
kit::actionVerb<> switchVerb(std::string use, std::string shortHelp, std::string key,
                             jsonx::Value value, std::string before, std::string after) {
  // Makes a PATCH verb that sends a single field: unsell sends soldOn as null, archive sends
  // archived as true and restore sends it as false. The closures hold copies of the key, value and
  // words, because they run long after this call has ended. `before` and `after` go around the
  // asset's name, so their spaces belong to them: "Marked " + "Car" + " as not sold".
  return {.use = std::move(use),
          .shortHelp = std::move(shortHelp),
          .label = "Saving",
          .method = "PATCH",
          .body = [key, value](const Context&, const app&, const Command&, const kit::noFlags&,
                               const std::vector<std::string>&) -> Result<Body> {
            jsonx::Object body;
            body.set(key, value);
            return Body(std::move(body));
          },
          .done =
              [before, after](const kit::screen& s, const jsonx::Value& v, const kit::lookups&,
                              const std::vector<std::string>&) {
                s.done(before + clean(jsonx::Str(v, "asset", "name")) + after, undoHint(v));
              }};
}

// Both are optional, and an empty one is left out of the request.
struct valueFlags {
  std::string on, note;
};

// Lists an asset's recorded values. The values and the asset list are fetched together, then the
// currency found in the list is used to word the amounts.
std::unique_ptr<Command> historyCmd() {
  auto c = Command::make("history <asset>", "Every value of an asset, newest first");
  c->aliases({"list"});
  c->args(exactly(1));
  c->run(
      run([](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        // Resolved to an id and not straight to a path with assetPath, because the id is needed
        // again to find the asset's currency in the list.
        const std::string id = TRY(a.assetID(ctx, cmd, args[0]));
        const std::string path = TRY(kAsset.itemPath(cmd, id));
        // The asset's currency comes from the asset list, fetched beside the values.
        kit::lookups l;
        // Holds a failure until the request below puts its answer here.
        Result<jsonx::Value> all = fail("no answer");
        std::vector<std::function<void()>> work;
        // With --json the table is not drawn, so no currency is needed and the asset list is not
        // fetched. The assignment replaces the whole vector, so it has to come before the values
        // request is appended.
        if (!a.json) work = kit::lookupWork(ctx, a, kit::need::assets, l);
        // Both jobs write into locals of this handler by reference, so `l` and `all` may be read
        // only after together has returned.
        work.emplace_back([&] { all = a.page(ctx, path + "/values", 200, true, ""); });
        ui::Spinner spin = a.spin("Loading");
        app::together(work);
        // Stopped before TRY, which may return early with an error, and before anything is
        // printed.
        spin.Stop();
        const jsonx::Value v = TRY(std::move(all));
        return a.show(v, [&] {
          const std::string currency = kit::lookups::nameIn(l.assets, id, "currency");
          valueTable(kit::screen(a), jsonx::List(v, "items"), currency);
        });
      }));
  return c;
}

// Removes one recorded value. The asset may be given by name, id or symbol, but the value only by
// its id, which the history table and the line printed after recording both show.
std::unique_ptr<Command> deleteValueCmd() {
  auto c = Command::make("delete <asset> <value_id>", "Delete one value (undoable)");
  c->aliases({"rm"});
  auto& yes = kit::yesFlag(*c);
  c->args(exactly(2));
  c->run(run(
      [&yes](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        const std::string path = TRY(assetPath(ctx, a, cmd, args[0]));
        // Borrows the asset's itemPath to check the typed value id, then cuts the "assets/" in
        // front off again: the path is 6 characters and the slash 1, so substr(7) leaves the bare
        // id for the route under /values/.
        const std::string value = TRY(kAsset.itemPath(cmd, args[1]));
        return kit::deleteOne(ctx, a, cmd, yes, "Delete this value?",
                              path + "/values/" + value.substr(kAsset.path.size() + 1),
                              [](const Context&, const app& a, const jsonx::Value& v) {
                                a.done("Deleted the value", undoHint(v));
                              });
      }));
  return c;
}

// Both a command and a parent: `value Car 80000` records a value, while `value history Car` and
// `value delete Car <id>` go to the subcommands added at the end.
std::unique_ptr<Command> valueCmd() {
  auto c = Command::make("value <asset> <amount>",
                         "Record what an asset is worth on a day (default today); history, delete");
  c->longHelp(kValueLong);
  c->example(
      "  budgora assets value Apartment 620000 --on 2026-11-30 --note \"appraisal\"\n"
      "  budgora assets value history Apartment\n"
      "  budgora assets value delete Apartment 3f2a… --yes");
  auto& f = c->own<valueFlags>();
  c->flag(f.on, "on", "the day, YYYY-MM-DD (default: today)");
  c->flag(f.note, "note", "a note");
  c->run(run(
      [&f](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) -> Result<> {
        // The count is checked here and not with exactly(2), so that the message can show the form
        // the command takes.
        if (args.size() != 2)
          return fail(
              usagef(cmd, "pass the asset and the amount: budgora assets value <asset> <amount>"));
        // An omitted --on is fine, but a given one must be a date. Checked before the asset is
        // looked up.
        if (!f.on.empty() && !isDate(f.on)) return fail(usagef(cmd, "--on must be YYYY-MM-DD"));
        const std::string path = TRY(assetPath(ctx, a, cmd, args[0]));
        jsonx::Object body;
        body.set("value", amountArg(args[1]));
        // Without --on no day is sent, and the choice of today is left to the service.
        if (!f.on.empty()) body.set("asOf", f.on);
        if (!f.note.empty()) body.set("note", f.note);
        return kit::writeBeside(
            ctx, a, "Saving", "POST", path + "/values", std::move(body), need::none,
            [](const kit::screen& s, const jsonx::Value& v, const kit::lookups&) {
              const jsonx::Value& asset = jsonx::Get(v, "asset");
              const jsonx::Value& value = jsonx::Get(v, "value");
              const std::string undo = undoHint(v);
              // The name and currency come from the answer's `asset`, the amount and day from its
              // `value`. The value's id is printed beside the undo hint because `value delete`
              // asks for it; the separating dot appears only when there is a hint.
              s.done(fmt::format("{}: {} on {}", clean(jsonx::Str(asset, "name")),
                                 money(jsonx::Str(value, "value"), jsonx::Str(asset, "currency")),
                                 clean(jsonx::Str(value, "asOf"))),
                     "value id " + jsonx::Str(value, "id") + (undo.empty() ? "" : " · " + undo));
            });
      }));
  c->add(historyCmd());
  c->add(deleteValueCmd());
  return c;
}

}  // namespace

// Builds the group from kit's parts: list, show and edit are described by data, add, value and
// sell are commands of their own, and the three switches come from switchVerb. Edit shares its
// field table and availability rule with add, so a change to either reaches both. Show asks for
// the accounts, because printAsset words the account an asset is held at by its name.
std::unique_ptr<Command> newAssetsCmd() {
  kit::group g(kAsset, "assets",
               "What you own besides accounts (property, vehicles, stocks, funds, crypto…); net "
               "worth");
  return g.aliases({"asset"})
      .longHelp(kGroupLong)
      .example(kGroupExample)
      .list<listFlags>(listing(), "List assets by kind with net worth and available wealth")
      .get({.shortHelp = "Show an asset and its latest 60 values",
            .needs = need::accounts,
            .print = printAsset,
            .use = "show <asset>",
            .whole = true})
      .command(addCmd())
      .edit<assetFlags>({.use = "edit <asset>",
                         .shortHelp = "Change an asset's name, kind, symbol, quantity, price "
                                      "paid, account, note or available wealth",
                         .longHelp = kEditLong,
                         .example = "  budgora assets edit Apple --quantity 12\n"
                                    "  budgora assets edit Car --available\n"
                                    "  budgora assets edit \"Old name\" --name \"New name\" "
                                    "--note \"inherited\"",
                         .fields = &assetFields(),
                         .extra = availableRule,
                         .needs = need::none,
                         .done = editedLine,
                         .label = "Saving"})
      .command(valueCmd())
      .command(sellCmd())
      .action(switchVerb("unsell <asset>",
                         "Take back \"sold\": the asset counts again (clears the sold amount)",
                         "soldOn", nullptr, "Marked ", " as not sold"))
      .action(switchVerb("archive <asset>",
                         "Archive an asset (hidden from lists and totals; its history stays)",
                         "archived", true, "Archived ", ""))
      .action(switchVerb("restore <asset>", "Bring an archived asset back", "archived", false,
                         "Restored ", ""))
      .build();
}

}  // namespace budgora::cmd
