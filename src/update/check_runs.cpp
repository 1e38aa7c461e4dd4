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

// The candidate leads a session and process group of its own: ending the
// group ends whatever it started too, so nothing of an untrusted program
// outlives its check.
void endGroup(pid_t leader) { ::kill(-leader, SIGKILL); }

// Reads the candidate's output while it runs, bounded. Once the candidate has
// ended, what it started is ended too (it may hold the output open), and the
// rest of the output is read. The candidate's wait status, or the failure.
Result<int> runToEnd(const Context& ctx, pid_t pid, int fd, std::string& out) {
  char buf[4096];
  bool open = true, ended = false;
  int status = 0;
  while (open || !ended) {
    if (!ended) {
      const pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid) {
        ended = true;
        endGroup(pid);
      } else if (r < 0 && errno != EINTR) {
        endGroup(pid);
        return fail(std::strerror(errno));
      }
    }
    if (ctx.done()) {
      endGroup(pid);
      if (!ended) ::waitpid(pid, &status, 0);
      return fail(fmt::format("it did not answer within {} seconds", kRunLimit.count()));
    }
    if (!open) {
      ctx.sleepFor(std::chrono::milliseconds(10));
      continue;
    }
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, 10);
    if (r < 0 && errno != EINTR) open = false;
    if (r <= 0) continue;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      open = false;
      continue;
    }
    if (out.size() < kMaxOutput) out.append(buf, static_cast<size_t>(n));
  }
  return status;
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
  const int status = TRY(runToEnd(ctx, *pid, out.fd[0], text));
  if (WIFSIGNALED(status)) return fail(fmt::format("killed by signal {}", WTERMSIG(status)));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return fail(fmt::format("exit status {}", WEXITSTATUS(status)));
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
    return fail(Err::of(ErrRejected, fmt::format("the new binary reports version {}, expected {}",
                                                 quote(reported), version)));
  return {};
}

}  // namespace budgora::update
