/*
 * Keeps the sandbox's OAuth records: clients, authorization codes, grants and their tokens, beside
 * a default account. Codes and tokens are handed out in clear but stored under their sha256url
 * digest, so a lookup hashes the presented value first. issueGrant stores a grant and calls rotate
 * for its first pair, and each refresh calls rotate again on that grant. refreshIndex and
 * accessTokens refer to grants by id, so a revocation has to update all three.
 */
#include "sandbox/state.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "sandbox/crypto.h"

namespace budgora::sandbox {

std::string rfc3339(Time t) {
  // Fractions are floored, so 12:00:00.999 prints as 12:00:00Z. gmtime gives UTC, which the
  // literal Z states.
  return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}",
                     fmt::gmtime(Clock::to_time_t(std::chrono::floor<std::chrono::seconds>(t))));
}

jsonx::Object defaultUser() {
  jsonx::Object u;
  u.set("id", "8d0f5a52-3c1e-4b7a-9a64-2f1d5e0c7b31");
  u.set("email", "demo@budgora.test");
  u.set("name", "Demo User");
  u.set("mainCurrency", "EUR");
  u.set("createdAt", "2024-01-15T09:30:00Z");
  return u;
}

State::State() : user(defaultUser()) {}

int64_t State::nowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch()).count();
}

std::string State::mainCurrency() const { return mainCurrencyOf(user); }

std::string mainCurrencyOf(const jsonx::Object& user) {
  std::string code = textOf(user, "mainCurrency");
  return code.empty() ? "EUR" : code;
}

Client& State::addClient(std::string name, std::vector<std::string> redirectURIs,
                         std::vector<std::string> grantTypes,
                         std::vector<std::string> responseTypes) {
  Client c;
  c.id = randomToken().substr(0, 24);
  c.name = std::move(name);
  c.redirectURIs = std::move(redirectURIs);
  c.grantTypes = std::move(grantTypes);
  c.responseTypes = std::move(responseTypes);
  c.createdAt = now();
  // The id is copied because c is moved into the map in the next statement; the returned reference
  // is to the stored client.
  std::string id = c.id;
  return clients.insert_or_assign(id, std::move(c)).first->second;
}

std::string State::issueCode(const std::string& clientId, const std::string& redirectURI,
                             const std::string& challenge) {
  std::string code = randomToken();
  codes[sha256url(code)] =
      AuthCode{clientId, redirectURI, challenge, now() + kCodeLifetime, false, ""};
  return code;
}

State::Pair State::issueGrant(const std::string& clientId, std::string* grantId) {
  Grant g;
  g.id = randomToken().substr(0, 22);
  g.clientId = clientId;
  g.createdAt = g.lastUsedAt = now();
  auto [it, fresh] = grants.emplace(g.id, std::move(g));
  (void)fresh;
  // g has been moved from by now, so the id is read from the map's key.
  if (grantId) *grantId = it->first;
  return rotate(it->second);
}

// Replaces the grant's refresh token and adds an access token. The old refresh digest leaves the
// index at once (a new grant has none), but earlier access tokens stay until they expire or the
// grant is revoked.
State::Pair State::rotate(Grant& g) {
  Pair p{randomToken(), randomToken()};
  if (!g.refreshDigest.empty()) refreshIndex.erase(g.refreshDigest);
  g.refreshDigest = sha256url(p.refresh);
  refreshIndex[g.refreshDigest] = g.id;
  accessTokens[sha256url(p.access)] = AccessToken{g.id, now() + tokenLifetime};
  return p;
}

void State::revokeGrant(const std::string& grantId) {
  auto it = grants.find(grantId);
  if (it == grants.end()) return;
  // The grant stays in the map, marked revoked, so lookups by its id still succeed. An unknown id
  // changes nothing.
  it->second.revoked = true;
  refreshIndex.erase(it->second.refreshDigest);
  it->second.refreshDigest.clear();
  std::erase_if(accessTokens, [&](const auto& kv) { return kv.second.grantId == grantId; });
}

void State::sweep() {
  // Used codes are kept a while longer than their lifetime so that a late
  // replay is still recognised as one.
  const Time t = now();
  // A code issued at time 0 with lifetime L expires at L and is dropped once the clock passes 2L.
  // Grants are not swept, so a refresh token has no expiry here.
  std::erase_if(codes, [&](const auto& kv) { return kv.second.expiresAt + kCodeLifetime < t; });
  std::erase_if(consents, [&](const auto& kv) { return kv.second.expiresAt < t; });
  std::erase_if(accessTokens, [&](const auto& kv) { return kv.second.expiresAt < t; });
}

}  // namespace budgora::sandbox
