// Discovery, client lookup, token endpoint answers and revocation, against the
// sandbox and, where it has no such behaviour, a stand-in server.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <mutex>

#include "auth/auth.h"
#include "sandbox_helpers.h"

namespace budgora::authtest {
namespace {

using namespace std::chrono_literals;

// A cpp-httplib server on 127.0.0.1 for answers the sandbox does not give.
class StandIn {
 public:
  StandIn() = default;
  ~StandIn() {
    // listen_after_bind returns only once the server is stopped, so joining first would hang. The
    // joinable check covers an object whose start was not called.
    svr.stop();
    if (thread_.joinable()) thread_.join();
  }
  // Call it once, after the routes are registered on svr: a second call would assign over a
  // joinable thread and terminate the process. Binding happens on the calling thread so that the
  // port is known before the listener runs.
  std::string start() {
    // One request per connection, so that stopping never waits on an idle one.
    svr.set_keep_alive_max_count(1);
    port_ = svr.bind_to_any_port("127.0.0.1");
    EXPECT_GT(port_, 0);
    thread_ = std::thread([this] { svr.listen_after_bind(); });
    while (!svr.is_running()) std::this_thread::yield();
    return "http://127.0.0.1:" + std::to_string(port_);
  }
  // Public so that a test can register its routes, or stop the server early to free the port.
  httplib::Server svr;

