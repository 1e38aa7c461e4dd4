// The development store: the record in a 0600 file, replaced whole through a
// temporary file and a rename so that a reader never sees half a record.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "store/store.h"

namespace budgora::store {

namespace fs = std::filesystem;

namespace {

// A login record is a few hundred bytes; anything far larger is not one, and
// is not read into memory whole.
constexpr off_t kMaxRecord = 1 << 20;

Err sysErr(const char* op, const fs::path& p, int err) {
  return Err::of(ErrLocal, std::string(op) + " " + p.string() + ": " + std::strerror(err));
}

Err damaged(const fs::path& p, std::string why) {
  return Err::wrapf(ErrUnreadable, ErrUnreadable.text, Err(p.string() + ": " + std::move(why)));
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

class fileStore final : public Store {
 public:
  explicit fileStore(fs::path p) : path_(std::move(p)) {}

  // An empty directory left in place of the file goes too (it is damage, and
  // it would block every later save); one with something in it is kept.
  Result<> Delete() override {
    // A record a cut-off save left beside the file goes with it.
    if (::unlink(tmp().c_str()) != 0 && errno != ENOENT)
      return fail(sysErr("remove", tmp(), errno));
    if (::unlink(path_.c_str()) == 0 || errno == ENOENT) return {};
    if (errno != EISDIR && errno != EPERM) return fail(sysErr("remove", path_, errno));
    const int unlinkErr = errno;
    struct stat st {};
    if (::lstat(path_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return fail(sysErr("remove", path_, unlinkErr));
    if (::rmdir(path_.c_str()) != 0 && errno != ENOENT) return fail(sysErr("remove", path_, errno));
    return {};
  }

  Result<Credentials> Load() override { return read(path_); }

  bool Interrupted() const override {
    struct stat st {};
    return ::lstat(tmp().c_str(), &st) == 0;
  }

  Result<> Recover() override {
    const fs::path t = tmp();
    auto next = read(t);
    bool finish = next.has_value();
    if (finish) {
      auto stored = read(path_);
      if (stored)
        finish =
            stored->APIURL == next->APIURL && (next->StoredAt > stored->StoredAt ||
                                               (next->StoredAt == stored->StoredAt &&
                                                next->AccessExpiresAt > stored->AccessExpiresAt));
      else
        finish = stored.error().is(ErrNoCredentials) || stored.error().is(ErrUnreadable);
    }
    if (finish) {
      if (::rename(t.c_str(), path_.c_str()) != 0) return fail(sysErr("rename", t, errno));
      return {};
    }
    if (::unlink(t.c_str()) != 0 && errno != ENOENT) return fail(sysErr("remove", t, errno));
    return {};
  }

  std::string Name() const override { return "file (" + path_.string() + ")"; }

  Result<> Save(const Credentials& c) override {
    const fs::path tmp = this->tmp();
    auto failed = [&](const char* op, int err) {
      ::unlink(tmp.c_str());
      return fail(sysErr(op, tmp, err));
    };
    // Whatever lies at the temporary name (a leftover, a link) is replaced,
    // never written through.
    if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) return fail(sysErr("remove", tmp, errno));
    Fd f{::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
    if (f.fd < 0) return fail(sysErr("open", tmp, errno));
    // The umask may have taken more than asked for; set exactly 0600.
    if (::fchmod(f.fd, 0600) != 0) return failed("chmod", errno);
    const std::string data = c.json(true);
    for (size_t done = 0; done < data.size();) {
      ssize_t n = ::write(f.fd, data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return failed("write", errno);
      done += static_cast<size_t>(n);
    }
    if (::fsync(f.fd) != 0) return failed("sync", errno);
    int fd = f.fd;
    f.fd = -1;
    if (::close(fd) != 0) return failed("close", errno);
    if (::rename(tmp.c_str(), path_.c_str()) != 0) return failed("rename", errno);
    return {};
  }

 private:
  fs::path tmp() const { return path_.string() + ".tmp"; }

  // One record file; never through a link (O_NOFOLLOW) for the temporary one.
  static Result<Credentials> read(const fs::path& path) {
    // Non-blocking, so that a FIFO put in place of the file cannot hang the run.
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW)};
    if (f.fd < 0) {
      if (errno == ENOENT) return fail(Err::of(ErrNoCredentials));
      return fail(sysErr("open", path, errno));
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) return fail(sysErr("stat", path, errno));
    if (S_ISDIR(st.st_mode)) return fail(damaged(path, "a directory, not a file"));
    if (!S_ISREG(st.st_mode)) return fail(damaged(path, "not a regular file"));
    if (st.st_size > kMaxRecord) return fail(damaged(path, "far too large for a login record"));
    std::string data;
    char buf[8192];
    for (;;) {
      ssize_t n = ::read(f.fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail(sysErr("read", path, errno));
      if (n == 0) break;
      data.append(buf, static_cast<size_t>(n));
      if (data.size() > static_cast<size_t>(kMaxRecord))
        return fail(damaged(path, "far too large for a login record"));
    }
    return decode(data, path.string());
  }

  fs::path path_;
};

}  // namespace

std::shared_ptr<Store> newFileStore(fs::path path) {
  return std::make_shared<fileStore>(std::move(path));
}

}  // namespace budgora::store
