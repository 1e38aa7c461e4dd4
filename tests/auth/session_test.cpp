// The token session against the sandbox with the file store: refresh before
// expiry, one replaced-token retry, rejected and transient refresh failures,
// the refresh lock, and eight processes sharing one expired login.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>

#include "auth/auth.h"
#include "helpers.h"
#include "sandbox_helpers.h"

namespace budgora::authtest {
namespace {

using namespace std::chrono_literals;

// Runs auth::Session against a sandbox server and a file store that are new for each test. signIn
// saves a sandbox-issued login, session() builds a session on that same store and lock path, and
// factory() supplies the requests the session sends. Faults replace chosen answers of the sandbox.
// Tests then compare three records: the sandbox's request log, the stored login and the two
// counters. Order matters: a session keeps the login it has read, so signIn has to come before the
// session's first use, and a fault before the call it should hit.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sb = startSandbox();
    // startSandbox returns null on failure, so this must stop SetUp before baseURL() is called. A
    // fatal failure here also keeps gtest from running the test body.
    ASSERT_TRUE(sb);
    api = sb->baseURL();
    config = dir / "config";
    fs::create_directories(config);
    // auth_driver finds its login and lock through store::Open and store::LockPath, given only the
    // API URL and the config directory. These hand-built names have to agree with those, or the
    // multi-process tests would look at files the children do not share.
    const std::string safe = store::safeName(store::Account(api));
    credPath = config / ("credentials-" + safe + ".json");
    lockPath = config / ("refresh-" + safe + ".lock");
    st = store::newFileStore(credPath);
  }

  // Stores a login the sandbox issued, with `left` until it counts as expired.
  store::Credentials signIn(std::chrono::seconds left,
                            store::Time now = std::chrono::system_clock::now()) {
    auto issued = sb->issueTokens();
    // EXPECT, not ASSERT: gtest's ASSERT macros return without a value, which does not compile in
    // a function that returns credentials.
    EXPECT_TRUE(issued.has_value());
    store::Credentials c;
    c.APIURL = api;
    c.ClientID = issued->clientId;
    c.AccessToken = issued->accessToken;
    // A negative `left` gives a login that is already expired, so -10s makes the next Token()
    // refresh. `now` is a parameter so that a test which pins the session's clock can count the
    // expiry from the same instant.
    c.AccessExpiresAt = now + left;
    c.RefreshToken = issued->refreshToken;
    c.StoredAt = now;
    EXPECT_TRUE(st->Save(c).has_value());
    return c;
  }

  // Every session made here shares the store, the lock file and the `refreshes` counter but has
  // its own cached login. Two of them in one test can therefore play two processes.
  std::unique_ptr<auth::Session> session() {
    auto s = std::make_unique<auth::Session>(api, http, st, lockPath.string());
    s->OnRefresh = [this] { ++refreshes; };
    return s;
  }

  // A factory for `method path` that counts its calls.
  auth::RequestFactory factory(const std::string& method, const std::string& path,
                               const std::string& body = "") {
    // The strings are captured by copy because the factory outlives the arguments it was made
    // from. `made` and `api` are reached through `this`, so the factory must not outlive the
    // fixture.
    return [=, this]() -> Result<httpclient::Request> {
      ++made;
      httpclient::Request r(method, api + path);
      r.setHeader("Accept", "application/json");
      if (!body.empty()) {
        r.setHeader("Content-Type", "application/json");
        r.body = body;
      }
      return r;
    };
  }

  // The environment of an auth_driver process sharing this test's login.
  std::vector<std::string> driverEnvironment() const {
    // Points the child at the file store in this test's config directory, so its login and lock
    // are the files behind credPath and lockPath.
    return environWith({{"BUDGORA_CLI_CREDENTIAL_STORE", "file"},
                        {"BUDGORA_CONFIG_DIR", config.string()},
                        {"http_proxy", std::nullopt},
                        {"HTTP_PROXY", std::nullopt},
                        {"ALL_PROXY", std::nullopt}});
  }

  // Counts from the sandbox's log, so it includes refreshes made by child processes and those
  // answered by a fault, and starts again from zero after clearLog().
  size_t tokenRequests() const { return sb->requests("POST", "/api/v1/oauth/token").size(); }

