// `login` as a process against the sandbox: the browser sign-in, what is kept
// in the store, what replaces an older login, and the prompt in its forms.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "e2e/login_support.h"
#include "jsonx/jsonx.h"
#include "support/pty.h"
#include "ui/ui.h"

using namespace budgora;
using apptest::errLines;
using logintest::SignIn;

namespace {

const std::string kEmail = "demo@budgora.test";

// The values are pasted in without JSON escaping, which is enough for the plain URLs and addresses
// used here. An empty email gives "email": "" and does not drop the key.
std::string loginDoc(const std::string& base, const std::string& email) {
  return "{\n  \"api_url\": \"" + base + "\",\n  \"email\": \"" + email +
         "\",\n  \"logged_in\": true\n}\n";
}

// The plain prompt, with the URL it printed.
std::string plainPrompt(const std::string& url) {
  // Callers take the URL from the output under test and put it back in here, so this checks the
  // text around the link, not the link itself.
  return "Open this URL to sign in to Budgora:\n" + url +
         "\nWaiting for the sign-in to finish (up to 5 minutes)...\n";
}

// The link as the colour prompt shows it (between escape codes).
const std::regex kShownURL("(http://[^\x1b\\s]+/oauth/authorize\\?[^\x1b\\s]+)");

}  // namespace

