// The control surface: faults, the request log, the clock, seeding and
// settings, in-process and under "/__sandbox/".
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "helpers.h"
#include "sandbox/crypto.h"
#include "sandbox/state.h"

namespace budgora::sandbox::testing {
namespace {

// Drives a running sandbox two ways at once: directly through the Sandbox object and over HTTP
// through a Peer, checking that both see the same state. SetUp gives each test its own sandbox and
// a token pair issued without a sign-in, so faults, log entries and clock shifts do not carry over
// from one test to the next. Most tests change something through sb and then watch me(), an
// authorized GET whose status shows the effect. Faults that set no times stay active until
// removed, so the order of requests within a test matters.
class Control : public ::testing::Test {
 protected:
  void SetUp() override {
    sb = start();
    ASSERT_TRUE(sb);
    peer = std::make_unique<Peer>(sb->baseURL());
    auto t = sb->issueTokens();
    ASSERT_TRUE(t) << t.error().message();
    tokens = *t;
  }
  httplib::Result me() { return peer->getAuthorized("/api/v1/me", tokens.accessToken); }

  std::unique_ptr<Sandbox> sb;
  std::unique_ptr<Peer> peer;
  IssuedTokens tokens;
};

// The refresh token has to be accepted too, which shows that issueTokens() registers a client and
// grant the token endpoint knows.
TEST_F(Control, IssuedTokensWorkLikeSignedInOnes) {
  auto r = me();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  auto refreshed = peer->refresh(tokens.clientId, tokens.refreshToken);
  ASSERT_TRUE(refreshed);
  EXPECT_EQ(refreshed->status, 200) << refreshed->body;
  EXPECT_EQ(tokens.expiresIn, 3600);
  EXPECT_FALSE(tokens.connectionId.empty());
}

TEST_F(Control, FaultAnswersWithStatusBodyAndHeadersThenStops) {
  Fault f;
  f.method = "GET";
  f.path = "/api/v1/me";
  f.status = 503;
  f.body = R"({"error":{"code":"MAINTENANCE","message":"back soon"}})";
  f.headers = {{"Retry-After", "12"}};
  // Two matching requests use the fault up, so the loop sees 503 twice and the third me() gets the
  // real answer.
  f.times = 2;
  sb->addFault(f);
  for (int i = 0; i < 2; ++i) {
    auto r = me();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 503);
    EXPECT_EQ(r->get_header_value("Retry-After"), "12");
    // The fault names no content type, so the JSON default applies; a Content-Type among the
    // fault's headers replaces it, as the wildcard test below shows.
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(jsonx::Str(decode(r->body), "error", "code"), "MAINTENANCE");
  }
  EXPECT_EQ(me()->status, 200);
}

TEST_F(Control, FaultsMatchByMethodAndPath) {
  Fault post;
  post.method = "POST";
  post.path = "/api/v1/me";
  post.status = 500;
  sb->addFault(post);
  EXPECT_EQ(me()->status, 200);  // a GET is not a POST

  Fault wildcard;
  // With no method set, the fault catches the POST of a refresh as well as a GET, and the trailing
  // star covers everything below the prefix. The well-known address lies outside that prefix and
  // still answers 200.
  wildcard.path = "/api/v1/oauth/*";
  wildcard.status = 429;
  wildcard.headers = {{"Content-Type", "text/plain"}};
  wildcard.body = "slow down";
  int id = sb->addFault(wildcard);
  auto r = peer->refresh(tokens.clientId, tokens.refreshToken);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 429);
  EXPECT_EQ(r->body, "slow down");
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/plain");
  EXPECT_EQ(peer->cli.Get("/api/v1/oauth/clients/x")->status, 429);
  EXPECT_EQ(peer->cli.Get("/.well-known/oauth-authorization-server")->status, 200);

  // The id returned by addFault() is good for one removal; a second try reports false. Removal
  // also has to come before the last refresh, which would otherwise get 429 again.
  EXPECT_TRUE(sb->removeFault(id));
  EXPECT_FALSE(sb->removeFault(id));
  // The refresh token was never seen by the token endpoint.
  EXPECT_EQ(peer->refresh(tokens.clientId, tokens.refreshToken)->status, 200);
}

