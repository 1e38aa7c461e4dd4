// A command group as a declaration: its resource and its verbs. The kit builds
// each verb (flags, paging, confirmation and --yes, the spinner, the lookups
// its printer needs fetched beside the main request, the done line, the
// --json document), and the bare group command runs the listing.
//
//   return kit::group(kIncome, "income", "Money in: …")
//       .longHelp(groupLong()).example(kGroupExample)
//       .list<filters>({.label = "Loading income", .bind = bindFilters, .path = listPath,
//                       .page = &filters::page, .needs = need::currency | need::accounts,
//                       .print = printList},
//                      "List and search income (newest first)")
//       .get({.shortHelp = "Show one income in full", .needs = need::currency | need::accounts,
//             .print = printIncome})
//       .add<fields>({.use = "add <amount> <description>", .shortHelp = "Record income",
//                     .fields = &kAddFields, .args = exactly(2), .finish = fromArgs,
//                     .done = recordedLine})
//       .edit<fields>({.shortHelp = "Change an income", .fields = &kFields,
//                      .done = kit::saved("income")})
//       .remove("Delete one or more income records (each can be undone)")
//       .build();
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cmd/kit/fields.h"
#include "cmd/kit/kit.h"
#include "cmd/kit/lookups.h"
#include "cmd/kit/screen.h"

namespace budgora::cmd::kit {

// A verb with no flags of its own.
struct noFlags {};

template <class F>
struct listVerb {
  std::string label = {};  // "Loading income"
  void (*bind)(Command&, F&) = nullptr;
  // The checks in their order, the names resolved, then the path with its query.
  std::function<Result<std::string>(const Context&, const app&, const Command&, const F&)> path =
      nullptr;
  pageFlags F::*page = nullptr;  // none: the list is one answer, not pages
  // Pages gathered into one {"items": [...]} document instead (no --cursor).
  gatherFlags F::*gather = nullptr;
  need needs = need::none;
  view print = nullptr;  // the page document
  // A printer that also reads the listing's flags (instead of `print`).
  std::function<void(const screen&, const jsonx::Value&, const lookups&, const F&)> printFlags =
      nullptr;
  // A listing of its own (several reads side by side, a document it makes),
  // instead of `path` and the printer.
  std::function<Result<>(const Context&, const app&, const Command&, const F&)> own = nullptr;
};

struct getVerb {
  std::string shortHelp = {};
  need needs = need::none;
  view print = nullptr;  // the item under the resource's key (the whole answer with `whole`)
  std::string use = "get <id>";
  std::string longHelp = {};
  std::string example = {};
  // The printer reads more of the answer than the item (its history beside it).
  bool whole = false;
};

template <class F>
struct writeVerb {
  std::string use = {};  // "add <amount> <description>"; edit: "edit <id>" when empty
  std::string shortHelp = {};
  std::string longHelp = {};
  std::string example = {};
  const table<F>* fields = nullptr;
  ArgCheck args = nullptr;  // add: no arguments; edit: exactly the id
  // Rules that read more than one flag, after the table.
  std::function<void(body&, const F&)> extra = nullptr;
  // What the arguments and the defaults add to the body (add).
  std::function<Result<>(const F&, const std::vector<std::string>&, jsonx::Object&)> finish =
      nullptr;
  need needs = need::currency;
  view done = nullptr;     // the whole answer
  std::string label = {};  // "Recording" on add, "Saving" on edit when empty
};

// The done line of an action, which may quote what was typed.
using actionDone = std::function<void(const screen&, const jsonx::Value& answer, const lookups&,
                                      const std::vector<std::string>& args)>;

template <class F = noFlags>
struct actionVerb {
  std::string use = {};  // "archive <id>"
  std::string shortHelp = {};
  std::string longHelp = {};
  std::string example = {};
  std::string label = {};  // "Archiving"
  std::string method = "POST";
  std::string suffix = {};  // after the item's route: "/archive"
  void (*bind)(Command&, F&) = nullptr;
  // More of the route from the flags (a query), after the suffix.
  std::function<Result<std::string>(const Context&, const app&, const Command&, const F&)> more =
      nullptr;
  // The body from the flags and the arguments after the id.
  std::function<Result<Body>(const Context&, const app&, const Command&, const F&,
                             const std::vector<std::string>&)>
      body = nullptr;
  // The question before it runs ("{}" is the item as typed, quoted); none
  // when empty.
  std::string question = {};
  need needs = need::none;
  actionDone done = nullptr;
  ArgCheck args = nullptr;  // exactly the id when not set
};

// --- The scaffolds the verbs run on (usable alone by verbs of their own) ---

// The route of the item a word names: the word resolved through the
// resource's noun when it has one, then one escaped path segment.
Result<std::string> itemRoute(const Context& ctx, const app& a, const Command& c, const resource& r,
                              std::string_view word);

// GET `path` beside the lookups; the item under `item` to `print`, or the
// answer with --json.
Result<> showItem(const Context& ctx, const app& a, std::string_view label, std::string_view path,
                  std::string_view item, need needs, const view& print);
// A write beside the lookups its done line needs; `done` gets the answer.
Result<> writeBeside(const Context& ctx, const app& a, std::string_view label,
                     std::string_view method, std::string_view path, Body payload, need needs,
                     const view& done);
// A listing with the lookups beside its first page.
Result<> listBeside(const Context& ctx, app& a, std::string_view label, std::string path,
                    const pageFlags& page, need needs, const view& print);
// A gathering listing with the lookups beside its pages.
Result<> gatherBeside(const Context& ctx, const app& a, std::string_view label,
                      std::string_view path, const gatherFlags& g, need needs, const view& print);

// A read beside a main one: its route, and where its answer goes (left empty
// when it failed).
struct sideRead {
  std::string path;
  std::optional<jsonx::Value>* into = nullptr;
};
// GET `path` under the spinner with the side reads beside it: the main
// answer, or its failure, which a side read's failure never replaces.
Result<jsonx::Value> readBeside(const Context& ctx, const app& a, std::string_view label,
                                std::string_view path, const std::vector<sideRead>& sides);

// Several GETs side by side with the lookups beside them; `merge` makes the
// answers (in the order of `paths`) one document, which `print` shows, or
// which goes out as it is with --json. The first failure in path order is the
// one reported.
using mergeFn = std::function<jsonx::Value(const std::vector<jsonx::Value>&)>;
Result<> showMany(const Context& ctx, const app& a, std::string_view label,
                  const std::vector<std::string>& paths, need needs, const mergeFn& merge,
                  const view& print);

class group {
 public:
  group(resource r, std::string use, std::string shortHelp);

