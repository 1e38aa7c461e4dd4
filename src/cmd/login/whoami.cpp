// `whoami`: the setup check, the account and this connection read side by
// side with the assistant's tools.
#include "cmd/kit/group.h"
#include "cmd/login/login.h"
#include "output/output.h"
#include "update/eligibility.h"

namespace budgora::cmd {

namespace login {

namespace {

// The last connection the service marks as the one this token belongs to.
jsonx::Value currentConnection(const jsonx::Value& list) {
  // Starts as null and stays so when no item is marked current, which the printers take as no
  // connection to show.
  jsonx::Value found;
  for (const jsonx::Value& it : jsonx::List(list, "items")) {
    if (!jsonx::Bool(it, "current")) continue;
    jsonx::Object c;
    // Names and ids are read as text, while the two times are passed on as the values they are, so
    // a missing time is not turned into an empty text.
    c.set("app_name", jsonx::Str(it, "appName"));
    c.set("created_at", jsonx::Get(it, "createdAt"));
    c.set("id", jsonx::Str(it, "id"));
    c.set("last_used_at", jsonx::Get(it, "lastUsedAt"));
    found = std::move(c);
  }
  return found;
}

}  // namespace

// Builds the one document that both JSON output and the printers read. Keys are set in
// alphabetical order here and in currentConnection, so a new key goes in its place.
jsonx::Object whoamiDoc(const jsonx::Value& me, const std::optional<jsonx::Value>& connections,
                        const std::optional<jsonx::Value>& tools, const here& h) {
  jsonx::Object d;
  d.set("api_url", h.apiURL);
  d.set("auto_update", h.autoUpdate);
  d.set("connection", connections ? currentConnection(*connections) : jsonx::Value());
  d.set("credential_store", h.store);
  d.set("email", jsonx::Get(me, "user", "email"));
  d.set("main_currency", jsonx::Str(me, "user", "mainCurrency"));
  d.set("name", jsonx::Get(me, "user", "name"));
  // Both stay null without a tools answer, which keeps "unknown" apart from "none": three tools
  // with two available give 2 and 3, an empty list gives 0 and 0.
  jsonx::Value available, total;
  if (tools) {
    const jsonx::Array& list = jsonx::List(*tools, "tools");
    int64_t on = 0;
    for (const jsonx::Value& t : list)
      if (jsonx::Bool(t, "available")) ++on;
    available = on;
    total = int64_t(list.size());
  }
  d.set("tools_available", std::move(available));
  d.set("tools_total", std::move(total));
  d.set("user_id", jsonx::Str(me, "user", "id"));
  return d;
}

}  // namespace login

namespace {

Result<> whoami(const Context& ctx, app& a, Command& cmd, std::vector<std::string>) {
  // Comes first so that a missing login ends the command before a request is made.
  TRY(a.session->Credentials());
  std::optional<jsonx::Value> connections, tools;
  // Only "me" is required, and its failure ends the command. The other two answers are written
  // through the pointers and may stay empty, which whoamiDoc turns into nulls.
  const jsonx::Value me =
      TRY(kit::readBeside(ctx, a, "Checking your login", "me",
                          {{"me/connections", &connections}, {"chat/tools", &tools}}));
  const jsonx::Value doc = login::whoamiDoc(me, connections, tools,
                                            {.apiURL = a.apiURL,
                                             .store = a.store->Name(),
                                             .autoUpdate = update::Status(cmd.globals().version)});
  if (a.json) return output::JSON(*a.stdOut, doc);
  // The lookups are empty because printWhoami takes everything from the document.
  login::printWhoami(kit::screen(a), doc, {});
  return {};
}

}  // namespace

std::unique_ptr<Command> newWhoamiCmd() {
  auto c = Command::make(
      "whoami", std::string("Show the signed-in account") + " and connection (the setup check)");
  c->longHelp(
      "Show the signed-in account, this connection and the assistant's tools. This is the\n"
      "setup check for agents: exit 3 means nobody is logged in.");
  c->args(noArgs());
  c->run(run(whoami));
  return c;
}

}  // namespace budgora::cmd
