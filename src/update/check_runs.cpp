// Proving a downloaded program before it replaces the running one: it must
// start, end well within the time limit and report the expected version.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fmt/format.h>

#include "core/quote.h"
#include "jsonx/jsonx.h"
#include "update/eligibility.h"
#include "update/process.h"
#include "update/release.h"

namespace budgora::update {
namespace {

constexpr auto kRunLimit = std::chrono::seconds(30);
constexpr size_t kMaxOutput = 64 * 1024;

struct Pipe {
  int fd[2] = {-1, -1};
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
};

// Reads the child's output until it closes it, the output passes its bound or
// the context ends; false when it did not end in time.
bool readAll(const Context& ctx, int fd, std::string& out) {
  char buf[4096];
  while (!ctx.done()) {
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, 50);
    if (r < 0 && errno != EINTR) return true;
    if (r <= 0) continue;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    if (out.size() < kMaxOutput) out.append(buf, static_cast<size_t>(n));
  }
  return false;
}

Result<int> reap(const Context& ctx, pid_t pid) {
  int status = 0;
  while (true) {
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0 && errno != EINTR) return fail(std::strerror(errno));
    if (ctx.done()) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return fail(fmt::format("it did not answer within {} seconds", kRunLimit.count()));
    }
    ctx.sleepFor(std::chrono::milliseconds(10));
  }
}

Result<std::string> runVersion(const Context& ctx, const std::filesystem::path& path) {
  Pipe out;
  if (::pipe2(out.fd, O_CLOEXEC) != 0) return fail(std::strerror(errno));
  int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  auto pid = startProgram(path.string(), {"version", "--json"}, environWith(NoAutoUpdateEnv, "1"),
                          out.fd[1], devnull);
  if (devnull >= 0) ::close(devnull);
  ::close(out.fd[1]);
  out.fd[1] = -1;
  if (!pid) return fail(pid.error());
  std::string text;
  readAll(ctx, out.fd[0], text);
  auto status = reap(ctx, *pid);
  if (!status) return fail(status.error());
  if (WIFSIGNALED(*status)) return fail(fmt::format("killed by signal {}", WTERMSIG(*status)));
  if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
    return fail(fmt::format("exit status {}", WEXITSTATUS(*status)));
  return text;
}

}  // namespace

Result<> checkRuns(const Context& ctx, const std::filesystem::path& path,
                   std::string_view version) {
  auto out = runVersion(ctx.withTimeout(kRunLimit), path);
  if (!out) return fail(Err::wrapf("the new binary does not run", out.error()));
  std::string reported;
  if (auto doc = jsonx::Decode(*out); doc && doc->isObject())
    if (const jsonx::Value* v = doc->asObject()->find("version"); v && v->isString())
      reported = *v->asString();
  if (reported != version)
    return fail(
        fmt::format("the new binary reports version {}, expected {}", quote(reported), version));
  return {};
}

}  // namespace budgora::update
