// The control operations shared by the in-process API and "/__sandbox/".
#pragma once

#include "core/err.h"
#include "jsonx/jsonx.h"
#include "sandbox/sandbox.h"
#include "sandbox/state.h"

namespace budgora::sandbox {

Result<> seedState(State& st, const jsonx::Value& doc);
int addFault(State& st, Fault f);
Result<IssuedTokens> issueTokens(State& st, const std::string& clientId);
std::vector<LoggedRequest> loggedRequests(const State& st, std::string_view method,
                                          std::string_view path);

// The JSON forms used by "/__sandbox/".
Result<Fault> faultFromJSON(const jsonx::Value& doc);
jsonx::Value logEntryJSON(const LoggedRequest& r);
// An integer member: absent gives `fallback`, anything but a whole number an error.
Result<int64_t> intMember(const jsonx::Value& doc, const char* key, int64_t fallback);

}  // namespace budgora::sandbox
