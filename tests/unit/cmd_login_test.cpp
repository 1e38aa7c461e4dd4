// whoami and logout in-process over a login kept in a file, and the login
// commands' printers: the answers to the printed text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "cmd/login/login.h"
#include "store/store.h"
#include "unit/inprocess.h"
#include "unit/printing.h"

namespace budgora::cmd {
namespace {

// A configuration folder of its own with, unless told otherwise, a login.
struct Account {
  // The fixture owns this folder: the credentials file and the refresh lock both live under it,
  // and the destructor deletes it whole.
  std::filesystem::path dir;
  // Shared with every process made from this account, so a login deleted in one run is gone for
  // the next one too.
  std::shared_ptr<store::Store> store;

  explicit Account(bool loggedIn = true) {
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/budgora-login-XXXXXX";
    dir = ::mkdtemp(tmpl);
    store = store::newFileStore(dir / "credentials.json");
    if (!loggedIn) return;
    store::Credentials c;
    c.APIURL = "http://127.0.0.1:1";
    c.ClientID = "client-1";
    c.AccessToken = "access-1";
    // The access token stays valid for an hour, so its expiry gives no run a reason to ask for a
    // new one and the lists of requests stay predictable.
    c.AccessExpiresAt = std::chrono::system_clock::now() + std::chrono::hours(1);
    c.RefreshToken = "refresh-1";
    c.Email = "sam@example.com";
    // A constructor cannot use ASSERT_TRUE, which returns from the function, so a failed save is
    // recorded and the test goes on.
    EXPECT_TRUE(store->Save(c));
  }
  ~Account() { std::filesystem::remove_all(dir); }

  // Each call gives a fresh run with its own output and record of requests, over the same store
  // and lock file. Use it only while the Account lives, because the folder goes with it.
  InProcess process() const {
    InProcess p;
    p.store = store;
    p.lockPath = (dir / "refresh.lock").string();
    return p;
  }
};

// Routes are keyed by method and path. The id is a number here, while another test sends a string.
const std::pair<std::string, std::string> kMe = {
    "GET me",
    R"({"user": {"email": "sam@example.com", "name": "Sam", "id": 42, "mainCurrency": "EUR"}})"};
// Two entries are marked current, and the tests expect k2, "Budgora CLI". Taking simply the first
// current entry would give k1, "Old", and fail. k3 is not current and has no creation time.
const std::pair<std::string, std::string> kConnections = {"GET me/connections", R"({"items": [
      {"id": "k1", "appName": "Old", "createdAt": "2020-01-01T00:00:00Z", "current": true},
      {"id": "k2", "appName": "Budgora CLI", "createdAt": "2020-06-15T12:00:00Z",
       "lastUsedAt": null, "current": true},
      {"id": "k3", "appName": "Phone", "current": false}]})"};
const std::pair<std::string, std::string> kTools = {
    "GET chat/tools",
    R"({"tools": [{"available": true}, {"available": false}, {"available": true}]})"};

// The text up to the last line, which says what this build's updates do.
std::string withoutUpdates(const std::string& out) {
  // The last line depends on the build, so it is cut off before comparing. If the label is
  // missing, rfind gives npos, the check fails, and substr returns the whole text.
  const size_t last = out.rfind("Auto update:      ");
  EXPECT_NE(last, std::string::npos) << out;
  return out.substr(0, last);
}

