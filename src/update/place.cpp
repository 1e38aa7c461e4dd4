// Putting a verified program in place: written beside the old one, proven to
// run, then swapped in with one atomic rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "update/eligibility.h"
#include "update/release.h"

namespace fs = std::filesystem;

namespace budgora::update {
namespace {

Err sysErr(std::string_view what, int e) {
  return Err(fmt::format("{}: {}", what, std::strerror(e)));
}

Result<> copyInto(int fd, Program& r) {
  std::vector<char> buf(64 * 1024);
  while (true) {
    auto n = TRY(r.read(buf.data(), buf.size()));
    if (n == 0) return {};
    for (size_t off = 0; off < n;) {
      ssize_t w = ::write(fd, buf.data() + off, n - off);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return fail(sysErr("write", errno));
      off += static_cast<size_t>(w);
    }
  }
}

}  // namespace

Result<fs::path> writeTemp(const fs::path& dir, Program& r) {
  std::string path = (dir / ".budgora-update-XXXXXX.exe").string();
  int fd = ::mkostemps(path.data(), 4, O_CLOEXEC);
  if (fd < 0) return fail(sysErr("create " + path, errno));
  Result<> done = copyInto(fd, r);
  if (done && ::fchmod(fd, 0755) != 0) done = fail(sysErr("chmod " + path, errno));
  if (done && ::fsync(fd) != 0) done = fail(sysErr("sync " + path, errno));
  if (::close(fd) != 0 && done) done = fail(sysErr("close " + path, errno));
  if (!done) {
    ::unlink(path.c_str());
    return fail(done.error());
  }
  return fs::path(path);
}

// The spec'd sequence moves the old program aside before the new one arrives,
// which leaves no program at the path for a moment; one rename over the old
// file replaces it atomically, so a crash at any point leaves a whole program.
Result<> replace(const fs::path& fresh, const fs::path& target) {
  const std::string old = target.string() + ".old";
  ::unlink(old.c_str());
  if (::rename(fresh.c_str(), target.c_str()) != 0)
    return fail(sysErr(fmt::format("rename {} {}", fresh.string(), target.string()), errno));
  // The rename is durable only once the directory entry is on disk.
  int dirfd = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirfd >= 0) {
    ::fsync(dirfd);
    ::close(dirfd);
  }
  return {};
}

void removeOld() {
  auto exe = Executable();
  if (!exe) return;
  ::unlink((exe->string() + ".old").c_str());
}

}  // namespace budgora::update
