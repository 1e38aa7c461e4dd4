// What agents hand the direct commands (a body, an argument object, a batch),
// read whole but within a bound: endless input (/dev/zero, a stream that never
// closes) fails fast instead of growing until memory runs out.
#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>
#include <cstring>

#include "cmd/api/api.h"

namespace budgora::cmd {

namespace {

constexpr size_t kChunk = 1 << 16;

std::string tooLarge(std::string_view what, size_t most) {
  return fmt::format("{} is larger than {} MiB", what, most >> 20);
}

}  // namespace

Result<std::string> readAll(std::istream* in, size_t most) {
  if (!in) return fail("no standard input");
  std::string s;
  char buf[kChunk];
  while (*in) {
    in->read(buf, sizeof buf);
    const size_t n = size_t(in->gcount());
    if (n > most - s.size()) return fail(tooLarge("the input", most));
    s.append(buf, n);
  }
  if (in->bad()) return fail("read error");
  return s;
}

Result<std::string> readFile(const std::string& path, size_t most) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("open " + path + ": " + std::strerror(errno));
  std::string s;
  char buf[kChunk];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      return fail("read " + path + ": " + std::strerror(e));
    }
    if (n == 0) break;
    if (size_t(n) > most - s.size()) {
      ::close(fd);
      return fail(tooLarge(path, most));
    }
    s.append(buf, size_t(n));
  }
  ::close(fd);
  return s;
}

}  // namespace budgora::cmd
