// Whole browser sign-ins: the program as a separate process over HTTPS with a
// test CA and over plain HTTP, with the "browser" a script given as $BROWSER,
// and the refusals, driven from inside the test through the prompt.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "auth/auth.h"
#include "helpers.h"
#include "sandbox_helpers.h"

namespace budgora::authtest {
namespace {

using namespace std::chrono_literals;

// Exercises complete sign-ins in two ways and compares each outcome with the sandbox's request
// log. The SignIn tests run the driver as a child process with a script as its browser, then check
// its output, the log and the credentials file, for successes through expectCompleteSignIn. The
// LoginTest tests call auth::Login directly, and the prompt callback plays the browser by sending
// answers to the loopback port. Failing server answers are scripted as sandbox faults. The log
// accumulates, so it must be cleared before another sign-in against the same sandbox is checked.
const std::string kDriver = AUTH_DRIVER;

// Rebuilds the path the driver uses for this API address when `config` is its configuration
// directory, so a test can read the file or check that it is absent.
fs::path credentialFile(const fs::path& config, const std::string& api) {
  return config / ("credentials-" + store::safeName(store::Account(api)) + ".json");
}

// Environment for the driver and the browser script it starts. Without `ca` the two certificate
// variables are removed, so a setting on the machine running the tests cannot make an untrusted
// certificate pass or hide the test CA.
std::vector<std::string> driverEnv(const fs::path& config, const fs::path& browser,
                                   const std::optional<fs::path>& ca = std::nullopt) {
  std::map<std::string, std::optional<std::string>> env = {
      {"BUDGORA_CLI_CREDENTIAL_STORE", "file"},
      {"BUDGORA_CONFIG_DIR", config.string()},
      {"BROWSER", browser.string()},
      {"SSL_CERT_FILE", std::nullopt},
      {"CURL_CA_BUNDLE", std::nullopt},
      {"http_proxy", std::nullopt},
      {"https_proxy", std::nullopt},
      {"HTTP_PROXY", std::nullopt},
      {"HTTPS_PROXY", std::nullopt},
      {"ALL_PROXY", std::nullopt},
  };
  if (ca) {
    // OpenSSL reads the first variable and the curl tool the second, so both are pointed at the
    // test CA.
    env["SSL_CERT_FILE"] = ca->string();
    env["CURL_CA_BUNDLE"] = ca->string();
  }
  return environWith(env);
}

// Checks what the sandbox saw of one complete sign-in and what was stored.
void expectCompleteSignIn(const sandbox::Sandbox& sb, const fs::path& config,
                          const std::string& clientID, const Exit& run) {
  const std::string api = sb.baseURL();
  auto authorize = sb.requests("GET", "/oauth/authorize");
  // Exactly one, so the caller must have cleared the log of earlier sign-ins. A failing ASSERT
  // here leaves just this helper, and the calling test goes on.
  ASSERT_EQ(authorize.size(), 1u);
  const auto& a = authorize[0];
  EXPECT_EQ(a.queryParam("client_id"), clientID);
  EXPECT_EQ(a.queryParam("code_challenge_method"), "S256");
  EXPECT_EQ(a.queryParam("response_type"), "code");
  EXPECT_EQ(a.queryParam("scope"), "budgora");
  EXPECT_EQ(a.queryParam("state").size(), 43u);
  const std::string redirect = a.queryParam("redirect_uri");
  // The port is chosen at run time, so only the fixed parts around it can be compared.
  EXPECT_TRUE(redirect.starts_with("http://127.0.0.1:") && redirect.ends_with("/callback"))
      << redirect;

  auto tokens = sb.requests("POST", "/api/v1/oauth/token");
  ASSERT_EQ(tokens.size(), 1u);
  const auto& t = tokens[0];
  EXPECT_EQ(t.status, 200);
  EXPECT_EQ(t.formParam("grant_type"), "authorization_code");
  EXPECT_EQ(t.formParam("client_id"), clientID);
  // The exchange has to repeat the redirect address of the authorize request exactly, port
  // included.
  EXPECT_EQ(t.formParam("redirect_uri"), redirect);
  const std::string verifier = t.formParam("code_verifier");
  EXPECT_EQ(verifier.size(), 43u);
  // Recomputing the challenge from the verifier ties the two requests together: the program must
  // have kept the verifier whose hash it sent first.
  EXPECT_EQ(auth::pkceChallenge(verifier), a.queryParam("code_challenge"));
  EXPECT_EQ(t.header("Accept"), "application/json");

  // A new store object reads the file from disk, so this sees what the child process really wrote.
  auto stored = store::newFileStore(credentialFile(config, api))->Load();
  ASSERT_TRUE(stored.has_value()) << stored.error().message();
  EXPECT_EQ(stored->APIURL, api);
  EXPECT_EQ(stored->ClientID, clientID);
  EXPECT_FALSE(stored->AccessToken.empty());
  EXPECT_FALSE(stored->RefreshToken.empty());
  EXPECT_EQ(stored->Email, "");
  const auto left = stored->AccessExpiresAt - std::chrono::system_clock::now();
  // The sandbox grants 3600 seconds, counted from before this check, so slightly less must be
  // left. The lower bound allows 100 seconds for a slow run.
  EXPECT_GT(left, 3500s);
  EXPECT_LE(left, 3600s);

  // Secrets never reach the program's output.
  const std::string code = t.formParam("code");
  for (const std::string& secret : {stored->AccessToken, stored->RefreshToken, code, verifier}) {
    // An empty string is found at position 0 of every text, so without this check a missing value
    // would be reported as a leaked secret.
    ASSERT_FALSE(secret.empty());
    EXPECT_EQ(run.out.find(secret), std::string::npos);
    EXPECT_EQ(run.err.find(secret), std::string::npos);
  }
}

// Takes the value after "client_id=" up to the end of the line, or an empty string when the key is
// absent.
std::string clientIDOf(const std::string& out) {
  const std::string key = "client_id=";
  size_t p = out.find(key);
  if (p == std::string::npos) return "";
  // For "client_id=ab\n" the key starts at 0 and the newline is at 12, so 12 - 0 - 10 leaves 2
  // characters. Without a newline the count stays huge and substr stops at the end of the text.
  return out.substr(p + key.size(), out.find('\n', p) - p - key.size());
}

TEST(SignIn, OverHTTPSWithTheConsentPage) {
  TempDir dir;
  auto ca = makeCA(dir.path());
  ASSERT_TRUE(ca);
  sandbox::Options opts;
  // The certificate and key switch the sandbox to HTTPS, which the check of the address below
  // confirms.
  opts.certFile = ca->serverCert.string();
  opts.keyFile = ca->serverKey.string();
  auto sb = startSandbox(opts);
  ASSERT_TRUE(sb);
  const std::string api = sb->baseURL();
  ASSERT_TRUE(api.starts_with("https://"));

  const fs::path config = dir / "config";
  const auto env = driverEnv(config, browserScript(dir.path(), "allow"), ca->caCert);
  Exit x = run({kDriver, "login", api}, env, dir.path(), "login");
  // The browser runs in its own script, so its log is added to the failure text; the driver's
  // output alone may not show where the flow stopped.
  ASSERT_EQ(x.code, 0) << x.out << x.err << readFile(dir / "browser-allow.log");
  const std::string clientID = clientIDOf(x.out);
  ASSERT_FALSE(clientID.empty());
  EXPECT_NE(x.err.find("wait over"), std::string::npos);

  // The person saw the consent page and allowed; the opener got one argument.
  EXPECT_EQ(sb->requests("POST", "/oauth/authorize").size(), 1u);
  EXPECT_NE(readFile(dir / "browser-allow.log").find("args: 1"), std::string::npos);
  auto reg = sb->requests("POST", "/api/v1/oauth/register");
  ASSERT_EQ(reg.size(), 1u);
  // Compared byte for byte, so key order and indentation count as well. The registered redirect
  // address has no port, while the one in the authorize request carries the port chosen at run
  // time.
  EXPECT_EQ(reg[0].body,
            "{\n  \"client_name\": \"Budgora CLI\",\n  \"grant_types\": [\n    "
            "\"authorization_code\",\n    \"refresh_token\"\n  ],\n  \"redirect_uris\": [\n    "
            "\"http://127.0.0.1/callback\"\n  ],\n  \"response_types\": [\n    \"code\"\n  ],\n  "
            "\"token_endpoint_auth_method\": \"none\"\n}");
  expectCompleteSignIn(*sb, config, clientID, x);

  // The login works for an authorised request over the same TLS.
  Exit me = run({kDriver, "request", api, "GET", "/api/v1/me"}, env, dir.path(), "me");
  EXPECT_EQ(me.code, 0) << me.out << me.err;
  EXPECT_TRUE(me.out.starts_with("status 200\n")) << me.out;

  // Without the test CA the same sign-in fails on the certificate.
  sb->clearLog();
  // A separate configuration directory keeps the login stored above out of this run, and leaving
  // out the CA is what makes the certificate unknown.
  Exit untrusted =
      run({kDriver, "login", api}, driverEnv(dir / "config2", browserScript(dir.path(), "allow")),
          dir.path(), "untrusted");
  EXPECT_EQ(untrusted.code, 1);
  EXPECT_TRUE(untrusted.out.starts_with("error other: ")) << untrusted.out;
  EXPECT_TRUE(sb->requests("POST", "/api/v1/oauth/token").empty());
}

TEST(SignIn, OverHTTPAutoApprovedThenWithTheKnownClient) {
  TempDir dir;
  sandbox::Options opts;
  // The sandbox approves by itself, so the script needs only to follow redirects and no consent
  // form is posted.
  opts.autoApprove = true;
  auto sb = startSandbox(opts);
  ASSERT_TRUE(sb);
  const std::string api = sb->baseURL();
  const fs::path config = dir / "config";
  const auto env = driverEnv(config, browserScript(dir.path(), "follow"));

  Exit first = run({kDriver, "login", api}, env, dir.path(), "first");
  ASSERT_EQ(first.code, 0) << first.out << first.err << readFile(dir / "browser-follow.log");
  const std::string clientID = clientIDOf(first.out);
  expectCompleteSignIn(*sb, config, clientID, first);
  EXPECT_TRUE(sb->requests("POST", "/oauth/authorize").empty());

  // Signing in again with the stored client id looks it up instead of registering.
  sb->clearLog();
  // The optional last argument hands the driver the client id from the first run.
  Exit again = run({kDriver, "login", api, clientID}, env, dir.path(), "again");
  ASSERT_EQ(again.code, 0) << again.out << again.err;
  EXPECT_EQ(clientIDOf(again.out), clientID);
  EXPECT_EQ(sb->requests("GET", "/api/v1/oauth/clients/" + clientID).size(), 1u);
  EXPECT_TRUE(sb->requests("POST", "/api/v1/oauth/register").empty());
  // The second login replaces the first in the same file, and all the checks of a complete sign-in
  // hold for it again.
  expectCompleteSignIn(*sb, config, clientID, again);

  // A client id the server does not know is forgotten and a new one registered.
  sb->clearLog();
  Exit unknown = run({kDriver, "login", api, "no-such-client"}, env, dir.path(), "unknown");
  ASSERT_EQ(unknown.code, 0) << unknown.out << unknown.err;
  EXPECT_EQ(sb->requests("POST", "/api/v1/oauth/register").size(), 1u);
  const std::string fresh = clientIDOf(unknown.out);
  // The rejected id must not come back; the sign-in has to finish under the newly registered one.
  EXPECT_NE(fresh, "no-such-client");
  expectCompleteSignIn(*sb, config, fresh, unknown);
}

TEST(SignIn, DenyOnTheConsentPageIsACancelledSignIn) {
  TempDir dir;
  auto sb = startSandbox();
  ASSERT_TRUE(sb);
  const std::string api = sb->baseURL();
  const fs::path config = dir / "config";
  Exit x = run({kDriver, "login", api}, driverEnv(config, browserScript(dir.path(), "deny")),
               dir.path(), "deny");
  EXPECT_EQ(x.code, 1);
  // The driver prints the OAuth error code first and then the full message, which itself starts
  // with the code.
  EXPECT_EQ(x.out, "error oauth:access_denied: access_denied: the user denied access\n");
  EXPECT_NE(readFile(dir / "browser-deny.log").find("final 400"), std::string::npos);
  EXPECT_TRUE(sb->requests("POST", "/api/v1/oauth/token").empty());
  // A denied sign-in must leave no credentials file behind.
  EXPECT_FALSE(fs::exists(credentialFile(config, api)));
}

// ---- Refusals, with Login run in this process ----------------------------

class LoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox::Options opts;
    // With automatic approval a test can get a valid code without going through the consent form.
    opts.autoApprove = true;
    sb = startSandbox(opts);
    ASSERT_TRUE(sb);
    api = sb->baseURL();
  }

