// Whether this installation may update itself, and the one-line status and
// refusal texts shown to the user.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/err.h"

namespace budgora::update {

// Where a user finds how to install a release.
inline constexpr std::string_view InstallURL = "https://budgora.com/cli";
// Any non-empty value turns background updates off.
inline constexpr std::string_view NoAutoUpdateEnv = "BUDGORA_NO_AUTO_UPDATE";

// Relative to the directory above the program's own ("/usr" for
// "/usr/bin/budgora"): present when a Debian package installed the program.
inline constexpr std::string_view PackagedMarker = "share/budgora/packaged";

// The running program's file, links resolved: the file an installation replaces.
Result<std::filesystem::path> Executable();

// Why background updates are off for this version ("BUDGORA_NO_AUTO_UPDATE",
// "dev build", "pre-release"), or empty when they may run.
std::string versionOff(std::string_view version);

// "on", or "off: " + the reason ("managed install", "not writable", ...).
std::string Status(std::string_view version);
// The same decision for a given executable (or the failure to find it).
std::string statusFor(std::string_view version, const Result<std::filesystem::path>& exe);

// Why the `update` command cannot install, or empty when it can.
std::string Blocked(std::string_view version);
std::string blockedFor(std::string_view version, const Result<std::filesystem::path>& exe);

// True when the executable belongs to a package manager or sits where a
// source-package tool installs programs, so that tool owns its updates.
bool managed(const std::filesystem::path& exe);

// The install command of the source-package tool whose directory holds the
// executable ("go install", "cargo install"), "apt install budgora" for the
// Debian package's program, or "go install" when the match was another
// package manager's path or none matched.
std::string managingTool(const std::filesystem::path& exe);

// Creating, closing and removing a scratch file in `dir` succeeds.
bool writable(const std::filesystem::path& dir);

}  // namespace budgora::update
