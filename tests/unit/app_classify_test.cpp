#include <gtest/gtest.h>

#include "app/classify.h"
#include "auth/oauth.h"
#include "auth/session.h"
#include "core/context.h"
#include "httpclient/httpclient.h"
#include "output/output.h"
#include "store/store.h"

using namespace budgora;
using namespace budgora::cmd;

namespace {

const std::string kLogin = "a person runs `budgora login`; do not retry in a loop";

auth::HTTPError http(int status, std::string code = "", std::string detail = "",
                     int retryAfter = 0) {
  auth::HTTPError h;
  h.Status = status;
  h.Code = std::move(code);
  h.Detail = std::move(detail);
  h.RetryAfter = retryAfter;
  return h;
}

output::Error rec(int code, std::string msg, std::string hint) {
  output::Error r;
  r.Code = code;
  r.Msg = std::move(msg);
  r.Hint = std::move(hint);
  return r;
}

}  // namespace

TEST(Classify, EveryKindOfFailureAlongTheWholeChain) {
  output::Error own = rec(4, "own message", "own hint");
  own.Status = 429;
  auth::OAuthError denied{0, "access_denied", "the user said no"};
  auth::OAuthError grant{400, "invalid_grant", "expired code"};
  auth::OAuthError bare{400, "server_error", ""};
  struct Case {
    std::string name;
    Err err;
    int code;
    std::string msg, hint;
  } cases[] = {
      {"record", output::asErr(own), 4, "own message", "own hint"},
      {"wrapped record", Err::wrapf("outer", output::asErr(own)), 4, "own message", "own hint"},
      {"not logged in", Err::of(auth::ErrNotLoggedIn), 3, "not logged in; run `budgora login`",
       kLogin},
      {"disconnected", Err::wrapf("refresh", Err::of(auth::ErrDisconnected)), 3,
       "the Budgora connection was disconnected or has expired; run `budgora login`", kLogin},
      {"refused", Err::of(auth::ErrRefused), 3,
       "Budgora refused the login (disconnected, or the password was changed); run `budgora "
       "login`",
       kLogin},
      {"no keyring", Err::wrapf("open", Err::of(store::ErrNoKeyring)), 3,
       "no OS keyring available: budgora keeps its login in the desktop keyring (Secret Service "
       "on Linux) and is meant for a personal machine",
       "use a machine with a desktop keyring"},
      {"damaged record",
       Err::wrapf(store::ErrUnreadable, "stored credentials are unreadable",
                  Err("/cfg/credentials-x.json: not JSON")),
       3,
       "stored credentials are unreadable: /cfg/credentials-x.json: not JSON; run `budgora "
       "login` to replace them",
       kLogin},
      {"local file failure",
       Err::wrapf("could not store it",
                  Err::of(store::ErrLocal, "open /cfg/x.tmp: Permission denied")),
       1, "could not store it: open /cfg/x.tmp: Permission denied",
       "fix the file or folder named in the message (permissions, free space), then retry"},
      {"http inside", Err::wrapf("code exchange failed", auth::asErr(http(404, "", "gone"))), 1,
       "gone", "check the id"},
      {"access denied", auth::asErr(denied), 3, "sign-in was cancelled in the browser",
       "run `budgora login` again and choose Allow"},
      {"oauth with description", Err::wrapf("token", auth::asErr(grant)), 3,
       "sign-in failed: invalid_grant: expired code", kLogin},
      {"oauth code only", auth::asErr(bare), 3, "sign-in failed: server_error", kLogin},
      {"interrupted", Err::wrapf("GET x", Err::of(ErrCanceled)), 5, "interrupted", ""},
      {"deadline in lock",
       Err::wrapf("could not take the refresh lock /x", Err::of(ErrDeadlineExceeded)), 5,
       "timed out", "retry later, or raise --timeout"},
      {"network",
       Err::of(httpclient::ErrNetwork, "GET http://127.0.0.1:1/api/v1/me: Couldn't connect"), 5,
       "network error: GET http://127.0.0.1:1/api/v1/me: Couldn't connect",
       "check the connection and retry later"},
      {"anything else", Err("disk on fire"), 5, "disk on fire", "retry later"},
  };
  for (const auto& k : cases) {
    output::Error r = classify(k.err);
    EXPECT_EQ(r.Code, k.code) << k.name;
    EXPECT_EQ(r.Msg, k.msg) << k.name;
    EXPECT_EQ(r.Hint, k.hint) << k.name;
    EXPECT_FALSE(r.Silent) << k.name;
  }
  // A record keeps every field, not only the texts.
  EXPECT_EQ(classify(output::asErr(own)).Status, 429);
  EXPECT_EQ(classify(auth::asErr(grant)).ServerCode, "invalid_grant");
}

