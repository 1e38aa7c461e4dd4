// Extra trust through the OpenSSL convention: SSL_CERT_FILE and SSL_CERT_DIR
// name the certificates a client made afterwards trusts.
#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "httpclient/httpclient.h"

namespace budgora::httpclient {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Zero means success. In a chain joined with &&, the first failing step decides the result.
int sh(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

class TLSTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "tls-test-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs the string's own writable
    // buffer.
    dir = ::mkdtemp(tmpl.data());
    // The commands below run in this directory. The certificate needs the IP entry from ext.cnf
    // because the client connects by address, and openssl rehash adds the hash-named links by
    // which OpenSSL finds a certificate in a directory.
    const std::string d = dir.string();
    // A throwaway CA and a server certificate for 127.0.0.1 signed by it.
    ASSERT_EQ(sh("cd " + d +
                 " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes"
                 " -keyout ca.key -out ca.pem -days 2 -subj /CN=budgora-test-ca"
                 " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes"
                 " -keyout server.key -out server.csr -subj /CN=127.0.0.1"
                 " && printf 'subjectAltName=IP:127.0.0.1\\n' > ext.cnf"
                 " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial"
                 " -out server.pem -days 2 -extfile ext.cnf"
                 " && mkdir certs && cp ca.pem certs/ && openssl rehash certs"),
              0);
    svr = std::make_unique<httplib::SSLServer>((dir / "server.pem").c_str(),
                                               (dir / "server.key").c_str());
    // Catches a certificate or key that could not be loaded before a thread is started for the
    // server.
    ASSERT_TRUE(svr->is_valid());
    svr->Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello over TLS", "text/plain");
    });
    port = svr->bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    th = std::thread([this] { svr->listen_after_bind(); });
    auto until = std::chrono::steady_clock::now() + 30s;
    while (!svr->is_running() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(svr->is_running());
    // Both values are kept before a test body changes them, since the environment is shared by the
    // whole process.
    saveEnv("SSL_CERT_FILE");
    saveEnv("SSL_CERT_DIR");
  }
  void TearDown() override {
    // GoogleTest calls TearDown even when an assertion ended SetUp early, so the server may not
    // exist and the thread may not have started.
    if (svr) svr->stop();
    if (th.joinable()) th.join();
    for (const auto& [k, v] : saved) v ? ::setenv(k.c_str(), v->c_str(), 1) : ::unsetenv(k.c_str());
    fs::remove_all(dir);
  }
  void saveEnv(const std::string& k) {
    const char* v = std::getenv(k.c_str());
    // An unset variable is stored as nullopt and not as an empty string, so that TearDown can
    // unset it again.
    saved.emplace_back(k, v ? std::optional<std::string>(v) : std::nullopt);
  }
  Result<Response> get() {
    // Makes a new client for each call, after the test has set the variables. One kept in the
    // fixture would have been made before them.
    return Client::New("t").Do(
        Context::background(),
        Request("GET", "https://127.0.0.1:" + std::to_string(port) + "/hello"));
  }

  fs::path dir;
  std::unique_ptr<httplib::SSLServer> svr;
  std::thread th;
  int port = 0;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(TLSTest, UnknownAuthorityIsRefused) {
  ::unsetenv("SSL_CERT_FILE");
  ::unsetenv("SSL_CERT_DIR");
  auto r = get();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is(ErrNetwork)) << r.error().message();
  EXPECT_NE(r.error().message().find("127.0.0.1"), std::string::npos) << r.error().message();
  // Said in words a person can act on, naming the settings that add trust.
  EXPECT_NE(r.error().message().find("the server's certificate is not trusted by this system"),
            std::string::npos)
      << r.error().message();
  EXPECT_NE(r.error().message().find("set SSL_CERT_FILE or SSL_CERT_DIR"), std::string::npos)
      << r.error().message();
}

TEST_F(TLSTest, CertFileAddsTrust) {
  ::setenv("SSL_CERT_FILE", (dir / "ca.pem").c_str(), 1);
  ::unsetenv("SSL_CERT_DIR");
  auto r = get();
  // The chain now ends at the test CA and the address matches the certificate, so the handshake
  // succeeds.
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "hello over TLS");
}

TEST_F(TLSTest, CertDirAddsTrust) {
  ::setenv("SSL_CERT_FILE", (dir / "missing.pem").c_str(), 1);
  ::setenv("SSL_CERT_DIR", (dir / "certs").c_str(), 1);
  // The file variable names a path that does not exist, which must not keep the directory from
  // being used.
  auto r = get();
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->body, "hello over TLS");
}

}  // namespace
}  // namespace budgora::httpclient
