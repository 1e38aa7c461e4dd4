/*
 * Carries out the sandbox's control operations directly on its state and converts their values
 * from and to JSON. Operations that can be refused check their input first: a seed is read in full
 * before the account or ledger changes, and a fault is built as a separate value that addFault
 * then stores. Failures come back as error results, whose texts the HTTP handlers pass on. Nothing
 * here takes a lock, so the state must be held by the caller from the first read to the last
 * write.
 */
#include "sandbox/control/control.h"

#include <charconv>

#include "output/output.h"
#include "sandbox/crypto.h"
#include "sandbox/ledger/seed.h"

namespace budgora::sandbox {

Result<> seedState(State& st, const jsonx::Value& doc) {
  const jsonx::Object* root = doc.asObject();
  if (!root) return fail("the seed must be a JSON object");
  // Unknown names are refused before anything is read, so a misspelt list is reported instead of
  // being silently ignored.
  for (const auto& [key, value] : *root)
    if (key != "user" && !isLedgerList(key)) return fail("unknown seed member \"" + key + "\"");
  const jsonx::Value& user = jsonx::Get(doc, "user");
  if (!user.isNull() && !user.isObject()) return fail("\"user\" must be an object");
  // The merge works on a copy, because the ledger lists can still be refused after it.
  jsonx::Object merged = st.user;
  if (const jsonx::Object* u = user.asObject()) {
    // A null member removes it, so tests can describe an account without one.
    for (const auto& [key, value] : *u) {
      if (value.isNull())
        merged.erase(key);
      else
        merged.set(key, value);
    }
  }
  // Seeded expenses are in the main currency the seed leaves in place.
  auto lists = readLedgerSeed(*root, st.ledger, mainCurrencyOf(merged), st.nowMs());
  // The last point of failure. The account and the ledger are written only below it, so a refused
  // seed leaves both as they were.
  if (!lists) return fail(lists.error());
  st.user = std::move(merged);
  applyLedgerSeed(st.ledger, std::move(*lists));
  return {};
}

jsonx::Value ledgerState(const State& st) { return ledgerJSON(st.ledger); }

int addFault(State& st, Fault f) {
  // Ids come from a counter and not from the list's size, so removing a fault does not free its id
  // for a later one.
  int id = st.nextFaultId++;
  // Read before the fault is moved into its entry on the next line. Zero and negative counts both
  // give 0.
  int left = f.times > 0 ? f.times : 0;
  st.faults.push_back(FaultEntry{id, std::make_shared<const Fault>(std::move(f)), left});
  return id;
}

Result<IssuedTokens> issueTokens(State& st, const std::string& clientId) {
  IssuedTokens out;
  // Without a client id a new client is registered for the tokens; a given id must already exist
  // and is not created.
  if (clientId.empty()) {
    out.clientId = st.addClient("Budgora CLI", {"http://127.0.0.1/callback"},
                                {"authorization_code", "refresh_token"}, {"code"})
                       .id;
  } else {
    if (!st.clients.contains(clientId)) return fail("no such client " + clientId);
    out.clientId = clientId;
  }
  // The call also fills in the connection id through the pointer.
  State::Pair p = st.issueGrant(out.clientId, &out.connectionId);
  out.accessToken = std::move(p.access);
  out.refreshToken = std::move(p.refresh);
  out.expiresIn = st.tokenLifetime.count();
  return out;
}

std::vector<LoggedRequest> loggedRequests(const State& st, std::string_view method,
                                          std::string_view path) {
  // An empty filter matches everything, and two filters must both match. Paths are compared whole,
  // so a prefix finds nothing. The result holds copies and stays valid when the log is cleared.
  std::vector<LoggedRequest> out;
  for (const auto& r : st.log)
    if ((method.empty() || r.method == method) && (path.empty() || r.path == path))
      out.push_back(r);
  return out;
}

Result<int64_t> intMember(const jsonx::Value& doc, const char* key, int64_t fallback) {
  const jsonx::Value& v = jsonx::Get(doc, key);
  if (v.isNull()) return fallback;
  // An integer can be held as int64_t or as number text, and both forms are accepted.
  if (const int64_t* i = v.asInt()) return *i;
  if (const jsonx::Number* n = v.asNumber()) {
    int64_t out = 0;
    const char* end = n->text.data() + n->text.size();
    auto [ptr, ec] = std::from_chars(n->text.data(), end, out);
    // The whole text must be used up: "12.5" stops at the point and "1e3" at the e, so both are
    // refused, as is a number too large for int64_t.
    if (ec == std::errc() && ptr == end) return out;
  }
  return fail(std::string("\"") + key + "\" must be a whole number");
}

namespace {

// An absent or null member gives an empty text, so the caller decides whether that is allowed, as
// faultFromJSON does for "path".
Result<std::string> textMember(const jsonx::Value& doc, const char* key) {
  const jsonx::Value& v = jsonx::Get(doc, key);
  if (v.isNull()) return std::string();
  if (!v.isString()) return fail(std::string("\"") + key + "\" must be a text");
  return *v.asString();
}

}  // namespace

// Reads and checks the members group by group and returns the first problem. The state is not
// involved, so a refused fault leaves nothing to undo.
Result<Fault> faultFromJSON(const jsonx::Value& doc) {
  if (!doc.isObject()) return fail("the fault must be a JSON object");
  Fault f;
  auto method = textMember(doc, "method");
  auto path = textMember(doc, "path");
  if (!method) return fail(method.error());
  if (!path) return fail(path.error());
  if (path->empty()) return fail("\"path\" is required");
  f.method = *method;
  f.path = *path;
  auto status = intMember(doc, "status", 0);
  auto delay = intMember(doc, "delayMs", 0);
  auto times = intMember(doc, "times", 0);
  if (!status) return fail(status.error());
  if (!delay) return fail(delay.error());
  if (!times) return fail(times.error());
  // 0 is let through because it stands for an absent status; otherwise 100 and 599 are the
  // outermost values accepted.
  if (*status != 0 && (*status < 100 || *status > 599)) return fail("\"status\" must be 100-599");
  if (*delay < 0 || *delay > 600000) return fail("\"delayMs\" must be 0-600000");
  if (*times < 0) return fail("\"times\" must not be negative");
  f.status = static_cast<int>(*status);
  f.delay = std::chrono::milliseconds(*delay);
  f.times = static_cast<int>(*times);
  // The default is -1 because 0 is a valid position of its own and could not be told from an
  // absent member.
  auto cutAfter = intMember(doc, "cutAfter", -1);
  auto paceBytes = intMember(doc, "paceBytes", 0);
  auto paceDelay = intMember(doc, "paceDelayMs", 0);
  if (!cutAfter) return fail(cutAfter.error());
  if (!paceBytes) return fail(paceBytes.error());
  if (!paceDelay) return fail(paceDelay.error());
  if (*cutAfter < -1) return fail("\"cutAfter\" must be -1 or more");
  if (*paceBytes < 0) return fail("\"paceBytes\" must not be negative");
  if (*paceDelay < 0 || *paceDelay > 10000) return fail("\"paceDelayMs\" must be 0-10000");
  f.cutAfter = *cutAfter;
  f.paceBytes = static_cast<size_t>(*paceBytes);
  f.paceDelay = std::chrono::milliseconds(*paceDelay);
  // The body is a text as given, or any other JSON value written as JSON.
  const jsonx::Value& body = jsonx::Get(doc, "body");
  // The text "oops" becomes the body without quotes, while an object becomes its JSON text. A null
  // or absent body leaves the fault's default.
  if (const std::string* s = body.asString())
    f.body = *s;
  else if (!body.isNull())
    f.body = output::toJSON(body);
  if (const jsonx::Value& h = jsonx::Get(doc, "headers"); !h.isNull()) {
    const jsonx::Object* o = h.asObject();
    if (!o) return fail("\"headers\" must be an object of texts");
    // Numbers are accepted as header values and written as text, so 30 becomes "30". A boolean,
    // null, list or object is refused.
    for (const auto& [name, value] : *o) {
      std::string text;
      if (const std::string* s = value.asString())
        text = *s;
      else if (const jsonx::Number* n = value.asNumber())
        text = n->text;
      else if (const int64_t* i = value.asInt())
        text = std::to_string(*i);
      else
        return fail("\"headers\" must be an object of texts");
      f.headers.emplace_back(name, std::move(text));
    }
  }
  return f;
}

jsonx::Value logEntryJSON(const LoggedRequest& r) {
  jsonx::Object headers;
  for (const auto& [k, v] : r.headers) {
    // A header sent more than once becomes one member, joined in log order: "a" and then "b" give
    // "a, b". The stored value is a text in every case, so reading it back as one succeeds.
    if (jsonx::Value* old = headers.find(k))
      *old = *old->asString() + ", " + v;
    else
      headers.set(k, v);
  }
  jsonx::Object e;
  e.set("seq", static_cast<int64_t>(r.seq));
  e.set("method", r.method);
  e.set("path", r.path);
  e.set("query", r.rawQuery);
  e.set("headers", std::move(headers));
  e.set("body", r.body);
  // The size and hash appear together, and only for entries that recorded a hash.
  if (!r.bodySha256.empty()) {
    e.set("bodySize", static_cast<int64_t>(r.bodySize));
    e.set("bodySha256", r.bodySha256);
  }
  e.set("status", r.status);
  return e;
}

}  // namespace budgora::sandbox