  group& aliases(std::vector<std::string> names) {
    root_->aliases(std::move(names));
    return *this;
  }
  group& longHelp(std::string text) {
    root_->longHelp(std::move(text));
    return *this;
  }
  group& example(std::string text) {
    root_->example(std::move(text));
    return *this;
  }

  // `list` and the bare group command, each with its own flags.
  template <class F>
  group& list(listVerb<F> v, std::string shortHelp, std::string use = "list") {
    listOn<F>(*root_, v);
    auto c = Command::make(std::move(use), std::move(shortHelp));
    listOn<F>(*c, v);
    root_->add(std::move(c));
    return *this;
  }
  // A listing that is not the group's default.
  template <class F>
  group& listing(std::unique_ptr<Command> c, listVerb<F> v) {
    listOn<F>(*c, std::move(v));
    root_->add(std::move(c));
    return *this;
  }

  group& get(getVerb v);

  template <class F>
  group& add(writeVerb<F> v) {
    root_->add(writeCmd<F>(std::move(v), false));
    return *this;
  }
  template <class F>
  group& edit(writeVerb<F> v) {
    root_->add(writeCmd<F>(std::move(v), true));
    return *this;
  }

  // "delete <id>..." (alias "rm") with --yes, the resource's question and the
  // one report of every id; `use` names the argument its own way.
  group& remove(std::string shortHelp, std::string use = "delete <id>...");

  template <class F = noFlags>
  group& action(actionVerb<F> v) {
    root_->add(actionCmd<F>(std::move(v)));
    return *this;
  }

