// The in-process face of the sandbox: a thin layer over the server and the
// control operations that "/__sandbox/" also uses.
#include "sandbox/sandbox.h"

#include "sandbox/control.h"
#include "sandbox/server.h"

namespace budgora::sandbox {

// Key is private, so although the constructor is public for make_unique, only members of Sandbox
// can call it.
Result<std::unique_ptr<Sandbox>> Sandbox::Start(Options opts) {
  auto s = Server::start(std::move(opts));
  if (!s) return fail(s.error());
  return std::make_unique<Sandbox>(Key{}, std::move(*s));
}

Sandbox::Sandbox(Key, std::unique_ptr<Server> s) : server_(std::move(s)) {}
Sandbox::~Sandbox() = default;

std::string Sandbox::baseURL() const { return server_->baseURL(); }
int Sandbox::port() const { return server_->port(); }
void Sandbox::stop() { server_->stop(); }

Result<> Sandbox::seed(const jsonx::Value& doc) {
  auto r = seedState(server_->state(), doc);
  // Saved only after success, so a refused document causes no write.
  if (r) server_->save();
  return r;
}

Result<int64_t> Sandbox::generate(int64_t count, uint64_t seed) {
  auto r = generateExpenses(server_->state(), count, seed);
  if (r) server_->save();
  return r;
}

jsonx::Value Sandbox::ledger() const { return ledgerState(server_->state()); }

jsonx::Value Sandbox::user() const {
  State& st = server_->state();
  std::lock_guard lock(st.mu);
  // The copy is made while the lock is still held, so the caller gets a consistent value.
  return st.user;
}

// The qualification is needed because the member of the same name hides the free function. No save
// follows, as faults are not part of the data file.
int Sandbox::addFault(Fault f) { return sandbox::addFault(server_->state(), std::move(f)); }

bool Sandbox::removeFault(int id) {
  State& st = server_->state();
  std::lock_guard lock(st.mu);
  // False means no fault had this id, for example because it was already removed.
  return std::erase_if(st.faults, [&](const FaultEntry& e) { return e.id == id; }) > 0;
}

void Sandbox::clearFaults() {
  State& st = server_->state();
  std::lock_guard lock(st.mu);
  st.faults.clear();
}

void Sandbox::advanceClock(std::chrono::seconds by) {
  State& st = server_->state();
  std::lock_guard lock(st.mu);
  // Steps add up: 60 seconds and then -20 leave an offset of 40.
  st.clockOffset += by;
}

std::chrono::seconds Sandbox::clockOffset() const {
  State& st = server_->state();
  std::lock_guard lock(st.mu);
  return st.clockOffset;
}

void Sandbox::setAutoApprove(bool on) {
  State& st = server_->state();
  std::lock_guard lock(st.mu);
  st.autoApprove = on;
}

void Sandbox::setTokenLifetime(std::chrono::seconds lifetime) {
  // Zero or a negative lifetime is ignored and the current one stays.
  if (lifetime.count() <= 0) return;
  State& st = server_->state();
  std::lock_guard lock(st.mu);
  // Tokens already issued are not touched here; each carries its own expiresAt.
  st.tokenLifetime = lifetime;
}

Result<IssuedTokens> Sandbox::issueTokens(std::string clientId) {
  auto r = sandbox::issueTokens(server_->state(), clientId);
  // Saved at once, so the new grant and tokens are kept even if no request follows.
  if (r) server_->save();
  return r;
}

std::vector<LoggedRequest> Sandbox::requests() const {
  // Two empty filters ask for the whole log.
  return loggedRequests(server_->state(), "", "");
}

std::vector<LoggedRequest> Sandbox::requests(std::string_view method, std::string_view path) const {
  return loggedRequests(server_->state(), method, path);
}

void Sandbox::clearLog() {
  State& st = server_->state();
  std::lock_guard lock(st.mu);
  // Empties only the request log; the ledger, grants and tokens stay.
  st.log.clear();
}

}  // namespace budgora::sandbox
