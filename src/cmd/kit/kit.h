// What every command group is built from, so that a group reads like a form:
// its flag records, how they become a request (pure functions), its printers,
// and the scaffolds below, which kit::group (group.h) puts together.
//
//   const kit::resource kIncome{.noun = "income", .path = "income", .item = "income"};
//   c->add(kit::deleteManyCmd(kIncome, "Delete one or more income records"));
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/requests.h"
#include "cli/command.h"
#include "cli/usage.h"
#include "format/format.h"

namespace budgora::cmd::kit {

// ---- Flag records and their checks ----
//
// Checks are plain functions so that each group runs them in the order its
// Part gives; `firstFailure` keeps that order readable.

// --limit, --cursor and --all.
struct pageFlags {
  int limit = 50;
  std::string cursor;
  bool all = false;
  // The largest page the route serves: the bound of --limit and the page
  // size of --all.
  int most = 200;
};
// The help of --limit and --all where a command words them its own way.
struct pageHelp {
  std::string_view limit = "how many per page, 1-200";
  std::string_view all = "follow every page and return all matches";
};
void bindPage(Command& c, pageFlags& f, const pageHelp& help = {});
// --limit and --all of a listing that gathers its pages into one document
// {"items": [...]}: `limit` items (more pages while the service hands back
// fewer), or with --all every item, `limit` at a time. It takes no --cursor.
struct gatherFlags {
  int limit = 50;
  bool all = false;
};
void bindPage(Command& c, gatherFlags& f, const pageHelp& help = {});
// "--limit must be 1-200".
Result<> checkLimit(const Command& c, int limit);
// "--limit must be 1-<most>" for the page's own bound.
Result<> checkLimit(const Command& c, const pageFlags& page);

// A number flag that must lie between two bounds, so that its name and its
// bounds are written once: `bind` makes the flag, `check` says
// "--<name> must be <least>-<most>" for a value outside them.
struct boundedInt {
  std::string_view name;
  int least, most;

  Flag& bind(Command& c, int& value, std::string help) const;
  Result<> check(const Command& c, int value) const;
};

// --month, --from and --to.
struct periodFlags {
  std::string month, from, to;
};
void bindPeriod(Command& c, periodFlags& f);
// The month's check, then the range's.
Result<> checkPeriod(const Command& c, const periodFlags& f);
// "--month must be YYYY-MM" for a non-empty text that is not a month.
Result<> checkMonth(const Command& c, std::string_view flag, std::string_view value);
// "--<flag> must be YYYY-MM-DD" for a non-empty text that is not a date.
Result<> checkDate(const Command& c, std::string_view flag, std::string_view value);
// "--from and --to must be YYYY-MM-DD".
Result<> checkRange(const Command& c, std::string_view from, std::string_view to);
// "--<flag> must be YYYY-MM-DD" for any text that is not a date, "" included
// (a date flag that was given must say a date).
Result<> requireDate(const Command& c, std::string_view flag, std::string_view value);
// oneOfFlag for a non-empty value.
Result<> checkChoice(const Command& c, std::string_view flag, std::string_view value,
                     const std::vector<std::string>& choices);

// What the user handed over (a file, stdin, a JSON text) that cannot be used
// is a usage error of the command: `TRY(kit::asUsage(c, read()))`. With
// `what`, its message reads "<what>: <why>".
template <class T>
Result<T> asUsage(const Command& c, Result<T> r, std::string_view what = {}) {
  if (r) return r;
  if (what.empty()) return fail(usageError(c, r.error()));
  return fail(usagef(c, "{}: {}", what, r.error().message()));
}
template <class T>
Result<T> asUsage(const Command& c, std::expected<T, std::string> r) {
  if (r) return std::move(*r);
  return fail(usageError(c, r.error()));
}

// The first failure of checks already made, in the order given.
inline Result<> firstFailure(std::initializer_list<Result<>> checks) {
  for (const Result<>& r : checks)
    if (!r) return r;
  return {};
}

// ---- Dates ----

// The local date "YYYY-MM-DD" and month "YYYY-MM" of now.
std::string today();
std::string thisMonth();
// The month a listing shows: `month`, else this month when no narrowing flag
// (`others`) is given, else "" (no month filter).
std::string effectiveMonth(std::string_view month, std::initializer_list<std::string_view> others);

// ---- Exact sums of decimal texts ----

// Sums amounts in millionths (128-bit), so that a column of decimal texts adds
// up exactly; a text that is not a plain decimal counts as nothing.
class decimalSum {
 public:
  void add(std::string_view amount, bool negate = false);
  // Two decimals, half away from zero ("-0.00" never appears).
  std::string text() const;

