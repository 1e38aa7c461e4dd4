// `version`: the version string, the platform, and whether this installation
// updates itself. It needs no login and no network, so it is also the quickest
// check that the program runs at all.
#include <fmt/format.h>

#include "cli/command.h"
#include "httpclient/httpclient.h"
#include "output/output.h"
#include "ui/ui.h"
#include "update/eligibility.h"

namespace budgora::cmd {
namespace {

Result<> version(Command& c) {
  const std::string& v = c.globals().version;
  const std::string os(httpclient::OS()), arch(httpclient::Arch());
  if (c.globals().json) {
    jsonx::Object doc;
    doc.set("arch", arch);
    doc.set("auto_update", update::Status(v));
    doc.set("os", os);
    doc.set("user_agent", httpclient::UserAgent(v));
    doc.set("version", v);
    return output::JSON(c.out(), doc);
  }
  ui::Term t = ui::New(c.out(), c.outFd());
  if (t.Color)
    t.Println(t.AccentBold("budgora") + " " + t.Bold(v) +
              t.Dim(fmt::format("  {}/{} · auto-update {}", os, arch, update::Status(v))));
  else
    t.Write(fmt::format("budgora {} ({}/{})\n", v, os, arch));
  t.Flush();
  return {};
}

}  // namespace

std::unique_ptr<Command> newVersionCmd() {
  auto c = Command::make("version", "Print the CLI version");
  c->args(noArgs());
  c->run([](const Context&, Command& cmd, std::vector<std::string>) { return version(cmd); });
  return c;
}

}  // namespace budgora::cmd
