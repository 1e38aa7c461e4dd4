// HTTPS with a self-signed certificate made by openssl at test time.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

#include "helpers.h"

namespace budgora::sandbox::testing {
namespace {

namespace fs = std::filesystem;

// googletest runs SetUp and TearDown around every test, so each one gets its own directory, key
// and certificate.
class Tls : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "sandbox-tls-XXXXXX").string();
    // A fatal failure here makes googletest skip the test body, so no test runs without a
    // directory.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    cert = (dir / "cert.pem").string();
    key = (dir / "key.pem").string();
    const std::string cmd =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1"
        " -keyout '" +
        key + "' -out '" + cert + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "openssl could not make a certificate";
  }
  void TearDown() override { fs::remove_all(dir); }

  // The certificate is self-signed, so it serves as its own authority. With verification on, a
  // request succeeds only if the server presents this certificate and host is one of its names.
  std::unique_ptr<httplib::SSLClient> client(int port, const std::string& host = "127.0.0.1") {
    auto c = std::make_unique<httplib::SSLClient>(host, port);
    c->set_ca_cert_path(cert.c_str());
    c->enable_server_certificate_verification(true);
    c->set_connection_timeout(10);
    c->set_read_timeout(30);
    return c;
  }

  // Owns both PEM files. TearDown deletes it, so a sandbox must have been started before then.
  fs::path dir;
  std::string cert, key;
};

TEST_F(Tls, SignedInRequestsOverHttps) {
  Options o;
  o.certFile = cert;
  o.keyFile = key;
  auto sb = start(o);
  ASSERT_TRUE(sb);
  EXPECT_EQ(sb->baseURL(), "https://127.0.0.1:" + std::to_string(sb->port()));

  auto cli = client(sb->port());
  auto meta = cli->Get("/.well-known/oauth-authorization-server");
  ASSERT_TRUE(meta) << httplib::to_string(meta.error());
  // The issuer must equal the base URL exactly, including the https scheme and the port.
  EXPECT_EQ(jsonx::Str(decode(meta->body), "issuer"), sb->baseURL());

  auto t = sb->issueTokens();
  ASSERT_TRUE(t);
  auto refreshed = cli->Post(
      "/api/v1/oauth/token",
      "grant_type=refresh_token&refresh_token=" + t->refreshToken + "&client_id=" + t->clientId,
      "application/x-www-form-urlencoded");
  ASSERT_TRUE(refreshed);
  ASSERT_EQ(refreshed->status, 200) << refreshed->body;
  // The access token from the refresh is used for the next request, so the whole chain of refresh
  // and sign-in runs over TLS.
  std::string access = jsonx::Str(decode(refreshed->body), "access_token");
  auto me = cli->Get("/api/v1/me", httplib::Headers{{"Authorization", "Bearer " + access}});
  ASSERT_TRUE(me);
  EXPECT_EQ(me->status, 200);

  // Plain HTTP on the TLS port gets no HTTP answer.
  httplib::Client plain("127.0.0.1", sb->port());
  plain.set_read_timeout(10);
  auto r = plain.Get("/.well-known/oauth-authorization-server");
  // Either outcome is accepted: a broken connection or a reply with a status other than 200.
  EXPECT_TRUE(!r || r->status != 200);
}

TEST_F(Tls, HostNameSetsTheIssuer) {
  Options o;
  o.certFile = cert;
  o.keyFile = key;
  o.hostName = "localhost";
  auto sb = start(o);
  ASSERT_TRUE(sb);
  EXPECT_EQ(sb->baseURL(), "https://localhost:" + std::to_string(sb->port()));
  // Connects by name, so the certificate is checked against its DNS entry and not its IP entry.
  auto cli = client(sb->port(), "localhost");
  auto meta = cli->Get("/.well-known/oauth-authorization-server");
  ASSERT_TRUE(meta) << httplib::to_string(meta.error());
  EXPECT_EQ(jsonx::Str(decode(meta->body), "issuer"), sb->baseURL());
}

TEST_F(Tls, UnusableCertificateIsAnError) {
  Options o;
  // Only the certificate is missing. The key is the valid one from SetUp, so the error has to
  // speak of the certificate.
  o.certFile = (dir / "missing.pem").string();
  o.keyFile = key;
  auto sb = Sandbox::Start(o);
  ASSERT_FALSE(sb);
  EXPECT_NE(sb.error().message().find("certificate"), std::string::npos);

  Options half;
  // A certificate without a key must refuse the start as well.
  half.certFile = cert;
  EXPECT_FALSE(Sandbox::Start(half));
}

}  // namespace
}  // namespace budgora::sandbox::testing