TEST_F(Control, DelayOnlyFaultSlowsButAnswersNormally) {
  Fault f;
  f.path = "/api/v1/me";
  // No status is set, so the request goes on to its real handler after the wait. The check is a
  // lower bound, because a busy machine can take longer than 300 ms but must not take less.
  f.delay = std::chrono::milliseconds(300);
  f.times = 1;
  sb->addFault(f);
  auto t0 = std::chrono::steady_clock::now();
  auto r = me();
  auto took = std::chrono::steady_clock::now() - t0;
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_GE(took, std::chrono::milliseconds(300));
}

TEST_F(Control, StopEndsADelayInFlight) {
  Fault f;
  f.path = "/api/v1/me";
  f.delay = std::chrono::minutes(10);
  sb->addFault(f);
  // The request runs on its own thread because it blocks in the delay. Until pending.get(), this
  // thread works through sb and leaves peer to the other one.
  auto pending = std::async(std::launch::async, [this] { return me(); });
  // Wait until the request has arrived, then stop: stop() must not sit out the delay.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polling works because a request shows up in the log on arrival, before its delay is over. The
  // deadline keeps a lost request from hanging the test, and the assertion after the loop tells
  // the two outcomes apart.
  while (sb->requests("GET", "/api/v1/me").empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_FALSE(sb->requests("GET", "/api/v1/me").empty());
  auto t0 = std::chrono::steady_clock::now();
  sb->stop();
  // One minute is far below the ten-minute delay yet generous for a slow machine. The result of
  // the pending request is not checked, since stopping may cut it off.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::minutes(1));
  pending.get();
}

TEST_F(Control, LogKeepsWhatTheClientSent) {
  sb->clearLog();
  peer->cli.Get(
      "/api/v1/me?limit=5&cursor=a%20b",
      httplib::Headers{{"Authorization", "Bearer " + tokens.accessToken}, {"X-Trace", "t1"}});
  peer->refresh(tokens.clientId, tokens.refreshToken);
  peer->cli.Get("/__sandbox/log");  // control requests are not logged

  auto all = sb->requests();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_LT(all[0].seq, all[1].seq);
  EXPECT_EQ(all[0].method, "GET");
  EXPECT_EQ(all[0].path, "/api/v1/me");
  // The raw query keeps its percent escapes, while queryParam() decodes them: a%20b becomes "a b".
  // Header lookup ignores case, so X-Trace is found as x-trace.
  EXPECT_EQ(all[0].rawQuery, "limit=5&cursor=a%20b");
  EXPECT_EQ(all[0].queryParam("cursor"), "a b");
  EXPECT_EQ(all[0].header("x-trace"), "t1");
  EXPECT_EQ(all[0].header("authorization"), "Bearer " + tokens.accessToken);
  EXPECT_EQ(all[0].status, 200);

  auto refreshes = sb->requests("POST", "/api/v1/oauth/token");
  ASSERT_EQ(refreshes.size(), 1u);
  EXPECT_EQ(refreshes[0].formParam("grant_type"), "refresh_token");
  EXPECT_EQ(refreshes[0].formParam("client_id"), tokens.clientId);
  EXPECT_EQ(refreshes[0].status, 200);
  EXPECT_TRUE(sb->requests("GET", "/api/v1/oauth/token").empty());
}

// The log holds the newest kLogLimit requests, oldest first, and forgets
// the ones before.
TEST_F(Control, LogKeepsTheNewestRequestsInOrder) {
  sb->clearLog();
  // Reusing one connection spares a new socket for each of the many requests. They carry no token,
  // so the loop asks just for an answer and not for status 200.
  peer->cli.set_keep_alive(true);
  constexpr size_t kPast = 5;
  for (size_t i = 0; i < kLogLimit + kPast; ++i) {
    auto r = peer->cli.Get("/api/v1/me?n=" + std::to_string(i));
    ASSERT_TRUE(r) << i;
  }
  auto all = sb->requests();
  ASSERT_EQ(all.size(), kLogLimit);
  // Requests are numbered from 0, so with five too many, n=0 to n=4 are dropped and n=5 is the
  // oldest left. Consecutive seq values then prove that nothing in between was lost.
  EXPECT_EQ(all.front().rawQuery, "n=" + std::to_string(kPast));
  EXPECT_EQ(all.back().rawQuery, "n=" + std::to_string(kLogLimit + kPast - 1));
  for (size_t i = 1; i < all.size(); ++i) ASSERT_EQ(all[i].seq, all[i - 1].seq + 1) << i;
}

// A client that keeps its connection open sends request after request on it:
// the server does not close it after a handful.
TEST_F(Control, AKeptConnectionServesManyRequests) {
  httplib::Client cli(sb->baseURL());
  cli.set_keep_alive(true);
  int opened = 0;
  // The callback runs for each socket the client opens. If the server closed the connection, the
  // client would quietly reconnect and still get 200, so the count is what reveals it.
  cli.set_socket_options([&](socket_t) { ++opened; });
  const httplib::Headers auth{{"Authorization", "Bearer " + tokens.accessToken}};
  for (int i = 0; i < 40; ++i) {
    auto r = cli.Get("/api/v1/me", auth);
    ASSERT_TRUE(r && r->status == 200) << i;
  }
  EXPECT_EQ(opened, 1);
}

// A large body is kept as its size and SHA-256 digest, here and over HTTP.
TEST_F(Control, LogKeepsALargeBodyAsItsDigest) {
  const std::string atLimit(kLoggedBodyLimit, 'a');
  // One byte over the limit. A body of exactly kLoggedBodyLimit bytes is still kept whole, so the
  // pair pins the boundary from both sides.
  const std::string over = std::string(kLoggedBodyLimit, 'b') + "c";
  sb->clearLog();
  for (const std::string* body : {&atLimit, &over})
    peer->cli.Post("/api/v1/expenses", httplib::Headers{}, *body, "application/json");
  auto all = sb->requests("POST", "/api/v1/expenses");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].body, atLimit);
  EXPECT_EQ(all[0].bodySize, atLimit.size());
  EXPECT_EQ(all[0].bodySha256, "");
  EXPECT_EQ(all[1].body, "");
  EXPECT_EQ(all[1].bodySize, over.size());
  EXPECT_EQ(all[1].bodySha256, sha256hex(over));
  // A known SHA-256 test vector checks sha256hex() itself, so that the digest comparison above
  // does not rest on that function alone.
  EXPECT_EQ(sha256hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

  auto log = peer->cli.Get("/__sandbox/log?method=POST");
  ASSERT_TRUE(log && log->status == 200);
  const jsonx::Value doc = decode(log->body);
  const auto& items = jsonx::List(doc, "items");
  ASSERT_EQ(items.size(), 2u);
  // Over HTTP the digest key is left out for a body that was kept, where the in-process record
  // holds an empty string.
  EXPECT_FALSE(items[0].asObject()->contains("bodySha256"));
  EXPECT_EQ(jsonx::Str(items[1], "body"), "");
  EXPECT_EQ(jsonx::Str(items[1], "bodySize"), std::to_string(over.size()));
  EXPECT_EQ(jsonx::Str(items[1], "bodySha256"), sha256hex(over));
}