  // With `times` 0 the fault stays until clearFaults(); with 1 it answers one request and is used
  // up. Faults on the same route are used in the order they were added, so a 401 followed by a 201
  // scripts a refusal and then a success.
  void fault(const std::string& method, const std::string& path, int status, std::string body = "",
             int times = 0, sandbox::Headers headers = {}) {
    sandbox::Fault f;
    f.method = method;
    f.path = path;
    f.status = status;
    f.body = std::move(body);
    f.times = times;
    f.headers = std::move(headers);
    sb->addFault(f);
  }

  // Declared first and so destroyed last, after the sandbox and the fixture's hold on the store.
  TempDir dir;
  std::unique_ptr<sandbox::Sandbox> sb;
  std::string api;
  fs::path config, credPath, lockPath;
  std::shared_ptr<store::Store> st;
  httpclient::Client http = httpclient::Client::New("test");
  // One 60-second budget for the whole test, not for each call.
  const Context ctx = Context::background().withTimeout(60s);
  // Counts refreshes by sessions from session() only; those in a child process show up as
  // "refreshed" on its stderr.
  int refreshes = 0;
  // The session asks the factory for a new request on each attempt, so this is the number of
  // attempts: 0 without a login, 1 normally, 2 after a retry.
  int made = 0;
};

TEST_F(SessionTest, NoStoredLoginIsNotLoggedIn) {
  auto s = session();
  EXPECT_TRUE(s->Credentials().error().is(auth::ErrNotLoggedIn));
  EXPECT_TRUE(s->Token(ctx).error().is(auth::ErrNotLoggedIn));
  auto r = s->Do(ctx, factory("GET", "/api/v1/me"));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "not logged in");
  // The token is settled before the request is built, so without a login the factory is not even
  // called.
  EXPECT_EQ(made, 0);
}

TEST_F(SessionTest, RefreshesWithLessThanAMinuteLeftOnly) {
  const store::Time now = std::chrono::system_clock::now();
  {
    store::Credentials c = signIn(61s, now);
    auto s = session();
    // Pinning the clock keeps the case exact: with real time, a slow run could let 61s shrink
    // below the one-minute limit and cause a refresh. The second half uses 59s, just past the
    // limit.
    s->Now = [now] { return now; };
    auto t = s->Token(ctx);
    ASSERT_TRUE(t.has_value()) << t.error().message();
    EXPECT_EQ(*t, c.AccessToken);
    EXPECT_EQ(tokenRequests(), 0u);
  }
  store::Credentials c = signIn(59s, now);
  auto s = session();
  s->Now = [now] { return now; };
  auto t = s->Token(ctx);
  ASSERT_TRUE(t.has_value()) << t.error().message();
  EXPECT_NE(*t, c.AccessToken);
  EXPECT_EQ(refreshes, 1);
  auto sent = sb->requests("POST", "/api/v1/oauth/token");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].formParam("grant_type"), "refresh_token");
  EXPECT_EQ(sent[0].formParam("refresh_token"), c.RefreshToken);
  EXPECT_EQ(sent[0].formParam("client_id"), c.ClientID);

  // The rotated login is stored whole, its expiry counted from the request.
  auto stored = st->Load();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->AccessToken, *t);
  EXPECT_NE(stored->RefreshToken, c.RefreshToken);
  EXPECT_EQ(stored->ClientID, c.ClientID);
  EXPECT_EQ(stored->APIURL, api);
  // The sandbox's tokens last 3600 seconds. Exact equality is possible only because the session
  // counts from its pinned Now.
  EXPECT_EQ(stored->AccessExpiresAt, now + 3600s);
  EXPECT_LT(std::chrono::system_clock::now() - stored->StoredAt, 60s);

  // The new token is the one sent, and it is not refreshed again.
  auto me = s->Do(ctx, factory("GET", "/api/v1/me"));
  ASSERT_TRUE(me.has_value()) << me.error().message();
  EXPECT_EQ(me->status, 200);
  EXPECT_EQ(sb->requests("GET", "/api/v1/me").back().header("Authorization"), "Bearer " + *t);
  EXPECT_EQ(tokenRequests(), 1u);
}

