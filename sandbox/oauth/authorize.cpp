// The authorization endpoint: checks the request, shows the consent page (or
// approves at once when auto-approve is on) and sends the browser back to the
// client's redirect URI with a code or an error, the state and the issuer
// (RFC 9207). Errors about the client or its redirect URI are shown in the
// browser instead: sending them to an unverified URI would make the endpoint
// an open redirector (RFC 6749 section 4.1.2.1).
#include <algorithm>
#include <ranges>

#include "sandbox/crypto.h"
#include "sandbox/http/router.h"
#include "sandbox/oauth/pages.h"
#include "sandbox/oauth/urls.h"

namespace budgora::sandbox {
namespace {

Reply showError(const std::string& message) {
  return html(400, messagePage("Sign-in request refused", message));
}

// Sends the browser to `redirectURI` with these parameters and the issuer.
Reply redirectBack(Call& c, int status, const std::string& redirectURI,
                   std::vector<std::pair<std::string, std::string>> params,
                   const std::string& state) {
  if (!state.empty()) params.emplace_back("state", state);
  params.emplace_back("iss", c.base);
  auto url = withQuery(redirectURI, params);
  if (!url) return showError("The application's redirect address is not usable.");
  return redirect(status, std::move(*url));
}

Reply redirectError(Call& c, const std::string& redirectURI, const std::string& error,
                    const std::string& description, const std::string& state) {
  return redirectBack(c, 302, redirectURI, {{"error", error}, {"error_description", description}},
                      state);
}

bool isChallenge(const std::string& s) {
  // The S256 challenge is a SHA-256 digest in base64url: exactly 43 characters.
  return s.size() == 43 && std::ranges::all_of(s, [](unsigned char ch) {
           return std::isalnum(ch) || ch == '-' || ch == '_';
         });
}

bool scopeAllowed(const std::string& scope) {
  for (auto word : scope | std::views::split(' ')) {
    std::string_view w(word.begin(), word.end());
    if (!w.empty() && w != "budgora") return false;
  }
  return true;
}

Reply authorize(Call& c) {
  const auto& q = c.query;
  for (const char* key : {"client_id", "redirect_uri", "response_type", "code_challenge",
                          "code_challenge_method", "state", "scope"})
    if (q.count(key) > 1) return showError(std::string("The parameter ") + key + " is repeated.");

  const std::string clientId = first(q, "client_id");
  const std::string redirectURI = first(q, "redirect_uri");
  const std::string state = first(q, "state");
  std::string clientName, email;
  {
    auto it = c.st.clients.find(clientId);
    if (clientId.empty() || it == c.st.clients.end())
      return showError("The application asking to sign in is not registered with Budgora.");
    const auto& uris = it->second.redirectURIs;
    if (redirectURI.empty() || std::ranges::none_of(uris, [&](const std::string& reg) {
          return redirectMatches(reg, redirectURI);
        }))
      return showError("The redirect address does not belong to the application.");
    clientName = it->second.name;
    email = jsonx::Str(jsonx::Value(c.st.user), "email");
  }

  if (first(q, "response_type") != "code")
    return redirectError(c, redirectURI, "unsupported_response_type", "response_type must be code",
                         state);
  if (first(q, "code_challenge_method") != "S256")
    return redirectError(c, redirectURI, "invalid_request",
                         "PKCE is required with code_challenge_method S256", state);
  const std::string challenge = first(q, "code_challenge");
  if (!isChallenge(challenge))
    return redirectError(c, redirectURI, "invalid_request",
                         "code_challenge must be a base64url SHA-256 digest", state);
  if (!scopeAllowed(first(q, "scope")))
    return redirectError(c, redirectURI, "invalid_scope", "the only scope is budgora", state);
  c.st.sweep();
  if (c.st.autoApprove) {
    std::string code = c.st.issueCode(clientId, redirectURI, challenge);
    return redirectBack(c, 302, redirectURI, {{"code", code}}, state);
  }
  std::string requestId = randomToken();
  c.st.consents[requestId] =
      PendingConsent{clientId, redirectURI, challenge, state, c.st.now() + kConsentLifetime};
  return html(200, consentPage(clientName, email, requestId));
}

// The consent form's answer. The request id is a random, single-use value known
// only to the page that was shown, so a forged form post cannot approve anything.
Reply decide(Call& c) {
  if (!hasContentType(c.req, "application/x-www-form-urlencoded"))
    return showError("The consent answer must be a form.");
  const auto form = parseQuery(c.req.body);
  const std::string decision = first(form, "decision");
  PendingConsent p;
  {
    auto it = c.st.consents.find(first(form, "request_id"));
    if (it == c.st.consents.end() || it->second.expiresAt < c.st.now())
      return html(400, messagePage("Sign-in request expired",
                                   "This sign-in request has expired or was already answered. "
                                   "Start the sign-in again from your terminal."));
    if (decision != "allow" && decision != "deny") return showError("Choose Allow or Deny.");
    p = std::move(it->second);
    c.st.consents.erase(it);
    if (decision == "allow") {
      if (!c.st.clients.contains(p.clientId))
        return showError("The application was removed while you were deciding.");
      std::string code = c.st.issueCode(p.clientId, p.redirectURI, p.challenge);
      return redirectBack(c, 303, p.redirectURI, {{"code", code}}, p.state);
    }
  }
  return redirectBack(c, 303, p.redirectURI,
                      {{"error", "access_denied"}, {"error_description", "the user denied access"}},
                      p.state);
}

}  // namespace

void addAuthorizeRoutes(Router& r) {
  r.add("GET", "/oauth/authorize", authorize);
  r.add("POST", "/oauth/authorize", decide);
}

}  // namespace budgora::sandbox
