// The login in the desktop keyring (Secret Service over D-Bus). Every call
// runs on a worker thread and the caller waits with a deadline: a keyring that
// is locked with no way to ask for its password, or a Secret Service that
// never replies, must not hang the program.
#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "core/context.h"
#include "store/secret.h"
#include "store/store.h"

namespace budgora::store {

namespace {

using namespace std::chrono_literals;

// Never starts a bus: without an address, or with only a way to launch one,
// there is no keyring to talk to. GLib itself would fall back to autolaunch.
Result<> sessionBus() {
  const char* addr = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (addr && *addr) {
    if (std::string_view(addr).starts_with("autolaunch:"))
      return fail(
          keyringError(Err("no D-Bus session bus (DBUS_SESSION_BUS_ADDRESS asks to launch one)")));
    return {};
  }
  if (const char* rt = std::getenv("XDG_RUNTIME_DIR"); rt && *rt) {
    struct stat st {};
    std::string sock = std::string(rt) + "/bus";
    if (::stat(sock.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return {};
  }
  return fail(keyringError(Err("no D-Bus session bus (DBUS_SESSION_BUS_ADDRESS is not set)")));
}

std::string spoken(std::chrono::milliseconds d) {
  if (d.count() % 1000 == 0) {
    auto s = d.count() / 1000;
    return std::to_string(s) + (s == 1 ? " second" : " seconds");
  }
  return std::to_string(d.count()) + " ms";
}

// Runs `call` on a worker and waits at most `limit` (or until an interrupt).
// When the wait ends first the call is cancelled; a worker that still does not
// return is left behind rather than waited for.
template <class T>
Result<T> bounded(std::chrono::milliseconds limit, const char* what,
                  std::function<Result<T>(secret::Cancellable&)> call) {
  TRY(sessionBus());
  if (auto r = secret::load(); !r) return fail(keyringError(r.error()));

  struct Shared {
    secret::Cancellable cancellable;
    std::mutex mu;
    std::condition_variable cv;
    std::optional<Result<T>> result;
  };
  auto sh = std::make_shared<Shared>();
  try {
    std::thread([sh, call = std::move(call)] {
      Result<T> r = call(sh->cancellable);
      std::lock_guard l(sh->mu);
      sh->result.emplace(std::move(r));
      sh->cv.notify_all();
    }).detach();
  } catch (const std::exception& e) {
    return fail(std::string("keyring: cannot start a worker: ") + e.what());
  }

  const Context ctx = Context::interruptible().withTimeout(limit);
  std::unique_lock l(sh->mu);
  while (!sh->result && !ctx.done()) sh->cv.wait_for(l, 20ms);
  if (!sh->result) {
    l.unlock();
    sh->cancellable.cancel();
    l.lock();
    sh->cv.wait_for(l, 1s, [&] { return sh->result.has_value(); });
    if (!sh->result || !*sh->result) {
      if (ctx.cancelled()) return fail(Err::wrapf("keyring", Err::of(ErrCanceled)));
      return fail(Err::of(
          ErrKeyringTimeout,
          std::string("keyring: ") + ErrKeyringTimeout.text + " within " + spoken(limit) +
              " while " + what +
              " (it may be locked with no way to ask for its password); to keep the login in a "
              "file instead, set BUDGORA_CLI_CREDENTIAL_STORE=file"));
    }
  }
  Result<T> r = std::move(*sh->result);
  if (!r) return fail(keyringError(r.error()));
  return r;
}

const Sentinel ErrKeyringLocked{"the OS keyring is locked"};

// The text for a keyring that stayed locked (its unlock prompt was dismissed or
// could not be shown): the item is there, but out of reach.
Err lockedHint(Err e, const char* verb) {
  if (!e.is(ErrKeyringLocked)) return e;
  return Err::wrap(std::string("keyring: cannot ") + verb +
                       " the login: the OS keyring is locked and could not be unlocked; unlock "
                       "it, or set BUDGORA_CLI_CREDENTIAL_STORE=file to keep the login in a file "
                       "instead",
                   std::move(e));
}

class keyringStore final : public Store {
 public:
  keyringStore(std::string account, KeyringTimeouts t) : account_(std::move(account)), t_(t) {}

  Result<> Delete() override {
    auto r =
        bounded<void>(t_.write, "removing the login",
                      [service = std::string(kService), account = account_](auto& c) -> Result<> {
                        auto removed = TRY(secret::clear(service, account, c));
                        if (removed) return {};
                        auto there = TRY(secret::exists(service, account, c));
                        if (there) return fail(Err::of(ErrKeyringLocked));
                        return {};
                      });
    if (!r) return fail(lockedHint(r.error(), "remove"));
    return {};
  }

  Result<Credentials> Load() override {
    using Found = std::optional<std::string>;
    auto r = bounded<Found>(
        t_.read, "reading the login",
        [service = std::string(kService), account = account_](auto& c) -> Result<Found> {
          auto pw = secret::lookup(service, account, c);
          if (!pw || *pw) return pw;
          // libsecret answers "nothing" also when the item is
          // there but its keyring stayed locked.
          auto there = TRY(secret::exists(service, account, c));
          if (there) return fail(Err::of(ErrKeyringLocked));
          return pw;
        });
    if (!r) return fail(lockedHint(r.error(), "read"));
    if (!*r) return fail(Err::of(ErrNoCredentials));
    return decode(**r);
  }

  std::string Name() const override { return "os-keyring"; }

  Result<> Save(const Credentials& c) override {
    auto r = bounded<void>(
        t_.write, "storing the login",
        [service = std::string(kService), account = account_,
         secret = c.json(false)](auto& cancel) {
          auto r = secret::store(service, account, "Budgora CLI login (" + account + ")", secret,
                                 cancel);
          // "Cannot create an item in a locked collection".
          if (!r && r.error().message().find("locked") != std::string::npos)
            return Result<>(fail(Err::wrap(r.error().message(), Err::of(ErrKeyringLocked))));
          return r;
        });
    if (!r) return fail(lockedHint(r.error(), "store"));
    return {};
  }

 private:
  std::string account_;
  KeyringTimeouts t_;
};

}  // namespace

std::shared_ptr<Store> newKeyringStore(std::string account, KeyringTimeouts timeouts) {
  return std::make_shared<keyringStore>(std::move(account), timeouts);
}

}  // namespace budgora::store
