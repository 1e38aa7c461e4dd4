// Discovery, registration, client lookup, the token endpoint and revocation.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <string>

#include "auth/oauth.h"
#include "core/quote.h"
#include "jsonx/jsonx.h"
#include "output/output.h"

namespace budgora::auth {
namespace {

// Speaks the client side of OAuth to the authorization server. A sign-in runs Discover, then
// clientKnown or Register for a client id, then authorizeURL for the browser and postToken for the
// code that comes back; Revoke stands apart. Answers whose body matters go through doLimited, the
// others through doDiscarding. Refusals become an OAuthError or HTTPError, while a success that
// cannot be used becomes a plain message.
inline const Sentinel ErrTooLarge{"the answer is larger than 1 MiB"};

// Sends the request keeping at most `limit` bytes of a 2xx body; a longer one
// is not read further and fails with ErrTooLarge.
Result<httpclient::Response> doLimited(const Context& ctx, const httpclient::Client& http,
                                       const httpclient::Request& req, size_t limit) {
  std::string body;
  bool over = false;
  auto sink = [&](std::string_view chunk) {
    // Tested before appending, so `body` never exceeds the limit: with a limit of 10 and 8 bytes
    // held, a chunk of 2 fits and a chunk of 3 stops the transfer.
    if (body.size() + chunk.size() > limit) {
      over = true;
      return false;
    }
    body.append(chunk);
    return true;
  };
  auto r = http.Do(ctx, req, sink);
  if (!r) {
    // Returning false from the sink surfaces as ErrSinkStopped; the flag ties that stop to the
    // size limit, and other transport errors pass through unchanged.
    if (over && r.error().is(httpclient::ErrSinkStopped)) return fail(Err::of(ErrTooLarge));
    return r;
  }
  // Only a 2xx body was gathered by the sink; for other statuses the body already in the response
  // is kept for the error readers.
  if (r->ok()) r->body = std::move(body);
  return r;
}

// Reads and drops the body of any answer.
Result<httpclient::Response> doDiscarding(const Context& ctx, const httpclient::Client& http,
                                          const httpclient::Request& req) {
  return http.Do(ctx, req, [](std::string_view) { return true; });
}

// A member that must be a text when present.
Result<std::string> textField(const jsonx::Object& o, std::string_view key) {
  const jsonx::Value* v = o.find(key);
  // Absent and null both read as "", so a caller that needs the member must test for empty itself.
  if (!v || v->isNull()) return std::string();
  if (const std::string* s = v->asString()) return *s;
  return fail(fmt::format("\"{}\" is not a text", key));
}

Result<int64_t> intField(const jsonx::Object& o, std::string_view key) {
  const jsonx::Value* v = o.find(key);
  // Absent and null read as 0, which ExpiresAt later treats as "no lifetime given".
  if (!v || v->isNull()) return int64_t{0};
  if (const int64_t* i = v->asInt()) return *i;
  // A number not held as an int64 is read from its text, which must be digits to the end: "36e2"
  // stops at the "e" and fails, as does a value that overflows.
  if (const jsonx::Number* n = v->asNumber()) {
    int64_t out = 0;
    const std::string& t = n->text;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    if (ec == std::errc() && p == t.data() + t.size()) return out;
  }
  return fail(fmt::format("\"{}\" is not a whole number", key));
}

// The pointer leads into `doc`, so callers keep the decoded document in a named local for as long
// as they use the object.
Result<const jsonx::Object*> objectOf(const Result<jsonx::Value>& doc) {
  if (!doc) return fail(doc.error());
  const jsonx::Object* o = doc->asObject();
  if (!o) return fail("the answer is not a JSON object");
  return o;
}

Result<Metadata> decodeMetadata(std::string_view body) {
  auto doc = jsonx::Decode(body);
  auto o = TRY(objectOf(doc));
  Metadata md;
  std::pair<const char*, std::string*> fields[] = {
      {"issuer", &md.Issuer},
      {"authorization_endpoint", &md.AuthorizationEndpoint},
      {"token_endpoint", &md.TokenEndpoint},
      {"registration_endpoint", &md.RegistrationEndpoint},
      {"revocation_endpoint", &md.RevocationEndpoint},
  };
  // One mistyped member fails the whole document, while a missing one stays empty; Discover
  // decides which of them are required.
  for (auto& [key, dst] : fields) {
    auto v = TRY(textField(*o, key));
    *dst = std::move(v);
  }
  return md;
}

Result<TokenResponse> decodeToken(std::string_view body) {
  auto doc = jsonx::Decode(body);
  auto o = TRY(objectOf(doc));
  TokenResponse t;
  std::pair<const char*, std::string*> fields[] = {
      {"access_token", &t.AccessToken},
      {"token_type", &t.TokenType},
      {"refresh_token", &t.RefreshToken},
      {"scope", &t.Scope},
  };
  // Missing tokens pass here as empty texts and are refused in postToken.
  for (auto& [key, dst] : fields) {
    auto v = TRY(textField(*o, key));
    *dst = std::move(v);
  }
  auto exp = TRY(intField(*o, "expires_in"));
  t.ExpiresIn = exp;
  return t;
}

std::string trimSlashes(std::string_view s) {
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return std::string(s);
}

// Orders the fields by key; the sort is stable, so fields that share a key keep their given order.
Form sorted(Form form) {
  std::stable_sort(form.begin(), form.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return form;
}

}  // namespace

store::Time TokenResponse::ExpiresAt(store::Time start) const {
  // A missing, zero or negative lifetime counts as one hour. The sign-in passes a start taken
  // before the request, so the computed expiry errs on the early side.
  int64_t secs = ExpiresIn > 0 ? ExpiresIn : 3600;
  return start + std::chrono::seconds(secs);
}

std::string TokenEndpoint(std::string_view apiURL) {
  return std::string(apiURL) + "/api/v1/oauth/token";
}

Result<Metadata> Discover(const Context& ctx, const httpclient::Client& http,
                          std::string_view apiURL) {
  httpclient::Request req("GET", std::string(apiURL) + "/.well-known/oauth-authorization-server");
  req.setHeader("Accept", "application/json");
  auto resp = doLimited(ctx, http, req, kMaxDocument);
  if (!resp) {
    if (resp.error().is(ErrTooLarge))
      return fail(Err::wrapf("unreadable authorization server metadata", resp.error()));
    return fail(resp.error());
  }
  // Only 200 will do; another 2xx is reported as an error too.
  if (resp->status != 200) return fail(asErr(ReadHTTPError(*resp)));
  auto md = decodeMetadata(resp->body);
  if (!md) return fail(Err::wrapf("unreadable authorization server metadata", md.error()));
  // Slashes are trimmed from the issuer only, so `apiURL` must come without a trailing slash or it
  // can never match.
  if (trimSlashes(md->Issuer) != apiURL)
    return fail(fmt::format("the server's OAuth issuer is {}, not {}; pass --api-url {}",
                            quote(md->Issuer), quote(apiURL), md->Issuer));
  if (md->AuthorizationEndpoint.empty() || md->TokenEndpoint.empty() ||
      md->RegistrationEndpoint.empty())
    return fail("the authorization server metadata lacks an endpoint");
  // The issuer is handed on as published, trailing slash included, because the sign-in compares it
  // exactly with the callback's "iss".
  return md;
}

Result<bool> clientKnown(const Context& ctx, const httpclient::Client& http,
                         std::string_view apiURL, std::string_view clientID) {
  // Escaping keeps the id within one path segment, whatever characters it holds.
  httpclient::Request req(
      "GET", std::string(apiURL) + "/api/v1/oauth/clients/" + httpclient::PathEscape(clientID));
  req.setHeader("Accept", "application/json");
  auto resp = TRY(doDiscarding(ctx, http, req));
  if (resp.status == 200) return true;
  // A 404 is an answer, not a failure: the sign-in then registers a new client. Other statuses
  // fail, so a passing server fault does not cause a fresh registration.
  if (resp.status == 404) return false;
  return fail(asErr(ReadHTTPError(resp)));
}

Result<std::string> Register(const Context& ctx, const httpclient::Client& http,
                             const Metadata& md) {
  jsonx::Object doc;
  doc.set("client_name", "Budgora CLI");
  doc.set("grant_types", jsonx::Array{"authorization_code", "refresh_token"});
  // Registered without a port, since each sign-in listens on a port the system picks. This relies
  // on the server accepting any port for a loopback redirect (RFC 8252 7.3).
  doc.set("redirect_uris", jsonx::Array{"http://127.0.0.1/callback"});
  doc.set("response_types", jsonx::Array{"code"});
  // A public client: it gets no secret, and PKCE ties the code to this sign-in instead.
  doc.set("token_endpoint_auth_method", "none");

  httpclient::Request req("POST", md.RegistrationEndpoint);
  req.setHeader("Content-Type", "application/json");
  req.setHeader("Accept", "application/json");
  req.body = output::toJSON(jsonx::Value(std::move(doc)));
  auto resp = doLimited(ctx, http, req, kMaxDocument);
  if (!resp) {
    if (resp.error().is(ErrTooLarge)) return fail("the registration answer has no client_id");
    return fail(resp.error());
  }
  if (resp->status == 200 || resp->status == 201) {
    auto v = jsonx::Decode(resp->body);
    std::string id = v ? jsonx::Str(*v, "client_id") : std::string();
    // A client_id that is not a JSON text counts as missing.
    if (v && !jsonx::Get(*v, "client_id").isString()) id.clear();
    if (id.empty()) return fail("the registration answer has no client_id");
    return id;
  }
  std::string_view body = resp->body;
  body = body.substr(0, kMaxErrorBody);
  // A 429 skips the OAuth reading because OAuthError has no place for Retry-After, which
  // ParseHTTPError keeps.
  if (resp->status != 429) {
    if (auto o = parseOAuthError(resp->status, body)) return fail(asErr(*o));
  }
  return fail(asErr(ParseHTTPError(resp->status, resp->headers, body)));
}

std::string authorizeURL(const Metadata& md, std::string_view clientID,
                         std::string_view redirectURI, std::string_view challenge,
                         std::string_view state) {
  // Only the challenge travels through the browser; the verifier stays here until the token
  // request.
  Form q = {
      {"client_id", std::string(clientID)},
      {"code_challenge", std::string(challenge)},
      {"code_challenge_method", "S256"},
      {"redirect_uri", std::string(redirectURI)},
      {"response_type", "code"},
      {"scope", "budgora"},
      {"state", std::string(state)},
  };
  // An endpoint that already has a query keeps it (RFC 6749 3.1).
  const char* sep = md.AuthorizationEndpoint.find('?') == std::string::npos ? "?" : "&";
  return md.AuthorizationEndpoint + sep + httpclient::EncodeForm(q);
}

Result<TokenResponse> postToken(const Context& ctx, const httpclient::Client& http,
                                std::string_view endpoint, Form form) {
  httpclient::Request req("POST", std::string(endpoint));
  req.setHeader("Content-Type", "application/x-www-form-urlencoded");
  req.setHeader("Accept", "application/json");
  // Sorted by key, the sign-in's form goes out as client_id, code, code_verifier, grant_type,
  // redirect_uri.
  req.body = httpclient::EncodeForm(sorted(std::move(form)));
  auto resp = doLimited(ctx, http, req, kMaxDocument);
  if (!resp) {
    if (resp.error().is(ErrTooLarge))
      return fail(Err::wrapf("unreadable token answer", resp.error()));
    return fail(resp.error());
  }
  if (resp->status == 200) {
    auto t = decodeToken(resp->body);
    if (!t) return fail(Err::wrapf("unreadable token answer", t.error()));
    // Both tokens are required, so an answer without a refresh token fails even though its access
    // token would work.
    if (t->AccessToken.empty() || t->RefreshToken.empty())
      return fail("the token answer lacks a token");
    return t;
  }
  std::string_view body = resp->body;
  body = body.substr(0, kMaxErrorBody);
  // A 400 with {"error":"invalid_grant"} becomes an OAuthError, but the same body under 503 or 429
  // stays an HTTPError, so a server fault or a rate limit is not taken for a refused grant.
  if (resp->status < 500 && resp->status != 429) {
    if (auto o = parseOAuthError(resp->status, body)) return fail(asErr(*o));
  }
  return fail(asErr(ParseHTTPError(resp->status, resp->headers, body)));
}

Result<> Revoke(const Context& ctx, const httpclient::Client& http, std::string_view apiURL,
                std::string_view clientID, std::string_view token) {
  Form form;
  // An unknown client id is left out rather than sent empty.
  if (!clientID.empty()) form.emplace_back("client_id", std::string(clientID));
  form.emplace_back("token", std::string(token));
  form.emplace_back("token_type_hint", "refresh_token");
  httpclient::Request req("POST", std::string(apiURL) + "/api/v1/oauth/revoke");
  req.setHeader("Content-Type", "application/x-www-form-urlencoded");
  req.body = httpclient::EncodeForm(form);
  auto resp = TRY(doDiscarding(ctx, http, req));
  // The status alone decides, and the body of the answer plays no part in the message.
  if (resp.status != 200) return fail(fmt::format("revocation answered HTTP {}", resp.status));
  return {};
}

}  // namespace budgora::auth
