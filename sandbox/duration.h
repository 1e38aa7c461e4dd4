// Durations on the command line: "3600" (seconds), "90s", "15m", "1h30m".
#pragma once

#include <chrono>
#include <string_view>

#include "core/err.h"

namespace budgora::sandbox {

Result<std::chrono::seconds> parseDuration(std::string_view text);

}  // namespace budgora::sandbox
