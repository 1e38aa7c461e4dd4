// Shared helpers of the sandbox tests: a started sandbox, an HTTP client for
// it, and the steps of a sign-in done by hand as a browser and a client would.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <memory>
#include <string>

#include "jsonx/jsonx.h"
#include "sandbox/sandbox.h"

namespace budgora::sandbox::testing {

// The PKCE example of RFC 7636 appendix B: an independent check of the digest.
inline const std::string kVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
inline const std::string kChallenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";
inline const std::string kLoopback = "http://127.0.0.1/callback";

inline std::unique_ptr<Sandbox> start(Options opts = {}) {
  auto sb = Sandbox::Start(std::move(opts));
  if (!sb) ADD_FAILURE() << "sandbox did not start: " << sb.error().message();
  return sb ? std::move(*sb) : nullptr;
}

inline jsonx::Value decode(const std::string& body) {
  auto v = jsonx::Decode(body);
  EXPECT_TRUE(v.has_value()) << "not JSON: " << body;
  return v ? std::move(*v) : jsonx::Value();
}

// The query parameters of a URL (first value of each key).
inline std::map<std::string, std::string> queryOf(const std::string& url) {
  std::map<std::string, std::string> out;
  size_t q = url.find('?');
  if (q == std::string::npos) return out;
  httplib::Params p;
  httplib::detail::parse_query_text(url.substr(q + 1), p);
  for (const auto& [k, v] : p) out.emplace(k, v);
  return out;
}

// A client made as the program makes it: fresh connection each time, no redirects.
struct Peer {
  explicit Peer(const std::string& base) : cli(base) {
    cli.set_follow_location(false);
    cli.set_connection_timeout(10);
    cli.set_read_timeout(30);
  }
  httplib::Client cli;

  httplib::Result postForm(const std::string& path, const httplib::Params& form) {
    return cli.Post(path, httplib::detail::params_to_query_str(form),
                    "application/x-www-form-urlencoded");
  }
  httplib::Result postJSON(const std::string& path, const std::string& body) {
    return cli.Post(path, body, "application/json");
  }
  httplib::Result getAuthorized(const std::string& path, const std::string& token) {
    return cli.Get(path, httplib::Headers{{"Authorization", "Bearer " + token}});
  }

  // Registers the program's public client; "" on failure.
  std::string registerClient(const std::string& name = "Budgora CLI") {
    auto r = postJSON("/api/v1/oauth/register",
                      R"({"client_name":")" + name +
                          R"(","grant_types":["authorization_code","refresh_token"],)"
                          R"("redirect_uris":["http://127.0.0.1/callback"],)"
                          R"("response_types":["code"],"token_endpoint_auth_method":"none"})");
    EXPECT_TRUE(r && r->status == 201) << (r ? r->body : "no answer");
    return r ? jsonx::Str(decode(r->body), "client_id") : "";
  }

  // GET of the authorization endpoint with these parameters (defaults: a valid request).
  httplib::Result authorize(const std::string& clientId, const std::string& redirect,
                            httplib::Params extra = {}) {
    httplib::Params p{{"client_id", clientId},
                      {"code_challenge", kChallenge},
                      {"code_challenge_method", "S256"},
                      {"redirect_uri", redirect},
                      {"response_type", "code"},
                      {"scope", "budgora"},
                      {"state", "st-1 x"}};
    for (auto& [k, v] : extra) {
      p.erase(k);
      if (v != "<absent>") p.emplace(k, v);
    }
    return cli.Get(httplib::append_query_params("/oauth/authorize", p));
  }

  // An auto-approved authorization: the code from the redirect, "" on failure.
  std::string code(const std::string& clientId, const std::string& redirect) {
    auto r = authorize(clientId, redirect);
    EXPECT_TRUE(r && r->status == 302) << (r ? r->body : "no answer");
    return r ? queryOf(r->get_header_value("Location"))["code"] : "";
  }

  httplib::Result exchange(const std::string& clientId, const std::string& code,
                           const std::string& redirect, const std::string& verifier = kVerifier) {
    return postForm("/api/v1/oauth/token", {{"grant_type", "authorization_code"},
                                            {"code", code},
                                            {"redirect_uri", redirect},
                                            {"client_id", clientId},
                                            {"code_verifier", verifier}});
  }

  httplib::Result refresh(const std::string& clientId, const std::string& refreshToken) {
    return postForm("/api/v1/oauth/token", {{"grant_type", "refresh_token"},
                                            {"refresh_token", refreshToken},
                                            {"client_id", clientId}});
  }
};

// Status and the OAuth "error" member of a token-endpoint answer.
inline std::pair<int, std::string> oauthError(const httplib::Result& r) {
  if (!r) return {0, "no answer"};
  return {r->status, jsonx::Str(decode(r->body), "error")};
}

}  // namespace budgora::sandbox::testing
