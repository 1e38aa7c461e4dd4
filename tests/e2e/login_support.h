// Browser sign-in against the in-process sandbox, as a person would do it: the
// program opens the "browser" ($BROWSER, a small script that GETs the URL with
// curl and follows the redirect back to the program), or the test plays the
// browser itself with the URL the program printed.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/app_support.h"
#include "e2e/harness.h"
#include "sandbox/sandbox.h"
#include "store/store.h"

namespace budgora::logintest {

namespace fs = std::filesystem;

// The answer of one browser request.
struct Page {
  int status = 0;
  std::string location;
  std::string body;
};

// GETs (or POSTs a form to) an absolute http URL, without following redirects.
inline Page request(const std::string& url, const std::string& form = "") {
  std::smatch m;
  static const std::regex split(R"(^(http://[^/]+)(/.*)$)");
  if (!std::regex_match(url, m, split)) {
    ADD_FAILURE() << "not an http URL: " << url;
    return {};
  }
  httplib::Client cli(m[1].str());
  cli.set_follow_location(false);
  cli.set_connection_timeout(10);
  cli.set_read_timeout(30);
  auto r = form.empty() ? cli.Get(m[2].str())
                        : cli.Post(m[2].str(), form, "application/x-www-form-urlencoded");
  if (!r) {
    ADD_FAILURE() << "no answer from " << url;
    return {};
  }
  return {r->status, r->get_header_value("Location"), r->body};
}

// What a browser does with the authorization URL when the sandbox approves by
// itself: follow the redirect to the program's loopback callback.
inline Page browse(std::string url) {
  Page p;
  for (int hop = 0; hop < 5; ++hop) {
    p = request(url);
    if (p.status < 300 || p.status > 399 || p.location.empty()) return p;
    url = p.location;
  }
  ADD_FAILURE() << "too many redirects";
  return p;
}

// The authorization URL from the plain prompt on standard error.
inline std::string promptURL(const std::string& err) {
  static const std::regex re(R"(Open this URL to sign in to Budgora:\n(http://[^\n]+)\n)");
  std::smatch m;
  return std::regex_search(err, m, re) ? m[1].str() : "";
}

class SignIn : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox::Options so;
    so.autoApprove = true;
    auto sb = sandbox::Sandbox::Start(so);
    ASSERT_TRUE(sb) << sb.error().message();
    sb_ = std::move(*sb);
    base_ = sb_->baseURL();
    // The "browser": leaves a mark, then does what a browser does with the
    // link (curl follows the sandbox's redirect to the loopback callback).
    opener_ = scripts_.path() / "open-browser";
    marker_ = scripts_.path() / "browser-ran";
    std::ofstream(opener_) << "#!/bin/sh\n"
                           << ": > '" << marker_.string() << "'\n"
                           << "exec curl -fsS -L --noproxy '*' -o /dev/null \"$1\"\n";
    ASSERT_EQ(::chmod(opener_.c_str(), 0755), 0);
  }

  e2e::Options opts(std::vector<std::string> env = {}) const {
    e2e::Options o;
    o.env = {"BUDGORA_API_URL=" + base_, "BUDGORA_CLI_CREDENTIAL_STORE=file",
             "BROWSER=" + opener_.string()};
    for (auto& e : env) o.env.push_back(std::move(e));
    o.configDir = config_.path().string();
    return o;
  }
  e2e::Outcome run(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
    return e2e::run(args, opts(std::move(env)));
  }

  std::shared_ptr<store::Store> fileStore() const {
    return apptest::fileStore(config_.path(), base_);
  }
  Result<store::Credentials> stored() const { return fileStore()->Load(); }

  // Waits until the running program has printed its plain prompt; its URL.
  std::string waitForPrompt(e2e::Process& p) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      const std::string& err = p.ErrSoFar();
      if (err.find("Waiting for the sign-in to finish") != std::string::npos) return promptURL(err);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "no prompt; standard error so far:\n" << p.ErrSoFar();
    return "";
  }

  bool browserRan() const { return fs::exists(marker_); }

  std::unique_ptr<sandbox::Sandbox> sb_;
  std::string base_;
  e2e::TempDir config_{"budgora-login"};
  e2e::TempDir scripts_{"budgora-login-bin"};
  fs::path opener_, marker_;
};

}  // namespace budgora::logintest