 private:
  __int128 millionths_ = 0;
};

// ---- The resource a group manages ----

struct resource {
  std::string noun;  // "expense", "income", "planned": in questions and lines
  std::string path;  // the collection's route: "expenses"
  std::string item;  // the key of one item in an answer: "expense"
  // The question before a delete; "Delete %d %s item(s)?" when empty.
  std::string confirm = {};
  // The noun whose names stand for an item on the command line ("Groceries"
  // for a category); ids only when none.
  const cmd::noun* names = nullptr;
  // The line of each id a delete removed ("{}" is the id); "Deleted {}" when
  // empty. An undo hint follows when the answer has one.
  std::string deleted = {};

  // The route of one item: the id as one escaped path segment, so that no id
  // can reach another route. "." and ".." would still climb out of the
  // collection once a URL is normalised, and a blank id names the collection
  // itself: those are usage errors.
  Result<std::string> itemPath(const Command& c, std::string_view id) const;
  std::string confirmText(size_t count) const;
  std::string deletedLine(std::string_view id) const;
};

// "id X · undo: budgora undo B" (or without the undo part).
std::string idAndUndo(std::string_view id, const jsonx::Value& answer);

// The id as a table shows it: at a colour terminal an id longer than 8
// characters is cut to its first 8 and dimmed.
cell idCell(const ui::Term& t, std::string_view id);

// ---- Bodies of add and edit ----

// Builds a JSON body from the flags that were given: on add a flag counts when
// its text is not empty (or the switch is on); on edit when it was given on the
// command line, and a blank text then clears the field with null.
class body {
 public:
  body(const Command& c, bool edit) : c_(c), edit_(edit) {}

  bool edit() const { return edit_; }
  const Command& command() const { return c_; }
  bool given(std::string_view flag) const;
  // A text field, when not empty and (on edit) given.
  body& text(std::string_view flag, const std::string& value, std::string_view key);
  // A text field exactly as given, blank included (the service judges it).
  body& raw(std::string_view flag, const std::string& value, std::string_view key);
  // A given text, or null when it is blank (a note).
  body& nullable(std::string_view flag, const std::string& value, std::string_view key);
  // `value` under `key` when the switch was given and is on.
  body& whenOn(std::string_view flag, bool on, std::string_view key, jsonx::Value value);
  // `value` under `key`, when the flag was given at all.
  body& whenGiven(std::string_view flag, std::string_view key, jsonx::Value value);
  // A given date flag, which must be a date ("" fails too).
  body& date(std::string_view flag, const std::string& value, std::string_view key);
  // A given flag whose value must be one of `choices` ("" fails too).
  body& oneOf(std::string_view flag, const std::string& value, std::string_view key,
              const std::vector<std::string>& choices);
  // `value` under `key` unconditionally (a later rule overwrites an earlier one).
  body& set(std::string_view key, jsonx::Value value);
  bool failed() const { return err_.has_value(); }
  // A word resolved to an id by `resolve`; "none" or blank clears it on edit.
  body& ref(std::string_view flag, const std::string& word, std::string_view key,
            const std::function<Result<std::optional<std::string>>(std::string_view)>& resolve);
  // A non-empty, given word resolved to an id.
  body& id(std::string_view flag, const std::string& word, std::string_view key,
           const std::function<Result<std::string>(std::string_view)>& resolve);
  body& check(Result<> r);
  // The usage error `msg` of the command, when there is no failure yet (a
  // group's own rule refusing a value).
  body& refuse(std::string_view msg);
  // A given day: null when blank or "none" (any case); otherwise it must be a
  // date, else "--<flag> must be YYYY-MM-DD or none".
  body& dateOrNone(std::string_view flag, const std::string& value, std::string_view key);