TEST_F(SessionTest, A401IsRetriedOnceWithAFreshRequestAndToken) {
  const store::Credentials c = signIn(3600s);
  fault("POST", "/api/v1/things", 401, R"({"error":{"code":"UNAUTHORIZED","message":"expired"}})",
        1);
  // Answers the retry, since the 401 above is used up by the first attempt.
  fault("POST", "/api/v1/things", 201, R"({"id":"t1"})", 1);
  auto s = session();
  const std::string body = R"({"name":"coffee"})";
  auto r = s->Do(ctx, factory("POST", "/api/v1/things", body));
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_EQ(r->status, 201);
  EXPECT_EQ(r->body, R"({"id":"t1"})");
  EXPECT_EQ(made, 2);
  EXPECT_EQ(refreshes, 1);

  auto sent = sb->requests("POST", "/api/v1/things");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].body, body);
  EXPECT_EQ(sent[1].body, body);
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer " + c.AccessToken);
  const std::string fresh = st->Load()->AccessToken;
  EXPECT_NE(fresh, c.AccessToken);
  EXPECT_EQ(sent[1].header("Authorization"), "Bearer " + fresh);
  auto tok = sb->requests("POST", "/api/v1/oauth/token");
  ASSERT_EQ(tok.size(), 1u);
  // The log's sequence numbers prove the order: refused request, then refresh, then retry. Counts
  // alone would not show that the refresh came between the two.
  EXPECT_TRUE(sent[0].seq < tok[0].seq && tok[0].seq < sent[1].seq);
}

TEST_F(SessionTest, RejectionsOfTheToken) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    int times;
    int wantMade;
    size_t wantRefreshRequests;
    std::string wantError;  // empty: success
    int wantStatus;         // of the HTTPError, 0: none
  };
  // The error code, not the status alone, decides whether a 403 concerns the token. With
  // BGCHAT_AUTH_REQUIRED and times 1, the first GET is refused, one refresh follows and the second
  // GET reaches the sandbox's own endpoint: made 2, refreshes 1, status 200. With FORBIDDEN a new
  // token would not help, so made stays 1 and the 403 is returned.
  const Case cases[] = {
      {"401 twice", 401, "", 0, 2, 1, "Budgora refused the access token", 0},
      {"403 auth required", 403, R"({"error":{"code":"BGCHAT_AUTH_REQUIRED","message":"again"}})",
       1, 2, 1, "", 0},
      {"403 auth required twice", 403,
       R"({"error":{"code":"BGCHAT_AUTH_REQUIRED","message":"again"}})", 0, 2, 1,
       "Budgora refused the access token", 0},
      {"plain 403", 403, R"({"error":{"code":"FORBIDDEN","message":"not yours"}})", 0, 1, 0,
       "not yours", 403},
      {"404", 404, R"({"detail":"no such thing"})", 0, 1, 0, "no such thing", 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture. A fault with times 0 left from the previous case would answer
    // this one too, and old log entries or attempts would spoil the counts.
    sb->clearFaults();
    sb->clearLog();
    made = 0;
    signIn(3600s);
    fault("GET", "/api/v1/me", c.status, c.body, c.times);
    auto s = session();
    auto r = s->Do(ctx, factory("GET", "/api/v1/me"));
    EXPECT_EQ(made, c.wantMade);
    EXPECT_EQ(tokenRequests(), c.wantRefreshRequests);
    if (c.wantError.empty()) {
      ASSERT_TRUE(r.has_value()) << r.error().message();
      EXPECT_EQ(r->status, 200);
      continue;
    }
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), c.wantError);
    // wantStatus 0 in a failing case means the token itself was refused twice, which is reported
    // as ErrRefused and not as an HTTPError.
    EXPECT_EQ(r.error().is(auth::ErrRefused), c.wantStatus == 0);
    const auto* h = r.error().as<auth::HTTPError>();
    if (c.wantStatus) {
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(h->Status, c.wantStatus);
    }
  }
}

TEST_F(SessionTest, ARedirectIsNotFollowed) {
  signIn(3600s);
  fault("GET", "/api/v1/me", 302, "", 0, {{"Location", api + "/api/v1/elsewhere"}});
  auto s = session();
  auto r = s->Do(ctx, factory("GET", "/api/v1/me"));
  ASSERT_FALSE(r.has_value());
  const auto* h = r.error().as<auth::HTTPError>();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->Status, 302);
  // The fault has no body to take a message from, so the error falls back to the standard reason
  // phrase for 302.
  EXPECT_EQ(r.error().message(), "Found");
  EXPECT_EQ(made, 1);
  // Following the redirect would have left an entry here.
  EXPECT_TRUE(sb->requests("GET", "/api/v1/elsewhere").empty());
}

