// The data file: the account, its OAuth clients, grants and access tokens
// (digests only) and the whole ledger, kept between runs. Faults, the request
// log, the clock offset and sign-ins in flight live only in memory.
#pragma once

#include <string>

#include "core/err.h"
#include "jsonx/jsonx.h"
#include "sandbox/state.h"

namespace budgora::sandbox {

inline constexpr int64_t kDataVersion = 1;

// Under `st.mu`: the document the data file holds.
jsonx::Value dataJSON(const State& st);
// Under `st.mu`: its sign-in part, {"clients", "grants", "accessTokens"}.
jsonx::Object oauthJSON(const State& st);
// Replaces the sign-in part of `st` with that of `doc`; nothing changes when
// it is invalid.
Result<> restoreOAuth(State& st, const jsonx::Value& doc);
Result<std::vector<Batch>> readBatches(const jsonx::Array& in);
// Replaces the kept parts of `st` (not yet serving) with those of `doc`;
// nothing changes when any part is invalid.
Result<> restoreData(State& st, const jsonx::Value& doc);

// Loads `path` into `st`: false when there is no such file, an error naming the
// file when it cannot be read or is not a data file.
Result<bool> loadDataFile(State& st, const std::string& path, std::string* generation = nullptr);
// Writes `text` whole to `path`: a new private file beside it, synced, then
// renamed over it, so that a crash leaves the old file or the new one.
Result<> writeDataFile(const std::string& path, const std::string& text);

}  // namespace budgora::sandbox
