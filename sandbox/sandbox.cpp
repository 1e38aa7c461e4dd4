// The in-process face of the sandbox: a thin layer over the server and the
// control operations that "/__sandbox/" also uses.
#include "sandbox/sandbox.h"

#include "sandbox/control/control.h"
#include "sandbox/http/server.h"

namespace budgora::sandbox {

// When the server cannot start, its error is passed on and no Sandbox exists. make_unique needs a
// public constructor, and the private Key type keeps outside code from naming the argument it
// takes.
Result<std::unique_ptr<Sandbox>> Sandbox::Start(Options opts) {
  auto s = Server::start(std::move(opts));
  if (!s) return fail(s.error());
  return std::make_unique<Sandbox>(Key{}, std::move(*s));
}

Sandbox::Sandbox(Key, std::unique_ptr<Server> s) : server_(std::move(s)) {}
// Defaulted here and not in the header, where Server is only declared: destroying the unique_ptr
// needs the complete type.
Sandbox::~Sandbox() = default;

std::string Sandbox::baseURL() const { return server_->baseURL(); }
int Sandbox::port() const { return server_->port(); }
void Sandbox::stop() { server_->stop(); }

// The change runs inside locked(), and save() follows after locked() has returned. A failed seed
// is not saved here.
Result<> Sandbox::seed(const jsonx::Value& doc) {
  auto r = server_->locked([&](State& st) { return seedState(st, doc); });
  if (r) server_->save();
  return r;
}

Result<int64_t> Sandbox::generate(int64_t count, uint64_t seed) {
  auto r = server_->locked([&](State& st) { return generateExpenses(st, count, seed); });
  if (r) server_->save();
  return r;
}

jsonx::Value Sandbox::ledger() const {
  return server_->locked([](State& st) { return ledgerState(st); });
}

jsonx::Value Sandbox::user() const {
  // The lambda returns by value, so the record is copied before locked() returns and the caller
  // holds no reference into the state.
  return server_->locked([&](State& st) { return st.user; });
}

void Sandbox::setStreamFault(StreamFault f) {
  server_->locked([&](State& st) { st.assistant.fault = std::move(f); });
}

int Sandbox::addFault(Fault f) {
  // The sandbox:: prefix is needed because the member of the same name hides the free function;
  // issueTokens below does the same.
  return server_->locked([&](State& st) { return sandbox::addFault(st, std::move(f)); });
}

bool Sandbox::removeFault(int id) {
  return server_->locked([&](State& st) {
    // erase_if returns how many entries it removed, so an unknown id gives false.
    return std::erase_if(st.faults, [&](const FaultEntry& e) { return e.id == id; }) > 0;
  });
}

void Sandbox::setDocumentSettings(DocumentSettings s) {
  server_->locked([&](State& st) { st.documents.settings = s; });
}

DocumentSettings Sandbox::documentSettings() const {
  return server_->locked([](State& st) { return st.documents.settings; });
}

void Sandbox::clearFaults() {
  server_->locked([&](State& st) { st.faults.clear(); });
}

void Sandbox::advanceClock(std::chrono::seconds by) {
  // Offsets add up: advancing by 60 and then by -60 seconds returns to the starting offset.
  server_->locked([&](State& st) { st.clockOffset += by; });
}

std::chrono::seconds Sandbox::clockOffset() const {
  return server_->locked([&](State& st) { return st.clockOffset; });
}

void Sandbox::setAutoApprove(bool on) {
  server_->locked([&](State& st) { st.autoApprove = on; });
}

void Sandbox::setTokenLifetime(std::chrono::seconds lifetime) {
  // A zero or negative lifetime is ignored and the current one stays. Tokens already issued keep
  // their expiry, because State::rotate fixes it when it makes them.
  if (lifetime.count() <= 0) return;
  server_->locked([&](State& st) { st.tokenLifetime = lifetime; });
}

Result<IssuedTokens> Sandbox::issueTokens(std::string clientId) {
  auto r = server_->locked([&](State& st) { return sandbox::issueTokens(st, clientId); });
  if (r) server_->save();
  return r;
}

std::vector<LoggedRequest> Sandbox::requests() const {
  return server_->locked([](State& st) { return loggedRequests(st, "", ""); });
}

std::vector<LoggedRequest> Sandbox::requests(std::string_view method, std::string_view path) const {
  return server_->locked([&](State& st) { return loggedRequests(st, method, path); });
}

void Sandbox::clearLog() {
  server_->locked([&](State& st) { st.log.clear(); });
}

int Sandbox::inFlightPeak() const {
  return server_->locked([](State& st) { return st.inFlightPeak.load(); });
}

void Sandbox::resetInFlightPeak() {
  // The peak restarts from the number of requests still being answered, not from 0, so it is not
  // below the current load.
  server_->locked([](State& st) { st.inFlightPeak = st.inFlight.load(); });
}

}  // namespace budgora::sandbox