TEST_F(SessionTest, ARejectedRefreshDeletesTheLogin) {
  struct {
    const char* name;
    std::string clientID, refreshToken;
  } cases[] = {
      {"unknown refresh token (invalid_grant)", "", "not-a-refresh-token"},
      {"unknown client (invalid_client)", "no-such-client", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store::Credentials creds = signIn(-10s);
    // An empty field in the case keeps the value the sandbox issued, so each case spoils exactly
    // one part of an otherwise good login.
    if (!c.clientID.empty()) creds.ClientID = c.clientID;
    if (!c.refreshToken.empty()) creds.RefreshToken = c.refreshToken;
    ASSERT_TRUE(st->Save(creds).has_value());
    sb->clearLog();
    auto s = session();
    auto t = s->Token(ctx);
    ASSERT_FALSE(t.has_value());
    EXPECT_TRUE(t.error().is(auth::ErrDisconnected)) << t.error().message();
    EXPECT_EQ(t.error().message(), "the Budgora connection was revoked or expired");
    EXPECT_FALSE(fs::exists(credPath));
    EXPECT_EQ(tokenRequests(), 1u);
    // The rest of the run hears the same cause, not "not logged in" for the
    // login this session removed; a new session reads the empty store.
    EXPECT_TRUE(s->Token(ctx).error().is(auth::ErrDisconnected));
    EXPECT_TRUE(session()->Token(ctx).error().is(auth::ErrNotLoggedIn));
    EXPECT_EQ(refreshes, 0);
  }
}

TEST_F(SessionTest, ATransientRefreshFailureKeepsTheLogin) {
  const store::Credentials c = signIn(-10s);
  fault("POST", "/api/v1/oauth/token", 503, R"({"error":{"code":"DOWN","message":"maintenance"}})",
        0, {{"Retry-After", "30"}});
  auto s = session();
  auto t = s->Token(ctx);
  ASSERT_FALSE(t.has_value());
  const auto* h = t.error().as<auth::HTTPError>();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->Status, 503);
  EXPECT_EQ(h->Code, "DOWN");
  EXPECT_EQ(h->RetryAfter, 30);
  EXPECT_EQ(t.error().message(), "maintenance");
  auto stored = st->Load();
  ASSERT_TRUE(stored.has_value());
  // The whole record must survive, because a 503 says nothing about the refresh token; deleting
  // the login would force a needless new sign-in.
  EXPECT_EQ(*stored, c);

  // The next attempt, with the service back, refreshes.
  sb->clearFaults();
  // The same session tries again, so unlike ErrDisconnected a transient failure is not remembered.
  auto again = s->Token(ctx);
  ASSERT_TRUE(again.has_value()) << again.error().message();
  EXPECT_NE(*again, c.AccessToken);
}

TEST_F(SessionTest, ATokenReplacedByAnotherProcessIsAdoptedWithoutARefresh) {
  const store::Credentials c = signIn(3600s);
  auto mine = session();
  ASSERT_EQ(*mine->Token(ctx), c.AccessToken);  // cached now

  // Another process replaces the token meanwhile.
  auto other = session();
  // The stored token is still the one named as stale, so this call really refreshes; that is the
  // single token request counted below.
  auto replaced = other->replaceStale(ctx, c.AccessToken);
  ASSERT_TRUE(replaced.has_value()) << replaced.error().message();
  ASSERT_EQ(tokenRequests(), 1u);

  // This process's cached token is rejected; the store already has a newer one.
  fault("GET", "/api/v1/me", 401, "", 1);
  auto r = mine->Do(ctx, factory("GET", "/api/v1/me"));
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_EQ(made, 2);
  // Still 1: after the 401 the session finds a stored token that differs from the rejected one and
  // retries with it. A second refresh would have rotated the login again for nothing.
  EXPECT_EQ(tokenRequests(), 1u);
  EXPECT_EQ(sb->requests("GET", "/api/v1/me").back().header("Authorization"),
            "Bearer " + *replaced);
}

TEST_F(SessionTest, ForgetReadsTheStoreAgain) {
  const store::Credentials first = signIn(3600s);
  auto s = session();
  ASSERT_EQ(s->Credentials()->AccessToken, first.AccessToken);
  const store::Credentials second = signIn(3600s);
  // The second login is already on disk, but the session goes on using the copy it read first
  // until Forget() drops it.
  EXPECT_EQ(s->Credentials()->AccessToken, first.AccessToken);
  s->Forget();
  EXPECT_EQ(s->Credentials()->AccessToken, second.AccessToken);
}

