/*
 * Checks escaping and URL splitting with tables of inputs and expected results. Query text is
 * escaped and then unescaped, so it is also tested as a round trip, while path escaping is
 * compared in one direction only. Parsed URLs are compared part by part, and unusable texts must
 * give a false result.
 */
#include <gtest/gtest.h>

#include "httpclient/httpclient.h"

namespace budgora::httpclient {
namespace {

TEST(EscapeTest, QueryAndPathForms) {
  struct Case {
    std::string in, query, path;
  };
  // The forms differ for a space: "+" in a query, "%20" in a path. A literal plus must therefore
  // become "%2B", or unescaping would turn it into a space. The explicit length 8 keeps the bytes
  // after the zero.
  const Case cases[] = {
      {"", "", ""},
      {"plain-._~09AZaz", "plain-._~09AZaz", "plain-._~09AZaz"},
      {"a b", "a+b", "a%20b"},
      {"a+b&c=d", "a%2Bb%26c%3Dd", "a%2Bb%26c%3Dd"},
      {"x/y?z#w", "x%2Fy%3Fz%23w", "x%2Fy%3Fz%23w"},
      {"café", "caf%C3%A9", "caf%C3%A9"},
      {"100%", "100%25", "100%25"},
      {std::string("nul\0byte", 8), "nul%00byte", "nul%00byte"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QueryEscape(c.in), c.query) << c.in;
    EXPECT_EQ(PathEscape(c.in), c.path) << c.in;
    auto back = QueryUnescape(c.query);
    ASSERT_TRUE(back) << c.query;
    EXPECT_EQ(*back, c.in);
  }
}

TEST(EscapeTest, MalformedEscapesAreRefused) {
  for (std::string bad : {"%", "%2", "%zz", "a%g1"}) EXPECT_FALSE(QueryUnescape(bad)) << bad;
  EXPECT_EQ(QueryUnescape("a+b%20c").value_or("?"), "a b c");
}

TEST(EscapeTest, FormKeepsOrder) {
  EXPECT_EQ(EncodeForm({{"grant_type", "refresh_token"}, {"refresh_token", "a/b+c"}, {"k", ""}}),
            "grant_type=refresh_token&refresh_token=a%2Fb%2Bc&k=");
  EXPECT_EQ(EncodeForm({}), "");
}

TEST(ParseURLTest, Parts) {
  struct Case {
    std::string url, scheme, host, port, path, query;
  };
  // Hosts come back in lower case, IPv6 brackets stay, an absent path becomes "/", and user info
  // is dropped.
  const Case cases[] = {
      {"https://API.Example.test/api/v1?x=1", "https", "api.example.test", "", "/api/v1", "x=1"},
      {"http://127.0.0.1:8080", "http", "127.0.0.1", "8080", "/", ""},
      {"http://[::1]:9/x", "http", "[::1]", "9", "/x", ""},
      {"https://u:p@h.test/", "https", "h.test", "", "/", ""},
  };
  for (const auto& c : cases) {
    auto u = ParseURL(c.url);
    ASSERT_TRUE(u) << c.url << ": " << u.error().message();
    EXPECT_EQ(u->scheme, c.scheme) << c.url;
    EXPECT_EQ(u->host, c.host) << c.url;
    EXPECT_EQ(u->port, c.port) << c.url;
    EXPECT_EQ(u->path, c.path) << c.url;
    EXPECT_EQ(u->query, c.query) << c.url;
  }
  for (std::string bad : {"", "not a url", "localhost:8080", "http://", "https://exa mple.test/"})
    EXPECT_FALSE(ParseURL(bad)) << bad;
}

}  // namespace
}  // namespace budgora::httpclient
