// The control operations shared by the in-process API and "/__sandbox/". The
// caller holds State::mu for each of them.
#pragma once

#include "core/err.h"
#include "jsonx/jsonx.h"
#include "sandbox/sandbox.h"
#include "sandbox/state.h"

namespace budgora::sandbox {

// Merges "user" into the account and replaces each ledger list the document
// names; nothing changes when any part is invalid. Records no change batch.
Result<> seedState(State& st, const jsonx::Value& doc);
// Appends `count` generated expenses, the same ones for the same seed.
Result<int64_t> generateExpenses(State& st, int64_t count, uint64_t seed);
// The ledger as stored, batches included.
jsonx::Value ledgerState(const State& st);
int addFault(State& st, Fault f);
// Replaces any changed answer for the same release path.
void setReleaseOverride(State& st, ReleaseOverride o);
Result<IssuedTokens> issueTokens(State& st, const std::string& clientId);
std::vector<LoggedRequest> loggedRequests(const State& st, std::string_view method,
                                          std::string_view path);

// The JSON forms used by "/__sandbox/".
Result<Fault> faultFromJSON(const jsonx::Value& doc);
jsonx::Value logEntryJSON(const LoggedRequest& r);
// An integer member: absent gives `fallback`, anything but a whole number an error.
Result<int64_t> intMember(const jsonx::Value& doc, const char* key, int64_t fallback);

}  // namespace budgora::sandbox
