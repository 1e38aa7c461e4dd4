// A signed-in run against the in-process sandbox: the sandbox on a free port,
// a login minted without the browser and written with the file store into a
// fresh configuration directory, and the options that point `budgora` at both.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.h"
#include "sandbox/sandbox.h"
#include "store/store.h"

namespace budgora::apptest {

inline std::shared_ptr<store::Store> fileStore(const std::filesystem::path& dir,
                                               const std::string& apiURL) {
  return store::newFileStore(dir /
                             ("credentials-" + store::safeName(store::Account(apiURL)) + ".json"));
}

// Writes the tokens as the login of `apiURL` in `dir`.
inline void writeLogin(const std::filesystem::path& dir, const std::string& apiURL,
                       const sandbox::IssuedTokens& t) {
  auto now = std::chrono::system_clock::now();
  store::Credentials c;
  c.APIURL = apiURL;
  c.ClientID = t.clientId;
  c.AccessToken = t.accessToken;
  c.AccessExpiresAt = now + std::chrono::seconds(t.expiresIn);
  c.RefreshToken = t.refreshToken;
  c.StoredAt = now;
  auto saved = fileStore(dir, apiURL)->Save(c);
  ASSERT_TRUE(saved) << saved.error().message();
}

// Standard error without the file store's warning, which every run prints.
inline std::string errLines(const std::string& err) {
  std::istringstream in(err);
  std::string line, out;
  while (std::getline(in, line))
    if (!line.starts_with("warning: BUDGORA_CLI_CREDENTIAL_STORE=file:")) out += line + "\n";
  return out;
}

class SignedIn : public ::testing::Test {
 protected:
  void SetUp() override {
    auto sb = sandbox::Sandbox::Start({});
    ASSERT_TRUE(sb) << sb.error().message();
    sb_ = std::move(*sb);
    base_ = sb_->baseURL();
    auto t = sb_->issueTokens();
    ASSERT_TRUE(t) << t.error().message();
    tokens_ = *t;
    writeLogin(config_.path(), base_, tokens_);
    sb_->clearLog();
  }

  e2e::Options opts(std::vector<std::string> env = {}) const {
    e2e::Options o;
    o.env = {"BUDGORA_API_URL=" + base_, "BUDGORA_CLI_CREDENTIAL_STORE=file"};
    for (auto& e : env) o.env.push_back(std::move(e));
    o.configDir = config_.path().string();
    return o;
  }
  e2e::Outcome run(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
    return e2e::run(args, opts(std::move(env)));
  }

  // A canned answer (or a slowdown) on one route.
  void answer(std::string method, std::string path, int status, std::string body = "",
              sandbox::Headers headers = {}, std::chrono::milliseconds delay = {}, int times = 0) {
    sandbox::Fault f;
    f.method = std::move(method);
    f.path = std::move(path);
    f.status = status;
    f.body = std::move(body);
    f.headers = std::move(headers);
    f.delay = delay;
    f.times = times;
    sb_->addFault(std::move(f));
  }

  // Polls until the sandbox has received a request for the path.
  bool waitForRequest(const std::string& method, const std::string& path) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (sb_->requests(method, path).empty()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  std::unique_ptr<sandbox::Sandbox> sb_;
  std::string base_;
  sandbox::IssuedTokens tokens_;
  e2e::TempDir config_{"budgora-app"};
};

}  // namespace budgora::apptest