TEST_F(Control, SeedChangesTheAccount) {
  auto doc =
      jsonx::Decode(R"({"user":{"email":"ana@example.test","mainCurrency":"USD","name":null}})");
  ASSERT_TRUE(doc);
  ASSERT_TRUE(sb->seed(*doc));
  auto r = me();
  ASSERT_TRUE(r && r->status == 200);
  jsonx::Value u = decode(r->body);
  EXPECT_EQ(jsonx::Str(u, "user", "email"), "ana@example.test");
  EXPECT_EQ(jsonx::Str(u, "user", "mainCurrency"), "USD");
  // A null in the seed removes the field from the answer instead of returning it as null. The id,
  // which the seed does not mention, is still there.
  EXPECT_FALSE(jsonx::Obj(u, "user")->contains("name"));
  EXPECT_FALSE(jsonx::Str(u, "user", "id").empty());

  // All three are valid JSON, so it is seed() that refuses them: a user that is not an object, an
  // unknown key, and a top level that is not an object.
  for (const char* bad : {R"({"user":5})", R"({"expensez":[]})", "[]"}) {
    auto v = jsonx::Decode(bad);
    ASSERT_TRUE(v);
    EXPECT_FALSE(sb->seed(*v)) << bad;
  }
}

// The same operations over HTTP, as the executable offers them.
TEST_F(Control, HttpControlSurface) {
  auto seed = peer->postJSON("/__sandbox/seed", R"({"user":{"name":"Ana"}})");
  ASSERT_TRUE(seed);
  EXPECT_EQ(seed->status, 200);
  EXPECT_EQ(jsonx::Str(decode(me()->body), "user", "name"), "Ana");

  auto fault = peer->postJSON(
      "/__sandbox/fault",
      R"({"method":"GET","path":"/api/v1/me","status":502,"body":{"detail":"bad gateway"},)"
      R"("headers":{"Retry-After":3},"times":1})");
  ASSERT_TRUE(fault);
  ASSERT_EQ(fault->status, 200) << fault->body;
  auto r = me();
  EXPECT_EQ(r->status, 502);
  EXPECT_EQ(jsonx::Str(decode(r->body), "detail"), "bad gateway");
  // The header was given as the number 3 and is sent as text.
  EXPECT_EQ(r->get_header_value("Retry-After"), "3");
  EXPECT_EQ(me()->status, 200);

  auto log = peer->cli.Get("/__sandbox/log?method=GET&path=/api/v1/me");
  ASSERT_TRUE(log && log->status == 200);
  const jsonx::Value logDoc = decode(log->body);
  const auto& items = jsonx::List(logDoc, "items");
  // The three me() calls so far answered 200, 502 and 200, so the fault sits at index 1. Another
  // me() above this line would shift it.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(jsonx::Str(items[1], "status"), "502");
  EXPECT_EQ(jsonx::Str(items[1], "path"), "/api/v1/me");
  EXPECT_EQ(peer->cli.Delete("/__sandbox/log")->status, 200);
  EXPECT_TRUE(sb->requests().empty());

  auto clock = peer->postJSON("/__sandbox/clock", R"({"advanceSeconds":7200})");
  ASSERT_TRUE(clock && clock->status == 200);
  EXPECT_EQ(jsonx::Str(decode(clock->body), "offsetSeconds"), "7200");
  EXPECT_EQ(sb->clockOffset(), std::chrono::seconds(7200));
  // Tokens last 3600 seconds, so a clock moved on by 7200 has expired the one from SetUp.
  EXPECT_EQ(me()->status, 401);

  auto settings =
      peer->postJSON("/__sandbox/settings", R"({"autoApprove":true,"tokenLifetimeSeconds":60})");
  ASSERT_TRUE(settings && settings->status == 200);
  auto issued = peer->postJSON("/__sandbox/tokens", "");
  ASSERT_TRUE(issued && issued->status == 200);
  jsonx::Value t = decode(issued->body);
  EXPECT_EQ(jsonx::Str(t, "expires_in"), "60");
  // The clock is still two hours ahead, yet the new token works: its 60 seconds count from the
  // shifted clock.
  EXPECT_EQ(peer->getAuthorized("/api/v1/me", jsonx::Str(t, "access_token"))->status, 200);
  std::string id = peer->registerClient();
  // The client registered its loopback address without a port, and port 9 is accepted all the
  // same. Nothing has to listen there, because Peer does not follow redirects.
  EXPECT_EQ(peer->authorize(id, "http://127.0.0.1:9/callback")->status, 302);  // auto-approved

  // In order: no path, a status given as text, a status out of range, a fraction of a second, text
  // for a boolean, and a body that does not parse.
  const std::pair<const char*, const char*> bad[] = {
      {"/__sandbox/fault", R"({"status":500})"},
      {"/__sandbox/fault", R"({"path":"/x","status":"500"})"},
      {"/__sandbox/fault", R"({"path":"/x","status":1000})"},
      {"/__sandbox/clock", R"({"advanceSeconds":1.5})"},
      {"/__sandbox/settings", R"({"autoApprove":"yes"})"},
      {"/__sandbox/seed", "not json"},
  };
  for (const auto& [path, body] : bad) {
    auto b = peer->postJSON(path, body);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->status, 400) << path << " " << body;
  }
  EXPECT_EQ(peer->cli.Get("/__sandbox/nothing")->status, 404);
  EXPECT_EQ(peer->cli.Delete("/__sandbox/fault")->status, 200);
}

}  // namespace
}  // namespace budgora::sandbox::testing
