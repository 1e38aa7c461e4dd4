// `__complete <noun> [prefix]`: the names a shell offers at a Tab, one a
// line, from the name cache alone. It runs on every Tab, so it touches
// neither the network nor the keyring nor a lock, and a missing or damaged
// cache simply offers nothing.
#include <cstdlib>

#include "app/app.h"
#include "cli/command.h"
#include "store/namecache.h"

namespace budgora::cmd {

namespace {

// The API URL as the run would take it, without loading the URL parser: the
// cache normalises the little that differs.
std::string apiURLFor(const Command& c) {
  if (!c.globals().apiURL.empty()) return c.globals().apiURL;
  if (const char* env = std::getenv("BUDGORA_API_URL"); env && *env) return env;
  return std::string(kDefaultAPIURL);
}

}  // namespace

std::unique_ptr<Command> newCompleteCmd() {
  auto c = Command::make("__complete <noun> [prefix]", "Print cached names for shell completion");
  c->hidden();
  c->args(between(1, 2));
  c->run([](const Context&, Command& cmd, std::vector<std::string> args) -> Result<> {
    const std::string prefix = args.size() > 1 ? args[1] : "";
    std::string out;
    for (const std::string& n : store::CachedNames(apiURLFor(cmd), args[0]))
      if (n.starts_with(prefix)) out += n + "\n";
    cmd.out() << out;
    cmd.out().flush();
    return {};
  });
  return c;
}

}  // namespace budgora::cmd
