// When and where the program updates itself: the download base URL, the
// update state kept in the configuration directory and its locks, the daily
// background check before a command, and the body of the detached updater.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "core/context.h"
#include "core/err.h"
#include "httpclient/httpclient.h"

namespace budgora::update {

inline constexpr std::string_view kDownloadsEnv = "BUDGORA_DOWNLOADS_URL";
inline constexpr std::string_view kDebugEnv = "BUDGORA_CLI_DEBUG";

// The built-in download base URL (a build setting).
std::string_view defaultBaseURL();

struct Base {
  std::string url;            // scheme://host[:port][/path], no trailing "/"
  bool loopbackHTTP = false;  // plain http on a loopback host
};
Result<Base> baseURL();
bool isLoopback(std::string_view host);

using SysTime = std::chrono::system_clock::time_point;

struct State {
  SysTime lastCheck{};    // the epoch: never
  std::string installed;  // installed in the background, not yet told
};

// The state in `dir`; a missing or unreadable file reads as the zero state.
State readState(const std::filesystem::path& dir);
// Under the state lock (tried every 50 ms up to `wait`, once for 0), lets
// `change` modify the state; saves it when `change` says so. True when saved.
bool changeState(const std::filesystem::path& dir, std::chrono::milliseconds wait,
                 const std::function<bool(State&)>& change);

// Releases the update lock when destroyed.
class RunLock {
 public:
  explicit RunLock(int fd) : fd_(fd) {}
  RunLock(RunLock&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  RunLock& operator=(RunLock&&) = delete;
  ~RunLock();

 private:
  int fd_;
};
// The update lock of `dir`, tried once; ErrUpdateRunning when another holds it.
Result<RunLock> lockRun(const std::filesystem::path& dir);

// Whether a daily check is due at `now` after one at `last`.
bool checkDue(SysTime last, SysTime now);

// Before a command: the notice of a background installation, then, at most
// once a day, a detached `__self-update`. Never fails, never waits.
void Background(std::string_view version, bool quiet, std::ostream& err, int errFd);
// Starts the running executable as "__self-update" with its output in update.log.
Result<int> spawn(const std::filesystem::path& dir);

// Writes one line of the detached updater's log.
using Logger = std::function<void(std::string_view line)>;
Result<> Run(const Context& ctx, std::string_view version, const httpclient::Client& c,
             const Logger& log);

}  // namespace budgora::update
