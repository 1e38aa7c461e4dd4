// The one place that decides how a failure is reported: every error a command
// body returns becomes an output::Error record here, and with it the exit code,
// the message and the hint that people and agents see.
#pragma once

#include <string_view>

#include "auth/oauth.h"
#include "core/err.h"
#include "output/output.h"

namespace budgora::cmd {

// Hints shared by several failures.
inline constexpr std::string_view kHintLogin =
    "a person runs `budgora login`; do not retry in a loop";
inline constexpr std::string_view kHintTimeout = "retry later, or raise --timeout";
inline constexpr std::string_view kHintLater = "retry later";
inline constexpr std::string_view kHintLocal =
    "fix the file or folder named in the message (permissions, free space), then retry";

// A change (POST, PUT, PATCH, DELETE) whose request went out but whose answer
// never arrived (interrupted, timed out, cut off).
inline const Sentinel ErrMaybeSaved{"the change may have been saved"};

// The record for `e` (the first rule that applies along its whole chain).
output::Error classify(const Err& e);
// An Err carrying classify(e); nothing for nothing.
Result<> classify(const Result<>& r);
// The record for a failed answer of the service.
output::Error classifyHTTP(const auth::HTTPError& h);

}  // namespace budgora::cmd
