#include "auth/loopback.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/library.h"

// The module's bytes, from loopback_blob.S.
extern "C" const unsigned char budgora_loopback_blob[];
extern "C" const unsigned char budgora_loopback_blob_end[];

namespace budgora::auth::loopback {

namespace {

// The module is part of the program itself, so nothing on disk or in the
// environment decides what is loaded: its bytes go into an anonymous memory
// file that only this process can reach, and the loader opens that. The
// descriptor stays open for the rest of the run, as the module does.
Result<std::string> moduleFile() {
  const int fd = ::memfd_create("budgora-loopback", MFD_CLOEXEC);
  if (fd < 0) return fail(std::string("memfd_create: ") + std::strerror(errno));
  const unsigned char* p = budgora_loopback_blob;
  while (p < budgora_loopback_blob_end) {
    const ssize_t n = ::write(fd, p, size_t(budgora_loopback_blob_end - p));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int e = errno;
      ::close(fd);
      return fail(std::string("writing the module: ") + std::strerror(e));
    }
    p += n;
  }
  return "/proc/self/fd/" + std::to_string(fd);
}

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
    auto path = moduleFile();
    if (!path) {
      l.failure = path.error().message();
      return;
    }
    Library lib(path->c_str());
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
