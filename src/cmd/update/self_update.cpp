// `__self-update`: the detached updater the background check starts. Its
// standard error is update.log; every line carries the local date and time.
#include <time.h>

#include <fmt/format.h>

#include <iostream>

#include "cmd/update/update.h"
#include "httpclient/httpclient.h"
#include "output/output.h"
#include "update/policy.h"

namespace budgora::cmd {

namespace update_cmd {

std::string logStamp(std::chrono::system_clock::time_point t) {
  time_t secs = std::chrono::system_clock::to_time_t(t);
  struct tm local {};
  localtime_r(&secs, &local);
  // With a four-digit year the stamp is 20 characters including the final space, plus the
  // terminating zero, so 32 bytes leave room to spare.
  char buf[32];
  strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S ", &local);
  return buf;
}

}  // namespace update_cmd

std::unique_ptr<Command> newSelfUpdateCmd() {
  auto c = Command::make("__self-update", "Update budgora in the background (internal)");
  c->hidden();
  c->args(noArgs());
  c->run([](const Context& ctx, Command& cmd, std::vector<std::string>) -> Result<> {
    std::ostream& err = cmd.errStream();
    // Also handed to update::Run, so the updater's own lines get the same stamp as the failure
    // line below. Flushing after each line keeps what was logged even if the process is killed
    // later.
    auto log = [&err](std::string_view line) {
      err << update_cmd::logStamp(std::chrono::system_clock::now()) << line << "\n";
      err.flush();
    };
    const std::string& v = cmd.globals().version;
    auto r = update::Run(ctx, v, httpclient::Client::New(v), log);
    if (r) return {};
    log("update failed: " + r.error().message());
    // The reason is already in the log, so the error that carries the exit status is marked
    // Silent.
    output::Error silent = output::record(output::Exit::Unavailable, r.error().message());
    silent.Silent = true;
    return fail(output::asErr(silent));
  });
  return c;
}

}  // namespace budgora::cmd
