// The run context every command body works in, and the wrapper that runs a
// body: it makes the `app` (API URL, HTTP client, credential store, token
// session, the two output streams and their Terms), gives the body a context
// with the command's time-out and turns whatever error comes back into the one
// error record.
//
// A command that talks to the service sets its run function like this:
//
//   c->run(run([&f](const Context& ctx, app& a, Command& cmd,
//                   std::vector<std::string> args) -> Result<> {
//     auto v = TRY(a.load(ctx, "Loading", "GET", "expenses" + query("month", f.month)));
//     return a.show(v, [&] { printExpenses(a, v); });
//   }));
#pragma once

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/refs.h"
#include "auth/session.h"
#include "cli/command.h"
#include "cli/duration.h"
#include "core/context.h"
#include "core/err.h"
#include "format/text.h"
#include "httpclient/httpclient.h"
#include "jsonx/jsonx.h"
#include "store/store.h"
#include "ui/ui.h"

namespace budgora::cmd {

// The page size of `paged` with "all".
inline constexpr int kAllPageSize = 200;

// What a request sends: nothing, bytes as they are (raw JSON text included), or
// a value encoded as JSON.
struct Raw {
  std::string bytes;
};
class Body {
 public:
  Body() = default;  // no body
  Body(Raw r) : kind_(Kind::Raw), raw_(std::move(r.bytes)) {}
  Body(jsonx::Value v) : kind_(Kind::Value), value_(std::move(v)) {}
  Body(jsonx::Object o) : kind_(Kind::Value), value_(std::move(o)) {}

  bool empty() const { return kind_ == Kind::None; }
  // The bytes to send; nullopt when there is no body.
  std::optional<std::string> bytes() const;

 private:
  enum class Kind { None, Raw, Value };
  Kind kind_ = Kind::None;
  std::string raw_;
  jsonx::Value value_;
};

// A successful answer of `send` (any other status is an error).
struct Answer {
  std::string body;  // at most kMaxAnswer bytes (a longer answer is an error)
  httpclient::Headers headers;
  int status = 0;
};

// A JSON document as text in pieces of about a megabyte: a long one grows
// without ever being copied whole.
using jsonText = std::vector<std::string>;

// One request as the request layer sends it, for a stub transport.
struct call {
  std::string method;
  std::string url;
  std::optional<std::string> body;
};
using Transport = std::function<Result<Answer>(const Context&, const call&)>;

// What a run has changed, for a failure after it to say. A tool call is a
// POST whatever the tool does, so it counts only when its answer shows a
// change; every other write the service took counts.
struct runChanges {
  std::atomic<bool> made{false};
  // A tool was called; the session's record of writes then says nothing.
  std::atomic<bool> toolCalled{false};
};

// Whether an answered tool call changed data: a write answers with the id of
// the change batch that undoes it.
bool toolChanged(const jsonx::Object& toolAnswer);

// One job of `parallel`: its value, or its error.
struct outcome {
  std::optional<jsonx::Value> v;
  std::optional<Err> err;
};

// One job of `parallel` (context, index) and the success line of `reportMany`.
using Job = std::function<Result<jsonx::Value>(const Context&, int)>;
using LineFn = std::function<std::string(const std::string& id, const jsonx::Value& v)>;

struct app {
  std::string apiURL;  // no trailing "/"
  httpclient::Client http;
  std::shared_ptr<store::Store> store;
  std::shared_ptr<auth::Session> session;
  // The command's output and error streams (`stdout` and `stderr` are macros).
  std::ostream* stdOut = nullptr;
  std::ostream* stdErr = nullptr;
  ui::Term out;
  ui::Term errs;
  // Where `confirm` reads the answer; a handle of -1 is not a terminal.
  std::istream* in = nullptr;
  int inFd = -1;
  // The global switches, as parsed for this run.
  bool json = false;
  bool quiet = false;
  // When set, every request goes here instead of through the session and the
  // network (tests of commands run in-process).
  Transport transport = nullptr;
  // The lists names are resolved against, shared by copies of this app so
  // that one run fetches each list once.
  std::shared_ptr<runCache> cache = newRunCache();
  // Shared by copies too, like the cache.
  std::shared_ptr<runChanges> changes = std::make_shared<runChanges>();
  // Records that an answered tool call changed data.
  void noteToolAnswer(const jsonx::Object& toolAnswer) const;
  // Whether this run has changed data so far.
  bool changedData() const;

