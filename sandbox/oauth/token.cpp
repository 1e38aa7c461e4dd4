// The token endpoint (authorization_code with PKCE S256, refresh_token with
// rotation) and revocation (RFC 7009). Public clients only: the client proves
// nothing but its id, so every grant stays bound to the client it was made for.
#include <algorithm>

#include "sandbox/crypto.h"
#include "sandbox/http/router.h"

namespace budgora::sandbox {
namespace {

// Both grant types answer through here. The caller passes the same st.tokenLifetime that
// State::rotate has just added to the clock for the access token, so expires_in and the stored
// expiry agree: a lifetime of 3600 seconds is announced as 3600.
Reply tokenAnswer(const State::Pair& p, std::chrono::seconds lifetime) {
  jsonx::Object a;
  a.set("access_token", p.access);
  a.set("token_type", "Bearer");
  a.set("expires_in", static_cast<int64_t>(lifetime.count()));
  a.set("refresh_token", p.refresh);
  a.set("scope", "budgora");
  return json(200, std::move(a), {{"Cache-Control", "no-store"}, {"Pragma", "no-cache"}});
}

// A verifier is 43 to 128 unreserved characters (RFC 7636 section 4.1).
bool isVerifier(const std::string& v) {
  // The parameter is unsigned char because std::isalnum is undefined for negative values, which a
  // plain char above 0x7F can be.
  return v.size() >= 43 && v.size() <= 128 && std::ranges::all_of(v, [](unsigned char ch) {
           return std::isalnum(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '~';
         });
}

// Repeated parameters are refused (RFC 6749 section 3.2).
std::string repeated(const httplib::Params& form) {
  // The map is ordered by name, so upper_bound jumps from one name to the next and each name is
  // counted once. The first repeated name in map order is returned, not the first in the body:
  // "b=1&b=2&a=1&a=2" gives "a".
  for (auto it = form.begin(); it != form.end(); it = form.upper_bound(it->first))
    if (form.count(it->first) > 1) return it->first;
  return "";
}

// Trades an authorization code for a new grant. Missing parameters are refused before the lookup,
// so such a request does not use the code up.
Reply exchangeCode(Call& c, const httplib::Params& form, const std::string& clientId) {
  const std::string code = first(form, "code");
  const std::string verifier = first(form, "code_verifier");
  if (code.empty()) return oauthError(400, "invalid_request", "code is required");
  if (verifier.empty()) return oauthError(400, "invalid_request", "code_verifier is required");
  // Codes are stored under their digest, so the presented one is hashed first. A code made for
  // another client gets the same answer as an unknown one and stays unused.
  auto it = c.st.codes.find(sha256url(code));
  if (it == c.st.codes.end() || it->second.clientId != clientId)
    return oauthError(400, "invalid_grant", "unknown authorization code");
  AuthCode& ac = it->second;
  // This test comes before the expiry test, so a replay still ends the grant after the code has
  // expired. grantId is empty when the first attempt failed a later check and no grant was made.
  if (ac.used) {
    // A replayed code may be a stolen one: end what the first use obtained.
    if (!ac.grantId.empty()) c.st.revokeGrant(ac.grantId);
    return oauthError(400, "invalid_grant", "the authorization code was already used");
  }
  // Any attempt uses the code up, so a wrong verifier cannot be retried.
  ac.used = true;
  if (ac.expiresAt < c.st.now())
    return oauthError(400, "invalid_grant", "the authorization code has expired");
  // This is an exact text comparison with the URI stored by issueCode. The looser loopback rule of
  // redirectMatches does not apply here, so a different port is refused.
  if (first(form, "redirect_uri") != ac.redirectURI)
    return oauthError(400, "invalid_grant", "redirect_uri differs from the authorization request");
  if (!isVerifier(verifier) || !sameSecret(sha256url(verifier), ac.challenge))
    return oauthError(400, "invalid_grant", "code_verifier does not match");
  // issueGrant writes the new grant's id into the code's record. Without that link a replay would
  // find nothing to revoke.
  State::Pair p = c.st.issueGrant(clientId, &ac.grantId);
  return tokenAnswer(p, c.st.tokenLifetime);
}

// Swaps a refresh token for a new pair on the same grant. rotate removes the old digest from
// refreshIndex, so presenting the same token twice fails the lookup the second time; that failure
// leaves the grant and its newer tokens alone.
Reply refresh(Call& c, const httplib::Params& form, const std::string& clientId) {
  const std::string token = first(form, "refresh_token");
  if (token.empty()) return oauthError(400, "invalid_request", "refresh_token is required");
  auto idx = c.st.refreshIndex.find(sha256url(token));
  if (idx == c.st.refreshIndex.end())
    return oauthError(400, "invalid_grant", "unknown or already used refresh token");
  // at() relies on each index entry naming a stored grant. That holds because issueGrant stores
  // the grant before rotate indexes it, and revokeGrant marks a grant instead of erasing it.
  Grant& g = c.st.grants.at(idx->second);
  if (g.revoked || g.clientId != clientId)
    return oauthError(400, "invalid_grant", "the refresh token is not valid");
  g.lastUsedAt = c.st.now();
  State::Pair p = c.st.rotate(g);
  return tokenAnswer(p, c.st.tokenLifetime);
}

Reply token(Call& c) {
  if (!hasContentType(c.req, "application/x-www-form-urlencoded"))
    return oauthError(400, "invalid_request", "the body must be application/x-www-form-urlencoded");
  const auto form = parseQuery(c.req.body);
  if (std::string key = repeated(form); !key.empty())
    return oauthError(400, "invalid_request", key + " is repeated");
  const std::string grantType = first(form, "grant_type");
  const std::string clientId = first(form, "client_id");
  if (grantType.empty()) return oauthError(400, "invalid_request", "grant_type is required");
  // The grant type is judged before the client, so an unsupported type gets its own error even
  // when client_id is missing or unknown.
  if (grantType != "authorization_code" && grantType != "refresh_token")
    return oauthError(400, "unsupported_grant_type", "");
  if (clientId.empty()) return oauthError(400, "invalid_request", "client_id is required");
  {
    auto it = c.st.clients.find(clientId);
    if (it == c.st.clients.end()) return oauthError(401, "invalid_client", "unknown client");
    if (std::ranges::find(it->second.grantTypes, grantType) == it->second.grantTypes.end())
      return oauthError(400, "unauthorized_client", "the client did not register this grant type");
  }
  if (grantType == "authorization_code") return exchangeCode(c, form, clientId);
  return refresh(c, form, clientId);
}

// Revoking either token of a grant ends the whole grant (RFC 7009 section 2.1).
// Unknown tokens are answered 200 like known ones: the client's goal is met.
Reply revoke(Call& c) {
  if (!hasContentType(c.req, "application/x-www-form-urlencoded"))
    return oauthError(400, "invalid_request", "the body must be application/x-www-form-urlencoded");
  const auto form = parseQuery(c.req.body);
  const std::string token = first(form, "token");
  const std::string clientId = first(form, "client_id");
  if (token.empty()) return oauthError(400, "invalid_request", "token is required");
  // client_id may be left out here. When it is given, it must name a registered client, and
  // further down it must also own the token.
  if (!clientId.empty() && !c.st.clients.contains(clientId))
    return oauthError(401, "invalid_client", "unknown client");
  const std::string digest = sha256url(token);
  std::string grantId;
  // Either kind of token leads to a grant id. A refresh token that was already rotated away is in
  // neither map, so it is answered 200 and its grant stays alive.
  if (auto r = c.st.refreshIndex.find(digest); r != c.st.refreshIndex.end())
    grantId = r->second;
  else if (auto a = c.st.accessTokens.find(digest); a != c.st.accessTokens.end())
    grantId = a->second.grantId;
  if (!grantId.empty()) {
    // The owner is checked before revoking, so a mismatched client_id leaves the grant untouched.
    if (!clientId.empty() && c.st.grants.at(grantId).clientId != clientId)
      return oauthError(400, "invalid_request", "the token was not issued to this client");
    c.st.revokeGrant(grantId);
  }
  return TextReply{200, "", "", {{"Cache-Control", "no-store"}}};
}

}  // namespace

void addTokenRoutes(Router& r) {
  r.add("POST", "/api/v1/oauth/token", token);
  r.add("POST", "/api/v1/oauth/revoke", revoke);
}

}  // namespace budgora::sandbox
