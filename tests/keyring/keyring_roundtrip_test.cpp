// The keyring store against a real gnome-keyring-daemon in a private D-Bus
// session (ctest starts this program under dbus-run-session).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "keyring/child.h"
#include "keyring/keyring_env.h"
#include "store/store.h"

namespace budgora::store {
namespace {

using namespace std::chrono_literals;
using budgora::testing::Child;

// One daemon for the whole program: libsecret keeps its connection and
// session with the Secret Service for the life of the process.
class GnomeKeyringTest : public ::testing::Test {
 protected:
  // Runs once, before the first test. The private home comes first because it sets HOME and the
  // XDG variables that the daemon inherits when it starts. An early return leaves ready false,
  // which SetUp turns into a failure of the test.
  static void SetUpTestSuite() {
    home = std::make_unique<budgora::testing::PrivateHome>();
    daemon = std::make_unique<Child>();
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) return;
    if (!daemon->start({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                       true, true))
      return;
    // A throwaway password for the throwaway login keyring in `home`.
    daemon->write("test-only-password");
    // The daemon reads the password up to end of input, so the pipe has to be closed before it can
    // unlock the keyring.
    daemon->closeIn();
    // A started process is not yet a service: calls can reach it once it owns the bus name.
    ready = budgora::testing::waitForBusName("org.freedesktop.secrets", 60s);
  }
  // The daemon is stopped before its home is deleted, so it cannot write there during the removal.
  static void TearDownTestSuite() {
    daemon.reset();
    home.reset();
  }
  // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its daemon.
  void SetUp() override {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(bus && *bus) << "run under dbus-run-session";
    ASSERT_TRUE(ready) << "gnome-keyring-daemon did not start";
  }

  // A pointer, because constructing a PrivateHome changes the environment and must wait for
  // SetUpTestSuite.
  static inline std::unique_ptr<budgora::testing::PrivateHome> home;
  static inline std::unique_ptr<Child> daemon;
  static inline bool ready = false;

  // Two fields come from the clock, so two calls give different logins; keep the returned object
  // to compare against.
  static Credentials login(std::string access, std::string email = "") {
    Credentials c;
    c.APIURL = "https://api.example.test:8443";
    c.ClientID = "client-1";
    c.AccessToken = std::move(access);
    c.AccessExpiresAt = std::chrono::system_clock::now() + 1h;
    c.RefreshToken = "refresh-1";
    c.Email = std::move(email);
    c.StoredAt = std::chrono::system_clock::now();
    return c;
  }

  // Reads the item with a separate client, so the check does not depend on the store's own way of
  // finding and parsing it.
  std::string lookedUp(const std::string& account) {
    auto out = budgora::testing::run(
        {"secret-tool", "lookup", "service", "budgora-cli", "username", account});
    return out;
  }

