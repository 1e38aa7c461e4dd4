// The authorization server as the program's sign-in and session see it.
#include <gtest/gtest.h>

#include "helpers.h"

namespace budgora::sandbox::testing {
namespace {

// Drives a running sandbox over HTTP as a client would: register, authorize, exchange the code,
// call the API, refresh, revoke. Each test gets its own server and Peer from SetUp, with automatic
// approval on, so grants, clock changes and settings do not carry over between tests. signIn runs
// the whole path and hands back the tokens that later steps spend or revoke; meStatus then tells
// whether an access token is still accepted. Settings changed through sb affect the running
// server, so their place before or after signIn matters.
class OAuth : public ::testing::Test {
 protected:
  // A failed ASSERT here stops the test body from running, so the tests can use sb and peer
  // without checking them.
  void SetUp() override {
    Options o;
    o.autoApprove = true;
    sb = start(o);
    ASSERT_TRUE(sb);
    peer = std::make_unique<Peer>(sb->baseURL());
    // The port differs from the server's own. The tests read the Location header instead of
    // following it, so nothing has to listen there.
    redirect = "http://127.0.0.1:" + std::to_string(sb->port() + 1) + "/callback";
  }
  // A signed-in client: {client id, access token, refresh token}.
  std::tuple<std::string, std::string, std::string> signIn() {
    // Uses EXPECT because ASSERT needs a function that returns void. A failed sign-in is therefore
    // reported here, but the calling test goes on.
    std::string id = peer->registerClient();
    auto r = peer->exchange(id, peer->code(id, redirect), redirect);
    EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
    // Falls back to an empty object so there is still a document to decode when no answer came.
    jsonx::Value t = decode(r ? r->body : "{}");
    return {id, jsonx::Str(t, "access_token"), jsonx::Str(t, "refresh_token")};
  }
  // Returns 0 when no answer came, which equals no HTTP status, so a dead connection cannot pass
  // for a 401.
  int meStatus(const std::string& token) {
    auto r = peer->getAuthorized("/api/v1/me", token);
    return r ? r->status : 0;
  }

  // Members are destroyed in reverse order, so peer goes before the server it talks to.
  std::unique_ptr<Sandbox> sb;
  std::unique_ptr<Peer> peer;
  std::string redirect;
};

TEST_F(OAuth, MetadataNamesItsOwnEndpoints) {
  auto r = peer->cli.Get("/.well-known/oauth-authorization-server");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200);
  jsonx::Value m = decode(r->body);
  // The expected URLs are built from the running server's address, as the port is only known after
  // the start. A client compares the issuer as an exact string, so even a trailing slash would
  // matter.
  const std::string b = sb->baseURL();
  EXPECT_EQ(b, "http://127.0.0.1:" + std::to_string(sb->port()));
  EXPECT_EQ(jsonx::Str(m, "issuer"), b);
  EXPECT_EQ(jsonx::Str(m, "token_endpoint"), b + "/api/v1/oauth/token");
  EXPECT_EQ(jsonx::Str(m, "revocation_endpoint"), b + "/api/v1/oauth/revoke");
  // Only the prefix is pinned for these two; their paths can change without breaking this test.
  EXPECT_TRUE(jsonx::Str(m, "authorization_endpoint").starts_with(b + "/"));
  EXPECT_TRUE(jsonx::Str(m, "registration_endpoint").starts_with(b + "/"));
  // Exactly one method may be listed. That agrees with the authorization endpoint, which answers
  // "plain" with invalid_request.
  ASSERT_EQ(jsonx::List(m, "code_challenge_methods_supported").size(), 1u);
  EXPECT_EQ(jsonx::Str(m, "code_challenge_methods_supported", 0), "S256");
  EXPECT_TRUE(jsonx::Bool(m, "authorization_response_iss_parameter_supported"));
}

TEST_F(OAuth, RegistrationAndLookup) {
  auto r = peer->postJSON("/api/v1/oauth/register",
                          R"({"client_name":"Budgora CLI","redirect_uris":[")" + kLoopback +
                              R"("],"token_endpoint_auth_method":"none"})");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 201) << r->body;
  jsonx::Value c = decode(r->body);
  const std::string id = jsonx::Str(c, "client_id");
  EXPECT_FALSE(id.empty());
  EXPECT_EQ(jsonx::Str(c, "token_endpoint_auth_method"), "none");
  EXPECT_EQ(jsonx::Str(c, "grant_types", 0), "authorization_code");  // the RFC 7591 default

  // The lookup sends no bearer token, unlike the calls to /api/v1/me.
  auto known = peer->cli.Get("/api/v1/oauth/clients/" + id);
  ASSERT_TRUE(known);
  EXPECT_EQ(known->status, 200);
  EXPECT_EQ(jsonx::Str(decode(known->body), "client_name"), "Budgora CLI");
  auto unknown = peer->cli.Get("/api/v1/oauth/clients/nope");
  ASSERT_TRUE(unknown);
  // This error is an object with a code inside, not the flat OAuth form that oauthError reads for
  // the registration and token endpoints.
  EXPECT_EQ(unknown->status, 404);
  EXPECT_EQ(jsonx::Str(decode(unknown->body), "error", "code"), "NOT_FOUND");
}

