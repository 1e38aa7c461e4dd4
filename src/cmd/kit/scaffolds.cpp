/*
 * Runs the requests behind the common verbs: write, delete, load, list and gather. Reads that
 * belong together go into one vector of tasks, which app::together runs under one spinner, and the
 * spinner stops before an error is returned or a line printed. The tasks leave their results in
 * locals captured by reference, so those locals must outlast the wait. Deletions put the
 * confirmation ahead of every request.
 */
#include "cli/duration.h"
#include "cmd/kit/kit.h"

namespace budgora::cmd::kit {

Result<> write(const Context& ctx, app& a, std::string_view label, std::string_view method,
               std::string_view path, Body payload, const doneFn& done) {
  auto v = TRY(a.load(ctx, label, method, path, std::move(payload)));
  return a.show(v, [&] { done(ctx, a, v); });
}

Result<> deleteMany(const Context& ctx, app& a, const Command& c, const resource& r, bool yes,
                    const std::vector<std::string>& ids) {
  // Every id is checked before the question, so a bad one sends nothing.
  std::vector<std::string> paths;
  for (const std::string& id : ids) {
    auto p = TRY(r.itemPath(c, id));
    paths.push_back(std::move(p));
  }
  // One question covers the whole batch, and a failed confirmation returns here with nothing
  // deleted.
  TRY(a.confirm(c, yes, r.confirmText(ids.size())));
  auto outs = a.parallel(ctx, "Deleting", int(ids.size()), [&](const Context& jc, int i) {
    // paths was filled in the order of ids, so job i deletes ids[i], the pairing reportMany needs.
    return a.fetch(jc, "DELETE", paths[size_t(i)]);
  });
  return a.reportMany(ids, outs, "deleted", [&r](const std::string& id, const jsonx::Value& v) {
    const std::string undo = undoHint(v);
    const std::string line = r.deletedLine(id);
    return undo.empty() ? line : line + " · " + undo;
  });
}

bool& yesFlag(Command& c) {
  // The command owns the bool, so the reference handed back stays good for as long as the command
  // lives.
  auto& yes = c.own<bool>(false);
  c.flag(yes, "yes", "do not ask for confirmation").shorthand('y');
  return yes;
}

void timeoutFlag(Command& c, std::chrono::minutes byDefault, std::string help) {
  auto& timeout = c.own<std::string>(formatDuration(byDefault));
  c.durationFlag(timeout, "timeout", std::move(help));
}

Result<> deleteOne(const Context& ctx, app& a, const Command& c, bool yes,
                   std::string_view question, std::string_view path, const doneFn& done) {
  TRY(a.confirm(c, yes, question));
  auto v = TRY(a.load(ctx, "Deleting", "DELETE", path));
  return a.show(v, [&] { done(ctx, a, v); });
}

Result<std::vector<jsonx::Value>> loadAll(const Context& ctx, const app& a, std::string_view label,
                                          const std::vector<std::string>& paths,
                                          const std::vector<std::function<void()>>& beside) {
  // Sized before the tasks start: each writes its own slot, and no growth can move the slots
  // meanwhile.
  std::vector<Result<jsonx::Value>> got(paths.size());
  std::vector<std::function<void()>> work = beside;
  for (size_t i = 0; i < paths.size(); ++i)
    work.push_back([&, i] { got[i] = a.fetch(ctx, "GET", paths[i]); });
  ui::Spinner s = a.spin(label);
  app::together(work);
  s.Stop();
  std::vector<jsonx::Value> out;
  // Errors are looked for in the order of paths: if the first and second both fail, the caller
  // gets the error of the first, whichever came back sooner.
  for (auto& r : got) {
    if (!r) return fail(r.error());
    out.push_back(std::move(*r));
  }
  return out;
}

std::unique_ptr<Command> deleteManyCmd(const resource& r, std::string shortHelp, std::string use) {
  auto c = Command::make(std::move(use), std::move(shortHelp));
  c->aliases({"rm"});
  auto& yes = yesFlag(*c);
  c->args(atLeast(1));
  // r is copied because the closure outlives this call; yes is held by reference because the flag
  // is parsed only later.
  c->run(run([r, &yes](const Context& ctx, app& a, Command& cmd, std::vector<std::string> args) {
    return deleteMany(ctx, a, cmd, r, yes, args);
  }));
  return c;
}

Result<> list(const Context& ctx, app& a, const listing& l,
              const std::function<void(const jsonx::Value&)>& print) {
  // Only JSON with all pages wanted takes the text route; a single JSON page and printed lists go
  // through doc.
  const bool whole = a.json && l.page->all;
  ui::Spinner s = a.spin(l.label);
  Result<jsonx::Value> doc;
  Result<jsonText> text;
  // The lookups beside the list serve its printer, which a document does not use.
  std::vector<std::function<void()>> work;
  if (!a.json) work = l.beside;
  work.push_back([&] {
    if (whole)
      text = a.allPagesJSON(ctx, l.path, l.page->most);
    else
      doc = a.page(ctx, l.path, l.page->limit, l.page->all, l.page->cursor, l.page->most);
  });
  app::together(work);
  s.Stop();
  // The task assigned just one of the two results, and the whole case returns before doc is read.
  if (!text) return fail(text.error());
  if (whole) return a.emitText(*text);
  if (!doc) return fail(doc.error());
  return a.show(*doc, [&] { print(*doc); });
}

Result<> gather(const Context& ctx, const app& a, std::string_view label, std::string_view path,
                const gatherFlags& g, const std::vector<std::function<void()>>& beside,
                const std::function<void(const jsonx::Value&)>& print) {
  Result<jsonx::Array> items;
  std::vector<std::function<void()>> work;
  if (!a.json) work = beside;
  // With a limit of 50 the last argument is 50, or 0 when all is set.
  work.push_back([&] { items = a.pageAll(ctx, path, g.limit, g.all ? 0 : g.limit); });
  ui::Spinner s = a.spin(label);
  app::together(work);
  s.Stop();
  jsonx::Object doc;
  doc.set("items", TRY(std::move(items)));
  const jsonx::Value v(std::move(doc));
  return a.show(v, [&] { print(v); });
}

void detail::print(const ui::Term& t) const {
  for (const auto& [label, value] : rows) t.Println(ui::Pad(t.Dim(label), width) + value.str());
  t.Flush();
}

}  // namespace budgora::cmd::kit
