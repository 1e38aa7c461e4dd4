// `logout` as a process against the sandbox: the login is revoked on the
// service and deleted here, also when the service cannot be told.
#include <gtest/gtest.h>
#include <httplib.h>

#include "e2e/app_support.h"
#include "jsonx/jsonx.h"

using namespace budgora;
using apptest::errLines;

namespace {

// The tests check both sides of a logout: loginStored reads the local store, while meStatus asks
// the service directly. A login deleted here but still alive there shows as false and 200.
class Logout : public apptest::SignedIn {
 protected:
  bool loginStored() const { return apptest::fileStore(config_.path(), base_)->Load().has_value(); }

  // Whether the service still accepts the access token it issued in SetUp.
  int meStatus() const {
    httplib::Client cli(base_);
    auto r =
        cli.Get("/api/v1/me", httplib::Headers{{"Authorization", "Bearer " + tokens_.accessToken}});
    // With no answer at all the result is 0, which is no HTTP status and so fails a comparison
    // with 200 or 401.
    return r ? r->status : 0;
  }

  // The output is compared byte for byte, so key order, the two-space indent and the final line
  // break all matter.
  std::string logoutDoc(bool out, bool revoked) const {
    return std::string("{\n  \"logged_out\": ") + (out ? "true" : "false") +
           ",\n  \"revoked\": " + (revoked ? "true" : "false") + "\n}\n";
  }
};

}  // namespace

TEST_F(Logout, TwiceInTextAndInJSON) {
  struct Case {
    std::vector<std::string> flags;
    std::string firstOut, firstErr, secondOut, secondErr;
  } cases[] = {
      {{}, "", "Logged out.\n", "", "Not logged in.\n"},
      {{"--json"}, logoutDoc(true, true), "", logoutDoc(false, false), ""},
      {{"--quiet"}, "", "", "", ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.flags.empty() ? "text" : k.flags[0]);
    // Each round needs new tokens, since the round before revoked its own; clearing the log makes
    // the request counts below start from zero.
    auto t = sb_->issueTokens();
    ASSERT_TRUE(t) << t.error().message();
    tokens_ = *t;
    apptest::writeLogin(config_.path(), base_, tokens_);
    sb_->clearLog();

    std::vector<std::string> args{"logout"};
    args.insert(args.end(), k.flags.begin(), k.flags.end());
    auto first = run(args);
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.out, k.firstOut);
    EXPECT_EQ(errLines(first.err), k.firstErr);
    EXPECT_FALSE(loginStored());
    auto revoked = sb_->requests("POST", "/api/v1/oauth/revoke");
    ASSERT_EQ(revoked.size(), 1u);
    // The refresh token is what gets sent, yet the access token must stop working too, as the 401
    // below shows.
    EXPECT_EQ(revoked[0].formParam("token"), tokens_.refreshToken);
    EXPECT_EQ(revoked[0].formParam("client_id"), tokens_.clientId);
    EXPECT_EQ(meStatus(), 401);  // the whole connection ended on the service

    auto second = run(args);
    ASSERT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(second.out, k.secondOut);
    EXPECT_EQ(errLines(second.err), k.secondErr);
    // Still one: the second run found no stored login and sent nothing to revoke.
    EXPECT_EQ(sb_->requests("POST", "/api/v1/oauth/revoke").size(), 1u);
  }
}

TEST_F(Logout, AFailedRevocationWarnsAndStillDeletes) {
  const std::string warning =
      "budgora: warning: could not disconnect on the server (revocation answered HTTP 503); "
      "remove \"Budgora CLI\" in Budgora under Account > Connected apps\n";
  // The revocation endpoint answers 503 for both runs below, so the tokens stay valid on the
  // service.
  answer("POST", "/api/v1/oauth/revoke", 503, R"({"error":"temporarily_unavailable"})");

  auto text = run({"logout", "--quiet"});
  ASSERT_EQ(text.code, 0) << text.err;
  // The warning is shown also when quiet.
  EXPECT_EQ(errLines(text.err), warning);
  EXPECT_EQ(text.out, "");
  EXPECT_FALSE(loginStored());
  EXPECT_EQ(meStatus(), 200);  // the service never heard of it

  // The first run deleted the stored login, so the same tokens, still accepted, are written back
  // for the JSON run.
  apptest::writeLogin(config_.path(), base_, tokens_);
  auto json = run({"logout", "--json"});
  ASSERT_EQ(json.code, 0) << json.err;
  // logged_out tells of the local deletion and revoked of the service, so here they differ.
  EXPECT_EQ(json.out, logoutDoc(true, false));
  EXPECT_EQ(errLines(json.err), warning);
  EXPECT_FALSE(loginStored());
}

TEST_F(Logout, WithoutTheServiceStillDeletes) {
  // Nothing listens on the API URL any more.
  sb_->stop();
  auto r = run({"logout"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string err = errLines(r.err);
  // The text in the parentheses depends on how the connection failed, so only what comes before
  // and after it is compared.
  EXPECT_TRUE(err.starts_with("budgora: warning: could not disconnect on the server (")) << err;
  EXPECT_TRUE(err.ends_with(
      "); remove \"Budgora CLI\" in Budgora under Account > Connected apps\nLogged out.\n"))
      << err;
  EXPECT_FALSE(loginStored());
}

TEST_F(Logout, ALoginWithoutRefreshTokenRevokesTheAccessToken) {
  // Only this copy loses its refresh token; tokens_ stays whole for the comparisons and for
  // meStatus.
  sandbox::IssuedTokens t = tokens_;
  t.refreshToken.clear();
  apptest::writeLogin(config_.path(), base_, t);
  auto r = run({"logout", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, logoutDoc(true, true));
  auto revoked = sb_->requests("POST", "/api/v1/oauth/revoke");
  ASSERT_EQ(revoked.size(), 1u);
  // With no refresh token stored, the access token is sent in its place, and revoking it ends the
  // login as well.
  EXPECT_EQ(revoked[0].formParam("token"), tokens_.accessToken);
  EXPECT_EQ(meStatus(), 401);
}
