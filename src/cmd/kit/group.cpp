/*
 * Runs a group's requests and puts its get and delete commands on the root command. A read or
 * write passes through one helper that sends the request together with the currency or name
 * lookups its printer needs, then hands the answer and those lookups to the printer. Paged
 * listings instead give their lookups to the shared list run.
 */
#include <fmt/format.h>

#include "cmd/kit/group.h"
#include "store/namecache.h"

namespace budgora::cmd::kit {

namespace {

// The main request under its spinner with the lookups beside it, unless the
// answer goes out as a document, which needs none of them.
Result<jsonx::Value> beside(const Context& ctx, const app& a, std::string_view label,
                            std::string_view method, std::string_view path, const Body& payload,
                            need needs, lookups& l) {
  // Holds a failure until the fetch job below overwrites it through its reference, so it may be
  // read only after the jobs have been joined.
  Result<jsonx::Value> v = fail("no answer");
  std::vector<std::function<void()>> work;
  if (!a.json) work = lookupWork(ctx, a, needs, l);
  work.emplace_back([&] { v = a.fetch(ctx, method, path, payload); });
  ui::Spinner s = a.spin(label);
  app::together(work);
  s.Stop();
  return v;
}

}  // namespace

Result<std::string> itemRoute(const Context& ctx, const app& a, const Command& c, const resource& r,
                              std::string_view word) {
  // Without a noun the word is taken as the id itself; itemPath still refuses a blank, "." or
  // "..".
  if (!r.names) return r.itemPath(c, word);
  const std::string id = TRY(a.resolve(ctx, c, *r.names, word));
  return r.itemPath(c, id);
}

Result<> showItem(const Context& ctx, const app& a, std::string_view label, std::string_view path,
                  std::string_view item, need needs, const view& print) {
  lookups l;
  jsonx::Value v = TRY(beside(ctx, a, label, "GET", path, {}, needs, l));
  // A whole, unfiltered list (`budgora categories`) is what completion offers.
  if (item.empty() && path.find('?') == std::string_view::npos)
    store::remember(a.apiURL, path, jsonx::List(v, "items"));
  // An empty `item` hands the printer the whole answer; "income" hands it only the value under
  // that key.
  return a.show(v, [&] { print(screen(a), item.empty() ? v : jsonx::Get(v, item), l); });
}

Result<> writeBeside(const Context& ctx, const app& a, std::string_view label,
                     std::string_view method, std::string_view path, Body payload, need needs,
                     const view& done) {
  lookups l;
  jsonx::Value v = TRY(beside(ctx, a, label, method, path, payload, needs, l));
  return a.show(v, [&] { done(screen(a), v, l); });
}

Result<> listBeside(const Context& ctx, app& a, std::string_view label, std::string path,
                    const pageFlags& page, need needs, const view& print) {
  lookups l;
  listing li{.label = std::string(label), .path = std::move(path), .page = &page, .beside = {}};
  // The jobs fill `l`, which therefore has to outlive the list call.
  if (!a.json) li.beside = lookupWork(ctx, a, needs, l);
  return list(ctx, a, li, [&](const jsonx::Value& doc) { print(screen(a), doc, l); });
}

view saved(std::string key) {
  // The amount is shown in the looked-up currency, so a verb using this line must keep
  // need::currency among its needs.
  return [key = std::move(key)](const screen& s, const jsonx::Value& v, const lookups& l) {
    const jsonx::Value& item = jsonx::Get(v, key);
    s.done(fmt::format("Saved {} · {}", clean(jsonx::Str(item, "description")),
                       money(jsonx::Str(item, "amount"), l.currency)),
           undoHint(v));
  };
}

group::group(resource r, std::string use, std::string shortHelp)
    : r_(std::move(r)), root_(Command::make(std::move(use), std::move(shortHelp))) {}

group& group::get(getVerb v) {
  auto c = Command::make(v.use, v.shortHelp);
  if (!v.longHelp.empty()) c->longHelp(v.longHelp);
  if (!v.example.empty()) c->example(v.example);
  c->args(exactly(1));
  // The resource is copied because the command outlives the group: build() gives away only the
  // root. `v` is moved here, so its texts must be read above.
  c->run(run([v = std::move(v), r = r_](const Context& ctx, app& a, Command& cmd,
                                        std::vector<std::string> args) -> Result<> {
    std::string path = TRY(itemRoute(ctx, a, cmd, r, args[0]));
    return showItem(ctx, a, "Loading", path, v.whole ? "" : r.item, v.needs, v.print);
  }));
  root_->add(std::move(c));
  return *this;
}

group& group::remove(std::string shortHelp) {
  root_->add(deleteManyCmd(r_, std::move(shortHelp)));
  return *this;
}

}  // namespace budgora::cmd::kit