TEST_F(SessionTest, TheRefreshLock) {
  auto s = session();
  int ran = 0;
  auto ok = s->WithLock(ctx, [&]() -> Result<> {
    ++ran;
    return {};
  });
  ASSERT_TRUE(ok.has_value()) << ok.error().message();
  EXPECT_EQ(ran, 1);
  struct stat info {};
  ASSERT_EQ(::stat(lockPath.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // The function's own failure comes back unchanged.
  auto failed = s->WithLock(ctx, []() -> Result<> { return fail("inner failure"); });
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "inner failure");

  // Held elsewhere: the wait ends with the context, never running the function.
  int fd = ::open(lockPath.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // A flock belongs to the open file description, so this separate open() conflicts with the
  // session's own even inside one process, just as another process would.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  auto timedOut = s->WithLock(ctx.withTimeout(300ms), [&]() -> Result<> {
    ++ran;
    return {};
  });
  ASSERT_FALSE(timedOut.has_value());
  EXPECT_TRUE(timedOut.error().is(ErrDeadlineExceeded));
  EXPECT_EQ(timedOut.error().message(),
            "could not take the refresh lock " + lockPath.string() + ": context deadline exceeded");
  const Context cancelled = ctx.withCancel();
  cancelled.cancel();
  auto interrupted = s->WithLock(cancelled, [&]() -> Result<> {
    ++ran;
    return {};
  });
  ASSERT_FALSE(interrupted.has_value());
  EXPECT_TRUE(interrupted.error().is(ErrCanceled));
  // Still 1 from the first call: neither the timed-out nor the cancelled wait ran its function.
  EXPECT_EQ(ran, 1);

  // Released: the next one gets it.
  ::close(fd);
  EXPECT_TRUE(s->WithLock(ctx, []() -> Result<> { return {}; }).has_value());
}

// A stand-in token endpoint that answers "invalid_grant" after another process
// has rotated the refresh token (it writes the rotated login to the store just
// before answering), so the session must adopt the stored login.
TEST_F(SessionTest, ARotatedRefreshTokenIsAdoptedAfterInvalidGrant) {
  httplib::Server standIn;
  std::atomic<int> calls{0};
  store::Credentials rotated;
  // The handler reads `rotated` by reference on the server's thread. It is filled in below before
  // the session sends its first request, so the two threads do not touch it at once.
  standIn.Post("/api/v1/oauth/token", [&](const httplib::Request&, httplib::Response& res) {
    ++calls;
    (void)st->Save(rotated);
    res.status = 400;
    res.set_content(R"({"error":"invalid_grant","error_description":"already used"})",
                    "application/json");
  });
  // Closes each connection after one answer, so that stopping the server does not wait on an idle
  // one.
  standIn.set_keep_alive_max_count(1);
  const int port = standIn.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { standIn.listen_after_bind(); });
  while (!standIn.is_running()) std::this_thread::yield();

  const std::string standInAPI = "http://127.0.0.1:" + std::to_string(port);
  const auto now = std::chrono::system_clock::now();
  store::Credentials old{standInAPI, "client", "A1", now - 10s, "R1", "", now};
  rotated = old;
  rotated.AccessToken = "A2";
  rotated.RefreshToken = "R2";
  rotated.AccessExpiresAt = now + 3600s;
  ASSERT_TRUE(st->Save(old).has_value());

  auth::Session s(standInAPI, http, st, lockPath.string());
  auto t = s.Token(ctx);
  // Stop and join come before the checks on the result: a failed ASSERT returns at once, and
  // destroying a thread that is still joinable ends the program.
  standIn.stop();
  serving.join();
  ASSERT_TRUE(t.has_value()) << t.error().message();
  EXPECT_EQ(*t, "A2");
  // One call means the session took A2 from the store and did not go on to spend R2.
  EXPECT_EQ(calls.load(), 1);
  auto stored = st->Load();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->RefreshToken, "R2");
}

TEST_F(SessionTest, EightProcessesWithOneExpiredLoginMakeOneRefresh) {
  const store::Credentials c = signIn(-5s);
  const auto env = driverEnvironment();
  std::vector<Child> children;
  // All eight are started before any is waited for, so they compete for the lock. The first to get
  // it refreshes, and the others then find the new token in the store.
  for (int i = 0; i < 8; ++i)
    children.push_back(spawn({AUTH_DRIVER, "request", api, "GET", "/api/v1/me"}, env, dir.path(),
                             "p" + std::to_string(i)));
  int refreshed = 0;
  for (size_t i = 0; i < children.size(); ++i) {
    Exit x = wait(children[i]);
    EXPECT_EQ(x.code, 0) << i << ": " << x.out << x.err;
    EXPECT_TRUE(x.out.starts_with("status 200\n")) << x.out;
    if (x.err.find("refreshed") != std::string::npos) ++refreshed;
    EXPECT_EQ(x.out.find(c.RefreshToken), std::string::npos);
  }
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(tokenRequests(), 1u);
  auto stored = st->Load();
  ASSERT_TRUE(stored.has_value());
  auto me = sb->requests("GET", "/api/v1/me");
  // Exactly one request per process: a child that had sent the expired token and retried would add
  // a ninth.
  ASSERT_EQ(me.size(), 8u);
  for (const auto& r : me) {
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Authorization"), "Bearer " + stored->AccessToken);
  }
}

}  // namespace

