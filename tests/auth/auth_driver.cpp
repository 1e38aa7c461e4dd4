// A small program for the integration tests: signs in through the browser
// opener, or sends one authorised request through the token session, as a
// separate process (so that several can share one login and its lock file).
//
//   auth_driver login API_URL [CLIENT_ID]
//   auth_driver request API_URL METHOD PATH [BODY]
//
// It prints what the tests check and never a token or a code.
#include <cstdio>
#include <iostream>
#include <string>

#include "auth/auth.h"
#include "store/store.h"

using namespace budgora;

namespace {

// One word naming what the error is, then its text.
int report(const Err& e) {
  std::string kind = "other";
  if (e.is(auth::ErrNotLoggedIn))
    kind = "not_logged_in";
  else if (e.is(auth::ErrDisconnected))
    kind = "disconnected";
  else if (e.is(auth::ErrRefused))
    kind = "refused";
  else if (const auto* h = e.as<auth::HTTPError>())
    kind = "http:" + std::to_string(h->Status);
  else if (const auto* o = e.as<auth::OAuthError>())
    kind = "oauth:" + o->Code;
  std::cout << "error " << kind << ": " << e.message() << "\n";
  return 1;
}

int login(const std::string& apiURL, const std::string& clientID) {
  const Context ctx = Context::background();
  const auto http = httpclient::Client::New("test");
  auto prompt = [](const std::string& url) -> std::function<void()> {
    if (auto r = auth::OpenBrowser(url); !r) std::cerr << "opener: " << r.error().message() << "\n";
    return [] { std::cerr << "wait over\n"; };
  };
  auto creds = auth::Login(ctx, apiURL, http, clientID, prompt);
  if (!creds) return report(creds.error());

  auto st = store::Open(apiURL, std::cerr);
  if (!st) return report(st.error());
  auto lock = store::LockPath(apiURL);
  if (!lock) return report(lock.error());
  auth::Session session(apiURL, http, *st, lock->string());
  auto saved = session.WithLock(ctx, [&] { return (*st)->Save(*creds); });
  if (!saved) return report(saved.error());
  std::cout << "logged in client_id=" << creds->ClientID << "\n";
  return 0;
}

int request(const std::string& apiURL, const std::string& method, const std::string& path,
            const std::string& body) {
  const Context ctx = Context::background().withTimeout(std::chrono::seconds(60));
  const auto http = httpclient::Client::New("test");
  auto st = store::Open(apiURL, std::cerr);
  if (!st) return report(st.error());
  auto lock = store::LockPath(apiURL);
  if (!lock) return report(lock.error());
  auth::Session session(apiURL, http, *st, lock->string());
  session.OnRefresh = [] { std::cerr << "refreshed\n"; };
  auto resp = session.Do(ctx, [&]() -> Result<httpclient::Request> {
    httpclient::Request r(method, apiURL + path);
    r.setHeader("Accept", "application/json");
    if (!body.empty()) {
      r.setHeader("Content-Type", "application/json");
      r.body = body;
    }
    return r;
  });
  if (!resp) return report(resp.error());
  std::cout << "status " << resp->status << "\n" << resp->body << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "login" && (argc == 3 || argc == 4)) return login(argv[2], argc == 4 ? argv[3] : "");
  if (cmd == "request" && (argc == 5 || argc == 6))
    return request(argv[2], argv[3], argv[4], argc == 6 ? argv[5] : "");
  std::cerr
      << "usage: auth_driver login API_URL [CLIENT_ID] | request API_URL METHOD PATH [BODY]\n";
  return 2;
}
