// "/__sandbox/": the control surface over HTTP, for the executable. Described
// in sandbox/README.md.
#include <chrono>

#include "sandbox/control/control.h"
#include "sandbox/http/router.h"

namespace budgora::sandbox {
namespace {

// A reply this large is framed as some 13 million events, held at once.
constexpr int64_t kMaxReplyBytes = int64_t{64} << 20;

// The answer for operations that have nothing to report beyond having succeeded.
Reply ok() {
  jsonx::Object d;
  d.set("ok", true);
  return json(200, std::move(d));
}

// Turns an operation's own error text into a 400, so the caller sees which member was wrong.
Reply badRequest(const Err& e) { return apiError(400, "VALIDATION", e.message()); }

Reply seed(Call& c) {
  auto doc = jsonObjectBody(c.req);
  if (!doc) return badRequest(doc.error());
  // A failure here means nothing was changed, so a corrected seed can simply be sent again.
  if (auto r = seedState(c.st, *doc); !r) return badRequest(r.error());
  return ok();
}

Reply generate(Call& c) {
  auto doc = jsonObjectBody(c.req);
  if (!doc) return badRequest(doc.error());
  // An empty object asks for 0 expenses with seed 1. The answer carries the count the generator
  // returned, not the one requested.
  auto count = intMember(*doc, "expenses", 0);
  auto seed = intMember(*doc, "seed", 1);
  if (!count) return badRequest(count.error());
  if (!seed) return badRequest(seed.error());
  // A negative seed is accepted and wraps round: -1 becomes the largest uint64_t.
  auto made = generateExpenses(c.st, *count, static_cast<uint64_t>(*seed));
  if (!made) return badRequest(made.error());
  jsonx::Object d;
  d.set("count", *made);
  return json(200, std::move(d));
}

Reply ledger(Call& c) { return json(200, ledgerState(c.st)); }

Reply fault(Call& c) {
  auto doc = jsonObjectBody(c.req);
  if (!doc) return badRequest(doc.error());
  auto f = faultFromJSON(*doc);
  if (!f) return badRequest(f.error());
  jsonx::Object d;
  // The id in the answer is what the caller needs to remove this one fault later.
  d.set("id", addFault(c.st, std::move(*f)));
  return json(200, std::move(d));
}

Reply clearFaults(Call& c) {
  { c.st.faults.clear(); }
  return ok();
}

Reply removeFault(Call& c) {
  const std::string& want = c.captures.at(0);
  // Ids are compared as text, so the path needs no parsing: "7" removes fault 7, while "07" and
  // "abc" match nothing and give a 404.
  auto n =
      std::erase_if(c.st.faults, [&](const FaultEntry& e) { return std::to_string(e.id) == want; });
  if (n == 0) return apiError(404, "NOT_FOUND", "no such fault");
  return ok();
}

// Serves GET directly and also ends the POST, so both show the clock in the same form.
Reply clockAnswer(Call& c) {
  jsonx::Object d;
  {
    d.set("offsetSeconds", static_cast<int64_t>(c.st.clockOffset.count()));
    d.set("now", rfc3339(c.st.now()));
  }
  return json(200, std::move(d));
}

// Advances add up: 60 and then 30 leave the clock 90 seconds further on. A negative number turns
// it back, and a missing one changes nothing.
Reply clock(Call& c) {
  auto doc = jsonObjectBody(c.req);
  if (!doc) return badRequest(doc.error());
  auto by = intMember(*doc, "advanceSeconds", 0);
  if (!by) return badRequest(by.error());
  { c.st.clockOffset += std::chrono::seconds(*by); }
  return clockAnswer(c);
}

Reply log(Call& c) {
  jsonx::Array items;
  // A missing query parameter reaches the filter as an empty text, which matches every entry.
  for (const auto& r : loggedRequests(c.st, first(c.query, "method"), first(c.query, "path")))
    items.push_back(logEntryJSON(r));
  jsonx::Object d;
  d.set("items", std::move(items));
  return json(200, std::move(d));
}

Reply clearLog(Call& c) {
  { c.st.log.clear(); }
  return ok();
}

Reply settingsAnswer(Call& c) {
  jsonx::Object d;
  {
    d.set("autoApprove", c.st.autoApprove);
    d.set("tokenLifetimeSeconds", static_cast<int64_t>(c.st.tokenLifetime.count()));
  }
  return json(200, std::move(d));
}

// Both members are checked before either is stored, so a bad lifetime does not leave autoApprove
// changed. The answer shows the settings now in force, including those the request left out.
Reply settings(Call& c) {
  auto doc = jsonObjectBody(c.req);
  if (!doc) return badRequest(doc.error());
  const jsonx::Value& approve = jsonx::Get(*doc, "autoApprove");
  if (!approve.isNull() && !approve.isBool())
    return badRequest(Err("\"autoApprove\" must be true or false"));
  // 0 doubles as "not given": it passes the check below but does not replace the current lifetime.
  auto lifetime = intMember(*doc, "tokenLifetimeSeconds", 0);
  if (!lifetime) return badRequest(lifetime.error());
  if (*lifetime < 0) return badRequest(Err("\"tokenLifetimeSeconds\" must not be negative"));
  {
    if (approve.isBool()) c.st.autoApprove = *approve.asBool();
    if (*lifetime > 0) c.st.tokenLifetime = std::chrono::seconds(*lifetime);
  }
  return settingsAnswer(c);
}

Reply tokens(Call& c) {
  std::string clientId;
  // The body may be left out entirely, which gives tokens for a newly registered client. A body
  // that is sent must be a JSON object.
  if (!c.req.body.empty()) {
    auto doc = jsonObjectBody(c.req);
    if (!doc) return badRequest(doc.error());
    clientId = jsonx::Str(*doc, "clientId");
  }
  auto t = issueTokens(c.st, clientId);
  if (!t) return badRequest(t.error());
  jsonx::Object d;
  d.set("client_id", t->clientId);
  d.set("access_token", t->accessToken);
  d.set("refresh_token", t->refreshToken);
  d.set("connection_id", t->connectionId);
  d.set("expires_in", t->expiresIn);
  d.set("token_type", "Bearer");
  // The answer contains live tokens, so HTTP caches are told not to keep it.
  return json(200, std::move(d), {{"Cache-Control", "no-store"}});
}

// {"dropAfter", "drops", "forgetOnDrop", "delayMs", "holdAfter", "errorCode",
// "errorMessage", "limit", "notStream", "replyBytes"}: how the next turns'
// streams misbehave.
Reply stream(Call& c) {
  auto doc = jsonObjectBody(c.req);
  if (!doc) return badRequest(doc.error());
  // Starts from the defaults and not from the fault in force, so members left out are reset:
  // sending {} after {"holdAfter": 3} removes the hold.
  StreamFault f;
  // drops defaults to 1, so {"dropAfter": 3} alone cuts a turn's first stream after three events
  // and lets the resumed one run on. Without dropAfter the number of drops has no effect.
  auto dropAfter = intMember(*doc, "dropAfter", 0), drops = intMember(*doc, "drops", 1),
       delay = intMember(*doc, "delayMs", 0), hold = intMember(*doc, "holdAfter", 0),
       replyBytes = intMember(*doc, "replyBytes", 0);
  // Pointers let one loop test the five results without copying them. This must come before the
  // range checks, which read the values.
  for (const auto* r : {&dropAfter, &drops, &delay, &hold, &replyBytes})
    if (!*r) return badRequest(r->error());
  if (*dropAfter < 0 || *drops < 0 || *delay < 0 || *delay > 60000 || *hold < 0)
    return badRequest(Err("counts must be 0 or more and delayMs at most 60000"));
  if (*replyBytes < 0 || *replyBytes > kMaxReplyBytes)
    return badRequest(Err("replyBytes must be 0-" + std::to_string(kMaxReplyBytes)));
  f.replyBytes = *replyBytes;
  f.dropAfter = int(*dropAfter);
  f.drops = int(*drops);
  f.delay = std::chrono::milliseconds(*delay);
  f.holdAfter = int(*hold);
  f.forgetOnDrop = jsonx::Bool(*doc, "forgetOnDrop");
  f.notStream = jsonx::Bool(*doc, "notStream");
  f.errorCode = jsonx::Str(*doc, "errorCode");
  f.errorMessage = jsonx::Str(*doc, "errorMessage");
  f.limit = jsonx::Str(*doc, "limit");
  // Turns already started hold their own copy, so the new fault begins with the next message.
  c.st.assistant.fault = std::move(f);
  return ok();
}

// The turn whose first delta a stream wrote last, and when (steady clock, ns).
Reply firstDelta(Call& c) {
  // Filled in by the stream when it frames a turn's first delta; replays of that delta do not
  // change it. A steady clock reading has meaning only as a difference from another reading of the
  // same clock.
  jsonx::Object d;
  d.set("turnId", c.st.assistant.firstDelta.turnId);
  d.set("firstDeltaSteadyNs", c.st.assistant.firstDelta.steadyNs);
  return json(200, std::move(d));
}

Reply inFlight(Call& c) {
  jsonx::Object d;
  // This request is not counted: control requests never are.
  d.set("now", int64_t(c.st.inFlight.load()));
  // Read separately from the current count, so requests that start or end between the two reads
  // can make them differ.
  d.set("peak", int64_t(c.st.inFlightPeak.load()));
  return json(200, std::move(d));
}

Reply resetInFlight(Call& c) {
  // The peak restarts from the current count and not from 0, because requests still running belong
  // to the new measurement too.
  c.st.inFlightPeak = c.st.inFlight.load();
  return ok();
}

}  // namespace

// The method is part of the choice: POST on the stream path sets the fault, while GET reports the
// last first delta. DELETE on the fault path clears the whole list, and with an id it removes one
// entry.
void addControlRoutes(Router& r) {
  r.add("POST", "/__sandbox/stream", stream);
  r.add("GET", "/__sandbox/stream", firstDelta);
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
  r.add("GET", "/__sandbox/inflight", inFlight);
  r.add("DELETE", "/__sandbox/inflight", resetInFlight);
}

}  // namespace budgora::sandbox