  // Runs Login with `act` in the place of the person at the browser. It is called from inside the
  // prompt, so callbacks sent by `act` need a loopback server that already answers before the
  // prompt returns.
  Result<store::Credentials> login(const std::function<void(const Browser&)>& act,
                                   auth::LoginOptions opts = {}) {
    return login(Context::background(), act, opts);
  }
  Result<store::Credentials> login(const Context& ctx,
                                   const std::function<void(const Browser&)>& act,
                                   auth::LoginOptions opts = {}) {
    // Capturing by reference is enough, because the prompt is used only while Login runs.
    auto prompt = [&](const std::string& url) -> std::function<void()> {
      ++prompted;
      act(Browser{url});
      // Login calls this when the wait is over, after the prompt's own frame is gone, so it
      // captures just the fixture.
      return [this] { ++waitsOver; };
    };
    return auth::Login(ctx, api, http, "", prompt, opts);
  }

  std::unique_ptr<sandbox::Sandbox> sb;
  std::string api;
  // Declared after sb so that its connections are closed before the sandbox stops.
  httpclient::Client http = httpclient::Client::New("test");
  int prompted = 0;
  int waitsOver = 0;
};

// True only for a loopback page with this status and heading that is also marked as HTML and not
// to be cached. A request that got no answer yields false, since `r` is tested before it is used.
bool pageSays(const httplib::Result& r, int status, const std::string& title) {
  return r && r->status == status && r->body.find("<h1>" + title + "</h1>") != std::string::npos &&
         r->get_header_value("Cache-Control") == "no-store" &&
         r->get_header_value("Content-Type") == "text/html; charset=utf-8";
}