  // The body, or the first failure met while building it.
  Result<jsonx::Object> take();
  // `take`, refusing an edit that would send nothing.
  Result<jsonx::Object> takeChange();

 private:
  const Command& c_;
  bool edit_;
  jsonx::Object o_;
  mutable std::optional<Err> err_;
};

// ---- Scaffolds ----

// The run function of a command that runs on the root context with no
// time-out of its own (a person may take minutes in the browser, and Ctrl-C
// ends the wait): its app made as every command's, whose failure is returned
// as it is, then every failure of the body classified.
RunFn onRoot(runner body);

// The success line of a write from its answer.
using doneFn = std::function<void(const Context&, const app&, const jsonx::Value&)>;

// Sends a write with its spinner and prints its done line (or the answer).
Result<> write(const Context& ctx, app& a, std::string_view label, std::string_view method,
               std::string_view path, Body payload, const doneFn& done);

// Deletes every id after `confirm`, side by side, reporting under "deleted"
// with "Deleted <id> · <undo hint>".
Result<> deleteMany(const Context& ctx, app& a, const Command& c, const resource& r, bool yes,
                    const std::vector<std::string>& ids);
// The command "delete <id>..." (alias "rm", --yes/-y) running `deleteMany`;
// `use` names the argument its own way ("delete <chat_id>...").
std::unique_ptr<Command> deleteManyCmd(const resource& r, std::string shortHelp,
                                       std::string use = "delete <id>...");

// --yes/-y ("do not ask for confirmation"), owned by the command.
bool& yesFlag(Command& c);

// --timeout with its default, owned by the command: the run wrapper reads it
// from the command line, so no verb keeps it.
void timeoutFlag(Command& c, std::chrono::minutes byDefault,
                 std::string help = "give up after this long");

// Sends DELETE to `path` after `confirm` asks `question`, with the spinner
// "Deleting", and prints `done` (or the answer with --json).
Result<> deleteOne(const Context& ctx, app& a, const Command& c, bool yes,
                   std::string_view question, std::string_view path, const doneFn& done);

// Several reads side by side under one spinner, with any lookups the printer
// needs (`beside`): the answers in the order of `paths`, or the first failure
// in that order.
Result<std::vector<jsonx::Value>> loadAll(const Context& ctx, const app& a, std::string_view label,
                                          const std::vector<std::string>& paths,
                                          const std::vector<std::function<void()>>& beside = {});

// A listing run: the spinner over the list request and any lookups started
// beside it (`beside`, joined before the answer is read), one page or every
// page (`--all`, written page by page with --json), then `show`.
struct listing {
  std::string label;  // "Loading expenses"
  std::string path;   // with its query
  const pageFlags* page = nullptr;
  std::vector<std::function<void()>> beside;
};
Result<> list(const Context& ctx, app& a, const listing& l,
              const std::function<void(const jsonx::Value&)>& print);
// A gathering listing run: the pages `g` asks for, with `beside` joined
// before the answer is read, as one document {"items": [...]}; then `show`.
Result<> gather(const Context& ctx, const app& a, std::string_view label, std::string_view path,
                const gatherFlags& g, const std::vector<std::function<void()>>& beside,
                const std::function<void(const jsonx::Value&)>& print);

// ---- Detail views ----

// Label/value rows with every label padded to `width` display cells; each
// value is a cell, so it stays on its row.
struct detail {
  int width;
  std::vector<std::pair<std::string, cell>> rows;

  detail& row(std::string label, cell value) {
    rows.emplace_back(std::move(label), std::move(value));
    return *this;
  }
  void print(const ui::Term& t) const;
};

// ---- Jobs in flight ----

// The app's worker pool, for jobs that are not requests of `parallel`.
inline constexpr int kMaxInFlight = cmd::kMaxInFlight;
inline void bounded(int count, int width, const std::function<void(int)>& job) {
  app::bounded(count, width, job);
}

}  // namespace budgora::cmd::kit