TEST(Classify, ResultForm) {
  EXPECT_TRUE(classify(Result<>{}).has_value());
  Result<> r = classify(Result<>(fail(Err::of(auth::ErrNotLoggedIn))));
  ASSERT_FALSE(r);
  const output::Error* got = output::recordOf(r.error());
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->Code, 3);
}

TEST(ClassifyHTTP, CodesMessagesAndHintsByStatus) {
  struct Case {
    auth::HTTPError h;
    int code;
    std::string msg, hint;
  } cases[] = {
      {http(401, "UNAUTHORIZED", "bad token"), 3, "Budgora refused the login; run `budgora login`",
       kLogin},
      {http(403, "BGCHAT_AUTH_REQUIRED", "sign in again"), 3,
       "Budgora refused the login; run `budgora login`", kLogin},
      {http(403, "FORBIDDEN", "not yours"), 1, "not yours", "this is not allowed for this login"},
      {http(400, "", "  amount is required \n"), 1, "amount is required",
       "fix the request (see the message)"},
      {http(404, "", "no such expense"), 1, "no such expense", "check the id"},
      {http(409, "", "changed meanwhile"), 1, "changed meanwhile",
       "read the message: reload the data and try again"},
      {http(413, "", "too big"), 1, "too big", "use a smaller file"},
      {http(415, "", "no"), 1, "no", "use a supported file type"},
      {http(422, "", "odd"), 1, "odd", "read the message"},
      {http(302, "", ""), 1, "the server answered HTTP 302", "read the message"},
      {http(429, "RATE", "Too many requests.", 30), 4,
       "rate limited: Too many requests; retry after 30 seconds", "wait 30 seconds, then retry"},
      {http(429, "", "Slow down..", 5), 4, "rate limited: Slow down.; retry after 5 seconds",
       "wait 5 seconds, then retry"},
      {http(429, "", "Too many requests."), 4, "rate limited: Too many requests.",
       "wait a little, then retry"},
      {http(429, "", "", 0), 4, "rate limited: the server answered HTTP 429",
       "wait a little, then retry"},
      {http(500, "", ""), 5, "the server answered HTTP 500", "retry later"},
      {http(503, "DOWN", " maintenance "), 5, "maintenance", "retry later"},
      {http(507, "", "full"), 1, "full", "storage is full; delete files or contact support"},
  };
  for (const auto& k : cases) {
    output::Error r = classifyHTTP(k.h);
    EXPECT_EQ(r.Code, k.code) << k.h.Status << " " << k.msg;
    EXPECT_EQ(r.Msg, k.msg) << k.h.Status;
    EXPECT_EQ(r.Hint, k.hint) << k.h.Status;
    // The answer's own facts are kept in every case.
    EXPECT_EQ(r.Status, k.h.Status);
    EXPECT_EQ(r.ServerCode, k.h.Code);
    EXPECT_EQ(r.RetryAfter, k.h.RetryAfter);
  }
}

TEST(ClassifyHTTP, RateLimitDocumentCarriesTheAnswersFacts) {
  jsonx::Value doc = classifyHTTP(http(429, "RATE_LIMITED", "Too many requests.", 30)).Doc();
  EXPECT_EQ(output::toJSON(doc),
            "{\n"
            "  \"error\": {\n"
            "    \"code\": \"rate_limited\",\n"
            "    \"exit_code\": 4,\n"
            "    \"hint\": \"wait 30 seconds, then retry\",\n"
            "    \"message\": \"rate limited: Too many requests; retry after 30 seconds\",\n"
            "    \"retry_after\": 30,\n"
            "    \"server_code\": \"RATE_LIMITED\",\n"
            "    \"status\": 429\n"
            "  },\n"
            "  \"ok\": false\n"
            "}");
}
