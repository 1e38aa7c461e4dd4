// One browser sign-in: the authorization code flow with PKCE, answered on a
// loopback server of our own (127.0.0.1, a port the system picks).
#include <fmt/format.h>
#include <sodium.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "auth/loopback.h"
#include "auth/oauth.h"
#include "core/quote.h"
#include "core/text.h"

namespace budgora::auth {
namespace {

// The callback's one result: the authorization code, or why there is none.
using CallbackResult = Result<std::string>;

// A one-place queue. The first result is kept; later ones (a reload, a second
// tab) are dropped, so the server never blocks on a caller that stopped reading.
class Handover {
 public:
  void offer(CallbackResult r) {
    std::lock_guard lock(mu_);
    if (offered_) return;
    offered_ = true;
    result_.emplace(std::move(r));
    cv_.notify_all();
  }
  // Waits up to `d` for the result; takes it when it is there.
  std::optional<CallbackResult> take(std::chrono::milliseconds d) {
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, d, [&] { return result_.has_value(); });
    std::optional<CallbackResult> out;
    out.swap(result_);
    return out;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool offered_ = false;
  std::optional<CallbackResult> result_;
};

// Equal lengths first, then every byte without an early exit.
bool sameState(const std::string& got, const std::string& want) {
  if (got.size() != want.size() || want.empty()) return false;
  return sodium_memcmp(got.data(), want.data(), want.size()) == 0;
}

loopback::Page page(int status, std::string_view title, std::string_view message) {
  return {status, pageHTML(title, message)};
}

// The loopback HTTP server: serves only "/callback", in the background, from
// `serve` until destruction.
class Loopback {
 public:
  Loopback(std::string state, std::string issuer)
      : state_(std::move(state)), issuer_(std::move(issuer)) {}
  Loopback(const Loopback&) = delete;
  Loopback& operator=(const Loopback&) = delete;

  // Binds 127.0.0.1 on a port the system picks; the port.
  Result<int> bind() {
    auto made = TRY(loopback::New({}, [this](const Param& param) { return callback(param); }));
    svr_ = std::move(made);
    errno = 0;
    int port = svr_->bind();
    if (port <= 0) {
      int e = errno;
      return fail(Err::wrapf("cannot listen on a local port for the sign-in redirect",
                             Err(e ? std::strerror(e) : "the socket could not be bound")));
    }
    return port;
  }

  void serve() { svr_->serve(); }

  Handover& handover() { return handover_; }

 private:
  using Param = std::function<std::string(const char*)>;

  loopback::Page callback(const Param& param) {
    if (!sameState(param("state"), state_))
      return page(400, "Sign-in not completed",
                  "This link does not belong to the sign-in that the budgora command is waiting "
                  "for.");
    CallbackResult r = outcome(param);
    loopback::Page p =
        r ? page(200, "Signed in to Budgora", "The Budgora CLI is now connected to your account.")
          : page(400, "Sign-in failed", r.error().message());
    handover_.offer(std::move(r));
    return p;
  }

  CallbackResult outcome(const Param& param) const {
    std::string iss = param("iss");
    if (iss != issuer_)
      return fail(fmt::format("the sign-in answer came from issuer {}, expected {}", quote(iss),
                              quote(issuer_)));
    if (std::string e = param("error"); !e.empty())
      return fail(asErr(OAuthError{0, e, param("error_description")}));
    if (std::string code = param("code"); !code.empty()) return code;
    return fail("the sign-in answer has no code");
  }

  const std::string state_;
  const std::string issuer_;
  Handover handover_;
  // Last, so that it stops (and no callback runs) before the rest goes.
  std::unique_ptr<loopback::Server> svr_;
};

// Calls the prompt's "wait is over" function exactly once, on every way out.
class Done {
 public:
  explicit Done(std::function<void()> f) : f_(std::move(f)) {}
  ~Done() { call(); }
  Done(const Done&) = delete;
  Done& operator=(const Done&) = delete;
  void call() {
    if (f_) std::exchange(f_, nullptr)();
  }

 private:
  std::function<void()> f_;
};

Result<store::Credentials> login(const Context& ctx, std::string_view apiURL,
                                 const httpclient::Client& http, std::string clientID,
                                 const Prompt& prompt, LoginOptions opts) {
  auto md = TRY(Discover(ctx, http, apiURL));

  auto verifier = TRY(randomToken());
  auto state = TRY(randomToken());
  const std::string challenge = pkceChallenge(verifier);

  Loopback loopback(state, md.Issuer);
  auto port = TRY(loopback.bind());
  const std::string redirectURI = fmt::format("http://127.0.0.1:{}/callback", port);

  if (!clientID.empty()) {
    auto known = TRY(clientKnown(ctx, http, apiURL, clientID));
    if (!known) clientID.clear();
  }
  if (clientID.empty()) {
    auto id = Register(ctx, http, md);
    if (!id) return fail(Err::wrapf("client registration failed", id.error()));
    clientID = std::move(*id);
  }

  const std::string url = authorizeURL(md, clientID, redirectURI, challenge, state);
  loopback.serve();
  Done done(prompt ? prompt(url) : nullptr);

  const Context wait = ctx.withTimeout(opts.wait);
  std::optional<CallbackResult> got;
  while (!got) {
    got = loopback.handover().take(std::chrono::milliseconds(20));
    if (!got && wait.done()) break;
  }
  done.call();
  if (!got) {
    if (ctx.done()) return fail(*ctx.err());
    return fail("timed out waiting for the browser sign-in");
  }
  if (!*got) return fail(got->error());

  const store::Time t0 = std::chrono::system_clock::now();
  auto tok = postToken(ctx, http, md.TokenEndpoint,
                       {{"grant_type", "authorization_code"},
                        {"code", **got},
                        {"redirect_uri", redirectURI},
                        {"client_id", clientID},
                        {"code_verifier", verifier}});
  if (!tok) return fail(Err::wrapf("code exchange failed", tok.error()));
  if (asciiLower(tok->TokenType) != "bearer")
    return fail(fmt::format("unexpected token type {}", quote(tok->TokenType)));

  store::Credentials c;
  c.APIURL = std::string(apiURL);
  c.ClientID = clientID;
  c.AccessToken = tok->AccessToken;
  c.AccessExpiresAt = tok->ExpiresAt(t0);
  c.RefreshToken = tok->RefreshToken;
  c.StoredAt = std::chrono::system_clock::now();
  return c;
}

}  // namespace

Result<store::Credentials> Login(const Context& ctx, std::string_view apiURL,
                                 const httpclient::Client& http, std::string knownClientID,
                                 const Prompt& prompt, LoginOptions opts) {
  // The server library and thread start-up report failures by throwing.
  try {
    return login(ctx, apiURL, http, std::move(knownClientID), prompt, opts);
  } catch (const std::exception& e) {
    return fail(std::string("the sign-in failed: ") + e.what());
  }
}

}  // namespace budgora::auth
