// Authorization-server metadata (RFC 8414), dynamic registration of public
// clients (RFC 7591) and the client lookup the program uses to learn whether
// its stored client id is still known.
#include <algorithm>
#include <chrono>

#include "sandbox/http/router.h"
#include "sandbox/oauth/urls.h"

namespace budgora::sandbox {
namespace {

// Also takes a braced list, as in texts({"code"}), which is how metadata names its fixed values.
jsonx::Array texts(const std::vector<std::string>& v) {
  jsonx::Array a;
  for (const auto& s : v) a.emplace_back(s);
  return a;
}

// The issuer and each endpoint grow from the one base URL. The issuer has to equal the "iss" that
// the authorization endpoint adds to its redirects, since clients compare the two.
Reply metadata(Call& c) {
  const std::string& b = c.base;
  jsonx::Object m;
  m.set("issuer", b);
  m.set("authorization_endpoint", b + "/oauth/authorize");
  m.set("token_endpoint", b + "/api/v1/oauth/token");
  m.set("registration_endpoint", b + "/api/v1/oauth/register");
  m.set("revocation_endpoint", b + "/api/v1/oauth/revoke");
  m.set("response_types_supported", texts({"code"}));
  m.set("grant_types_supported", texts({"authorization_code", "refresh_token"}));
  m.set("code_challenge_methods_supported", texts({"S256"}));
  // Matches registerClient, which refuses a client that asks for another method.
  m.set("token_endpoint_auth_methods_supported", texts({"none"}));
  m.set("revocation_endpoint_auth_methods_supported", texts({"none"}));
  m.set("scopes_supported", texts({"budgora"}));
  // Holds because redirectBack appends "iss" to codes and errors alike.
  m.set("authorization_response_iss_parameter_supported", true);
  return json(200, std::move(m));
}

// Used for both registration and lookup, so a client sees the same members in either answer.
jsonx::Object clientDoc(const Client& cl) {
  jsonx::Object d;
  d.set("client_id", cl.id);
  // RFC 7591 wants a number of seconds since 1970 here, not a date text.
  d.set("client_id_issued_at", static_cast<int64_t>(Clock::to_time_t(cl.createdAt)));
  d.set("client_name", cl.name);
  d.set("redirect_uris", texts(cl.redirectURIs));
  d.set("grant_types", texts(cl.grantTypes));
  d.set("response_types", texts(cl.responseTypes));
  d.set("token_endpoint_auth_method", "none");
  return d;
}

// A list of texts at `key`; `fallback` when absent; an error when not such a list.
Result<std::vector<std::string>> textList(const jsonx::Value& doc, const char* key,
                                          std::vector<std::string> fallback) {
  const jsonx::Value& v = jsonx::Get(doc, key);
  // An explicit null counts as absent. An empty list does not: it comes back empty instead of as
  // the fallback, and callers that need an entry check for that.
  if (v.isNull()) return fallback;
  const jsonx::Array* a = v.asArray();
  if (!a) return fail(std::string(key) + " must be a list of texts");
  std::vector<std::string> out;
  for (const auto& e : *a) {
    // One wrong element refuses the whole list; nothing is skipped or converted.
    if (!e.isString()) return fail(std::string(key) + " must be a list of texts");
    out.push_back(*e.asString());
  }
  return out;
}

// True for an empty list too, which is why registerClient tests empty() before each call.
bool subsetOf(const std::vector<std::string>& v, std::initializer_list<std::string_view> allowed) {
  return std::ranges::all_of(v, [&](const std::string& s) {
    return std::ranges::find(allowed, std::string_view(s)) != allowed.end();
  });
}

// Checks the whole document first and calls addClient last, so a refused request leaves no client
// behind. Problems with the redirect addresses get the error code invalid_redirect_uri, the others
// invalid_client_metadata, as RFC 7591 defines them.
Reply registerClient(Call& c) {
  auto doc = jsonObjectBody(c.req);
  if (!doc) return oauthError(400, "invalid_client_metadata", doc.error().message());
  const jsonx::Value& name = jsonx::Get(*doc, "client_name");
  if (!name.isNull() && !name.isString())
    return oauthError(400, "invalid_client_metadata", "client_name must be a text");
  const jsonx::Value& method = jsonx::Get(*doc, "token_endpoint_auth_method");
  // Absent and null both pass as "none", and clientDoc then states "none" in the answer.
  if (!method.isNull() && !(method.isString() && *method.asString() == "none"))
    return oauthError(400, "invalid_client_metadata",
                      "only public clients (token_endpoint_auth_method \"none\") can register");

  // The fallback is empty, so a missing list and an empty one end in the same "is required" error.
  auto uris = textList(*doc, "redirect_uris", {});
  if (!uris) return oauthError(400, "invalid_redirect_uri", uris.error().message());
  if (uris->empty()) return oauthError(400, "invalid_redirect_uri", "redirect_uris is required");
  // An empty result means the address is acceptable; the first one with a problem ends the request
  // with that reason.
  for (const auto& u : *uris)
    if (std::string why = redirectURIProblem(u); !why.empty())
      return oauthError(400, "invalid_redirect_uri", why);

  // Without the member a client gets the authorization code grant only; it must name refresh_token
  // to have it listed.
  auto grants = textList(*doc, "grant_types", {"authorization_code"});
  if (!grants) return oauthError(400, "invalid_client_metadata", grants.error().message());
  if (grants->empty() || !subsetOf(*grants, {"authorization_code", "refresh_token"}))
    return oauthError(400, "invalid_client_metadata",
                      "grant_types may hold only authorization_code and refresh_token");
  auto responses = textList(*doc, "response_types", {"code"});
  if (!responses) return oauthError(400, "invalid_client_metadata", responses.error().message());
  if (responses->empty() || !subsetOf(*responses, {"code"}))
    return oauthError(400, "invalid_client_metadata", "response_types may hold only code");

  jsonx::Object answer;
  {
    // The three lists are moved into the state here and must not be read afterwards. The answer is
    // built from the stored client, which also carries the id and creation time.
    const Client& cl = c.st.addClient(name.isString() ? *name.asString() : "", std::move(*uris),
                                      std::move(*grants), std::move(*responses));
    answer = clientDoc(cl);
  }
  // RFC 7591 asks that registration answers are not cached.
  return json(201, std::move(answer), {{"Cache-Control", "no-store"}});
}

Reply lookupClient(Call& c) {
  jsonx::Object answer;
  {
    // The capture is the {id} part of the route. An unknown id gives 404, which tells the program
    // that its stored client id is no longer known.
    auto it = c.st.clients.find(c.captures.at(0));
    if (it == c.st.clients.end()) return apiError(404, "NOT_FOUND", "no such OAuth client");
    answer = clientDoc(it->second);
  }
  return json(200, std::move(answer));
}

}  // namespace

// The metadata path is fixed by RFC 8414: clients derive it from the issuer, so it stays outside
// /api/v1.
void addDiscoveryRoutes(Router& r) {
  r.add("GET", "/.well-known/oauth-authorization-server", metadata);
  r.add("POST", "/api/v1/oauth/register", registerClient);
  r.add("GET", "/api/v1/oauth/clients/{id}", lookupClient);
}

}  // namespace budgora::sandbox
