// The detached updater's work: under the update lock, find the latest release
// and install it when it differs from the running version.
#include <fmt/format.h>

#include "store/store.h"
#include "update/eligibility.h"
#include "update/policy.h"
#include "update/release.h"

namespace budgora::update {

// Having nothing to do is a success here: updates switched off, another updater at work and an
// up-to-date version are logged and return no error.
Result<> Run(const Context& ctx, std::string_view version, const httpclient::Client& c,
             const Logger& log) {
  if (std::string status = Status(version); status != "on") {
    log(fmt::format("auto update is {}; nothing to do", status));
    return {};
  }
  auto dir = TRY(store::ConfigDir());
  // The named result holds the lock until Run returns, so it also covers the state change after
  // the installation.
  auto lock = lockRun(dir);
  if (!lock && lock.error().is(ErrUpdateRunning)) {
    log("another update is running");
    return {};
  }
  if (!lock) return fail(lock.error());

  const Context limited = ctx.withTimeout(std::chrono::minutes(5));
  auto base = TRY(baseURL());
  auto latest = TRY(fetchLatest(limited, c, base.url));
  const Version running = Parse(version);
  const std::string next = latest.text();
  // Any difference leads to an installation, not just a newer release. With 1.4.0 running and
  // latest.txt naming 1.3.2, the older one is installed, which lets the server withdraw a release.
  switch (Compare(latest, running)) {
    case 0:
      log(fmt::format("{} is the latest version", version));
      return {};
    case -1:
      log(fmt::format("latest.txt names {}, older than {}: rolling back", next, version));
      break;
    default:
      log(fmt::format("updating {} to {}", version, next));
  }
  auto path = TRY(install(limited, c, base.url, next, base.loopbackHTTP));
  log(fmt::format("installed {} at {}; it is used from the next run", next, path.string()));
  // Leaves the version for a later command to announce. The result is ignored, so a failed save
  // costs only that notice.
  changeState(dir, std::chrono::seconds(5), [&](State& s) {
    s.installed = next;
    return true;
  });
  return {};
}

}  // namespace budgora::update