 private:
  int port_ = 0;
  std::thread thread_;
};

// Built once and shared by the tests below, not made anew for each.
const Context ctx = Context::background().withTimeout(60s);

// Pins how an HTTP status becomes an answer: 200 is true, 404 is false, and the other statuses
// tried are an HTTPError carrying the status and a message.
TEST(ClientKnown, ByStatus) {
  StandIn s;
  // The handler runs on the server's threads while the test reads targets, so both sides take this
  // lock.
  std::mutex mu;
  std::vector<std::string> targets;
  s.svr.Get(
      R"(/api/v1/oauth/clients/(.*))", [&](const httplib::Request& req, httplib::Response& res) {
        {
          std::lock_guard lock(mu);
          // The raw target is kept because it still shows the percent-encoding, which the last
          // case checks: "a/b c" has to arrive as a%2Fb%20c, or the slash would split the id into
          // two path segments.
          targets.push_back(req.target);
        }
        const std::string id = req.matches[1];
        if (id == "known") {
          res.status = 200;
          res.set_content(R"({"client_id":"known"})", "application/json");
        } else if (id == "gone") {
          res.status = 404;
          res.set_content(R"({"error":{"code":"NOT_FOUND","message":"no"}})", "application/json");
        } else if (id == "moved") {
          // A redirect must come back as an error and not be followed. Following it would reach a
          // path with no route, whose 404 would read as "client unknown". There is no body here,
          // so the expected message is the reason phrase "Found".
          res.status = 302;
          res.set_header("Location", "/elsewhere");
        } else {
          // The body carries its own message, and the test expects that "broken" instead of the
          // reason phrase.
          res.status = 500;
          res.set_content(R"({"error":{"code":"BOOM","message":"broken"}})", "application/json");
        }
      });
  const std::string api = s.start();
  const auto http = httpclient::Client::New("test");
  // An empty known selects the error checks; only then do status and message matter. The target is
  // compared in every case.
  struct {
    std::string id;
    std::optional<bool> known;  // none: an HTTPError of `status`
    int status;
    std::string message;
    std::string target;
  } cases[] = {
      {"known", true, 0, "", "/api/v1/oauth/clients/known"},
      {"gone", false, 0, "", "/api/v1/oauth/clients/gone"},
      {"moved", std::nullopt, 302, "Found", "/api/v1/oauth/clients/moved"},
      {"broken", std::nullopt, 500, "broken", "/api/v1/oauth/clients/broken"},
      {"a/b c", std::nullopt, 500, "broken", "/api/v1/oauth/clients/a%2Fb%20c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto r = auth::clientKnown(ctx, http, api, c.id);
    {
      // The guard ends with this block, before the result is examined.
      std::lock_guard lock(mu);
      ASSERT_FALSE(targets.empty());
      EXPECT_EQ(targets.back(), c.target);
    }
    if (c.known) {
      ASSERT_TRUE(r.has_value()) << r.error().message();
      EXPECT_EQ(*r, *c.known);
      continue;
    }
    ASSERT_FALSE(r.has_value());
    const auto* h = r.error().as<auth::HTTPError>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->Status, c.status);
    EXPECT_EQ(r.error().message(), c.message);
  }
}

TEST(ClientKnown, AgainstTheSandbox) {
  auto sb = startSandbox();
  ASSERT_TRUE(sb);
  auto issued = sb->issueTokens();
  ASSERT_TRUE(issued);
  const auto http = httpclient::Client::New("test");
  // Each fallback is the opposite of the expected value, so a failed lookup fails the test instead
  // of passing as an answer.
  EXPECT_EQ(auth::clientKnown(ctx, http, sb->baseURL(), issued->clientId).value_or(false), true);
  EXPECT_EQ(auth::clientKnown(ctx, http, sb->baseURL(), "unknown").value_or(true), false);
  auto lookups = sb->requests("GET", "/api/v1/oauth/clients/" + issued->clientId);
  // The lookup of "unknown" went to another path, so exactly one request is counted for this id.
  ASSERT_EQ(lookups.size(), 1u);
  EXPECT_EQ(lookups[0].header("Accept"), "application/json");
  // The lookup is made without credentials.
  EXPECT_EQ(lookups[0].header("Authorization"), "");
}

// Reads the sandbox's own metadata first, then a series of canned documents served at the same
// path.
TEST(Discover, Metadata) {
  auto sb = startSandbox();
  ASSERT_TRUE(sb);
  const std::string api = sb->baseURL();
  const auto http = httpclient::Client::New("test");

  auto md = auth::Discover(ctx, http, api);
  ASSERT_TRUE(md.has_value()) << md.error().message();
  EXPECT_EQ(md->Issuer, api);
  EXPECT_EQ(md->TokenEndpoint, api + "/api/v1/oauth/token");
  EXPECT_FALSE(md->AuthorizationEndpoint.empty());
  EXPECT_FALSE(md->RegistrationEndpoint.empty());
  EXPECT_EQ(sb->requests("GET", "/.well-known/oauth-authorization-server")[0].header("Accept"),
            "application/json");

  // These paths differ from the sandbox's real ones, so a result ending in /t can only have come
  // from the canned document.
  const std::string endpoints = "\"authorization_endpoint\":\"" + api +
                                "/a\",\"token_endpoint\":\"" + api +
                                "/t\",\"registration_endpoint\":\"" + api + "/r\"";
  // The oversized case is well-formed JSON with an issuer of 2 << 20, or 2097152, characters. It
  // expects the "unreadable" text, not the complaint about another issuer, so the size has to be
  // refused before the issuer is compared. The 500 case has a plain text body, so its message is
  // the reason phrase.
  struct {
    const char* name;
    int status;
    std::string body;
    std::string message;  // empty: accepted
    bool prefix;
  } cases[] = {
      {"issuer with trailing slashes", 200, "{\"issuer\":\"" + api + "//\"," + endpoints + "}", "",
       false},
      {"another issuer", 200, "{\"issuer\":\"https://other.test\"," + endpoints + "}",
       "the server's OAuth issuer is \"https://other.test\", not \"" + api +
           "\"; pass --api-url https://other.test",
       false},
      {"missing endpoint", 200,
       "{\"issuer\":\"" + api + "\",\"authorization_endpoint\":\"" + api + "/a\"}",
       "the authorization server metadata lacks an endpoint", false},
      {"issuer not a text", 200, "{\"issuer\":7}",
       "unreadable authorization server metadata: ", true},
      {"not json", 200, "<html>", "unreadable authorization server metadata: ", true},
      {"too large", 200, "{\"issuer\":\"" + std::string(2 << 20, 'x') + "\"}",
       "unreadable authorization server metadata: ", true},
      {"server error", 500, "oops", "Internal Server Error", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing first leaves the fault added below as the only one, so no case is answered by its
    // predecessor's document.
    sb->clearFaults();
    sandbox::Fault f;
    f.method = "GET";
    f.path = "/.well-known/oauth-authorization-server";
    f.status = c.status;
    f.body = c.body;
    sb->addFault(f);
    auto r = auth::Discover(ctx, http, api);
    if (c.message.empty()) {
      ASSERT_TRUE(r.has_value()) << r.error().message();
      EXPECT_EQ(r->TokenEndpoint, api + "/t");
      continue;
    }
    ASSERT_FALSE(r.has_value());
    // Cases marked prefix have further detail after the colon, and only the fixed beginning is
    // compared.
    if (c.prefix)
      EXPECT_TRUE(r.error().message().starts_with(c.message)) << r.error().message();
    else
      EXPECT_EQ(r.error().message(), c.message);
    // The failure must also keep its type, so that callers can read the status from it.
    if (c.status == 500) {
      ASSERT_NE(r.error().as<auth::HTTPError>(), nullptr);
    }
  }
}

TEST(Discover, TransportFailureIsReturnedUnchanged) {
  const auto http = httpclient::Client::New("test");
  // A port that nothing listens on: bind one, then close it.
  StandIn s;
  std::string api = s.start();
  // The port is free from here on. The destructor still joins the listener thread at the end of
  // the test.
  s.svr.stop();
  auto r = auth::Discover(ctx, http, api);
  ASSERT_FALSE(r.has_value());
  // Callers recognise a network failure by this error value, so Discover must not replace it with
  // one of its own.
  EXPECT_TRUE(r.error().is(httpclient::ErrNetwork)) << r.error().message();
}

// Checks both the form that is sent and its effect: a refresh with the same token has to fail
// afterwards.
TEST(Revoke, SendsTheRefreshTokenAndEndsTheGrant) {
  auto sb = startSandbox();
  ASSERT_TRUE(sb);
  const std::string api = sb->baseURL();
  const auto http = httpclient::Client::New("test");
  auto issued = sb->issueTokens();
  ASSERT_TRUE(issued);

  auto r = auth::Revoke(ctx, http, api, issued->clientId, issued->refreshToken);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  auto sent = sb->requests("POST", "/api/v1/oauth/revoke");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].formParam("token"), issued->refreshToken);
  EXPECT_EQ(sent[0].formParam("token_type_hint"), "refresh_token");
  EXPECT_EQ(sent[0].formParam("client_id"), issued->clientId);
  EXPECT_EQ(sent[0].header("Content-Type"), "application/x-www-form-urlencoded");

