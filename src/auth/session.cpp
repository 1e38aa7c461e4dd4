// The token session: one cached login per process, refreshed under the
// cross-process lock, and authorised requests with one replaced-token retry.
#include "auth/session.h"

#include "auth/oauth.h"

namespace budgora::auth {

// A token with 59 s left counts as expiring and one with exactly 60 s does not. A token already
// past its expiry gives a negative difference and so counts too.
bool expiringSoon(const store::Credentials& c, store::Time now) {
  return c.AccessExpiresAt - now < kExpirySlack;
}

bool expiringSoon(const store::Credentials& c) {
  return expiringSoon(c, std::chrono::system_clock::now());
}

Session::Session(std::string apiURL, httpclient::Client http, std::shared_ptr<store::Store> store,
                 std::string lockPath)
    : APIURL(std::move(apiURL)),
      HTTP(std::move(http)),
      Store(std::move(store)),
      LockPath(std::move(lockPath)) {}

store::Time Session::now() const { return Now ? Now() : std::chrono::system_clock::now(); }

Result<store::Credentials> Session::Credentials() {
  // Every public method that touches the cached login takes mu_ here at its own level. The mutex
  // is not recursive, so code already holding it calls credentialsLocked, not this method.
  std::lock_guard lock(mu_);
  return credentialsLocked();
}

Result<store::Credentials> Session::credentialsLocked() {
  // A recorded refusal outranks both the cache and the store until Forget clears it.
  if (ended_) return fail(*ended_);
  if (creds_) return *creds_;
  // A save cut off by a kill may have left the rotated login complete beside
  // the old one, whose refresh token the service no longer takes: finish it
  // (under the lock every save holds) before reading.
  if (Store->Interrupted()) (void)WithLock(Context::background(), [&] { return Store->Recover(); });
  auto c = Store->Load();
  if (!c) {
    // Only an empty store means "not logged in"; other load errors pass through unchanged. Neither
    // is cached, so the next call reads the store again.
    if (c.error().is(store::ErrNoCredentials)) return fail(Err::of(ErrNotLoggedIn));
    return fail(c.error());
  }
  creds_ = *c;
  return *c;
}

void Session::Forget() {
  std::lock_guard lock(mu_);
  creds_.reset();
  ended_.reset();
}

Result<std::string> Session::Token(const Context& ctx) {
  std::lock_guard lock(mu_);
  auto c = TRY(credentialsLocked());
  if (!expiringSoon(c, now())) return c.AccessToken;
  const std::string stale = c.AccessToken;
  // mu_ stays held through the refresh, so other threads wait and then find the new token. Every
  // successful path of refresh sets creds_, which the dereference below relies on.
  TRY(WithLock(ctx, [&] { return refresh(ctx, stale); }));
  return creds_->AccessToken;
}

Result<std::string> Session::replaceStale(const Context& ctx, const std::string& stale) {
  std::lock_guard lock(mu_);
  if (ended_) return fail(*ended_);
  // Another thread may have replaced the token while this request was under way; its result is
  // used without a second refresh.
  if (creds_ && creds_->AccessToken != stale && !expiringSoon(*creds_, now()))
    return creds_->AccessToken;
  TRY(WithLock(ctx, [&] { return refresh(ctx, stale); }));
  return creds_->AccessToken;
}

// Runs under mu_ and the refresh lock. Refresh tokens rotate on every use, so
// the store is read again first: another process may have refreshed already.
Result<> Session::refresh(const Context& ctx, const std::string& stale) {
  // The caller already holds the lock that credentialsLocked has to take for this step.
  if (Store->Interrupted()) (void)Store->Recover();
  auto stored = Store->Load();
  if (!stored) {
    if (stored.error().is(store::ErrNoCredentials)) {
      creds_.reset();
      return fail(Err::of(ErrNotLoggedIn));
    }
    return fail(stored.error());
  }
  // A stored token is adopted only if it differs from the stale one and has at least a minute
  // left.
  if (stored->AccessToken != stale && !expiringSoon(*stored, now())) {
    creds_ = *stored;
    return {};
  }

  // Read before the request, so time in transit shortens the lifetime: sent at 12:00:00 and
  // answered at 12:00:05 with 3600 s, the token expires at 13:00:00.
  const store::Time t0 = now();
  const std::string sent = stored->RefreshToken;
  auto tok = postToken(
      ctx, HTTP, TokenEndpoint(APIURL),
      {{"grant_type", "refresh_token"}, {"refresh_token", sent}, {"client_id", stored->ClientID}});
  if (!tok) {
    const OAuthError* o = tok.error().as<OAuthError>();
    // Just these two codes end the login. A network failure or other error leaves the stored login
    // in place for a later try.
    if (o && (o->Code == "invalid_grant" || o->Code == "invalid_client")) {
      auto again = Store->Load();
      // A different refresh token means a newer login was saved during the request; it must be
      // used, not deleted.
      if (again && again->RefreshToken != sent) {
        creds_ = *again;
        return {};
      }
      (void)Store->Delete();
      creds_.reset();
      ended_ = Err::of(ErrDisconnected);
      return fail(*ended_);
    }
    return fail(tok.error());
  }

  // Starting from the stored login carries over the client id, which the next refresh sends.
  store::Credentials next = *stored;
  next.AccessToken = tok->AccessToken;
  next.RefreshToken = tok->RefreshToken;
  next.AccessExpiresAt = tok->ExpiresAt(t0);
  next.StoredAt = std::chrono::system_clock::now();
  // Saving comes before the cache update and the callback, so OnRefresh runs only for a login that
  // reached the store.
  if (auto saved = Store->Save(next); !saved)
    return fail(Err::wrapf("refreshed the token but could not store it (run `budgora login`)",
                           saved.error()));
  creds_ = next;
  if (OnRefresh) OnRefresh();
  return {};
}

Result<httpclient::Response> Session::Do(const Context& ctx, const RequestFactory& factory,
                                         const httpclient::Sink& sink) {
  auto token = TRY(Token(ctx));
  for (int attempt = 1;; ++attempt) {
    // The factory runs again for the second attempt, and the header is set anew with the replaced
    // token.
    auto req = TRY(factory());
    req.setHeader("Authorization", "Bearer " + token);
    const bool changes = req.method != "GET" && req.method != "HEAD";
    auto resp = TRY(HTTP.Do(ctx, req, sink));
    if (resp.ok()) {
      if (changes) changed_ = true;
      return resp;
    }
    HTTPError h = ReadHTTPError(resp);
    if (!h.AuthRequired()) return fail(asErr(std::move(h)));
    if (attempt >= 2) return fail(Err::of(ErrRefused));
    auto next = TRY(replaceStale(ctx, token));
    token = std::move(next);
  }
}

}  // namespace budgora::auth
