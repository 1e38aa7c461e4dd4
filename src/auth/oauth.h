// Browser sign-in against the service's OAuth 2.0 authorization server:
// discovery, dynamic registration of this public client, the authorization
// code flow with PKCE (S256) answered on a loopback server, the token endpoint,
// revocation, and the two error payloads every failed answer turns into.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/context.h"
#include "core/err.h"
#include "httpclient/httpclient.h"
#include "store/store.h"

namespace budgora::auth {

struct Metadata {
  std::string Issuer;
  std::string AuthorizationEndpoint;
  std::string TokenEndpoint;
  std::string RegistrationEndpoint;
  std::string RevocationEndpoint;  // read, not used: revocation has a fixed path
};

struct TokenResponse {
  std::string AccessToken;
  std::string TokenType;
  int64_t ExpiresIn = 0;
  std::string RefreshToken;
  std::string Scope;

  // start + ExpiresIn, or start + one hour when the answer gave no lifetime.
  store::Time ExpiresAt(store::Time start) const;
};

// A failed HTTP answer. Carried in an Err as its payload: `err.as<HTTPError>()`.
struct HTTPError {
  int Status = 0;
  std::string Code;
  std::string Detail;
  int RetryAfter = 0;
  std::string Body;  // at most 64 KiB of the answer

  // Detail, or the status's reason phrase when there is none.
  std::string error() const;
  // 401, or 403 with the code "BGCHAT_AUTH_REQUIRED": the token was not accepted.
  bool AuthRequired() const;
};

// An OAuth error answer, or the "error" of the authorization redirect (Status 0).
struct OAuthError {
  int Status = 0;
  std::string Code;
  std::string Description;

  // Code, or "Code: Description".
  std::string error() const;
};

Err asErr(HTTPError h);
Err asErr(OAuthError o);

inline constexpr size_t kMaxDocument = 1 << 20;    // metadata, registration, token answers
inline constexpr size_t kMaxErrorBody = 64 << 10;  // failed answers

HTTPError ParseHTTPError(int status, const httpclient::Headers& headers, std::string_view body);
// At most 64 KiB of the answer's body, through ParseHTTPError.
HTTPError ReadHTTPError(const httpclient::Response& resp);
std::optional<OAuthError> parseOAuthError(int status, std::string_view body);

using Form = std::vector<std::pair<std::string, std::string>>;

Result<Metadata> Discover(const Context& ctx, const httpclient::Client& http,
                          std::string_view apiURL);
// Registers "Budgora CLI" as a public client; the new client id.
Result<std::string> Register(const Context& ctx, const httpclient::Client& http,
                             const Metadata& md);
// Whether the server still knows the client id.
Result<bool> clientKnown(const Context& ctx, const httpclient::Client& http,
                         std::string_view apiURL, std::string_view clientID);
std::string authorizeURL(const Metadata& md, std::string_view clientID,
                         std::string_view redirectURI, std::string_view challenge,
                         std::string_view state);

// 32 bytes of the system's cryptographic random source, base64url unpadded
// (43 characters): the PKCE verifier and the state.
Result<std::string> randomToken();
// base64url (unpadded) of the SHA-256 of the verifier's text.
std::string pkceChallenge(std::string_view verifier);

// POSTs the form (keys sorted) to a token endpoint.
Result<TokenResponse> postToken(const Context& ctx, const httpclient::Client& http,
                                std::string_view endpoint, Form form);
// API URL + "/api/v1/oauth/token".
std::string TokenEndpoint(std::string_view apiURL);
Result<> Revoke(const Context& ctx, const httpclient::Client& http, std::string_view apiURL,
                std::string_view clientID, std::string_view token);

// Shown the authorization URL (and may open a browser); returns what to call
// once the wait for the browser is over.
using Prompt = std::function<std::function<void()>(const std::string& url)>;

struct LoginOptions {
  // How long to wait for the browser to come back.
  std::chrono::milliseconds wait = std::chrono::minutes(5);
};

// One browser sign-in. Nothing is stored: the caller keeps the result.
Result<store::Credentials> Login(const Context& ctx, std::string_view apiURL,
                                 const httpclient::Client& http, std::string knownClientID,
                                 const Prompt& prompt, LoginOptions opts = {});

// The HTML page the loopback server answers with (title and message escaped).
std::string pageHTML(std::string_view title, std::string_view message);

}  // namespace budgora::auth