TEST_F(SignIn, FirstLoginStoresTheLoginWithItsEmail) {
  auto r = run({"login"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Logged in as " + kEmail + "\n");
  const std::string url = logintest::promptURL(r.err);
  // The URL is checked on its own first, because the full comparison on the next line would accept
  // whatever URL was printed.
  ASSERT_TRUE(url.starts_with(base_ + "/oauth/authorize?")) << r.err;
  EXPECT_EQ(errLines(r.err), plainPrompt(url));
  EXPECT_TRUE(browserRan());

  auto c = stored();
  ASSERT_TRUE(c) << c.error().message();
  EXPECT_EQ(c->Email, kEmail);
  EXPECT_EQ(c->APIURL, base_);
  EXPECT_FALSE(c->ClientID.empty());
  EXPECT_FALSE(c->RefreshToken.empty());
  // A new client registers; nothing is revoked; the account is read once.
  EXPECT_EQ(sb_->requests("POST", "/api/v1/oauth/register").size(), 1u);
  EXPECT_TRUE(sb_->requests("POST", "/api/v1/oauth/revoke").empty());
  auto me = sb_->requests("GET", "/api/v1/me");
  ASSERT_EQ(me.size(), 1u);
  // The account was read with the very token that was stored, so the email belongs to the new
  // login.
  EXPECT_EQ(me[0].header("Authorization"), "Bearer " + c->AccessToken);
}

TEST_F(SignIn, LoginAgainReusesTheClientAndRevokesTheReplacedLogin) {
  ASSERT_EQ(run({"login"}).code, 0);
  auto old = stored();
  ASSERT_TRUE(old) << old.error().message();
  // Drops the first login's requests, so the register, client and revoke counts below belong to
  // the second login alone.
  sb_->clearLog();

  // JSON: the document alone on stdout; the note and the prompt on stderr.
  auto r = run({"login", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, loginDoc(base_, kEmail));
  const std::string url = logintest::promptURL(r.err);
  EXPECT_EQ(errLines(r.err), "Already logged in as " + kEmail +
                                 "; signing in again replaces that login.\n" + plainPrompt(url));

  auto now = stored();
  ASSERT_TRUE(now) << now.error().message();
  // The client stays the same while the refresh token changes: the registration is reused, but the
  // login is a new one.
  EXPECT_EQ(now->ClientID, old->ClientID);
  EXPECT_NE(now->RefreshToken, old->RefreshToken);
  EXPECT_EQ(now->Email, kEmail);
  EXPECT_NE(url.find("client_id=" + old->ClientID), std::string::npos) << url;
  EXPECT_TRUE(sb_->requests("POST", "/api/v1/oauth/register").empty());
  // The stored client is looked up on the service once, and no new one is registered.
  EXPECT_EQ(sb_->requests("GET", "/api/v1/oauth/clients/" + old->ClientID).size(), 1u);

  auto revoked = sb_->requests("POST", "/api/v1/oauth/revoke");
  ASSERT_EQ(revoked.size(), 1u);
  EXPECT_EQ(revoked[0].formParam("token"), old->RefreshToken);
  EXPECT_EQ(revoked[0].formParam("client_id"), old->ClientID);
  EXPECT_EQ(revoked[0].formParam("token_type_hint"), "refresh_token");
  EXPECT_EQ(revoked[0].status, 200);

  // The replaced login is gone on the service; the new one works.
  httplib::Client cli(base_);
  // Asks the service directly whether the old refresh token is dead; a 400 is the OAuth answer to
  // a grant that is no longer valid.
  auto refreshOld = cli.Post(
      "/api/v1/oauth/token",
      "grant_type=refresh_token&client_id=" + old->ClientID + "&refresh_token=" + old->RefreshToken,
      "application/x-www-form-urlencoded");
  ASSERT_TRUE(refreshOld);
  EXPECT_EQ(refreshOld->status, 400) << refreshOld->body;
  auto conns = cli.Get("/api/v1/me/connections",
                       httplib::Headers{{"Authorization", "Bearer " + now->AccessToken}});
  ASSERT_TRUE(conns);
  ASSERT_EQ(conns->status, 200);
  auto list = jsonx::Decode(conns->body);
  ASSERT_TRUE(list);
  // Two logins were made, but one connection is left: the replaced one is gone and was not just
  // hidden locally.
  EXPECT_EQ(jsonx::List(*list, "items").size(), 1u) << conns->body;
}

TEST_F(SignIn, AnAccountWithoutEmailAndTheQuietSwitch) {
  // The email has to be cleared before the first login, because the login reads the account and
  // stores what it finds.
  ASSERT_TRUE(sb_->seed(*jsonx::Decode(R"({"user": {"email": null}})")));
  auto first = run({"login", "--quiet"});
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.out, "Logged in as your Budgora account\n");
  // The prompt is shown also when quiet: the person needs the link.
  EXPECT_EQ(errLines(first.err), plainPrompt(logintest::promptURL(first.err)));
  auto c = stored();
  ASSERT_TRUE(c);
  // The missing email is kept as an empty string, and the next login's note then says "this
  // account" in place of an address.
  EXPECT_EQ(c->Email, "");

  auto again = run({"login"});
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_TRUE(errLines(again.err).starts_with(
      "Already logged in as this account; signing in again replaces that login.\n"))
      << again.err;

  auto json = run({"login", "--json", "-q"});
  ASSERT_EQ(json.code, 0) << json.err;
  EXPECT_EQ(json.out, loginDoc(base_, ""));
  // Being quiet drops the note about the earlier login, unlike the prompt, which the first run
  // above still showed.
  EXPECT_EQ(errLines(json.err).find("Already logged in"), std::string::npos) << json.err;
}

TEST_F(SignIn, NoBrowserOnlyPrintsTheLink) {
  // Start is used instead of run because the program waits for the browser: the test has to read
  // the link and open it while the program is still running.
  auto p = e2e::Process::Start({"login", "--no-browser"}, opts());
  ASSERT_TRUE(p) << p.error();
  const std::string url = waitForPrompt(*p);
  ASSERT_FALSE(url.empty());
  // The person opens the link; the sandbox approves and sends the browser back.
  auto page = logintest::browse(url);
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("Signed in to Budgora"), std::string::npos) << page.body;

  auto r = p->Wait();
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Logged in as " + kEmail + "\n");
  EXPECT_EQ(errLines(r.err), plainPrompt(url));
  // The sign-in finished through the link the test opened, and the program started no browser of
  // its own.
  EXPECT_FALSE(browserRan());
  EXPECT_TRUE(stored().has_value());
}

TEST_F(SignIn, ABrowserThatCannotStartIsReported) {
  // Neither $BROWSER nor the system opener can run.
  auto p = e2e::Process::Start({"login"}, opts({"BROWSER=/bin/false", "PATH=/nonexistent"}));
  ASSERT_TRUE(p) << p.error();
  const std::string url = waitForPrompt(*p);
  ASSERT_FALSE(url.empty());
  // The sign-in still works by hand, so the missing browser costs an extra line in the prompt and
  // not the exit code.
  logintest::browse(url);
  auto r = p->Wait();
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(errLines(r.err), "Open this URL to sign in to Budgora:\n" + url +
                                 "\nCould not open a browser; open the URL above yourself.\n"
                                 "Waiting for the sign-in to finish (up to 5 minutes)...\n");
}

TEST_F(SignIn, DenyInTheBrowserEndsWithLoginNeeded) {
  // With automatic approval off, opening the link gives the consent page instead of a redirect, so
  // the test can press Deny itself.
  sb_->setAutoApprove(false);
  auto p = e2e::Process::Start({"login", "--no-browser", "--json"}, opts());
  ASSERT_TRUE(p) << p.error();
  const std::string url = waitForPrompt(*p);
  ASSERT_FALSE(url.empty());

  auto consent = logintest::request(url);
  ASSERT_EQ(consent.status, 200) << consent.body;
  // The match refers into consent.body, which must stay unchanged until m[1] has been read. The
  // raw string needs its own delimiter because the pattern contains a parenthesis followed by a
  // quote, which would end a plain one early.
  std::smatch m;
  ASSERT_TRUE(
      std::regex_search(consent.body, m, std::regex(R"re(name="request_id" value="([^"]+)")re")))
      << consent.body;
  auto denied =
      logintest::request(base_ + "/oauth/authorize", "decision=deny&request_id=" + m[1].str());
  // Integer division accepts any redirect: 302 and 303 both give 3.
  ASSERT_EQ(denied.status / 100, 3) << denied.body;
  // Following the redirect delivers the denial to the waiting program, whose own page answers 400
  // and names the error.
  auto callback = logintest::browse(denied.location);
  EXPECT_EQ(callback.status, 400);
  EXPECT_NE(callback.body.find("access_denied"), std::string::npos) << callback.body;

  auto r = p->Wait();
  EXPECT_EQ(r.code, 3) << r.err;
  EXPECT_TRUE(errLines(r.err).ends_with("budgora: sign-in was cancelled in the browser\n"))
      << r.err;
  auto doc = jsonx::Decode(r.out);
  ASSERT_TRUE(doc) << r.out;
  EXPECT_EQ(jsonx::Str(*doc, "error", "message"), "sign-in was cancelled in the browser");
  EXPECT_EQ(jsonx::Str(*doc, "error", "hint"), "run `budgora login` again and choose Allow");
  // The exit code in the document must agree with the one the process returned above; Str gives it
  // as text.
  EXPECT_EQ(jsonx::Str(*doc, "error", "exit_code"), "3");
  EXPECT_FALSE(stored().has_value());
  // No token was issued, so the account was never asked for.
  EXPECT_TRUE(sb_->requests("GET", "/api/v1/me").empty());
}

// Runs the program on a pseudo-terminal, where it shows the styled prompt in place of the plain
// one. The first run signs in with a browser; the later cases reuse its stored login and open the
// link by hand.
TEST_F(SignIn, ColourPromptAndResultOnATerminal) {
  static e2e::TempDir home("budgora-e2e-home");
  auto terminal = [&](std::vector<std::string> args, std::vector<std::string> env) {
    testpty::Options o;
    o.argv = {e2e::binary()};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.inheritEnv = false;
    o.env = e2e::baseEnv(home.path().string(), config_.path().string());
    for (const auto& e : opts().env) o.env.push_back(e);
    // baseEnv does not pass TERM on, so the terminal type is named here.
    o.env.push_back("TERM=xterm-256color");
    for (auto& e : env) o.env.push_back(std::move(e));
    return o;
  };
  std::ostringstream sink;
  // Colour is forced on although the sink is no terminal; t serves to build the expected text with
  // the same styling functions, so no escape codes are spelled out here.
  ui::Term t = ui::NewWithColor(sink, true);

  auto r = testpty::Run(terminal({"login"}, {}), {}, false, std::chrono::seconds(60));
  ASSERT_TRUE(r.has_value()) << r.error();
  ASSERT_EQ(r->exitCode, 0) << r->output;
  const std::string& out = r->output;
  std::smatch m;
  // The link sits between escape codes, so the pattern stops at an escape character or white
  // space. The match is then styled again to check the whole block around it.
  ASSERT_TRUE(std::regex_search(out, m, kShownURL)) << out;
  EXPECT_NE(out.find("\n" + t.AccentBold("Sign in to Budgora") + "\n\n" +
                     "  Allow \"Budgora CLI\" in the browser window that just opened.\n" + "  " +
                     t.Dim("Nothing opened? Use this link on this computer:") + "\n" + "  " +
                     t.Underline(t.Accent(m[1].str())) + "\n\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" Waiting for your approval (up to 5 minutes, Ctrl-C to cancel)"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(t.Success("Logged in as " + t.Bold(kEmail)) + "\n  " + t.Dim("Next: ") +
                     t.Accent("budgora home") + t.Dim(" shows this month; ") +
                     t.Accent("budgora guide") + t.Dim(" explains the rest.") + "\n"),
            std::string::npos)
      << out;
  // The store was empty, so no note about an earlier login appears, and the plain prompt must not
  // be mixed in with the styled one.
  EXPECT_EQ(out.find("Already logged in"), std::string::npos);
  EXPECT_EQ(out.find("Open this URL to sign in"), std::string::npos);
  EXPECT_TRUE(browserRan());

  // With --no-browser and again with a browser that cannot start, the person
  // is told what to do with the link; the test opens it for them.
  struct Case {
    std::vector<std::string> args, env;
    std::string says;
  } cases[] = {
      {{"login", "--no-browser"}, {}, "  Open this link in a browser on this computer:\n"},
      {{"login"},
       {"BROWSER=/bin/false", "PATH=/nonexistent"},
       "  " + t.Warn("Could not open a browser. Open this link on this computer:") + "\n"},
  };
  // Each case starts with the login left by the run before, which is why the note about replacing
  // it is expected every time.
  for (const auto& k : cases) {
    auto pty = testpty::Pty::Spawn(terminal(k.args, k.env));
    ASSERT_TRUE(pty.has_value()) << pty.error();
    // The waiting line comes after the link, so once it has appeared the link is complete and can
    // be matched.
    ASSERT_TRUE(pty->ReadUntil("Waiting for your approval", std::chrono::seconds(30)))
        << pty->Output();
    const std::string& shown = pty->Output();
    EXPECT_NE(shown.find(t.Note("Already logged in as " + kEmail +
                                "; signing in again replaces that login.")),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find(k.says), std::string::npos) << shown;
    std::smatch u;
    ASSERT_TRUE(std::regex_search(shown, u, kShownURL)) << shown;
    // Opening the link stands in for the person and completes the sign-in; without it the program
    // would go on waiting and Wait could not see exit code 0.
    logintest::browse(u[1].str());
    auto done = pty->Wait(std::chrono::seconds(60));
    EXPECT_EQ(done.exitCode, 0) << done.output;
  }
}
