// "/__sandbox/": the control surface over HTTP, for the executable. Described
// in sandbox/README.md.
#include <chrono>

#include "sandbox/control.h"
#include "sandbox/router.h"

namespace budgora::sandbox {
namespace {

// Takes no lock, so it can be called with or without the state's mutex held.
void ok(Call& c) {
  jsonx::Object d;
  d.set("ok", true);
  sendJSON(c.res, 200, std::move(d));
}

// Gives every refused control request the same shape: status 400, code VALIDATION and the message
// of the failed step.
void badRequest(Call& c, const Err& e) { sendAPIError(c.res, 400, "VALIDATION", e.message()); }

// seedState changes nothing when it fails, so a 400 here means the earlier state still stands.
void seed(Call& c) {
  auto doc = jsonObjectBody(c.req);
  if (!doc) return badRequest(c, doc.error());
  if (auto r = seedState(c.st, *doc); !r) return badRequest(c, r.error());
  ok(c);
}

// Without "expenses" the count is 0, and without "seed" the seed is 1, so repeated calls that
// leave it out use the same seed.
void generate(Call& c) {
  auto doc = jsonObjectBody(c.req);
  if (!doc) return badRequest(c, doc.error());
  auto count = intMember(*doc, "expenses", 0);
  auto seed = intMember(*doc, "seed", 1);
  if (!count) return badRequest(c, count.error());
  if (!seed) return badRequest(c, seed.error());
  // A negative seed wraps to a large unsigned value, -1 to 18446744073709551615, and so still
  // names one fixed seed.
  auto made = generateExpenses(c.st, *count, static_cast<uint64_t>(*seed));
  if (!made) return badRequest(c, made.error());
  jsonx::Object d;
  d.set("count", *made);
  sendJSON(c.res, 200, std::move(d));
}

// ledgerState locks the mutex itself, so none is taken here.
void ledger(Call& c) { sendJSON(c.res, 200, ledgerState(c.st)); }

void fault(Call& c) {
  auto doc = jsonObjectBody(c.req);
  if (!doc) return badRequest(c, doc.error());
  auto f = faultFromJSON(*doc);
  if (!f) return badRequest(c, f.error());
  jsonx::Object d;
  // The id returned here is what the caller puts in the DELETE path to remove this fault.
  d.set("id", addFault(c.st, std::move(*f)));
  sendJSON(c.res, 200, std::move(d));
}

void clearFaults(Call& c) {
  {
    std::lock_guard lock(c.st.mu);
    c.st.faults.clear();
  }
  ok(c);
}

void removeFault(Call& c) {
  const std::string& want = c.captures.at(0);
  std::lock_guard lock(c.st.mu);
  // Ids are compared as text, so the path needs no parsing: "abc" or "07" matches no id and ends
  // in the 404.
  auto n =
      std::erase_if(c.st.faults, [&](const FaultEntry& e) { return std::to_string(e.id) == want; });
  if (n == 0) return sendAPIError(c.res, 404, "NOT_FOUND", "no such fault");
  ok(c);
}

// Answers both the GET and the POST route. The offset and the time are read under one lock, so
// they belong together.
void clockAnswer(Call& c) {
  jsonx::Object d;
  {
    std::lock_guard lock(c.st.mu);
    d.set("offsetSeconds", static_cast<int64_t>(c.st.clockOffset.count()));
    d.set("now", rfc3339(c.st.now()));
  }
  sendJSON(c.res, 200, std::move(d));
}

// Advances add up: 60 and then 30 leaves the offset 90 seconds further on. An absent member adds
// 0, and a negative one moves the clock back.
void clock(Call& c) {
  auto doc = jsonObjectBody(c.req);
  if (!doc) return badRequest(c, doc.error());
  auto by = intMember(*doc, "advanceSeconds", 0);
  if (!by) return badRequest(c, by.error());
  {
    // The block releases the mutex before clockAnswer locks it again; holding a non-recursive
    // mutex across that call would deadlock.
    std::lock_guard lock(c.st.mu);
    c.st.clockOffset += std::chrono::seconds(*by);
  }
  clockAnswer(c);
}

// Works on copies from loggedRequests, so the entries are rendered without holding the lock.
void log(Call& c) {
  jsonx::Array items;
  for (const auto& r : loggedRequests(c.st, first(c.query, "method"), first(c.query, "path")))
    items.push_back(logEntryJSON(r));
  jsonx::Object d;
  d.set("items", std::move(items));
  sendJSON(c.res, 200, std::move(d));
}

void clearLog(Call& c) {
  {
    std::lock_guard lock(c.st.mu);
    c.st.log.clear();
  }
  ok(c);
}

void settingsAnswer(Call& c) {
  jsonx::Object d;
  {
    std::lock_guard lock(c.st.mu);
    d.set("autoApprove", c.st.autoApprove);
    d.set("tokenLifetimeSeconds", static_cast<int64_t>(c.st.tokenLifetime.count()));
  }
  sendJSON(c.res, 200, std::move(d));
}

// Both members are checked before either is stored, so a bad lifetime leaves autoApprove as it
// was. The answer shows the settings after the change.
void settings(Call& c) {
  auto doc = jsonObjectBody(c.req);
  if (!doc) return badRequest(c, doc.error());
  const jsonx::Value& approve = jsonx::Get(*doc, "autoApprove");
  if (!approve.isNull() && !approve.isBool())
    return badRequest(c, Err("\"autoApprove\" must be true or false"));
  auto lifetime = intMember(*doc, "tokenLifetimeSeconds", 0);
  if (!lifetime) return badRequest(c, lifetime.error());
  if (*lifetime < 0) return badRequest(c, Err("\"tokenLifetimeSeconds\" must not be negative"));
  {
    std::lock_guard lock(c.st.mu);
    if (approve.isBool()) c.st.autoApprove = *approve.asBool();
    // Zero stands for an absent lifetime and keeps the current one; an explicit 0 does the same.
    if (*lifetime > 0) c.st.tokenLifetime = std::chrono::seconds(*lifetime);
  }
  settingsAnswer(c);
}

// The body is optional. Without one, clientId stays empty and issueTokens registers a new client
// for the tokens.
void tokens(Call& c) {
  std::string clientId;
  if (!c.req.body.empty()) {
    auto doc = jsonObjectBody(c.req);
    if (!doc) return badRequest(c, doc.error());
    clientId = jsonx::Str(*doc, "clientId");
  }
  auto t = issueTokens(c.st, clientId);
  if (!t) return badRequest(c, t.error());
  jsonx::Object d;
  d.set("client_id", t->clientId);
  d.set("access_token", t->accessToken);
  d.set("refresh_token", t->refreshToken);
  d.set("connection_id", t->connectionId);
  d.set("expires_in", t->expiresIn);
  d.set("token_type", "Bearer");
  // Keeps the tokens in this answer out of HTTP caches.
  c.res.set_header("Cache-Control", "no-store");
  sendJSON(c.res, 200, std::move(d));
}

}  // namespace

// Paths are shared between methods, so DELETE on "/__sandbox/fault" clears all faults, while the
// form with an id hands that segment to removeFault as its first capture.
void addControlRoutes(Router& r) {
  r.add("POST", "/__sandbox/seed", seed);
  r.add("POST", "/__sandbox/generate", generate);
  r.add("GET", "/__sandbox/ledger", ledger);
  r.add("POST", "/__sandbox/fault", fault);
  r.add("DELETE", "/__sandbox/fault", clearFaults);
  r.add("DELETE", "/__sandbox/fault/{id}", removeFault);
  r.add("GET", "/__sandbox/clock", clockAnswer);
  r.add("POST", "/__sandbox/clock", clock);
  r.add("GET", "/__sandbox/log", log);
  r.add("DELETE", "/__sandbox/log", clearLog);
  r.add("GET", "/__sandbox/settings", settingsAnswer);
  r.add("POST", "/__sandbox/settings", settings);
  r.add("POST", "/__sandbox/tokens", tokens);
}

}  // namespace budgora::sandbox
