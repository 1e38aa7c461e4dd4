// The request layer's free helpers; the requests themselves are methods of
// `app` (cmd/app.h).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "jsonx/jsonx.h"

namespace budgora::cmd {

// The largest answer read: a longer one stops the transfer and fails, since a
// cut answer printed as if whole would be a lie.
inline constexpr size_t kMaxAnswer = size_t{64} << 20;
// Jobs at once in `parallel`.
inline constexpr int kParallelJobs = 8;

// "?a=1&q=rent+and+bills" from key, value, key, value...: empty values are
// skipped, a later key replaces an earlier one, keys are sorted; "" when none.
std::string query(std::initializer_list<std::string_view> pairs);
// "undo: budgora undo " + the value's "batchId", or "" when it has none.
std::string undoHint(const jsonx::Value& v);
// The full URL of an API path: "/api/..." under the API URL, anything else
// (one leading "/" dropped) under API URL + "/api/v1/".
std::string apiPath(std::string_view apiURL, std::string_view path);

}  // namespace budgora::cmd
