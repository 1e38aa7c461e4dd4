// Durations as people type them on the command line (--timeout 90s) and as
// help shows their defaults.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace budgora::cmd {

// "90s", "1m30s", "1.5h", "300ms", "2us" / "2µs", "-1h".
std::optional<std::chrono::nanoseconds> parseDuration(std::string_view text);
// The canonical form: "2m0s", "1h0m0s", "1.5s", "300ms", "0s".
std::string formatDuration(std::chrono::nanoseconds d);

}  // namespace budgora::cmd