  KeyringTimeouts timeouts{20s, 20s};
};

// Expects no login for this account at the start, so it has to run before the locked test, which
// saves one under the same account and leaves it there.
TEST_F(GnomeKeyringTest, SaveLoadReplaceDelete) {
  auto s = newKeyringStore("api.example.test:8443", timeouts);
  EXPECT_EQ(s->Name(), "os-keyring");

  auto none = s->Load();
  ASSERT_FALSE(none);
  EXPECT_TRUE(none.error().is(ErrNoCredentials)) << none.error().message();

  Credentials first = login("access-1", "ana@example.test");
  ASSERT_TRUE(s->Save(first));
  auto got = s->Load();
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(*got, first);
  // Stored under the service and the account, as compact JSON.
  EXPECT_EQ(lookedUp("api.example.test:8443"), first.json(false));

  // This login has no email, so a save that merged it into the old item would leave the first
  // address behind and fail the comparison.
  Credentials second = login("access-2");
  ASSERT_TRUE(s->Save(second));
  got = s->Load();
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(*got, second);
  auto items = budgora::testing::run({"secret-tool", "search", "--all", "service", "budgora-cli",
                                      "username", "api.example.test:8443"});
  // Counts the lines that begin with "secret = ", one for each item found. The loop needs a
  // newline before the match, so a match at the very start of the output is added separately.
  size_t count = 0;
  for (size_t at = 0; (at = items.find("\nsecret = ", at)) != std::string::npos; ++at) ++count;
  if (items.starts_with("secret = ")) ++count;
  EXPECT_EQ(count, 1u) << "replaced, not added: " << items;

  // Another account is another item.
  auto other = newKeyringStore("localhost:8080", timeouts);
  ASSERT_TRUE(other->Save(login("other")));

  ASSERT_TRUE(s->Delete());
  auto gone = s->Load();
  ASSERT_FALSE(gone);
  EXPECT_TRUE(gone.error().is(ErrNoCredentials));
  EXPECT_TRUE(s->Delete()) << "deleting what is not there is no error";
  // The other account shares the service name, so this shows that Delete matched on the account
  // too.
  EXPECT_EQ(other->Load()->AccessToken, "other");
}

// Plants an item that is not JSON under the attributes the store searches for, using secret-tool
// because Save would write valid JSON.
TEST_F(GnomeKeyringTest, UnreadableSecretIsReportedNotHidden) {
  Child store;
  ASSERT_TRUE(store.start({"secret-tool", "store", "--label=x", "service", "budgora-cli",
                           "username", "broken.example.test"},
                          true, true));
  store.write("not json");
  // secret-tool takes the secret up to end of input. Without this close, finish would wait for a
  // child that is itself still waiting.
  store.closeIn();
  store.finish();
  auto r = newKeyringStore("broken.example.test", timeouts)->Load();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message().starts_with("stored credentials are unreadable: "))
      << r.error().message();
}

// Last: it leaves the keyring locked.
TEST_F(GnomeKeyringTest, LockedKeyringIsAnErrorNotALogout) {
  auto s = newKeyringStore("api.example.test:8443", timeouts);
  ASSERT_TRUE(s->Save(login("kept")));
  auto locked = budgora::testing::run({"dbus-send", "--session", "--print-reply",
                                       "--dest=org.freedesktop.secrets", "/org/freedesktop/secrets",
                                       "org.freedesktop.Secret.Service.Lock",
                                       "array:objpath:/org/freedesktop/secrets/collection/login"});
  // The reply lists what was locked. Without this check a Lock that did nothing would make the
  // failures below hard to explain.
  ASSERT_NE(locked.find("/org/freedesktop/secrets/collection/login"), std::string::npos) << locked;

  // No unlock prompt can be shown here: every call fails, none reports the
  // login as absent, and each names the file store as the way out.
  auto started = std::chrono::steady_clock::now();
  auto r = s->Load();
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().is(ErrNoCredentials)) << r.error().message();
  EXPECT_NE(r.error().message().find("BUDGORA_CLI_CREDENTIAL_STORE=file"), std::string::npos)
      << r.error().message();
  // With a read bound of 20 s the call has to end within 30 s; the extra 10 s is slack for a slow
  // machine.
  EXPECT_LT(std::chrono::steady_clock::now() - started, timeouts.read + 10s);

  // Delete of an absent login succeeds, so a locked keyring must not be mistaken for an empty one
  // here.
  auto d = s->Delete();
  ASSERT_FALSE(d) << "the login is still there, so removing it did not succeed";
  EXPECT_NE(d.error().message().find("BUDGORA_CLI_CREDENTIAL_STORE=file"), std::string::npos)
      << d.error().message();

  auto sv = s->Save(login("new"));
  ASSERT_FALSE(sv);
  EXPECT_NE(sv.error().message().find("BUDGORA_CLI_CREDENTIAL_STORE=file"), std::string::npos)
      << sv.error().message();
}

}  // namespace
}  // namespace budgora::store
