// One client's requests: the handshake and discovery answered at once, in
// the order they came; tool listings and calls run on the pool, answered in
// the order they finish, each under its own context so that a cancellation
// reaches the request in flight.
#include "cmd/mcp/server.h"

#include <fmt/format.h>

#include <algorithm>

#include "app/classify.h"
#include "core/quote.h"
#include "core/text.h"
#include "output/output.h"

namespace budgora::cmd::mcp {

namespace {

// Each line from the client enters at `handle`, which parses it and passes it to `notification` or
// `request`. What needs no service is answered there and then; a tool listing or call goes to
// `later`, which enters its id in `running_` and queues a job that calls `answer` and writes the
// line it returns. Jobs share the lazily made app, the cached catalogue and the writer. `mu_`
// guards `running_`, where a cancellation and the job it is meant for meet. An empty line from a
// job means that there is nothing to write.
constexpr auto kCatalogueLife = std::chrono::minutes(5);

// An implementation-defined code: the service could not be asked.
constexpr int kServiceError = -32000;

}  // namespace

// The lock is held through the load, so requests that arrive together wait for one fetch instead
// of each starting their own. A failed load returns from TRY before anything is stored, and the
// next caller tries again.
Result<agents::Catalogue> CatalogueCache::get(const Context& ctx, const app& a) {
  std::lock_guard lock(mu_);
  // Taken before the load, so the catalogue's age includes the time the fetch took. A copy 4:59
  // old is still served; at exactly 5:00 it is fetched anew.
  const auto now = std::chrono::steady_clock::now();
  if (cached_ && now - at_ < kCatalogueLife) return *cached_;
  cached_ = TRY(agents::loadCatalogue(ctx, a));
  at_ = now;
  return *cached_;
}

Result<const app*> LazyApp::get() {
  // The outcome is settled once, whichever way it goes: a failure is kept in `err_` and handed to
  // later callers without calling `make_` again.
  std::call_once(once_, [&] {
    auto made = make_();
    if (made)
      app_.emplace(std::move(*made));
    else
      err_ = made.error();
  });
  if (err_) return fail(*err_);
  // Points into `app_`, which is not replaced once made, so the pointer holds for as long as this
  // LazyApp does.
  return &*app_;
}

// `c` and `out` are kept by reference and must outlive the server. `pool_` reads its width from
// `opt_`, not from the moved-from `o`, so `opt_` has to stay declared before it.
Server::Server(const Context& root, std::function<Result<app>()> makeApp, const Command& c,
               Options o, Writer& out, std::function<bool()> halted)
    : root_(root.withCancel()),
      app_(std::move(makeApp)),
      cmd_(c),
      opt_(std::move(o)),
      out_(out),
      halted_(std::move(halted)),
      pool_(opt_.concurrency) {}

bool Server::stopping() const { return stopped_ || root_.done() || out_.broken() || halted_(); }

void Server::cancelAll() {
  stopped_ = true;
  root_.cancel();
  std::lock_guard lock(mu_);
  // Entries are marked, not removed: each job erases its own when it ends and reads the mark at
  // that moment.
  for (auto& [id, r] : running_) {
    r.cancelled = true;
    r.ctx.cancel();
  }
}

void Server::handle(LineReader::Line line) {
  // The line was not parsed, so there is no id to answer under.
  if (line.tooLong) {
    out_.write(errorLine({}, kInvalidRequest, "the message is longer than 16 MiB"));
    return;
  }
  if (trimASCII(line.text).empty()) return;
  Message m = parseMessage(line.text);
  switch (m.kind) {
    case Message::Kind::Invalid:
      out_.write(errorLine(m.id, m.code, m.error));
      return;
    case Message::Kind::Response:
      return;  // this server sends no requests: nothing waits for an answer
    case Message::Kind::Notification:
      return notification(m);
    case Message::Kind::Request:
      return request(m);
  }
}

void Server::notification(const Message& m) {
  if (m.method == "notifications/initialized") return;
  if (m.method != "notifications/cancelled") return;
  const jsonx::Value& id = jsonx::Get(m.params, "requestId");
  if (id.isNull()) return;
  std::lock_guard lock(mu_);
  // The key must come from `idKey`, as in `later`. An id that is unknown or already finished is
  // ignored, since a cancellation may cross with the answer.
  auto it = running_.find(idKey(id));
  if (it == running_.end()) return;
  // Both are needed: the context stops the work, and the mark withholds the answer. The context
  // alone would not tell a cancellation from a time-out, which is answered.
  it->second.cancelled = true;
  it->second.ctx.cancel();
}

void Server::request(const Message& m) {
  // A stateless request carries its own envelope, so this branch neither reads nor sets
  // `initialized_`. The envelope is checked before the method: a bad one is the error reported
  // even if the method is unknown too.
  if (isStateless(m)) {
    if (auto bad = checkEnvelope(m.params)) {
      out_.write(errorLine(m.id, bad->code, bad->message, bad->data));
      return;
    }
    if (m.method == "server/discover") {
      out_.write(resultLine(m.id, discoverResult(opt_.info)));
      return;
    }
    if (m.method == "tools/list" || m.method == "tools/call") return later(m, true);
    if (m.method == "ping") {
      out_.write(resultLine(m.id, stateless(jsonx::Object())));
      return;
    }
    out_.write(errorLine(m.id, kMethodNotFound, "Method not found: " + m.method));
    return;
  }
  if (m.method == "initialize") {
    const jsonx::Value& asked = jsonx::Get(m.params, "protocolVersion");
    if (!asked.isString()) {
      out_.write(errorLine(m.id, kInvalidParams, "initialize needs params.protocolVersion"));
      return;
    }
    // A plain bool is enough because `request` alone touches it and pool jobs do not.
    initialized_ = true;
    out_.write(resultLine(m.id, initializeResult(opt_.info, negotiate(*asked.asString()))));
    return;
  }
  if (m.method == "ping") {
    out_.write(resultLine(m.id, jsonx::Object()));
    return;
  }
  if (!initialized_) {
    out_.write(errorLine(m.id, kInvalidRequest,
                         "not initialised: send initialize first, or name the protocol version "
                         "2026-07-28 in _meta"));
    return;
  }
  if (m.method == "tools/list" || m.method == "tools/call") return later(m, false);
  out_.write(errorLine(m.id, kMethodNotFound, "Method not found: " + m.method));
}

void Server::later(const Message& m, bool isStateless) {
  // The id is registered before the job is queued, so a cancellation also finds a request still
  // waiting its turn. The time-out starts here too: of 10 minutes, a job that queued for 4 has 6
  // left to run.
  const std::string key = idKey(m.id);
  Context ctx = root_.withTimeout(opt_.callTimeout);
  {
    std::lock_guard lock(mu_);
    // `emplace` leaves an existing entry alone, so a duplicate id is refused while the first
    // request goes on and can still be cancelled.
    if (!running_.emplace(key, Running{ctx, false}).second) {
      out_.write(errorLine(m.id, kInvalidRequest,
                           "Invalid Request: the id " + key + " is in use by a request in flight"));
      return;
    }
  }
  // The message is captured by copy, because the caller's is gone by the time a worker runs this.
  auto job = [this, m, key, ctx, isStateless] {
    // One that waited past its time-out still gets its answer: "timed out".
    std::string line = ctx.cancelled() ? std::string() : answer(ctx, m, isStateless);
    bool cancelled;
    {
      // Reading the mark and erasing the entry under one lock makes the decision final: a later
      // cancellation finds nothing. The id is also free before the answer goes out, so the client
      // may reuse it on reading the answer.
      std::lock_guard lock(mu_);
      cancelled = running_.at(key).cancelled;
      running_.erase(key);
    }
    ctx.cancel();
    // A cancelled request is not answered: the client has stopped waiting.
    if (!cancelled && !line.empty()) out_.write(std::move(line));
  };
  // False means the server is stopping and the job will not run, so its entry is removed here and
  // no answer is written.
  if (!pool_.submit(std::move(job), m.bytes, [this] { return stopping(); })) {
    std::lock_guard lock(mu_);
    running_.erase(key);
  }
}

std::string Server::answer(const Context& ctx, const Message& m, bool isStateless) {
  // An exception that left the job would skip the erase in `later` and keep the id in use; here it
  // becomes an answer.
  try {
    return m.method == "tools/list" ? listTools(ctx, m, isStateless)
                                    : callTool(ctx, m, isStateless);
  } catch (const std::exception& e) {
    return errorLine(m.id, kInternalError, std::string("internal error: ") + e.what());
  }
}

std::string Server::reply(const Message& m, jsonx::Value result, bool isStateless) {
  return resultLine(m.id, isStateless ? stateless(std::move(result)) : std::move(result));
}

Result<std::pair<const app*, agents::Catalogue>> Server::catalogue(const Context& ctx) {
  const app* a = TRY(app_.get());
  agents::Catalogue c = TRY(catalogue_.get(ctx, *a));
  warnUnknownNames(*a, c);
  return std::pair{a, std::move(c)};
}

void Server::warnUnknownNames(const app& a, const agents::Catalogue& c) {
  // Checked against the whole catalogue of the first request to get one. `history` and `undo` are
  // this server's own tools and so would not be found there.
  std::call_once(warned_, [&] {
    for (const std::string& name : opt_.policy.only) {
      const bool own = name == "history" || name == "undo";
      const bool known = own || std::ranges::any_of(
                                    c.tools, [&](const agents::Tool& t) { return t.name == name; });
      if (!known) a.warn("--tools names {}, which the service does not offer", quote(name));
    }
  });
}

std::string Server::listTools(const Context& ctx, const Message& m, bool isStateless) {
  auto got = catalogue(ctx);
  if (!got) {
    // Empty tells `later` to write nothing. Other failures become a protocol error here, whereas
    // `callTool` reports the same failure as a tool result.
    if (ctx.cancelled()) return {};
    const output::Error rec = classify(got.error());
    return errorLine(m.id, kServiceError,
                     rec.Hint.empty() ? rec.Msg : rec.Msg + " (" + rec.Hint + ")",
                     jsonx::Get(rec.Doc(), "error"));
  }
  const std::vector<Served> tools = servedTools(got->second, opt_.policy);
  auto offset = parseCursor(jsonx::Get(m.params, "cursor"), tools.size());
  if (!offset) return errorLine(m.id, kInvalidParams, "Invalid params: unknown cursor");
  return resultLineText(m.id, toolsPageText(tools, *offset, opt_.pageSize, isStateless));
}

std::string Server::callTool(const Context& ctx, const Message& m, bool isStateless) {
  const jsonx::Value& name = jsonx::Get(m.params, "name");
  if (!name.isString())
    return errorLine(m.id, kInvalidParams, "Invalid params: tools/call needs the tool's name");
  const jsonx::Value& given = jsonx::Get(m.params, "arguments");
  // Missing or null arguments count as an empty object; an array or a string is refused. These
  // checks come before the catalogue, so a malformed call costs no fetch.
  if (!given.isNull() && !given.isObject())
    return errorLine(m.id, kInvalidParams, "the arguments must be a JSON object");
  const jsonx::Object args = given.isObject() ? *given.asObject() : jsonx::Object();
  const std::string& tool = *name.asString();

  auto got = catalogue(ctx);
  if (!got)
    return ctx.cancelled() ? std::string() : reply(m, failedResult(got.error()), isStateless);
  const app& a = *got->first;
  const agents::Catalogue& c = got->second;
  const std::vector<Served> served = servedTools(c, opt_.policy);
  auto it = std::ranges::find_if(served, [&](const Served& s) { return s.name == tool; });
  if (it == served.end()) {
    // A second look under a default policy tells a tool that is held back from one that does not
    // exist. With `readOnly` set and `only` empty the cause is certain; otherwise the message
    // names both flags.
    const std::vector<Served> every = servedTools(c, Policy{});
    const bool hidden = std::ranges::any_of(every, [&](const Served& s) { return s.name == tool; });
    if (hidden)
      return errorLine(m.id, kInvalidParams,
                       fmt::format("the tool {} is not served here ({})", quote(tool),
                                   opt_.policy.readOnly && opt_.policy.only.empty()
                                       ? "it may change data, and this server is read-only"
                                       : "left out by --tools or --read-only"));
    return errorLine(
        m.id, kInvalidParams,
        fmt::format("no tool named {}; run `budgora tools` for the list", quote(tool)));
  }
  jsonx::Value result;
  if (it->origin != Origin::Service) {
    result = runOwn(ctx, a, *it, args);
  } else {
    auto answer = agents::callTool(ctx, a, tool, args, "");
    result = answer ? toolResult(*answer) : failedResult(answer.error());
  }
  // A cancellation during the call discards the result, but does not take back what the tool
  // already changed.
  if (ctx.cancelled()) return {};
  return reply(m, std::move(result), isStateless);
}

}  // namespace budgora::cmd::mcp