TEST_F(LoginTest, AWrongStateIsIgnoredAndTheRightCallbackStillCompletes) {
  auto creds = login([&](const Browser& b) {
    // The heading tells the two kinds of refusal apart: "Sign-in not completed" leaves the login
    // waiting, "Sign-in failed" ends it. Here the code and issuer look right, and the wrong state
    // alone must cause the refusal.
    EXPECT_TRUE(pageSays(b.callback({{"state", "not-the-state"}, {"code", "x"}, {"iss", api}}), 400,
                         "Sign-in not completed"));
    // A missing state is treated like a wrong one.
    EXPECT_TRUE(pageSays(b.callback({{"code", "x"}, {"iss", api}}), 400, "Sign-in not completed"));
    // The right state with a wrong length prefix must not pass either.
    EXPECT_TRUE(pageSays(b.callback({{"state", b.q.at("state").substr(0, 42)}, {"code", "x"}}), 400,
                         "Sign-in not completed"));
    // Only /callback is served.
    httplib::Client cli("127.0.0.1", b.loopbackPort);
    auto other = cli.Get("/favicon.ico");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 404);

    // The genuine answer still completes the login after all the refused ones.
    auto done = b.follow(b.approve(api));
    EXPECT_TRUE(pageSays(done, 200, "Signed in to Budgora"));
    EXPECT_NE(done->body.find("The Budgora CLI is now connected to your account."),
              std::string::npos);
    // A later callback (a reload with an error) changes nothing.
    b.callback({{"state", b.q.at("state")}, {"iss", api}, {"error", "access_denied"}});
  });
  ASSERT_TRUE(creds.has_value()) << creds.error().message();
  EXPECT_FALSE(creds->AccessToken.empty());
  EXPECT_EQ(prompted, 1);
  // The refused callbacks did not end the wait; it ended once, with the right one.
  EXPECT_EQ(waitsOver, 1);
  // The made-up code "x" was never sent to the server, since one exchange is all the log shows.
  EXPECT_EQ(sb->requests("POST", "/api/v1/oauth/token").size(), 1u);
}