  // The revoked refresh token no longer refreshes.
  auto t = auth::postToken(ctx, http, auth::TokenEndpoint(api),
                           {{"grant_type", "refresh_token"},
                            {"refresh_token", issued->refreshToken},
                            {"client_id", issued->clientId}});
  ASSERT_FALSE(t.has_value());
  // The refusal has to arrive as an OAuthError, because the code is read from that type.
  ASSERT_NE(t.error().as<auth::OAuthError>(), nullptr);
  EXPECT_EQ(t.error().as<auth::OAuthError>()->Code, "invalid_grant");

  // Without a client id the member is left out; a refusal names the status.
  sb->clearLog();
  // Emptying the log first makes index 0 below this very request. A token the sandbox never issued
  // still counts as revoked, so the call succeeds.
  EXPECT_TRUE(auth::Revoke(ctx, http, api, "", "whatever").has_value());
  EXPECT_EQ(sb->requests("POST", "/api/v1/oauth/revoke")[0].body,
            "token=whatever&token_type_hint=refresh_token");
  // The token is the same as before; only the unknown client id turns the answer into a 401.
  auto refused = auth::Revoke(ctx, http, api, "no-such-client", "whatever");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "revocation answered HTTP 401");
}

}  // namespace
}  // namespace budgora::authtest
