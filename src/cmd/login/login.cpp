// The Account commands that change the login itself: `login` (browser sign-in,
// stored under the refresh lock, the replaced login revoked) and `logout`
// (revoked on the service, deleted here).
//
// `login` and `logout` run on the root context with no time-out of their own:
// the person may take minutes in the browser, and Ctrl-C ends the wait.
#include "cmd/login/login.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "auth/auth.h"
#include "cmd/kit/kit.h"
#include "output/output.h"
#include "store/namecache.h"
#include "ui/ui.h"

namespace budgora::cmd {
namespace {

// How long a revocation may take before the command goes on without it.
constexpr std::chrono::seconds kRevokeTimeout{10};

// Stops a spinner on every way out of a scope.
struct StopOnExit {
  ui::Spinner s;
  ~StopOnExit() { s.Stop(); }
};

// ---- login ----

struct LoginFlags {
  bool noBrowser = false;
};

Result<> signIn(const Context& ctx, app& a, const LoginFlags& f) {
  std::optional<store::Credentials> old;
  // A damaged record must never keep a person from signing in: it is replaced
  // (it holds no token that could be revoked).
  bool damaged = false;
  if (auto c = a.store->Load()) {
    old = std::move(*c);
    const std::string email = ui::Clean(old->Email);
    a.note(&ui::Term::Note, "Already logged in as {}; signing in again replaces that login.",
           email.empty() ? "this account" : email);
  } else if (c.error().is(store::ErrUnreadable)) {
    damaged = true;
    a.warn("{}; signing in replaces them", ui::Clean(c.error().message()));
  } else if (!c.error().is(store::ErrNoCredentials)) {
    return fail(c.error());
  }

  const store::Credentials creds = TRY(auth::Login(
      ctx, a.apiURL, a.http, old ? old->ClientID : std::string(), loginWait(a, f.noBrowser)));

  StopOnExit spinner{a.spin("Finishing sign-in")};
  TRY(a.session->WithLock(ctx, [&]() -> Result<> {
    // A directory in the file's place would block the save; what is damaged
    // goes first.
    if (damaged) TRY(a.store->Delete());
    return a.store->Save(creds);
  }));
  a.session->Forget();

  if (old && !old->RefreshToken.empty() && old->RefreshToken != creds.RefreshToken)
    (void)auth::Revoke(ctx.withTimeout(kRevokeTimeout), a.http, a.apiURL, old->ClientID,
                       old->RefreshToken);

  const jsonx::Value me = TRY(a.fetch(ctx, "GET", "me"));
  const std::string email = jsonx::Str(me, "user", "email");
  TRY(a.session->WithLock(ctx, [&]() -> Result<> {
    store::Credentials c = TRY(a.store->Load());
    c.Email = email;
    return a.store->Save(c);
  }));
  spinner.s.Stop();

  if (a.json) {
    jsonx::Object doc;
    doc.set("api_url", a.apiURL);
    doc.set("email", email);
    doc.set("logged_in", true);
    return output::JSON(*a.stdOut, doc);
  }
  login::printLoggedIn(kit::screen(a), me, {});
  return {};
}

// ---- logout ----

// What logout found and did.
struct LoggedOut {
  bool stored = false, revoked = false;
};

Result<LoggedOut> forget(const Context& ctx, const app& a) {
  LoggedOut out;
  TRY(a.session->WithLock(ctx, [&]() -> Result<> {
    auto c = a.store->Load();
    if (!c && c.error().is(store::ErrUnreadable)) {
      // Nothing in it can be revoked; removing it is what the person asked for.
      out.stored = true;
      TRY(a.store->Delete());
      a.warn(
          "{}; removed them without disconnecting on the server: remove \"Budgora CLI\" in Budgora "
          "under Account > Connected apps",
          ui::Clean(c.error().message()));
      return {};
    }
    if (!c) return c.error().is(store::ErrNoCredentials) ? Result<>() : fail(c.error());
    out.stored = true;
    const std::string& token = c->RefreshToken.empty() ? c->AccessToken : c->RefreshToken;
    auto rv = auth::Revoke(ctx.withTimeout(kRevokeTimeout), a.http, a.apiURL, c->ClientID, token);
    if (rv)
      out.revoked = true;
    else
      a.warn(
          "could not disconnect on the server ({}); remove \"Budgora CLI\" in Budgora under "
          "Account > Connected apps",
          rv.error().message());
    // Deleted even when the service could not be told: the person asked for it
    // to be gone from this computer.
    return a.store->Delete();
  }));
  return out;
}

Result<> logout(const Context& ctx, app& a, Command&, std::vector<std::string>) {
  const LoggedOut done = TRY(forget(ctx, a));
  store::ForgetNames(a.apiURL);  // the account's names, kept for shell completion
  if (a.json) {
    jsonx::Object doc;
    doc.set("logged_out", done.stored);
    doc.set("revoked", done.revoked);
    return output::JSON(*a.stdOut, doc);
  }
  if (done.stored)
    a.note(&ui::Term::Success, "Logged out.");
  else
    a.info("Not logged in.");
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
  c->run(kit::onRoot([&f](const Context& ctx, app& a, Command&, std::vector<std::string>) {
    return signIn(ctx, a, f);
  }));
  return c;
}

std::unique_ptr<Command> newLogoutCmd() {
  auto c = Command::make("logout",
                         "Disconnect this login on the server and delete it from this computer");
  c->args(noArgs());
  c->run(kit::onRoot(logout));
  return c;
}

}  // namespace budgora::cmd
