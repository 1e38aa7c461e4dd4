// The authorization URL, PKCE values, the loopback answer page and expiry.
#include <gtest/gtest.h>

#include <set>

#include "auth/oauth.h"
#include "auth/session.h"

namespace budgora::auth {
namespace {

// A SHA-256 digest has 32 bytes, which base64 writes as 43 characters and one "=". The padding is
// dropped, and "-" and "_" replace "+" and "/", so the value needs no escaping in a URL. The empty
// verifier is hashed like any other input.
TEST(PKCE, ChallengeIsUnpaddedBase64urlOfSHA256) {
  // Expected values computed independently with openssl dgst -sha256 | base64.
  struct {
    std::string verifier, challenge;
  } cases[] = {
      {"dBjftJeZ4CK-1DKfRfsS6KXDLfX2ehTXXZ6KlGrLTnA",
       "1kkqyHkxdDUEnb9ZMErcBPyjdGoib0AafWBJjdJo6V8"},
      {"", "47DEQpj8HBSa-_TImW-5JCeuQeRkm5NMpJWZG3hSuFU"},
  };
  for (const auto& c : cases) EXPECT_EQ(pkceChallenge(c.verifier), c.challenge) << c.verifier;
}

// 32 bytes are 256 bits; at 6 bits a character that takes 43 characters once the padding is left
// off.
TEST(PKCE, RandomTokensAreUnpaddedBase64urlOf32Bytes) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    auto t = randomToken();
    // Generating a token can fail, so the result is checked before it is dereferenced.
    ASSERT_TRUE(t.has_value()) << t.error().message();
    ASSERT_EQ(t->size(), 43u);
    for (char c : *t)
      ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << *t;
    seen.insert(*t);
  }
  // The set drops duplicates, so a size of 64 means that no two tokens were equal.
  EXPECT_EQ(seen.size(), 64u);
}

// Parameters come sorted by key, which makes the whole URL comparable as one string. Values are
// form-escaped: "a b&c" becomes "a+b%26c". An endpoint that already has a query is continued with
// "&" instead of a second "?".
TEST(AuthorizeURL, ParametersInKeyOrderQueryEscaped) {
  Metadata md;
  md.AuthorizationEndpoint = "https://budgora.test/oauth/authorize";
  struct {
    const char* name;
    std::string endpoint, client, redirect, challenge, state, want;
  } cases[] = {
      {"plain", md.AuthorizationEndpoint, "c1", "http://127.0.0.1:4711/callback", "ch", "st",
       "https://budgora.test/oauth/authorize?client_id=c1&code_challenge=ch&"
       "code_challenge_method=S256&redirect_uri=http%3A%2F%2F127.0.0.1%3A4711%2Fcallback&"
       "response_type=code&scope=budgora&state=st"},
      {"escaping", md.AuthorizationEndpoint, "a b&c", "http://127.0.0.1:1/callback", "x+y/z", "s=1",
       "https://budgora.test/oauth/authorize?client_id=a+b%26c&code_challenge=x%2By%2Fz&"
       "code_challenge_method=S256&redirect_uri=http%3A%2F%2F127.0.0.1%3A1%2Fcallback&"
       "response_type=code&scope=budgora&state=s%3D1"},
      {"endpoint with a query keeps it", "https://budgora.test/authorize?tenant=a", "c",
       "http://127.0.0.1:2/callback", "ch", "st",
       "https://budgora.test/authorize?tenant=a&client_id=c&code_challenge=ch&"
       "code_challenge_method=S256&redirect_uri=http%3A%2F%2F127.0.0.1%3A2%2Fcallback&"
       "response_type=code&scope=budgora&state=st"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share `md`; the endpoint is the one member they change.
    md.AuthorizationEndpoint = c.endpoint;
    EXPECT_EQ(authorizeURL(md, c.client, c.redirect, c.challenge, c.state), c.want);
  }
}

// The message may hold arbitrary text, so markup in it must arrive as text. Both kinds of quote
// are expected as numeric entities (&#39; and &#34;), and a change to the named forms would fail
// here.
TEST(Page, EscapesTitleAndMessage) {
  std::string p = pageHTML("Sign-in failed", "<script>alert('x')</script> & \"q\"");
  EXPECT_NE(p.find("<h1>Sign-in failed</h1>"), std::string::npos);
  EXPECT_NE(p.find("<p>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &#34;q&#34;</p>"),
            std::string::npos);
  // This searches the entire page, so the template may not contain a bare script tag either.
  EXPECT_EQ(p.find("<script>"), std::string::npos);
  EXPECT_NE(p.find("<html lang=\"en\">"), std::string::npos);
  EXPECT_NE(p.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(p.find("<title>Budgora CLI</title>"), std::string::npos);
  EXPECT_NE(p.find("font-family:system-ui,sans-serif;max-width:32rem;margin:4rem auto;"
                   "padding:0 1rem;color:#1f2933"),
            std::string::npos);
  EXPECT_NE(p.find("<p>You can close this tab and return to your terminal.</p>"),
            std::string::npos);
}

// A lifetime of zero or less counts as not given and becomes one hour: -5 yields t0 + 3600 s.
// Passing the start time in makes the difference exact.
TEST(TokenResponse, ExpiresAt) {
  const store::Time t0 = std::chrono::system_clock::from_time_t(1'800'000'000);
  struct {
    int64_t expiresIn;
    std::chrono::seconds want;
  } cases[] = {{3600, std::chrono::seconds(3600)},
               {90, std::chrono::seconds(90)},
               {0, std::chrono::seconds(3600)},
               {-5, std::chrono::seconds(3600)}};
  for (const auto& c : cases) {
    TokenResponse t;
    t.ExpiresIn = c.expiresIn;
    EXPECT_EQ(t.ExpiresAt(t0) - t0, c.want) << c.expiresIn;
  }
}

// The limit is strict: with exactly 60 s left the token is still good, with 59.999 s it is
// expiring. A token already past its expiry counts as expiring too.
TEST(Session, ExpiringSoonMeansLessThanAMinuteLeft) {
  const store::Time now = std::chrono::system_clock::from_time_t(1'800'000'000);
  store::Credentials c;
  struct {
    // Milliseconds, so that a row can sit just under the minute; the rows in seconds and hours
    // convert without loss.
    std::chrono::milliseconds left;
    bool soon;
  } cases[] = {{std::chrono::seconds(61), false},
               {std::chrono::seconds(60), false},
               {std::chrono::milliseconds(59'999), true},
               {std::chrono::seconds(59), true},
               {std::chrono::seconds(0), true},
               {std::chrono::seconds(-30), true},
               {std::chrono::hours(1), false}};
  for (const auto& k : cases) {
    c.AccessExpiresAt = now + k.left;
    EXPECT_EQ(expiringSoon(c, now), k.soon) << k.left.count() << " ms left";
  }
}

// The base is given without a trailing slash; the path brings its own.
TEST(Endpoints, TokenEndpointIsUnderTheAPI) {
  EXPECT_EQ(TokenEndpoint("https://api.budgora.test"),
            "https://api.budgora.test/api/v1/oauth/token");
}

}  // namespace
}  // namespace budgora::auth
