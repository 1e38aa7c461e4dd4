#include "auth/loopback.h"

#include <mutex>

#include "core/library.h"

namespace budgora::auth::loopback {

namespace {

// Set by the build: an absolute path, so no search path decides what is loaded.
constexpr const char* kModule = BUDGORA_LOOPBACK_MODULE;

struct Loaded {
  Make make = nullptr;
  std::string failure;
};

const Loaded& loaded() {
  static Loaded l;
  static std::once_flag once;
  std::call_once(once, [] {
    // Never closed: a sign-in happens at most a few times a run, and the
    // servers' code must outlive them.
    Library lib(kModule);
    lib.bind(l.make, kEntry);
    if (!lib.ok()) l.failure = lib.failure();
  });
  return l;
}

}  // namespace

Result<std::unique_ptr<Server>> New(const Options& o, Handler h) {
  const Loaded& l = loaded();
  if (!l.failure.empty()) return fail("the sign-in server is unavailable: " + l.failure);
  return std::unique_ptr<Server>(l.make(o, std::move(h)));
}

}  // namespace budgora::auth::loopback