  // ---- Messages on the error stream ----
  //
  // Each message is cleaned to one line before it is styled, as are the
  // success lines of `done`: they often quote what the service sent.

  // A style of the error Term (&ui::Term::Note, &ui::Term::Warn, ...).
  using Style = std::string (ui::Term::*)(std::string_view) const;
  // Nothing when quiet; else the message (styled when `errs` has colour).
  void noteText(Style style, std::string_view msg) const;
  // `noteText` with the Note style: a dim "·" and dim text, bare without colour.
  void infoText(std::string_view msg) const;
  // Always shown: "! msg" with colour, "budgora: warning: msg" without.
  void warnText(std::string_view msg) const;
  template <class... A>
  void note(Style style, fmt::format_string<A...> f, A&&... a) const {
    noteText(style, fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  void info(fmt::format_string<A...> f, A&&... a) const {
    infoText(fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  void warn(fmt::format_string<A...> f, A&&... a) const {
    warnText(fmt::format(f, std::forward<A>(a)...));
  }
  // A spinner on the error Term; one that shows nothing when quiet. Stop it.
  ui::Spinner spin(std::string_view label) const;

  // ---- Requests (all authorised through the session) ----

  // The answer of a 2xx; every other status is an error (auth::HTTPError, or
  // auth::ErrRefused after a replaced token). A change whose request went out
  // but whose answer did not come back fails with ErrMaybeSaved on its chain.
  Result<Answer> send(const Context& ctx, std::string_view method, std::string_view path,
                      const Body& body = {}) const;
  // One request through the session or the stub transport, as it failed.
  Result<Answer> transfer(const Context& ctx, std::string_view method, std::string_view path,
                          const Body& body) const;
  // `send`, decoded; an empty answer is {"ok": true}.
  Result<jsonx::Value> fetch(const Context& ctx, std::string_view method, std::string_view path,
                             const Body& body = {}) const;
  // `fetch` with a spinner showing `label`.
  Result<jsonx::Value> load(const Context& ctx, std::string_view label, std::string_view method,
                            std::string_view path, const Body& body = {}) const;
  // Hands each page's items to `take` (which may move them) until the last
  // page, or until `take` returns false.
  Result<> eachPage(const Context& ctx, std::string_view path, int pageSize,
                    const std::function<bool(jsonx::Array&)>& take) const;
  // Every item of a paged list, `pageSize` at a time; at most `most` when > 0.
  Result<jsonx::Array> pageAll(const Context& ctx, std::string_view path, int pageSize,
                               int most) const;
  // One page (the person's cursor sent as one query value), or with `all` every page as
  // {"items": [...], "nextCursor": null}.
  Result<jsonx::Value> page(const Context& ctx, std::string_view path, int pageSize, bool all,
                            std::string_view cursor, int allPageSize = kAllPageSize) const;
  // What `emit` prints for `page` with `all`, made page by page: the values
  // are dropped as soon as they are written, so a long list costs about its
  // printed size in memory rather than several times it.
  Result<jsonText> allPagesJSON(const Context& ctx, std::string_view path,
                                int pageSize = kAllPageSize) const;
  // `page` with a spinner showing `label`.
  Result<jsonx::Value> paged(const Context& ctx, std::string_view label, std::string_view path,
                             int pageSize, bool all, std::string_view cursor) const;
  // Asks "[y/N]" at a terminal; elsewhere --yes is needed.
  Result<> confirm(const Command& c, bool yes, std::string_view question) const;
  // Runs `count` jobs, at most 8 at once; outcomes in index order.
  std::vector<outcome> parallel(const Context& ctx, std::string_view label, int count,
                                const Job& job) const;
  // The one worker pool: job(0) ... job(count - 1), started in index order,
  // with at most `width` (clamped to 1-kMaxInFlight) running at once; returns
  // when every job has. A job must not throw.
  static void bounded(int count, int width, const std::function<void(int)>& job);
  // Runs a few unrelated pieces of work side by side (a request and the
  // lookups its printer needs) and returns when all have; no spinner.
  static void together(const std::vector<std::function<void()>>& work);
  // Prints the successes and failures of `parallel`; a Silent record when any failed.
  Result<> reportMany(const std::vector<std::string>& ids, const std::vector<outcome>& outcomes,
                      std::string_view key, const LineFn& line) const;

  // ---- Output ----

  // The success line of a write and, when not empty, its detail line.
  void done(std::string_view line, std::string_view detail = {}) const;
  // The service's answer re-keyed to snake_case, as one document on stdout.
  Result<> emit(const jsonx::Value& v) const;
  // A document already written as JSON text, on stdout.
  Result<> emitText(const jsonText& doc) const;
  // `emit` with --json; otherwise the printer.
  Result<> show(const jsonx::Value& v, const std::function<void()>& printer) const;
  // The formatters that print on the output Term.
  void moreLine(const jsonx::Value& page, std::string_view text) const;
  void printTwoCol(const std::vector<std::pair<std::string, cell>>& rows) const;

  // ---- Names and ids (cmd/refs.cpp) ----
  //
  // The lists behind these are fetched once per run; a failed fetch is kept
  // and every later caller gets the same error. Each resolver trims the word,
  // and fails with a usage error that names what the person has.

  // The run's list of a noun, fetched once (every caller shares the answer).
  const Result<jsonx::Array>& names(const Context& ctx, const noun& n) const;
  // The id a word names, or a usage error that says what the person has.
  Result<std::string> resolve(const Context& ctx, const Command& c, const noun& n,
                              std::string_view word) const;
  // `resolve`, with nullopt for a blank word or "none" (the caller clears the link).
  Result<std::optional<std::string>> resolveRef(const Context& ctx, const Command& c, const noun& n,
                                                std::string_view word) const;

  const Result<jsonx::Array>& categories(const Context& ctx) const;
  Result<std::string> categoryID(const Context& ctx, const Command& c, std::string_view word) const;
  // Category id -> the category object; empty when the list cannot be had.
  std::map<std::string, jsonx::Value> categoryByID(const Context& ctx) const;
  // The user's main currency code, or "" when it cannot be had.
  std::string mainCurrency(const Context& ctx) const;
  const Result<jsonx::Array>& accounts(const Context& ctx) const;
  Result<std::string> accountID(const Context& ctx, const Command& c, std::string_view word) const;
  // nullopt for a blank word or "none" (the caller clears or omits the link).
  Result<std::optional<std::string>> accountRef(const Context& ctx, const Command& c,
                                                std::string_view word) const;
  // The name of the account with exactly this id, or "".
  std::string accountName(const Context& ctx, std::string_view id) const;
  const Result<jsonx::Array>& people(const Context& ctx) const;
  Result<std::string> personID(const Context& ctx, const Command& c, std::string_view word) const;
  Result<std::string> subscriptionID(const Context& ctx, const Command& c,
                                     std::string_view word) const;
  const Result<jsonx::Array>& allAssets(const Context& ctx) const;
  Result<std::string> assetID(const Context& ctx, const Command& c, std::string_view word) const;
};

// The handle is valid and is a terminal.
bool isTerminalFile(int fd);

// A command body.
using runner = std::function<Result<>(const Context&, app&, Command&, std::vector<std::string>)>;

// The app for this command; its errors are already records (code 2 or 5).
Result<app> newApp(const Command& c);

// How `run` makes a command's app: `newApp`, unless a test put its own maker in
// place (an app printing into strings, with a stub `transport`), so that a
// command can be run in-process without a service.
using AppFactory = std::function<Result<app>(const Command&)>;
Result<app> makeApp(const Command& c);
// Puts `f` in place for its lifetime, then restores the previous maker.
class scopedAppFactory {
 public:
  explicit scopedAppFactory(AppFactory f);
  ~scopedAppFactory();
  scopedAppFactory(const scopedAppFactory&) = delete;
  scopedAppFactory& operator=(const scopedAppFactory&) = delete;

 private:
  AppFactory previous_;
};
// The API URL from --api-url, BUDGORA_API_URL or the default, checked and
// normalised (no trailing "/", no user information).
Result<std::string> resolveAPIURL(std::string_view flagValue);
// "localhost" in any case, or a loopback IP literal (127.0.0.0/8, ::1).
bool isLoopback(std::string_view host);
// The run function of a command whose body talks to the service.
RunFn run(runner body);

// The most jobs `app::bounded` keeps in flight.
inline constexpr int kMaxInFlight = 32;

// The service's base URL when neither --api-url nor BUDGORA_API_URL is given.
inline constexpr std::string_view kDefaultAPIURL = "https://api.budgora.com";

// The time-out of a wrapped command without a usable --timeout.
inline constexpr std::chrono::seconds kDefaultTimeout{120};
// The time-out `run` gives the body: the command's --timeout when it parses and
// is positive, else kDefaultTimeout.
std::chrono::nanoseconds timeoutFor(const Command& c);

}  // namespace budgora::cmd
