// The small parts: redirect matching, durations, the PKCE digest.
#include <gtest/gtest.h>

#include "helpers.h"
#include "sandbox/crypto.h"
#include "sandbox/duration.h"
#include "sandbox/http/router.h"
#include "sandbox/oauth/urls.h"

namespace budgora::sandbox::testing {
namespace {

// The digest is checked against a fixed verifier and challenge pair, so a change in hashing or
// encoding shows up here even if both ends of the sandbox still agree with each other.
TEST(Parts, PkceDigestMatchesTheRfcExample) {
  ASSERT_TRUE(cryptoInit());
  EXPECT_EQ(sha256url(kVerifier), kChallenge);
  std::string a = randomToken(), b = randomToken();
  // 43 characters is what 32 bytes take in base64url without padding: 256 bits at 6 bits a
  // character, rounded up.
  EXPECT_EQ(a.size(), 43u);
  EXPECT_NE(a, b);
  // The alphabet leaves out '+', '/' and '=', so a token can stand in a URL unescaped.
  EXPECT_EQ(a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
  EXPECT_TRUE(sameSecret("abc", "abc"));
  EXPECT_FALSE(sameSecret("abc", "abd"));
  // The first secret is a prefix of the second, so a comparison that stopped at the shorter length
  // would wrongly accept it.
  EXPECT_FALSE(sameSecret("abc", "abcd"));
}

TEST(Parts, RedirectMatching) {
  struct Case {
    const char* registered;
    const char* requested;
    bool match;
  };
  const Case cases[] = {
      {"http://127.0.0.1/callback", "http://127.0.0.1:53124/callback", true},
      {"http://127.0.0.1/callback", "http://127.0.0.1/callback", true},
      {"http://[::1]/callback", "http://[::1]:8080/callback", true},
      {"http://127.0.0.1/callback", "http://127.0.0.1:53124/callback/", false},
      {"http://127.0.0.1/callback", "http://127.0.0.1:53124/Callback", false},
      {"http://127.0.0.1/callback", "http://127.0.0.2:53124/callback", false},
      {"http://127.0.0.1/callback", "http://localhost:53124/callback", false},
      {"http://127.0.0.1/callback", "https://127.0.0.1:53124/callback", false},
      {"http://127.0.0.1/callback", "http://127.0.0.1:53124/callback?a=b", false},
      {"http://127.0.0.1/callback", "http://user@127.0.0.1:53124/callback", false},
      {"http://127.0.0.1:8000/callback", "http://127.0.0.1:8001/callback", false},
      {"https://app.test/cb", "https://app.test:8443/cb", false},
      {"https://app.test/cb", "https://app.test/cb", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(redirectMatches(c.registered, c.requested), c.match)
        << c.registered << " vs " << c.requested;
}

TEST(Parts, RedirectURIRules) {
  EXPECT_EQ(redirectURIProblem("http://127.0.0.1/callback"), "");
  EXPECT_EQ(redirectURIProblem("https://app.test/cb"), "");
  EXPECT_EQ(redirectURIProblem("http://[::1]/cb"), "");
  // Refused in turn: plain http to a host that is not loopback, a scheme other than http or https,
  // a fragment, a relative path, the empty string, and credentials in the URL.
  for (const char* bad : {"http://app.test/cb", "ftp://127.0.0.1/x", "https://app.test/cb#x",
                          "relative/path", "", "https://u:p@app.test/cb"})
    EXPECT_NE(redirectURIProblem(bad), "") << bad;
}

TEST(Parts, QueryParametersAreEscaped) {
  // The state holds a space, '&' and '='. Left raw, "x y&z=1" would end at the '&' and add a
  // parameter z of its own.
  auto u = withQuery("http://127.0.0.1:9/callback",
                     {{"code", "a-b_c"}, {"state", "x y&z=1"}, {"iss", "http://127.0.0.1:5"}});
  ASSERT_TRUE(u);
  // The check ends at "state=", so it fixes the parameter order without fixing how a space is
  // escaped; reading the query back covers the values.
  EXPECT_TRUE(u->starts_with("http://127.0.0.1:9/callback?code=a-b_c&state=")) << *u;
  auto q = queryOf(*u);
  EXPECT_EQ(q["state"], "x y&z=1");
  EXPECT_EQ(q["iss"], "http://127.0.0.1:5");
}

TEST(Parts, Durations) {
  // A bare number counts as seconds, and units add up: 1h30m is 3600 + 1800 = 5400.
  const std::pair<const char*, long> good[] = {{"3600", 3600}, {"90s", 90},     {"15m", 900},
                                               {"1h", 3600},   {"1h30m", 5400}, {"0", 0}};
  for (const auto& [text, secs] : good) {
    auto d = parseDuration(text);
    ASSERT_TRUE(d) << text;
    EXPECT_EQ(d->count(), secs) << text;
  }
  // "1h30" is refused although "30" alone would be seconds: after a unit, the next number needs
  // one too. The last text has twenty digits and exceeds a 64-bit count.
  for (const char* bad : {"", "h", "1x", "-5", "1h30", "1.5h", " 5", "99999999999999999999"})
    EXPECT_FALSE(parseDuration(bad)) << bad;
}

TEST(Parts, RouteMatching) {
  Router r;
  std::string hit;
  auto mark = [&hit](const char* name) {
    return [&hit, name](Call&) -> Reply {
      hit = name;
      return json(200, nullptr);
    };
  };
  r.add("GET", "/api/v1/me", mark("me"));
  r.add("GET", "/api/v1/me/connections", mark("list"));
  r.add("DELETE", "/api/v1/me/connections/{id}", mark("delete"));
  r.add("GET", "/a/{x}/b/{y}", mark("two"));
  struct Case {
    const char* method;
    const char* path;
    const char* want;  // "" = no route
    bool otherMethod;
    std::vector<std::string> captures;
  };
  // HEAD is served by the GET route. otherMethod is set when the path fits a route of a different
  // method, as GET on the DELETE-only connection path. A {name} takes exactly one segment that is
  // not empty, so "connections/" and "connections/a/b" find nothing.
  const Case cases[] = {
      {"GET", "/api/v1/me", "me", false, {}},
      {"HEAD", "/api/v1/me", "me", false, {}},
      {"GET", "/api/v1/me/", "", false, {}},
      {"GET", "/api/v1/me/connections/abc", "", true, {}},
      {"DELETE", "/api/v1/me/connections/abc", "delete", false, {"abc"}},
      {"DELETE", "/api/v1/me/connections/", "", false, {}},
      {"DELETE", "/api/v1/me/connections/a/b", "", false, {}},
      {"POST", "/api/v1/me", "", true, {}},
      {"GET", "/a/1/b/2", "two", false, {"1", "2"}},
      {"GET", "/a/1/c/2", "", false, {}},
      {"GET", "/", "", false, {}},
  };
  for (const Case& c : cases) {
    Router::Found f = r.find(c.method, c.path);
    EXPECT_EQ(f.handler != nullptr, *c.want != '\0') << c.method << " " << c.path;
    EXPECT_EQ(f.otherMethod, c.otherMethod) << c.method << " " << c.path;
    if (!f.handler) continue;
    EXPECT_EQ(f.captures, c.captures) << c.path;
    // Two rows in succession expect "me"; without the reset, the second would pass on the first
    // one's mark even if its handler did nothing.
    hit.clear();
    httplib::Request req;
    State st;
    std::string base;
    Call call{req, st, base, {}, {}, ""};
    (*f.handler)(call);
    EXPECT_EQ(hit, c.want) << c.path;
  }
}

}  // namespace
}  // namespace budgora::sandbox::testing
