// The sandbox's whole state, shared by every route and guarded by one mutex.
// Routes lock `mu` for the time they read or change it, never while they wait.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "jsonx/jsonx.h"
#include "sandbox/assistant/chats.h"
#include "sandbox/files/files.h"
#include "sandbox/ledger/imports.h"
#include "sandbox/ledger/ledger.h"
#include "sandbox/sandbox.h"

namespace budgora::sandbox {

using Clock = std::chrono::system_clock;
using Time = Clock::time_point;

struct Client {
  std::string id;
  std::string name;
  std::vector<std::string> redirectURIs;
  std::vector<std::string> grantTypes;
  std::vector<std::string> responseTypes;
  Time createdAt;
};

// One approved sign-in of a client: the connection the account lists. Ends
// when revoked; its refresh token rotates on every use.
struct Grant {
  std::string id;
  std::string clientId;
  Time createdAt;
  Time lastUsedAt;
  std::string refreshDigest;  // of the one refresh token that is valid now
  bool revoked = false;
};

struct AccessToken {
  std::string grantId;
  Time expiresAt;
};

// An authorization code. Kept after use so that a replay can end the grant it made.
struct AuthCode {
  std::string clientId;
  std::string redirectURI;
  std::string challenge;
  Time expiresAt;
  bool used = false;
  std::string grantId;  // set once exchanged
};

// An authorization request waiting for the person's Allow or Deny.
struct PendingConsent {
  std::string clientId;
  std::string redirectURI;
  std::string challenge;
  std::string state;
  Time expiresAt;
};

struct FaultEntry {
  int id = 0;
  // Shared with the requests it answers: a large body is not copied for each.
  std::shared_ptr<const Fault> fault;
  int left = 0;  // 0: unlimited
};

// Lifetimes that are not settings.
inline constexpr std::chrono::seconds kCodeLifetime{120};
inline constexpr std::chrono::minutes kConsentLifetime{10};
inline constexpr size_t kLogLimit = 10000;

struct State {
  mutable std::mutex mu;

  // Settings.
  bool autoApprove = false;
  std::chrono::seconds tokenLifetime{3600};
  std::chrono::seconds clockOffset{0};

  // The one account and its data.
  jsonx::Object user;
  Ledger ledger;
  Assistant assistant;

  // OAuth. Tokens and codes are keyed by their digest (sha256url), never kept in clear.
  std::map<std::string, Client> clients;
  std::map<std::string, Grant> grants;
  std::map<std::string, std::string> refreshIndex;  // refresh digest -> grant id
  std::map<std::string, AccessToken> accessTokens;  // access digest -> token
  std::map<std::string, AuthCode> codes;            // code digest -> code
  std::map<std::string, PendingConsent> consents;   // request id -> request

  // Statement imports in review or done with, and the stored documents (in
  // memory only, not in the data file).
  StatementImports imports;
  Documents documents;

  // Control surface.
  std::vector<FaultEntry> faults;
  int nextFaultId = 1;
  // The newest kLogLimit requests: a queue, so that dropping the oldest costs
  // nothing next to the request being logged.
  std::deque<LoggedRequest> log;
  uint64_t nextSeq = 1;
  // Service requests being answered now, and the most there were at once
  // since the last reset (counted without the lock, around it).
  std::atomic<int> inFlight{0};
  std::atomic<int> inFlightPeak{0};

  // The release download tree ("" when none) and its changed answers.
  std::string releasesDir;
  std::vector<ReleaseOverride> releaseOverrides;

  State();

  // The token clock: wall time moved by `clockOffset`. Callers hold `mu`.
  Time now() const { return Clock::now() + clockOffset; }
  // The same in milliseconds since the epoch, as the ledger keeps times.
  int64_t nowMs() const;
  // Under `mu`: the account's main currency ("EUR" when it names none).
  std::string mainCurrency() const;

  // Under `mu`: registers a public client.
  Client& addClient(std::string name, std::vector<std::string> redirectURIs,
                    std::vector<std::string> grantTypes, std::vector<std::string> responseTypes);
  // Under `mu`: a fresh single-use authorization code bound to these values.
  std::string issueCode(const std::string& clientId, const std::string& redirectURI,
                        const std::string& challenge);
  // Under `mu`: a new grant for the client with a fresh token pair.
  struct Pair {
    std::string access;
    std::string refresh;
  };
  Pair issueGrant(const std::string& clientId, std::string* grantId);
  // Under `mu`: a new access token for the grant, and a new refresh token that
  // replaces the grant's current one.
  Pair rotate(Grant& g);
  // Under `mu`: ends the grant and every token made for it.
  void revokeGrant(const std::string& grantId);
  // Under `mu`: drops expired codes and consents so the maps stay small.
  void sweep();
  // Under `mu`: the fault for this request, counting it; null when none applies.
  std::shared_ptr<const Fault> takeFault(const std::string& method, const std::string& path);
};

// "2025-01-02T03:04:05Z"
std::string rfc3339(Time t);
// The default account of a fresh sandbox.
jsonx::Object defaultUser();
// The account's "mainCurrency", or "EUR" when it names none.
std::string mainCurrencyOf(const jsonx::Object& user);

}  // namespace budgora::sandbox