  // A verb of the group's own.
  group& command(std::unique_ptr<Command> c) {
    root_->add(std::move(c));
    return *this;
  }

  Command& root() { return *root_; }
  std::unique_ptr<Command> build() { return std::move(root_); }

 private:
  template <class F>
  void listOn(Command& c, listVerb<F> v) {
    auto& f = c.own<F>();
    if (v.bind) v.bind(c, f);
    c.args(noArgs());
    c.run(run([&f, v = std::move(v)](const Context& ctx, app& a, Command& cmd,
                                     std::vector<std::string>) -> Result<> {
      if (v.own) return v.own(ctx, a, cmd, f);
      std::string path = TRY(v.path(ctx, a, cmd, f));
      view print = v.print;
      if (v.printFlags)
        print = [&](const screen& s, const jsonx::Value& doc, const lookups& l) {
          v.printFlags(s, doc, l, f);
        };
      if (v.gather) return gatherBeside(ctx, a, v.label, path, f.*v.gather, v.needs, print);
      if (!v.page) return showItem(ctx, a, v.label, path, "", v.needs, print);
      return listBeside(ctx, a, v.label, std::move(path), f.*v.page, v.needs, print);
    }));
  }

  template <class F>
  std::unique_ptr<Command> writeCmd(writeVerb<F> v, bool edit) {
    std::string use = v.use.empty() ? "edit <id>" : v.use;
    std::unique_ptr<Command> c = Command::make(std::move(use), v.shortHelp);
    if (!v.longHelp.empty()) c->longHelp(v.longHelp);
    if (!v.example.empty()) c->example(v.example);
    auto& f = c->own<F>();
    bind(*c, f, *v.fields, edit);
    c->args(v.args ? v.args : (edit ? exactly(1) : noArgs()));
    c->run(run([&f, v = std::move(v), edit, r = r_](const Context& ctx, app& a, Command& cmd,
                                                    std::vector<std::string> args) -> Result<> {
      std::string path = r.path;
      if (edit) path = TRY(itemRoute(ctx, a, cmd, r, args[0]));
      std::function<void(body&)> extra;
      if (v.extra) extra = [&](body& b) { v.extra(b, f); };
      jsonx::Object payload = TRY(bodyOf(ctx, a, cmd, f, *v.fields, edit, extra));
      if (v.finish) TRY(v.finish(f, args, payload));
      std::string label = v.label.empty() ? (edit ? "Saving" : "Recording") : v.label;
      return writeBeside(ctx, a, label, edit ? "PATCH" : "POST", path, std::move(payload), v.needs,
                         v.done);
    }));
    return c;
  }

  template <class F>
  std::unique_ptr<Command> actionCmd(actionVerb<F> v) {
    std::unique_ptr<Command> c = Command::make(v.use, v.shortHelp);
    if (!v.longHelp.empty()) c->longHelp(v.longHelp);
    if (!v.example.empty()) c->example(v.example);
    auto& f = c->own<F>();
    if (v.bind) v.bind(*c, f);
    bool* yes = v.question.empty() ? nullptr : &yesFlag(*c);
    c->args(v.args ? v.args : exactly(1));
    c->run(run([&f, yes, v = std::move(v), r = r_](const Context& ctx, app& a, Command& cmd,
                                                   std::vector<std::string> args) -> Result<> {
      std::string path = TRY(itemRoute(ctx, a, cmd, r, args[0])) + v.suffix;
      if (v.more) path += TRY(v.more(ctx, a, cmd, f));
      Body payload;
      if (v.body) payload = TRY(v.body(ctx, a, cmd, f, args));
      if (yes) TRY(a.confirm(cmd, *yes, fmt::format(fmt::runtime(v.question), quote(args[0]))));
      return writeBeside(ctx, a, v.label, v.method, path, std::move(payload), v.needs,
                         [&](const screen& s, const jsonx::Value& answer, const lookups& l) {
                           v.done(s, answer, l, args);
                         });
    }));
    return c;
  }

  resource r_;
  std::unique_ptr<Command> root_;
};

}  // namespace budgora::cmd::kit
