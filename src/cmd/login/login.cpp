// The Account commands that manage the login itself: `login` (browser sign-in,
// stored under the refresh lock, the replaced login revoked), `logout` (revoked
// on the service, deleted here) and `whoami` (the setup check).
//
// `login` and `logout` run on the root context with no time-out of their own:
// the person may take minutes in the browser, and Ctrl-C ends the wait.
#include "cmd/login/login.h"

#include <fmt/format.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/classify.h"
#include "auth/auth.h"
#include "format/format.h"
#include "output/output.h"
#include "store/namecache.h"
#include "ui/ui.h"
#include "update/eligibility.h"

namespace budgora::cmd {
namespace {

// How long a revocation may take before the command goes on without it.
constexpr std::chrono::seconds kRevokeTimeout{10};

Err classified(const Err& e) { return output::asErr(classify(e)); }

std::string orText(std::string s, std::string_view fallback) {
  return s.empty() ? std::string(fallback) : s;
}

// Stops a spinner on every way out of a scope.
struct StopOnExit {
  ui::Spinner s;
  ~StopOnExit() { s.Stop(); }
};

// ---- login ----

struct LoginFlags {
  bool noBrowser = false;
};

void printLoggedIn(const app& a, const std::string& email) {
  const ui::Term& t = a.out;
  const std::string who = orText(ui::CleanLine(email), "your Budgora account");
  if (!t.Color) {
    t.Println("Logged in as " + who);
  } else {
    t.Println(t.Success("Logged in as " + t.Bold(who)));
    t.Println("  " + t.Dim("Next: ") + t.Accent("budgora home") + t.Dim(" shows this month; ") +
              t.Accent("budgora guide") + t.Dim(" explains the rest."));
  }
  t.Flush();
}

Result<> login(const Context& ctx, Command& cmd, const LoginFlags& f) {
  auto made = TRY(newApp(cmd));
  app& a = made;

  std::optional<store::Credentials> old;
  // A damaged record must never keep a person from signing in: it is replaced
  // (it holds no token that could be revoked).
  bool damaged = false;
  if (auto c = a.store->Load()) {
    old = std::move(*c);
    a.note(&ui::Term::Note, "Already logged in as {}; signing in again replaces that login.",
           orText(ui::Clean(old->Email), "this account"));
  } else if (c.error().is(store::ErrUnreadable)) {
    damaged = true;
    a.warn("{}; signing in replaces them", ui::Clean(c.error().message()));
  } else if (!c.error().is(store::ErrNoCredentials)) {
    return fail(classified(c.error()));
  }

  auto creds = auth::Login(ctx, a.apiURL, a.http, old ? old->ClientID : std::string(),
                           loginWait(a, f.noBrowser));
  if (!creds) return fail(classified(creds.error()));

  StopOnExit spinner{a.spin("Finishing sign-in")};
  auto store = [&]() -> Result<> {
    // A directory in the file's place would block the save; what is damaged
    // goes first.
    if (damaged) TRY(a.store->Delete());
    return a.store->Save(*creds);
  };
  if (auto r = a.session->WithLock(ctx, store); !r) return fail(classified(r.error()));
  a.session->Forget();

  if (old && !old->RefreshToken.empty() && old->RefreshToken != creds->RefreshToken)
    (void)auth::Revoke(ctx.withTimeout(kRevokeTimeout), a.http, a.apiURL, old->ClientID,
                       old->RefreshToken);

  auto me = a.fetch(ctx, "GET", "me");
  if (!me) return fail(classified(me.error()));
  const std::string email = jsonx::Str(*me, "user", "email");
  auto saved = a.session->WithLock(ctx, [&]() -> Result<> {
    auto c = TRY(a.store->Load());
    c.Email = email;
    return a.store->Save(c);
  });
  if (!saved) return fail(classified(saved.error()));
  spinner.s.Stop();

  if (a.json) {
    jsonx::Object doc;
    doc.set("api_url", a.apiURL);
    doc.set("email", email);
    doc.set("logged_in", true);
    return output::JSON(*a.stdOut, doc);
  }
  printLoggedIn(a, email);
  return {};
}

// ---- logout ----

Result<> logout(const Context& ctx, Command& cmd) {
  auto made = TRY(newApp(cmd));
  app& a = made;

  bool stored = false, revoked = false;
  auto r = a.session->WithLock(ctx, [&]() -> Result<> {
    auto c = a.store->Load();
    if (!c && c.error().is(store::ErrUnreadable)) {
      // Nothing in it can be revoked; removing it is what the person asked for.
      stored = true;
      TRY(a.store->Delete());
      a.warn(
          "{}; removed them without disconnecting on the server: remove \"Budgora CLI\" in Budgora "
          "under Account > Connected apps",
          ui::Clean(c.error().message()));
      return {};
    }
    if (!c) return c.error().is(store::ErrNoCredentials) ? Result<>() : fail(c.error());
    stored = true;
    const std::string& token = c->RefreshToken.empty() ? c->AccessToken : c->RefreshToken;
    auto rv = auth::Revoke(ctx.withTimeout(kRevokeTimeout), a.http, a.apiURL, c->ClientID, token);
    if (rv)
      revoked = true;
    else
      a.warn(
          "could not disconnect on the server ({}); remove \"Budgora CLI\" in Budgora under "
          "Account > Connected apps",
          rv.error().message());
    // Deleted even when the service could not be told: the person asked for it
    // to be gone from this computer.
    return a.store->Delete();
  });
  if (!r) return fail(classified(r.error()));
  store::ForgetNames(a.apiURL);  // the account's names, kept for shell completion

  if (a.json) {
    jsonx::Object doc;
    doc.set("logged_out", stored);
    doc.set("revoked", revoked);
    return output::JSON(*a.stdOut, doc);
  }
  if (stored)
    a.note(&ui::Term::Success, "Logged out.");
  else
    a.info("Not logged in.");
  return {};
}

// ---- whoami ----

struct Connection {
  std::string id, appName;
  jsonx::Value createdAt, lastUsedAt;
};

// The last connection the service marks as the one this token belongs to.
std::optional<Connection> currentConnection(const jsonx::Value& list) {
  std::optional<Connection> found;
  for (const jsonx::Value& it : jsonx::List(list, "items"))
    if (jsonx::Bool(it, "current"))
      found = Connection{jsonx::Str(it, "id"), jsonx::Str(it, "appName"),
                         jsonx::Get(it, "createdAt"), jsonx::Get(it, "lastUsedAt")};
  return found;
}

struct Whoami {
  jsonx::Value email;
  std::string mainCurrency;
  std::optional<Connection> connection;
  std::optional<std::pair<int64_t, int64_t>> tools;  // available, total
  std::string apiURL, store, autoUpdate;

