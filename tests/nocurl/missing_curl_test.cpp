// A program for which libcurl cannot be loaded. The definition below takes the
// place of the one in budgora_httpclient (whose object file is then not linked
// in at all), so the loader is pointed at a library that does not exist: the
// one way to see the failure on a machine that has libcurl, and no setting a
// normal run could be given.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/classify.h"
#include "httpclient/curl_api.h"
#include "httpclient/httpclient.h"

namespace budgora::httpclient::detail {
const char* const kCurlLibrary = "libbudgora-absent-curl.so.4";
}

namespace budgora::httpclient {
namespace {

constexpr std::string_view kReason =
    "the network library is unavailable: libbudgora-absent-curl.so.4: cannot open shared object "
    "file";

TEST(MissingCurl, EveryRequestFailsPlainlyNamingTheLibrary) {
  const Client c = Client::New("1.0");
  const Request req("POST", "http://user:pw@127.0.0.1:1/v1/x?sig=secret");
  // Twice: the failed load is remembered, and told the same way again.
  for (int i = 0; i < 2; ++i) {
    auto r = c.Do(Context::background(), req);
    ASSERT_FALSE(r);
    const std::string& m = r.error().message();
    EXPECT_TRUE(m.starts_with(kReason)) << m;
    // The URL could not be cleaned of its user information and signature.
    EXPECT_EQ(m.find("127.0.0.1"), std::string::npos) << m;
    // Nothing was sent: not a transport failure, so not "service unavailable".
    EXPECT_FALSE(r.error().is(ErrNetwork));
    const output::Error rec = cmd::classify(r.error());
    EXPECT_EQ(rec.Code, static_cast<int>(output::Exit::Failed));
    EXPECT_TRUE(rec.Msg.starts_with(kReason)) << rec.Msg;
    EXPECT_EQ(rec.Hint, "install libbudgora-absent-curl.so.4");
  }
}

TEST(MissingCurl, URLHelpersFailOrGiveNothing) {
  auto parsed = ParseURL("https://example.com/x");
  ASSERT_FALSE(parsed);
  EXPECT_NE(parsed.error().message().find(kReason), std::string::npos);
  auto unescaped = QueryUnescape("a%20b");
  ASSERT_FALSE(unescaped);
  EXPECT_NE(unescaped.error().message().find(kReason), std::string::npos);
  EXPECT_EQ(PathEscape("a b"), "");
}

// Every network command reads the API URL first: that must tell the missing
// library too, not call a good URL invalid.
TEST(MissingCurl, TheAPIURLCheckNamesTheLibrary) {
  auto url = cmd::resolveAPIURL("https://api.budgora.com");
  ASSERT_FALSE(url);
  const output::Error rec = cmd::classify(url.error());
  EXPECT_EQ(rec.Code, static_cast<int>(output::Exit::Failed));
  EXPECT_TRUE(rec.Msg.starts_with(kReason)) << rec.Msg;
}

}  // namespace
}  // namespace budgora::httpclient
