// The cross-process refresh lock: an advisory flock on the lock file, tried
// without blocking every 50 ms so that the wait watches the context.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "auth/session.h"

namespace budgora::auth {
namespace {

class FD {
 public:
  explicit FD(int fd) : fd_(fd) {}
  ~FD() {
    if (fd_ >= 0) ::close(fd_);  // also releases the lock
  }
  FD(const FD&) = delete;
  FD& operator=(const FD&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

Err sysErr(const char* what, int e) { return Err(std::string(what) + ": " + std::strerror(e)); }

}  // namespace

Result<> Session::WithLock(const Context& ctx, const std::function<Result<>()>& fn) {
  const std::string prefix = "could not take the refresh lock " + LockPath;
  FD fd(::open(LockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  // A lock file that cannot be made is a local fault (a folder that cannot be
  // written), not one of the service.
  if (fd.get() < 0) return fail(Err::wrapf(store::ErrLocal, prefix, sysErr("open", errno)));

  const Context wait = ctx.withTimeout(kLockWait);
  while (true) {
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK && errno != EINTR)
      return fail(Err::wrapf(prefix, sysErr("flock", errno)));
    if (!wait.sleepFor(kLockRetry)) return fail(Err::wrapf(prefix, *wait.err()));
  }
  Result<> r = fn();
  ::flock(fd.get(), LOCK_UN);
  return r;
}

}  // namespace budgora::auth