TEST(Whoami, TheThreeAnswersAsText) {
  Account acc;
  const std::string head = "Email:            sam@example.com\nMain currency:    EUR\n";
  const std::string tail =
      "API URL:          http://127.0.0.1:1\nCredential store: " + acc.store->Name() + "\n";
  // The two flags choose which answers the service has. Missing tools leave a line that says so,
  // while missing connections drop their line altogether; neither changes the exit code.
  const struct {
    std::string name;
    bool connections, tools;
    std::string middle;
  } cases[] = {
      {"all three", true, true,
       "Connection:       Budgora CLI (connected 2020-06-15T12:00:00Z)\n"
       "Assistant tools:  2 of 3 available\n"},
      {"no tools", true, false,
       "Connection:       Budgora CLI (connected 2020-06-15T12:00:00Z)\n"
       "Assistant tools:  unknown (the server did not answer)\n"},
      {"no connections", false, true, "Assistant tools:  2 of 3 available\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    InProcess p = acc.process();
    p.routes = {kMe};
    if (k.connections) p.routes.push_back(kConnections);
    if (k.tools) p.routes.push_back(kTools);
    EXPECT_EQ(p.run({"whoami"}), 0) << p.err;
    // All three requests are expected in each case, including the one whose route was left out: a
    // missing answer must come from asking, not from skipping the question.
    EXPECT_EQ(p.lines(),
              (std::vector<std::string>{"GET chat/tools", "GET me", "GET me/connections"}));
    EXPECT_EQ(withoutUpdates(p.out), head + k.middle + tail);
  }
}

// The document keeps the service's values as they were sent; what failed is
// null.
TEST(Whoami, TheDocument) {
  Account acc;
  InProcess p = acc.process();
  // There is no route for the tools, so both tool counts become null. The absent email also
  // becomes null, but the absent mainCurrency becomes an empty string. The connection's id 7 turns
  // into the string "7", while its numeric createdAt stays a number.
  p.routes = {{"GET me", R"({"user": {"name": null, "id": "u1"}})"},
              {"GET me/connections",
               R"({"items": [{"id": 7, "appName": "CLI", "createdAt": 1733000000,
                   "lastUsedAt": "yesterday", "current": true}]})"}};
  ASSERT_EQ(p.run({"--json", "whoami"}), 0) << p.err;
  // The output is decoded only to copy auto_update into the expected text, since that value varies
  // with the build. The test therefore fixes its place in the document, not its content.
  auto doc = jsonx::DecodeExact(p.out);
  ASSERT_TRUE(doc) << p.out;
  const std::string want = R"({
  "api_url": "http://127.0.0.1:1",
  "auto_update": ")" + jsonx::Str(*doc, "auto_update") +
                           R"(",
  "connection": {
    "app_name": "CLI",
    "created_at": 1733000000,
    "id": "7",
    "last_used_at": "yesterday"
  },
  "credential_store": ")" + acc.store->Name() +
                           R"(",
  "email": null,
  "main_currency": "",
  "name": null,
  "tools_available": null,
  "tools_total": null,
  "user_id": "u1"
}
)";
  // Comparing the text and not the decoded value also fixes the key order, the indentation and the
  // final newline.
  EXPECT_EQ(p.out, want);
}

// The account's own answer decides the run: its failure is the command's
// whatever the others did, and without a login nothing is asked.
TEST(Whoami, Failures) {
  {
    Account acc;
    InProcess p = acc.process();
    p.routes = {kTools};
    // Two requests fail with different messages, so the checks below can tell whose failure was
    // reported: the account's 500 gives exit code 5, and the text of the connections' 503 must not
    // appear.
    p.failing = {{"GET me", {500, R"({"error": {"message": "account store down"}})"}},
                 {"GET me/connections", {503, R"({"error": {"message": "not now"}})"}}};
    EXPECT_EQ(p.run({"whoami"}), 5);
    EXPECT_NE(p.err.find("account store down"), std::string::npos) << p.err;
    EXPECT_EQ(p.err.find("not now"), std::string::npos) << p.err;
    EXPECT_EQ(p.out, "");
  }
  {
    Account nobody(false);
    InProcess p = nobody.process();
    // Every route would answer, so the empty list of requests shows that the command stopped by
    // itself before asking.
    p.routes = {kMe, kConnections, kTools};
    EXPECT_EQ(p.run({"whoami"}), 3);
    EXPECT_NE(p.err.find("not logged in; run `budgora login`"), std::string::npos) << p.err;
    EXPECT_TRUE(p.sent.empty());
  }
}