  jsonx::Object doc(const jsonx::Value& me) const {
    jsonx::Object d;
    d.set("api_url", apiURL);
    d.set("auto_update", autoUpdate);
    if (connection) {
      jsonx::Object c;
      c.set("app_name", connection->appName);
      c.set("created_at", connection->createdAt);
      c.set("id", connection->id);
      c.set("last_used_at", connection->lastUsedAt);
      d.set("connection", std::move(c));
    } else {
      d.set("connection", nullptr);
    }
    d.set("credential_store", store);
    d.set("email", email);
    d.set("main_currency", mainCurrency);
    d.set("name", jsonx::Get(me, "user", "name"));
    d.set("tools_available", tools ? jsonx::Value(tools->first) : jsonx::Value());
    d.set("tools_total", tools ? jsonx::Value(tools->second) : jsonx::Value());
    d.set("user_id", jsonx::Str(me, "user", "id"));
    return d;
  }

  // The e-mail for people: "—" when it is blank or not a text.
  std::string emailText() const {
    const std::string* s = email.asString();
    std::string clean = s ? ui::CleanLine(*s) : std::string();
    return clean.find_first_not_of(' ') == std::string::npos ? "—" : clean;
  }

  std::string toolsText() const {
    if (!tools) return "unknown (the server did not answer)";
    return fmt::format("{} of {} available", tools->first, tools->second);
  }
};

void printWhoamiColor(const ui::Term& t, const Whoami& w) {
  constexpr int kLabel = 12;
  std::vector<std::string> lines;
  auto row = [&](std::string_view label, const cell& value) {
    lines.push_back(ui::Pad(t.Dim(label), kLabel) + value.str());
  };
  auto dim = [&](const cell& c) { return styled(t, &ui::Term::Dim, c); };
  row("Email", styled(t, &ui::Term::Bold, w.emailText()));
  row("Currency", w.mainCurrency);
  if (w.connection) {
    cell v(w.connection->appName);
    if (const std::string* created = w.connection->createdAt.asString())
      v += dim(" · connected " + friendlyTime(*created));
    row("Connection", v);
  }
  row("Tools", w.toolsText());
  row("Server", dim(w.apiURL));
  row("Login in", dim(w.store == "os-keyring" ? "your system keychain" : w.store));
  row("Updates", dim(w.autoUpdate));
  t.Write(t.Box("Budgora account", lines));
}

void printWhoamiPlain(const ui::Term& t, const Whoami& w) {
  t.Println("Email:            " + w.emailText());
  t.Println("Main currency:    " + ui::CleanLine(w.mainCurrency));
  if (w.connection)
    t.Println(
        ui::CleanLine(fmt::format("Connection:       {} (connected {})", w.connection->appName,
                                  jsonx::Str(w.connection->createdAt))));
  t.Println("Assistant tools:  " + w.toolsText());
  t.Println("API URL:          " + ui::CleanLine(w.apiURL));
  t.Println("Credential store: " + w.store);
  t.Println("Auto update:      " + w.autoUpdate);
}

Result<> whoami(const Context& ctx, app& a, Command& cmd) {
  if (auto c = a.session->Credentials(); !c) return fail(c.error());

  Result<jsonx::Value> me = fail("not asked"), conns = fail("not asked"), tools = fail("not asked");
  {
    StopOnExit spinner{a.spin("Checking your login")};
    app::together({[&] { me = a.fetch(ctx, "GET", "me"); },
                   [&] { conns = a.fetch(ctx, "GET", "me/connections"); },
                   [&] { tools = a.fetch(ctx, "GET", "chat/tools"); }});
  }
  if (!me) return fail(me.error());

  Whoami w;
  w.email = jsonx::Get(*me, "user", "email");
  w.mainCurrency = jsonx::Str(*me, "user", "mainCurrency");
  if (conns) w.connection = currentConnection(*conns);
  if (tools) {
    const jsonx::Array& list = jsonx::List(*tools, "tools");
    int64_t available = 0;
    for (const jsonx::Value& t : list)
      if (jsonx::Bool(t, "available")) ++available;
    w.tools = std::pair{available, static_cast<int64_t>(list.size())};
  }
  w.apiURL = a.apiURL;
  w.store = a.store->Name();
  w.autoUpdate = update::Status(cmd.globals().version);

  if (a.json) return output::JSON(*a.stdOut, w.doc(*me));
  if (a.out.Color)
    printWhoamiColor(a.out, w);
  else
    printWhoamiPlain(a.out, w);
  a.out.Flush();
  return {};
}

}  // namespace

auth::Prompt loginWait(const app& a, bool noBrowser) {
  return [&a, noBrowser](const std::string& url) -> std::function<void()> {
    const ui::Term& t = a.errs;
    const std::string shown = ui::Clean(url);
    if (!t.Color) {
      t.Println("Open this URL to sign in to Budgora:");
      t.Println(shown);
      if (!noBrowser && !auth::OpenBrowser(url))
        t.Println("Could not open a browser; open the URL above yourself.");
      t.Println("Waiting for the sign-in to finish (up to 5 minutes)...");
      t.Flush();
      return [] {};
    }
    const bool opened = !noBrowser && auth::OpenBrowser(url).has_value();
    t.Println();
    t.Println(t.AccentBold("Sign in to Budgora"));
    t.Println();
    if (opened) {
      t.Println("  Allow \"Budgora CLI\" in the browser window that just opened.");
      t.Println("  " + t.Dim("Nothing opened? Use this link on this computer:"));
    } else if (noBrowser) {
      t.Println("  Open this link in a browser on this computer:");
    } else {
      t.Println("  " + t.Warn("Could not open a browser. Open this link on this computer:"));
    }
    t.Println("  " + t.Underline(t.Accent(shown)));
    t.Println();
    t.Flush();
    // The spinner cleans its label of control characters, escape codes
    // included, so the hint cannot be dimmed there; it is shown plain.
    ui::Spinner s = t.Spin("Waiting for your approval (up to 5 minutes, Ctrl-C to cancel)");
    return [s] { s.Stop(); };
  };
}

std::unique_ptr<Command> newLoginCmd() {
  auto c = Command::make("login",
                         "Sign in to Budgora in the browser (keeps the login in the OS "
                         "keychain)");
  c->longHelp(
      "Sign in to Budgora in the browser. budgora opens the Budgora sign-in page, where you "
      "approve\n"
      "\"Budgora CLI\"; the browser then hands the login back to this computer only. The login "
      "is kept\n"
      "in the OS keychain and shows in Budgora under Account > Connected apps, where it can be\n"
      "disconnected. --no-browser only prints the link (open it on this same computer).");
  auto& f = c->own<LoginFlags>();
  c->flag(f.noBrowser, "no-browser", "only print the sign-in link; do not open a browser");
  c->args(noArgs());
  c->run([&f](const Context& ctx, Command& cmd, std::vector<std::string>) {
    return login(ctx, cmd, f);
  });
  return c;
}

std::unique_ptr<Command> newLogoutCmd() {
  auto c = Command::make("logout",
                         "Disconnect this login on the server and delete it from this computer");
  c->args(noArgs());
  c->run(
      [](const Context& ctx, Command& cmd, std::vector<std::string>) { return logout(ctx, cmd); });
  return c;
}

std::unique_ptr<Command> newWhoamiCmd() {
  auto c = Command::make(
      "whoami", std::string("Show the signed-in account") + " and connection (the setup check)");
  c->longHelp(
      "Show the signed-in account, this connection and the assistant's tools. This is the\n"
      "setup check for agents: exit 3 means nobody is logged in.");
  c->args(noArgs());
  c->run(run([](const Context& ctx, app& a, Command& cmd, std::vector<std::string>) {
    return whoami(ctx, a, cmd);
  }));
  return c;
}

}  // namespace budgora::cmd