// A process killed in the middle of its refresh holds the refresh lock no
// longer: the kernel drops a flock with its last descriptor, so the processes
// waiting behind it take the lock, refresh once themselves, and succeed.
TEST_F(SessionTest, ARefresherKilledHoldingTheLockDoesNotStrandTheOthers) {
  const store::Credentials c = signIn(-5s);
  const auto env = driverEnvironment();
  // The first refresh hangs (and is answered 503 long after its asker died,
  // so the service never rotates what it sent).
  sandbox::Fault hang;
  hang.method = "POST";
  hang.path = "/api/v1/oauth/token";
  hang.status = 503;
  hang.delay = 20s;
  // Only the first refresh hangs; the one made by a waiter reaches the sandbox's real endpoint.
  hang.times = 1;
  sb->addFault(hang);
  Child holder = spawn({AUTH_DRIVER, "request", api, "GET", "/api/v1/me"}, env, dir.path(), "h");
  const auto until = std::chrono::steady_clock::now() + 30s;
  // The refresh is made under the lock, so a logged token request shows that the child holds it.
  // Killing the child earlier could miss the moment this test is about.
  while (tokenRequests() == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(5ms);
  ASSERT_EQ(tokenRequests(), 1u) << "the first process never asked for a refresh";

  std::vector<Child> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.push_back(spawn({AUTH_DRIVER, "request", api, "GET", "/api/v1/me"}, env, dir.path(),
                            "w" + std::to_string(i)));
  ::kill(holder.pid, SIGKILL);
  // The shell's convention for death by a signal: 128 + 9 = 137.
  EXPECT_EQ(wait(holder).code, 128 + SIGKILL);

  int refreshed = 0;
  for (size_t i = 0; i < waiters.size(); ++i) {
    // Well inside the lock's own 60-second bound.
    Exit x = wait(waiters[i], 45s);
    EXPECT_EQ(x.code, 0) << i << ": " << x.out << x.err;
    if (x.err.find("refreshed") != std::string::npos) ++refreshed;
  }
  EXPECT_EQ(refreshed, 1);
  auto stored = st->Load();
  ASSERT_TRUE(stored.has_value()) << stored.error().message();
  EXPECT_NE(stored->RefreshToken, c.RefreshToken);
}

// A refresh killed after its rotated login reached the disk, but before it
// replaced the old record: the service no longer takes the old refresh token,
// so reading the old record would lose the login. The next run finishes the
// save and goes on with the new tokens, asking the service for nothing.
TEST_F(SessionTest, ALoginSavedButNotYetInPlaceIsRecovered) {
  const store::Credentials rotated = signIn(3600s);
  store::Credentials old = rotated;
  old.AccessToken = "old-access";
  old.RefreshToken = "old-refresh-the-service-rotated-away";
  old.AccessExpiresAt = std::chrono::system_clock::now() - 5s;
  old.StoredAt = rotated.StoredAt - 3600s;
  // signIn has already saved the rotated login, so this puts the old one back in its place. The
  // rotated one is then written beside it under the temporary name, as an interrupted save would
  // leave them.
  ASSERT_TRUE(st->Save(old).has_value());
  { std::ofstream(credPath.string() + ".tmp") << rotated.json(true); }
  sb->clearLog();
  auto t = session()->Token(ctx);
  ASSERT_TRUE(t.has_value()) << t.error().message();
  EXPECT_EQ(*t, rotated.AccessToken);
  // No refresh may be tried: the old refresh token is unknown to the sandbox, and a rejected
  // refresh deletes the login.
  EXPECT_EQ(tokenRequests(), 0u);
  EXPECT_FALSE(fs::exists(credPath.string() + ".tmp"));
  EXPECT_EQ(st->Load()->RefreshToken, rotated.RefreshToken);
}

}  // namespace budgora::authtest
