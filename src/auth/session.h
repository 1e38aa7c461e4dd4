// The token session: hands out a valid access token, refreshes it under a
// cross-process lock file a minute before it expires, and sends authorised
// requests, replacing a rejected token once.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/context.h"
#include "core/err.h"
#include "httpclient/httpclient.h"
#include "store/store.h"

namespace budgora::auth {

inline const Sentinel ErrNotLoggedIn{"not logged in"};
inline const Sentinel ErrDisconnected{"the Budgora connection was revoked or expired"};
inline const Sentinel ErrRefused{"Budgora refused the access token"};

inline constexpr std::chrono::seconds kExpirySlack{60};
inline constexpr std::chrono::seconds kLockWait{60};
inline constexpr std::chrono::milliseconds kLockRetry{50};

// Less than a minute left on the access token (at `now`).
bool expiringSoon(const store::Credentials& c, store::Time now);
bool expiringSoon(const store::Credentials& c);

// Makes a fresh request each time it is called, so that a body can be sent twice.
using RequestFactory = std::function<Result<httpclient::Request>()>;

class Session {
 public:
  Session(std::string apiURL, httpclient::Client http, std::shared_ptr<store::Store> store,
          std::string lockPath);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  std::string APIURL;
  httpclient::Client HTTP;
  std::shared_ptr<store::Store> Store;
  std::string LockPath;
  // Called after every successful refresh.
  std::function<void()> OnRefresh;
  // The clock the expiry is judged by; the system clock when unset.
  std::function<store::Time()> Now;

  Result<store::Credentials> Credentials();
  // A valid access token, refreshed first when less than a minute is left.
  Result<std::string> Token(const Context& ctx);
  // The access token to use instead of `stale`, which the service rejected.
  Result<std::string> replaceStale(const Context& ctx, const std::string& stale);
  // Whether a request that changes data (anything but GET and HEAD) has been
  // answered with success in this session.
  bool Changed() const { return changed_.load(); }
  // Drops the cached login so that the next use reads the store.
  void Forget();
  // Runs `fn` holding the cross-process refresh lock (60 s at most to take it).
  Result<> WithLock(const Context& ctx, const std::function<Result<>()>& fn);
  // Sends an authorised request: 2xx answers come back, anything else is an
  // HTTPError, or ErrRefused when the token is rejected again after replacing it.
  // A sink, when given, receives the body of the 2xx answer.
  Result<httpclient::Response> Do(const Context& ctx, const RequestFactory& factory,
                                  const httpclient::Sink& sink = nullptr);

 private:
  Result<store::Credentials> credentialsLocked();
  Result<> refresh(const Context& ctx, const std::string& stale);
  store::Time now() const;

  std::mutex mu_;
  std::optional<store::Credentials> creds_;
  // Set once this session has found the login refused and deleted it: every
  // later request of the run gets the same answer, not "not logged in" for
  // the login that the first one removed.
  std::optional<Err> ended_;
  std::atomic<bool> changed_{false};
};

}  // namespace budgora::auth
