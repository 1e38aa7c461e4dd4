// Without a session bus the keyring store reports "no OS keyring" and never
// starts a bus of its own: it does not even load libsecret.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "keyring/keyring_env.h"
#include "store/store.h"

namespace budgora::store {
namespace {

Result<> loaded(const Result<Credentials>& r) {
  if (!r) return fail(r.error());
  return {};
}

bool libsecretLoaded() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream s;
  s << maps.rdbuf();
  return s.str().find("libsecret") != std::string::npos;
}

Credentials login() {
  Credentials c;
  c.AccessToken = "access";
  c.RefreshToken = "refresh";
  return c;
}

// Declared first: gtest runs a binary's tests in order, and the next test
// loads libsecret on purpose.
TEST(NoBusTest, OpeningAndUsingTheStoreLoadsNothing) {
  budgora::testing::PrivateHome home;  // an XDG_RUNTIME_DIR without a bus socket
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::unsetenv("BUDGORA_CLI_CREDENTIAL_STORE");
  ASSERT_FALSE(libsecretLoaded());
  std::ostringstream warn;
  auto s = Open("https://api.example.test", warn);
  ASSERT_TRUE(s) << s.error().message();
  auto r = (*s)->Load();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is(ErrNoKeyring)) << r.error().message();
  EXPECT_EQ(r.error().message(),
            "no OS keyring available: no D-Bus session bus (DBUS_SESSION_BUS_ADDRESS is not set)");
  EXPECT_TRUE((*s)->Save(login()).error().is(ErrNoKeyring));
  EXPECT_TRUE((*s)->Delete().error().is(ErrNoKeyring));
  EXPECT_FALSE(libsecretLoaded());
}

TEST(NoBusTest, UnreachableBusIsNoKeyring) {
  budgora::testing::PrivateHome home;
  auto sock = home.root / "run" / "no-such-bus";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + sock.string()).c_str(), 1);
  auto s =
      newKeyringStore("api.example.test", {std::chrono::seconds(20), std::chrono::seconds(20)});
  for (auto r : {loaded(s->Load()), s->Save(login()), s->Delete()}) {
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().is(ErrNoKeyring)) << r.error().message();
    EXPECT_TRUE(r.error().message().starts_with("no OS keyring available: "))
        << r.error().message();
  }
}

}  // namespace
}  // namespace budgora::store