// A text that does not decode is recorded as a failure and replaced by a null value, so the caller
// never dereferences an empty result.
jsonx::Value decoded(std::string_view text) {
  auto v = jsonx::DecodeExact(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : jsonx::Value();
}

TEST(WhoamiPrinter, PlainLines) {
  // A blank or non-string email prints as a dash. The escape and bell characters are dropped while
  // the visible rest, "]0;x", stays; the line break in "C\nLI" becomes a space; and a creation
  // time that is not a string, 17, prints as it is.
  const struct {
    std::string doc, email, connection;
  } cases[] = {
      {R"({"email": "  "})", "—", ""},
      {R"({"email": 12})", "—", ""},
      {R"({"email": "a\u001b]0;x\u0007@b"})", "a]0;x@b", ""},
      {R"({"email": "a@b", "connection": {"app_name": "C\nLI", "created_at": 17}})", "a@b",
       "Connection:       C LI (connected 17)\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.doc);
    Printing s;
    login::printWhoami(kit::screen(s.a), decoded(k.doc), {});
    EXPECT_EQ(s.out.str(), "Email:            " + k.email + "\nMain currency:    \n" +
                               k.connection +
                               "Assistant tools:  unknown (the server did not answer)\n"
                               "API URL:          \nCredential store: \nAuto update:      \n");
  }
}

// The colour box says where the login is kept in a person's words and when
// the connection was made as a person reads a time.
TEST(WhoamiPrinter, ColourBox) {
  Printing s(true);
  // The expected pieces are styled by the same terminal object that the printer writes to, so the
  // test holds no colour codes of its own.
  const ui::Term& t = s.a.out;
  login::printWhoami(kit::screen(s.a), decoded(R"({"email": "a@b", "tools_available": 2,
      "tools_total": 3, "credential_store": "os-keyring", "connection": {"app_name": "CLI",
      "created_at": "2020-06-15T12:00:00Z"}})"),
                     {});
  const std::string out = s.out.str();
  EXPECT_NE(out.find("Budgora account"), std::string::npos) << out;
  EXPECT_NE(out.find(t.Bold("a@b")), std::string::npos) << out;
  EXPECT_NE(out.find("CLI" + t.Dim(" · connected Jun 15, 2020")), std::string::npos) << out;
  EXPECT_NE(out.find("2 of 3 available"), std::string::npos) << out;
  EXPECT_NE(out.find(t.Dim("your system keychain")), std::string::npos) << out;
  EXPECT_EQ(out.find("os-keyring"), std::string::npos) << out;

  // Without a connection in the document the box has no such row, but the tools row stays and says
  // that the answer is unknown.
  Printing none(true);
  login::printWhoami(kit::screen(none.a), decoded(R"({"email": "a@b"})"), {});
  EXPECT_EQ(none.out.str().find("Connection"), std::string::npos) << none.out.str();
  EXPECT_NE(none.out.str().find("unknown (the server did not answer)"), std::string::npos);
}

TEST(LoginPrinter, LoggedInLine) {
  // An empty and a missing email both fall back to the general wording. In the last case only the
  // escape character goes, which leaves "[2J" as harmless visible text.
  const struct {
    std::string me, plain;
  } cases[] = {
      {R"({"user": {"email": "sam@example.com"}})", "Logged in as sam@example.com\n"},
      {R"({"user": {"email": ""}})", "Logged in as your Budgora account\n"},
      {R"({"user": {}})", "Logged in as your Budgora account\n"},
      {R"({"user": {"email": "s\u001b[2Jam"}})", "Logged in as s[2Jam\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.me);
    Printing s;
    login::printLoggedIn(kit::screen(s.a), decoded(k.me), {});
    EXPECT_EQ(s.out.str(), k.plain);
  }
  // The coloured form adds a line about what to do next; the plain cases above end after the first
  // line.
  Printing c(true);
  const ui::Term& t = c.a.out;
  login::printLoggedIn(kit::screen(c.a), decoded(R"({"user": {"email": "sam@example.com"}})"), {});
  EXPECT_EQ(c.out.str(), t.Success("Logged in as " + t.Bold("sam@example.com")) + "\n  " +
                             t.Dim("Next: ") + t.Accent("budgora home") +
                             t.Dim(" shows this month; ") + t.Accent("budgora guide") +
                             t.Dim(" explains the rest.") + "\n");
}

// logout deletes the login even when the service cannot be told, and says
// what it found; a second run finds nothing.
TEST(Logout, DeletesEvenWithoutTheServiceThenFindsNothing) {
  Account acc;
  {
    // No route is set, so the service gives no useful answer to the disconnect request, and the
    // run must still end with 0.
    InProcess p = acc.process();
    EXPECT_EQ(p.run({"logout"}), 0) << p.err;
    EXPECT_NE(p.err.find("could not disconnect on the server ("), std::string::npos) << p.err;
    EXPECT_NE(p.err.find("Logged out.\n"), std::string::npos) << p.err;
    EXPECT_EQ(p.out, "");
    auto left = acc.store->Load();
    ASSERT_FALSE(left);
    // The error must be the one for an absent login; a file that is left behind but unreadable
    // would fail here.
    EXPECT_TRUE(left.error().is(store::ErrNoCredentials)) << left.error().message();
  }
  // The notice goes to stderr, the JSON document to stdout, and --quiet silences the notice.
  // Having nothing to delete still counts as success.
  const struct {
    std::vector<std::string> args;
    std::string out, err;
  } again[] = {
      {{"logout"}, "", "Not logged in.\n"},
      {{"--json", "logout"}, "{\n  \"logged_out\": false,\n  \"revoked\": false\n}\n", ""},
      {{"--quiet", "logout"}, "", ""},
  };
  for (const auto& k : again) {
    SCOPED_TRACE(::testing::PrintToString(k.args));
    InProcess p = acc.process();
    EXPECT_EQ(p.run(k.args), 0) << p.err;
    EXPECT_EQ(p.out, k.out);
    EXPECT_EQ(p.err, k.err);
  }
}

}  // namespace
}  // namespace budgora::cmd
