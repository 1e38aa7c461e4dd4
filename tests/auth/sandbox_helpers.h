// The sandbox as the tests use it, and the browser's part of a sign-in done
// from inside a test (the prompt is handed the authorization URL).
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <memory>
#include <string>

#include "sandbox/sandbox.h"

namespace budgora::authtest {

inline std::unique_ptr<sandbox::Sandbox> startSandbox(sandbox::Options opts = {}) {
  auto sb = sandbox::Sandbox::Start(std::move(opts));
  if (!sb) ADD_FAILURE() << "sandbox did not start: " << sb.error().message();
  return sb ? std::move(*sb) : nullptr;
}

// The first value of each query parameter of a URL.
inline std::map<std::string, std::string> queryOf(const std::string& url) {
  std::map<std::string, std::string> out;
  size_t q = url.find('?');
  if (q == std::string::npos) return out;
  httplib::Params p;
  httplib::detail::parse_query_text(url.substr(q + 1), p);
  for (const auto& [k, v] : p) out.emplace(k, v);
  return out;
}

// "/path?query" of an absolute URL.
inline std::string target(const std::string& url) {
  size_t scheme = url.find("://");
  size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  return slash == std::string::npos ? "/" : url.substr(slash);
}

inline int portOf(const std::string& url) {
  size_t scheme = url.find("://");
  size_t colon = url.find(':', scheme + 3);
  return std::stoi(url.substr(colon + 1));
}

// What the browser does with the authorization URL of an auto-approving
// sandbox: the sandbox redirects, the browser follows to the loopback.
struct Browser {
  std::string authorizeURL;
  std::map<std::string, std::string> q = queryOf(authorizeURL);
  int loopbackPort = portOf(q["redirect_uri"]);

  httplib::Result callback(const httplib::Params& params) const {
    httplib::Client cli("127.0.0.1", loopbackPort);
    return cli.Get("/callback?" + httplib::detail::params_to_query_str(params));
  }
  // The redirect the sandbox answers with ("" when it did not redirect).
  std::string approve(const std::string& base) const {
    httplib::Client sb(base);
    sb.set_follow_location(false);
    auto r = sb.Get(target(authorizeURL));
    if (!r || (r->status != 302 && r->status != 303)) {
      ADD_FAILURE() << "the sandbox did not redirect: " << (r ? r->body : "no answer");
      return "";
    }
    return r->get_header_value("Location");
  }
  httplib::Result follow(const std::string& location) const {
    httplib::Client cli("127.0.0.1", loopbackPort);
    return cli.Get(target(location));
  }
};

}  // namespace budgora::authtest