TEST_F(OAuth, RegistrationRefusesWhatAPublicClientCannotUse) {
  struct Case {
    const char* body;
    const char* error;
  };
  // Rows about other fields carry an acceptable https redirect, so the redirect check cannot be
  // what refuses them. "[]" is valid JSON but not an object, so it counts as bad metadata. Plain
  // http is refused for example.com, while a loopback address may use it.
  const Case cases[] = {
      {"not json", "invalid_client_metadata"},
      {"[]", "invalid_client_metadata"},
      {R"({"client_name":"x"})", "invalid_redirect_uri"},
      {R"({"redirect_uris":[]})", "invalid_redirect_uri"},
      {R"({"redirect_uris":["http://example.com/cb"]})", "invalid_redirect_uri"},
      {R"({"redirect_uris":["http://127.0.0.1/cb#frag"]})", "invalid_redirect_uri"},
      {R"({"redirect_uris":["not a url"]})", "invalid_redirect_uri"},
      {R"({"redirect_uris":[7]})", "invalid_redirect_uri"},
      {R"({"redirect_uris":["https://ok.test/cb"],"token_endpoint_auth_method":"client_secret_basic"})",
       "invalid_client_metadata"},
      {R"({"redirect_uris":["https://ok.test/cb"],"grant_types":["password"]})",
       "invalid_client_metadata"},
      {R"({"redirect_uris":["https://ok.test/cb"],"response_types":["token"]})",
       "invalid_client_metadata"},
      {R"({"redirect_uris":["https://ok.test/cb"],"client_name":5})", "invalid_client_metadata"},
  };
  for (const Case& c : cases) {
    auto r = peer->postJSON("/api/v1/oauth/register", c.body);
    // Comparing status and error together keeps a row from passing with the right code under the
    // wrong status.
    EXPECT_EQ(oauthError(r), std::make_pair(400, std::string(c.error))) << c.body;
  }
}

TEST_F(OAuth, AutoApprovedSignInReachesMe) {
  std::string id = peer->registerClient();
  auto a = peer->authorize(id, redirect);
  ASSERT_TRUE(a);
  ASSERT_EQ(a->status, 302) << a->body;
  const std::string location = a->get_header_value("Location");
  // The redirect must come back exactly as requested, port included, with only a query added.
  EXPECT_TRUE(location.starts_with(redirect + "?")) << location;
  auto q = queryOf(location);
  // The space in the state shows that the value is escaped in the Location header and comes back
  // unchanged.
  EXPECT_EQ(q["state"], "st-1 x");
  EXPECT_EQ(q["iss"], sb->baseURL());
  // 43 characters is what 32 bytes take in unpadded base64url: 256 bits at 6 per character,
  // rounded up. A missing code stops the test here, before the exchange.
  ASSERT_EQ(q["code"].size(), 43u);

  auto t = peer->exchange(id, q["code"], redirect);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->status, 200) << t->body;
  // The response carries tokens, so caches must not keep it.
  EXPECT_EQ(t->get_header_value("Cache-Control"), "no-store");
  jsonx::Value tok = decode(t->body);
  EXPECT_EQ(jsonx::Str(tok, "token_type"), "Bearer");
  // This is the lifetime in seconds when setTokenLifetime has not been called.
  EXPECT_EQ(jsonx::Str(tok, "expires_in"), "3600");
  const std::string access = jsonx::Str(tok, "access_token");
  EXPECT_FALSE(access.empty());
  EXPECT_FALSE(jsonx::Str(tok, "refresh_token").empty());
  EXPECT_NE(access, jsonx::Str(tok, "refresh_token"));

  auto me = peer->getAuthorized("/api/v1/me", access);
  ASSERT_TRUE(me);
  ASSERT_EQ(me->status, 200);
  jsonx::Value u = decode(me->body);
  EXPECT_EQ(jsonx::Str(u, "user", "email"), "demo@budgora.test");
  EXPECT_EQ(jsonx::Str(u, "user", "name"), "Demo User");
  EXPECT_EQ(jsonx::Str(u, "user", "mainCurrency"), "EUR");
  EXPECT_FALSE(jsonx::Str(u, "user", "id").empty());
}

// Until the client and its redirect URI are both matched, the server has no address it may send
// the browser to. It must answer with a page of its own, since redirecting would pass the browser
// to an unconfirmed URL.
TEST_F(OAuth, AuthorizationRequestsThatCannotRedirectAreShownInTheBrowser) {
  std::string id = peer->registerClient();
  struct Case {
    std::string clientId, redirect;
  };
  // Port 5000 is not the reason for any refusal, as a loopback port may vary. The rows differ in
  // path, host, scheme, query or fragment, and each of those must match exactly.
  const Case cases[] = {
      {"unknown", redirect},
      {"", redirect},
      {id, ""},
      {id, "http://127.0.0.1:5000/other"},
      {id, "http://localhost:5000/callback"},
      {id, "https://127.0.0.1:5000/callback"},
      {id, "http://127.0.0.1:5000/callback?x=1"},
      {id, "http://127.0.0.1:5000/callback#f"},
      {id, "http://evil.test/callback"},
  };
  for (const Case& c : cases) {
    auto r = peer->authorize(c.clientId, c.redirect);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << c.clientId << " " << c.redirect;
    EXPECT_FALSE(r->has_header("Location")) << c.redirect;
    EXPECT_NE(r->get_header_value("Content-Type").find("text/html"), std::string::npos);
  }
}

// Here the client and redirect are good, so errors travel back in the redirect query. State and
// iss accompany an error just as they do a code, letting the client tie the answer to its request
// and to this server.
TEST_F(OAuth, AuthorizationErrorsGoBackToTheClient) {
  std::string id = peer->registerClient();
  struct Case {
    httplib::Params extra;
    const char* error;
  };
  // Each row changes one parameter of a request that otherwise succeeds, so the expected error has
  // a single cause.
  const Case cases[] = {
      {{{"response_type", "token"}}, "unsupported_response_type"},
      {{{"response_type", "<absent>"}}, "unsupported_response_type"},
      {{{"code_challenge", "<absent>"}}, "invalid_request"},
      {{{"code_challenge", "short"}}, "invalid_request"},
      {{{"code_challenge_method", "plain"}}, "invalid_request"},
      {{{"code_challenge_method", "<absent>"}}, "invalid_request"},
      {{{"scope", "budgora admin"}}, "invalid_scope"},
  };
  for (const Case& c : cases) {
    auto r = peer->authorize(id, redirect, c.extra);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 302) << c.error;
    auto q = queryOf(r->get_header_value("Location"));
    EXPECT_EQ(q["error"], c.error);
    EXPECT_EQ(q["state"], "st-1 x");
    EXPECT_EQ(q["iss"], sb->baseURL());
    // Uses count because q["code"] would insert the key and could not tell a missing parameter
    // from an empty one.
    EXPECT_EQ(q.count("code"), 0u);
  }
}

TEST_F(OAuth, ConsentPageAllowAndDeny) {
  // Takes effect on the running server: authorize now answers 200 with a page instead of a 302
  // with a code.
  sb->setAutoApprove(false);
  std::string id = peer->registerClient("<b>Budgora CLI</b>");
  // Starts a new pending request with its own state and returns the request_id from the page's
  // form. The decision is posted with that id, so allow and deny below act on separate requests.
  auto consent = [&](const std::string& state) {
    auto r = peer->authorize(id, redirect, {{"state", state}});
    EXPECT_TRUE(r && r->status == 200);
    std::string page = r ? r->body : "";
    // The client's name is shown, escaped.
    EXPECT_NE(page.find("&lt;b&gt;Budgora CLI&lt;/b&gt;"), std::string::npos);
    EXPECT_EQ(page.find("<b>Budgora"), std::string::npos);
    EXPECT_NE(page.find("value=\"allow\""), std::string::npos);
    EXPECT_NE(page.find("value=\"deny\""), std::string::npos);
    const std::string marker = "name=\"request_id\" value=\"";
    size_t at = page.find(marker);
    EXPECT_NE(at, std::string::npos);
    // EXPECT does not stop the lambda, and adding the marker's length to npos would wrap around to
    // a meaningless index.
    if (at == std::string::npos) return std::string();
    // Moves past the marker to the first character of the value, which then runs to the next
    // quote.
    at += marker.size();
    return page.substr(at, page.find('"', at) - at);
  };

  std::string allowId = consent("allow-state");
  auto allow = peer->postForm("/oauth/authorize", {{"request_id", allowId}, {"decision", "allow"}});
  ASSERT_TRUE(allow);
  // After a POST, 303 tells the browser to fetch the callback with GET, so the form is not sent
  // again to the client.
  ASSERT_EQ(allow->status, 303);
  auto q = queryOf(allow->get_header_value("Location"));
  EXPECT_EQ(q["state"], "allow-state");
  EXPECT_EQ(q["iss"], sb->baseURL());
  auto t = peer->exchange(id, q["code"], redirect);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->status, 200) << t->body;

  // An answered request cannot be answered again.
  auto again = peer->postForm("/oauth/authorize", {{"request_id", allowId}, {"decision", "allow"}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 400);
  EXPECT_FALSE(again->has_header("Location"));

  std::string denyId = consent("deny-state");
  // Denying is still an answer for the client: it gets a redirect with access_denied, its state
  // and the issuer, but no code.
  auto deny = peer->postForm("/oauth/authorize", {{"request_id", denyId}, {"decision", "deny"}});
  ASSERT_TRUE(deny);
  ASSERT_EQ(deny->status, 303);
  auto d = queryOf(deny->get_header_value("Location"));
  EXPECT_EQ(d["error"], "access_denied");
  EXPECT_EQ(d["state"], "deny-state");
  EXPECT_EQ(d["iss"], sb->baseURL());
  EXPECT_EQ(d.count("code"), 0u);

  // An id that belongs to no pending request gets 400, the same status as one already answered.
  auto forged =
      peer->postForm("/oauth/authorize", {{"request_id", "guess"}, {"decision", "allow"}});
  ASSERT_TRUE(forged);
  EXPECT_EQ(forged->status, 400);
}

TEST_F(OAuth, CodeExchangeChecksEveryBinding) {
  std::string id = peer->registerClient();
  std::string other = peer->registerClient();
  // Differs from redirect only in its port. Authorization would accept either, but the exchange
  // must name the very URI the code was issued for.
  const std::string otherRedirect = "http://127.0.0.1:1/callback";
  struct Case {
    const char* what;
    std::string client, redirect, verifier;
    std::pair<int, std::string> want;
  };
  // 43 is the shortest verifier length PKCE allows, so the first row fails on the digest and not
  // on length. A missing verifier is a malformed request, a wrong one a bad grant, and an unknown
  // client gets 401 instead of 400.
  const Case cases[] = {
      {"wrong verifier", id, redirect, std::string(43, 'a'), {400, "invalid_grant"}},
      {"short verifier", id, redirect, "abc", {400, "invalid_grant"}},
      {"no verifier", id, redirect, "", {400, "invalid_request"}},
      {"other redirect", id, otherRedirect, kVerifier, {400, "invalid_grant"}},
      {"other client", other, redirect, kVerifier, {400, "invalid_grant"}},
      {"unknown client", "ghost", redirect, kVerifier, {401, "invalid_client"}},
  };
  for (const Case& c : cases) {
    // Every row gets a fresh code because a failed exchange can use one up; a shared code would
    // make later rows fail for the wrong reason.
    std::string code = peer->code(id, redirect);
    EXPECT_EQ(oauthError(peer->exchange(c.client, code, c.redirect, c.verifier)), c.want) << c.what;
  }
  // A failed attempt with the right client uses the code up.
  std::string code = peer->code(id, redirect);
  EXPECT_EQ(oauthError(peer->exchange(id, code, redirect, std::string(43, 'b'))).second,
            "invalid_grant");
  // The verifier is right this time, so the refusal shows that the attempt before it spent the
  // code.
  EXPECT_EQ(oauthError(peer->exchange(id, code, redirect)).second, "invalid_grant");
}

TEST_F(OAuth, ReplayedCodeIsRefusedAndEndsWhatItObtained) {
  std::string id = peer->registerClient();
  std::string code = peer->code(id, redirect);
  auto first = peer->exchange(id, code, redirect);
  ASSERT_TRUE(first && first->status == 200);
  const std::string access = jsonx::Str(decode(first->body), "access_token");
  // Confirms the token works before the replay, so the 401 at the end can only come from the
  // second exchange.
  EXPECT_EQ(meStatus(access), 200);
  EXPECT_EQ(oauthError(peer->exchange(id, code, redirect)),
            std::make_pair(400, std::string("invalid_grant")));
  EXPECT_EQ(meStatus(access), 401);
}

TEST_F(OAuth, CodesExpire) {
  std::string id = peer->registerClient();
  std::string code = peer->code(id, redirect);
  // Moves the sandbox's own clock, so no real time passes. A code must be dead by five minutes;
  // the exact lifetime is not pinned.
  sb->advanceClock(std::chrono::minutes(5));
  EXPECT_EQ(oauthError(peer->exchange(id, code, redirect)).second, "invalid_grant");
}

// Each refresh token works once and is replaced by the next. Presenting the spent refresh1 again
// is refused but does not end the grant: refresh2 still works afterwards. A replayed authorization
// code, by contrast, does end the access token it obtained.
TEST_F(OAuth, RefreshRotatesTheRefreshToken) {
  auto [id, access, refresh1] = signIn();
  auto r = peer->refresh(id, refresh1);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  jsonx::Value t = decode(r->body);
  const std::string refresh2 = jsonx::Str(t, "refresh_token");
  const std::string access2 = jsonx::Str(t, "access_token");
  EXPECT_NE(refresh2, refresh1);
  EXPECT_NE(access2, access);
  EXPECT_EQ(jsonx::Str(t, "token_type"), "Bearer");
  EXPECT_EQ(meStatus(access2), 200);

  EXPECT_EQ(oauthError(peer->refresh(id, refresh1)),
            std::make_pair(400, std::string("invalid_grant")));
  auto r3 = peer->refresh(id, refresh2);
  ASSERT_TRUE(r3);
  EXPECT_EQ(r3->status, 200);
  EXPECT_EQ(oauthError(peer->refresh(id, refresh2)).second, "invalid_grant");
}

TEST_F(OAuth, TokenEndpointRequestErrors) {
  auto [id, access, refresh] = signIn();
  struct Case {
    const char* what;
    httplib::Params form;
    std::pair<int, std::string> want;
  };
  // Most rows carry the real refresh token or client id and break one thing. The repeated
  // parameter row relies on Params holding several values under one name; the server must refuse
  // it instead of picking one.
  const Case cases[] = {
      {"no grant type", {{"client_id", id}}, {400, "invalid_request"}},
      {"password grant",
       {{"grant_type", "password"}, {"client_id", id}},
       {400, "unsupported_grant_type"}},
      {"no client",
       {{"grant_type", "refresh_token"}, {"refresh_token", refresh}},
       {400, "invalid_request"}},
      {"unknown client",
       {{"grant_type", "refresh_token"}, {"refresh_token", refresh}, {"client_id", "ghost"}},
       {401, "invalid_client"}},
      {"no refresh token",
       {{"grant_type", "refresh_token"}, {"client_id", id}},
       {400, "invalid_request"}},
      {"unknown refresh token",
       {{"grant_type", "refresh_token"}, {"refresh_token", "nope"}, {"client_id", id}},
       {400, "invalid_grant"}},
      {"repeated parameter",
       {{"grant_type", "refresh_token"},
        {"refresh_token", refresh},
        {"refresh_token", "other"},
        {"client_id", id}},
       {400, "invalid_request"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(oauthError(peer->postForm("/api/v1/oauth/token", c.form)), c.want) << c.what;

  // The endpoint reads form bodies only, so a grant type inside JSON does not count.
  auto json = peer->postJSON("/api/v1/oauth/token", R"({"grant_type":"refresh_token"})");
  EXPECT_EQ(oauthError(json), std::make_pair(400, std::string("invalid_request")));
  // None of these used the refresh token up.
  auto ok = peer->refresh(id, refresh);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
}

// A grant covers both tokens, so revoking the refresh token also stops the access token before it
// expires. The repeated revocation leaves out client_id and still gets 200; only a request without
// a token is an error.
TEST_F(OAuth, RevokingTheRefreshTokenEndsTheGrant) {
  auto [id, access, refresh] = signIn();
  auto r =
      peer->postForm("/api/v1/oauth/revoke",
                     {{"token", refresh}, {"token_type_hint", "refresh_token"}, {"client_id", id}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(oauthError(peer->refresh(id, refresh)).second, "invalid_grant");
  EXPECT_EQ(meStatus(access), 401);

  // Unknown or already revoked tokens are answered as revoked (RFC 7009).
  auto again = peer->postForm("/api/v1/oauth/revoke", {{"token", refresh}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
  auto missing = peer->postForm("/api/v1/oauth/revoke", {{"client_id", id}});
  EXPECT_EQ(oauthError(missing), std::make_pair(400, std::string("invalid_request")));
}

TEST_F(OAuth, RevocationByAccessTokenAndAcrossClients) {
  auto [id, access, refresh] = signIn();
  // A second sign-in has its own client and grant, which serves as the outsider now and as the
  // untouched control at the end.
  auto [id2, access2, refresh2] = signIn();
  // Another client cannot revoke this client's token.
  auto r = peer->postForm("/api/v1/oauth/revoke", {{"token", refresh}, {"client_id", id2}});
  EXPECT_EQ(oauthError(r).first, 400);
  // The status alone would not show that the refused call left the grant intact.
  EXPECT_EQ(meStatus(access), 200);

  // Revocation works from either token: giving the access token also ends the refresh token.
  auto byAccess = peer->postForm("/api/v1/oauth/revoke", {{"token", access}, {"client_id", id}});
  ASSERT_TRUE(byAccess);
  EXPECT_EQ(byAccess->status, 200);
  EXPECT_EQ(meStatus(access), 401);
  EXPECT_EQ(oauthError(peer->refresh(id, refresh)).second, "invalid_grant");
  EXPECT_EQ(meStatus(access2), 200);
}

TEST_F(OAuth, AccessTokensExpireOnTheTokenClock) {
  // Set before signIn so that the tokens issued there carry the short lifetime.
  sb->setTokenLifetime(std::chrono::seconds(120));
  auto [id, access, refresh] = signIn();
  EXPECT_EQ(meStatus(access), 200);
  // The clock moves add up: 119 seconds is still inside the 120-second lifetime, and 2 more make
  // 121, past it. The exact moment of expiry is not pinned.
  sb->advanceClock(std::chrono::seconds(119));
  EXPECT_EQ(meStatus(access), 200);
  sb->advanceClock(std::chrono::seconds(2));
  auto r = peer->getAuthorized("/api/v1/me", access);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401);
  EXPECT_EQ(jsonx::Str(decode(r->body), "error", "code"), "UNAUTHORIZED");
  // A 401 must name the scheme the client should use.
  EXPECT_NE(r->get_header_value("WWW-Authenticate").find("Bearer"), std::string::npos);

  // The refresh token still works and gives a token with the set lifetime.
  auto fresh = peer->refresh(id, refresh);
  ASSERT_TRUE(fresh && fresh->status == 200);
  jsonx::Value t = decode(fresh->body);
  EXPECT_EQ(jsonx::Str(t, "expires_in"), "120");
  EXPECT_EQ(meStatus(jsonx::Str(t, "access_token")), 200);
}

TEST_F(OAuth, ApiRoutesNeedAValidBearerToken) {
  auto [id, access, refresh] = signIn();
  // Each row is a near miss: a real access token under the wrong scheme, the same token with a
  // character in front, or a real refresh token used as a bearer token. All must look alike to the
  // caller.
  const std::pair<const char*, httplib::Headers> cases[] = {
      {"none", {}},
      {"empty", {{"Authorization", "Bearer "}}},
      {"basic", {{"Authorization", "Basic " + access}}},
      {"unknown", {{"Authorization", "Bearer x" + access}}},
      {"refresh token", {{"Authorization", "Bearer " + refresh}}},
  };
  for (const auto& [what, headers] : cases) {
    auto r = peer->cli.Get("/api/v1/me", headers);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401) << what;
    EXPECT_EQ(jsonx::Str(decode(r->body), "error", "code"), "UNAUTHORIZED") << what;
  }
  // The scheme name is matched without regard to case, but the token itself must match exactly.
  auto lower = peer->cli.Get("/api/v1/me", {{"Authorization", "bearer " + access}});
  ASSERT_TRUE(lower);
  EXPECT_EQ(lower->status, 200);
  // Unknown API routes are checked for the token first, then answered 404.
  EXPECT_EQ(peer->cli.Get("/api/v1/nothing")->status, 401);
  auto missing = peer->getAuthorized("/api/v1/nothing", access);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(jsonx::Str(decode(missing->body), "error", "code"), "NOT_FOUND");
}

TEST_F(OAuth, ConnectionsListGrantsAndDisconnectEndsOne) {
  // Both clients are approved for the same user, so either access token lists both grants.
  auto [id, access, refresh] = signIn();
  auto [id2, access2, refresh2] = signIn();
  auto r = peer->getAuthorized("/api/v1/me/connections", access);
  ASSERT_TRUE(r && r->status == 200);
  // Kept in a named variable so it outlives items, which may refer into it.
  const jsonx::Value doc = decode(r->body);
  const auto& items = jsonx::List(doc, "items");
  ASSERT_EQ(items.size(), 2u);
  std::string current, other;
  for (const auto& it : items) {
    EXPECT_EQ(jsonx::Str(it, "appName"), "Budgora CLI");
    EXPECT_EQ(jsonx::Str(it, "createdAt").size(), 20u);  // 2025-01-02T03:04:05Z
    EXPECT_FALSE(jsonx::Str(it, "lastUsedAt").empty());
    (jsonx::Bool(it, "current") ? current : other) = jsonx::Str(it, "id");
  }
  // With two items, both ids being filled means exactly one was marked current. If both were
  // current, other would stay empty.
  ASSERT_FALSE(current.empty());
  ASSERT_FALSE(other.empty());

  // Uses the first client's token to end the second client's grant. Its access and refresh tokens
  // must both stop, while the caller's own grant goes on.
  auto del = peer->cli.Delete("/api/v1/me/connections/" + other,
                              httplib::Headers{{"Authorization", "Bearer " + access}});
  ASSERT_TRUE(del);
  EXPECT_EQ(del->status, 200);
  EXPECT_EQ(meStatus(access2), 401);
  EXPECT_EQ(oauthError(peer->refresh(id2, refresh2)).second, "invalid_grant");
  EXPECT_EQ(meStatus(access), 200);
}

}  // namespace
}  // namespace budgora::sandbox::testing
