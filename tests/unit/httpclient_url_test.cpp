#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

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

// The proxy a request goes through, as a failure names it: the variable that
// libcurl reads for the scheme, NO_PROXY's exclusions, never the user
// information of the setting.
TEST(ProxyFor, NamesTheEnvironmentsProxyForTheURL) {
  const char* names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                         "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const char* n : names) {
    const char* v = std::getenv(n);
    saved.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
  }
  struct Case {
    std::vector<std::pair<const char*, const char*>> env;
    const char* url;
    const char* want;
  } cases[] = {
      {{}, "https://api.budgora.com/x", ""},
      {{{"https_proxy", "http://user:secret@proxy.lan:3128/"}},
       "https://api.budgora.com/x",
       "http://proxy.lan:3128 from https_proxy"},
      {{{"HTTPS_PROXY", "proxy.lan:8080"}},
       "https://api.budgora.com",
       "http://proxy.lan:8080 from HTTPS_PROXY"},
      {{{"https_proxy", "http://p:1"}}, "http://127.0.0.1:9/x", ""},
      {{{"HTTP_PROXY", "http://p:1"}}, "http://127.0.0.1:9/x", ""},  // not read, as libcurl
      {{{"http_proxy", "socks5://p:1080"}},
       "http://127.0.0.1:9/x",
       "socks5://p:1080 from http_proxy"},
      {{{"ALL_PROXY", "http://p:1"}}, "https://api.budgora.com", "http://p:1 from ALL_PROXY"},
      {{{"https_proxy", "http://p:1"}, {"no_proxy", "budgora.com"}}, "https://api.budgora.com", ""},
      {{{"https_proxy", "http://p:1"}, {"NO_PROXY", "x.org, .budgora.com"}},
       "https://api.budgora.com",
       ""},
      {{{"https_proxy", "http://p:1"}, {"no_proxy", "gora.com"}},
       "https://api.budgora.com",
       "http://p:1 from https_proxy"},
      {{{"https_proxy", "http://p:1"}, {"no_proxy", "*"}}, "https://api.budgora.com", ""},
  };
  for (const auto& k : cases) {
    for (const char* n : names) ::unsetenv(n);
    for (const auto& [n, v] : k.env) ::setenv(n, v, 1);
    EXPECT_EQ(ProxyFor(k.url), k.want) << k.url << " " << (k.env.empty() ? "" : k.env[0].second);
  }
  // A failed request names it, without the setting's password.
  for (const char* n : names) ::unsetenv(n);
  ::setenv("http_proxy", "http://user:secret@127.0.0.1:1", 1);
  auto r = Client::New("t").Do(Context::background(), Request("GET", "http://127.0.0.1:9/x"));
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message().find("(through the proxy http://127.0.0.1:1 from http_proxy)"),
            std::string::npos)
      << r.error().message();
  EXPECT_EQ(r.error().message().find("secret"), std::string::npos) << r.error().message();
  for (const auto& [n, v] : saved) v ? ::setenv(n.c_str(), v->c_str(), 1) : ::unsetenv(n.c_str());
}

}  // namespace budgora::httpclient