TEST_F(LoginTest, CallbackRefusals) {
  // One answer with the right state but another defect. The parameters come from a function
  // because the state is not known until the prompt has received the sign-in address.
  struct Case {
    const char* name;
    std::function<httplib::Params(const Browser&)> params;
    std::string message;
    std::string oauthCode;
  };
  const std::string expected = "expected \"" + api + "\"";
  const Case cases[] = {
      {"no iss",
       [](const Browser& b) {
         return httplib::Params{{"state", b.q.at("state")}, {"code", "c"}};
       },
       "the sign-in answer came from issuer \"\", " + expected, ""},
      {"another iss",
       [](const Browser& b) {
         return httplib::Params{
             {"state", b.q.at("state")}, {"code", "c"}, {"iss", "https://evil.test"}};
       },
       "the sign-in answer came from issuer \"https://evil.test\", " + expected, ""},
      {"iss with a trailing slash",
       [&](const Browser& b) {
         return httplib::Params{{"state", b.q.at("state")}, {"code", "c"}, {"iss", api + "/"}};
       },
       "the sign-in answer came from issuer \"" + api + "/\", " + expected, ""},
      {"access denied",
       [&](const Browser& b) {
         return httplib::Params{{"state", b.q.at("state")},
                                {"iss", api},
                                {"error", "access_denied"},
                                {"error_description", "no <thanks>"}};
       },
       "access_denied: no <thanks>", "access_denied"},
      {"no code",
       [&](const Browser& b) {
         return httplib::Params{{"state", b.q.at("state")}, {"iss", api}};
       },
       "the sign-in answer has no code", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sb->clearLog();
    auto creds = login([&](const Browser& b) {
      auto r = b.callback(c.params(b));
      // The state is right, so the refusal is final and Login returns the error instead of waiting
      // on.
      EXPECT_TRUE(pageSays(r, 400, "Sign-in failed"));
      if (r) {
        // The description "no <thanks>" must be escaped in the page, while the error message keeps
        // it as it came.
        EXPECT_EQ(r->body.find("<thanks>"), std::string::npos);
      }
    });
    ASSERT_FALSE(creds.has_value());
    EXPECT_EQ(creds.error().message(), c.message);
    const auto* o = creds.error().as<auth::OAuthError>();
    // Just an error sent by the server counts as an OAuthError; a wrong issuer or a missing code
    // is found by the client itself.
    if (c.oauthCode.empty()) {
      EXPECT_EQ(o, nullptr);
    } else {
      ASSERT_NE(o, nullptr);
      EXPECT_EQ(o->Code, c.oauthCode);
      // The error arrived through the browser's redirect and not in an HTTP answer from the
      // server, so it has no status.
      EXPECT_EQ(o->Status, 0);
    }
    // All these refusals happen before the code would be exchanged.
    EXPECT_TRUE(sb->requests("POST", "/api/v1/oauth/token").empty());
  }
}

TEST_F(LoginTest, TokenAnswers) {
  // One scripted answer to the code exchange. An empty message means the login succeeds, and
  // `lifetime` is looked at only then.
  struct Case {
    const char* name;
    int status;
    std::string body;
    sandbox::Headers headers;
    std::string message;  // empty: accepted
    std::chrono::seconds lifetime{0};
    bool prefix = false;  // the message is only the start of the text
  };
  // A lifetime of 0 is accepted and counted as 3600 seconds, and the token type is compared
  // without regard to case. A 429 stays a plain HTTP error even though its body looks like an
  // OAuth error.
  const Case cases[] = {
      {"mac token type",
       200,
       R"({"access_token":"a","token_type":"mac","expires_in":60,"refresh_token":"r"})",
       {},
       "unexpected token type \"mac\""},
      {"no refresh token",
       200,
       R"({"access_token":"a","token_type":"Bearer","expires_in":60})",
       {},
       "code exchange failed: the token answer lacks a token"},
      {"not json", 200, "<html>", {}, "code exchange failed: unreadable token answer: ", 0s, true},
      {"lower-case bearer, no lifetime",
       200,
       R"({"access_token":"a","token_type":"bearer","expires_in":0,"refresh_token":"r"})",
       {},
       "",
       std::chrono::seconds(3600)},
      {"rate limited with an oauth body",
       429,
       R"({"error":"slow_down"})",
       {{"Retry-After", "12"}},
       "code exchange failed: Too Many Requests"},
      {"oauth error",
       400,
       R"({"error":"invalid_grant","error_description":"code used"})",
       {},
       "code exchange failed: invalid_grant: code used"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fault of the previous case would otherwise still answer this exchange.
    sb->clearFaults();
    sandbox::Fault f;
    f.method = "POST";
    f.path = "/api/v1/oauth/token";
    f.status = c.status;
    f.body = c.body;
    f.headers = c.headers;
    sb->addFault(f);
    // Taken before the login starts, so the expiry can never be less than the lifetime after it.
    // For 3600 seconds the difference must lie from 3600 up to, but not including, 3660.
    const auto t0 = std::chrono::system_clock::now();
    auto creds = login([&](const Browser& b) { b.follow(b.approve(api)); });
    if (c.message.empty()) {
      ASSERT_TRUE(creds.has_value()) << creds.error().message();
      EXPECT_GE(creds->AccessExpiresAt - t0, c.lifetime);
      EXPECT_LT(creds->AccessExpiresAt - t0, c.lifetime + 60s);
      continue;
    }
    ASSERT_FALSE(creds.has_value());
    // The rest of the text after this prefix is the detail of why the answer could not be read,
    // which the test does not pin down.
    if (c.prefix)
      EXPECT_TRUE(creds.error().message().starts_with(c.message)) << creds.error().message();
    else
      EXPECT_EQ(creds.error().message(), c.message);
    if (c.status == 429) {
      const auto* h = creds.error().as<auth::HTTPError>();
      ASSERT_NE(h, nullptr);
      // The waiting time from the Retry-After header survives the "code exchange failed" prefix
      // added to the message.
      EXPECT_EQ(h->RetryAfter, 12);
      EXPECT_EQ(creds.error().as<auth::OAuthError>(), nullptr);
    }
    if (c.status == 400) {
      const auto* o = creds.error().as<auth::OAuthError>();
      ASSERT_NE(o, nullptr);
      // Here the error came in an HTTP answer, so the status is kept, unlike for an error
      // delivered by the redirect.
      EXPECT_EQ(o->Status, 400);
    }
  }
}

TEST_F(LoginTest, EndsWhenTheWaitRunsOutOrTheContextIsCancelled) {
  auth::LoginOptions shortWait;
  // The prompt returns without sending a callback, so the short wait is the only thing that ends
  // this login.
  shortWait.wait = 300ms;
  auto timedOut = login([](const Browser&) {}, shortWait);
  ASSERT_FALSE(timedOut.has_value());
  EXPECT_EQ(timedOut.error().message(), "timed out waiting for the browser sign-in");
  // The function returned by the prompt also runs when the login fails.
  EXPECT_EQ(waitsOver, 1);

  const Context ctx = Context::background().withCancel();
  // Cancelled from inside the prompt, which means Login is already under way and has not yet
  // received an answer.
  auto cancelled = login(ctx, [&](const Browser&) { ctx.cancel(); });
  ASSERT_FALSE(cancelled.has_value());
  EXPECT_TRUE(cancelled.error().is(ErrCanceled)) << cancelled.error().message();
  // The counter carries on from the first login, so 2 means once for each.
  EXPECT_EQ(waitsOver, 2);
  EXPECT_TRUE(sb->requests("POST", "/api/v1/oauth/token").empty());
}

TEST_F(LoginTest, AStalledConnectionDoesNotBlockTheCallback) {
  auto creds = login([&](const Browser& b) {
    // A connection that never sends a request (a browser's preconnect).
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Socket addresses hold the port and address in network byte order.
    addr.sin_port = htons(static_cast<uint16_t>(b.loopbackPort));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Checked before the silent connection is closed, so the page must be served while it is still
    // open.
    EXPECT_TRUE(pageSays(b.follow(b.approve(api)), 200, "Signed in to Budgora"));
    ::close(fd);
  });
  ASSERT_TRUE(creds.has_value()) << creds.error().message();
}

TEST_F(LoginTest, MetadataAndRegistrationFailures) {
  // An issuer for another address is refused with the way out.
  {
    sandbox::Options opts;
    // The sandbox now calls itself localhost, while the address below reaches the same port as
    // 127.0.0.1. Both lead to one server, but the issuer is compared as text.
    opts.hostName = "localhost";
    auto other = startSandbox(opts);
    ASSERT_TRUE(other);
    const std::string wrongAPI = "http://127.0.0.1:" + std::to_string(other->port());
    // Its own client, gone (with its idle connection) before the sandbox stops.
    const auto client = httpclient::Client::New("test");
    // No prompt is passed: the issuer is checked before the browser would be needed.
    auto r = auth::Login(Context::background(), wrongAPI, client, "", nullptr);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "the server's OAuth issuer is \"" + other->baseURL() +
                                       "\", not \"" + wrongAPI + "\"; pass --api-url " +
                                       other->baseURL());
  }
  // Registration refused with an OAuth error, and rate limited.
  struct {
    int status;
    std::string body;
    std::string message;
    bool oauth;
  } cases[] = {
      {400, R"({"error":"invalid_client_metadata","error_description":"bad uri"})",
       "client registration failed: invalid_client_metadata: bad uri", true},
      {429, R"({"error":"slow_down"})", "client registration failed: Too Many Requests", false},
      {201, R"({"client_id": 42})",
       "client registration failed: the registration answer has no client_id", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    sb->clearFaults();
    sandbox::Fault f;
    f.method = "POST";
    f.path = "/api/v1/oauth/register";
    f.status = c.status;
    f.body = c.body;
    sb->addFault(f);
    // Registration comes before the prompt, so the browser must not be opened when it fails;
    // reaching this function is itself a failure.
    auto r = login([](const Browser&) { ADD_FAILURE() << "prompted after a failed registration"; });
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), c.message);
    EXPECT_EQ(r.error().as<auth::OAuthError>() != nullptr, c.oauth);
  }
}

}  // namespace
}  // namespace budgora::authtest
