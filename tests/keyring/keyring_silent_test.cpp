// A Secret Service that never replies must not hang the program: every call
// ends after its bound (or at an interrupt) with an error that names the file
// store. ctest starts this program under its own dbus-run-session.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "core/context.h"
#include "keyring/child.h"
#include "keyring/keyring_env.h"
#include "store/store.h"

namespace budgora::store {
namespace {

Result<> loaded(const Result<Credentials>& r) {
  if (!r) return fail(r.error());
  return {};
}

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class SilentServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(bus && *bus) << "run under dbus-run-session";
    ASSERT_TRUE(standIn.start({SILENT_SECRETS}, false, true));
    auto line = standIn.readLine(60s);
    ASSERT_EQ(line.value_or("(nothing)"), "ready");
  }

  static Credentials login() {
    Credentials c;
    c.AccessToken = "access";
    c.RefreshToken = "refresh";
    return c;
  }

  budgora::testing::PrivateHome home;
  budgora::testing::Child standIn;
};

TEST_F(SilentServiceTest, EveryCallEndsAfterItsBound) {
  const KeyringTimeouts t{1500ms, 2500ms};
  auto s = newKeyringStore("api.example.test", t);
  struct Case {
    const char* what;
    std::function<Result<>()> call;
    std::chrono::milliseconds bound;
  };
  const Case cases[] = {
      {"load", [&]() -> Result<> { return loaded(s->Load()); }, t.read},
      {"save", [&] { return s->Save(login()); }, t.write},
      {"delete", [&] { return s->Delete(); }, t.write},
  };
  for (const auto& c : cases) {
    auto started = Clock::now();
    auto r = c.call();
    auto took = Clock::now() - started;
    ASSERT_FALSE(r) << c.what;
    EXPECT_TRUE(r.error().is(ErrKeyringTimeout)) << c.what << ": " << r.error().message();
    EXPECT_FALSE(r.error().is(ErrNoKeyring)) << c.what;
    EXPECT_NE(r.error().message().find("BUDGORA_CLI_CREDENTIAL_STORE=file"), std::string::npos)
        << r.error().message();
    EXPECT_GE(took, c.bound) << c.what;
    // The bound plus at most a second of grace for the cancelled call; the rest
    // is slack for a loaded machine.
    EXPECT_LT(took, c.bound + 10s) << c.what;
  }
  auto r = s->Load();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(),
            "keyring: the OS keyring did not answer within 1500 ms while reading the login (it "
            "may be locked with no way to ask for its password); to keep the login in a file "
            "instead, set BUDGORA_CLI_CREDENTIAL_STORE=file");
}

TEST_F(SilentServiceTest, InterruptEndsTheWait) {
  auto s = newKeyringStore("api.example.test", {60s, 60s});
  std::thread interrupter([] {
    // Lands while the call waits (or before it: the outcome is the same).
    std::this_thread::sleep_for(300ms);
    Context::setInterruptedForTest(true);
  });
  auto started = Clock::now();
  auto r = s->Load();
  auto took = Clock::now() - started;
  interrupter.join();
  Context::setInterruptedForTest(false);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is(ErrCanceled)) << r.error().message();
  EXPECT_LT(took, 20s);
}

}  // namespace
}  // namespace budgora::store
