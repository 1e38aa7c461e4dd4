// The check before a command: a few file operations, lock attempts that never
// wait, and at most once a day a detached updater. Nothing here may change
// what the user's command prints or how it ends.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "store/store.h"
#include "ui/ui.h"
#include "update/eligibility.h"
#include "update/policy.h"
#include "update/process.h"
#include "update/release.h"

namespace fs = std::filesystem;

namespace budgora::update {
namespace {

// A failed fstat counts as no terminal, so the notice is then withheld.
bool terminal(int fd) {
  struct stat st {};
  return fd >= 0 && ::isatty(fd) && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
}

// The mark is cleared before anything is printed, and only the process whose callback cleared it
// prints. Two commands starting together therefore show one notice.
void notice(std::string_view version, const fs::path& dir, std::ostream& err, int errFd) {
  bool cleared = changeState(dir, std::chrono::milliseconds(0), [&](State& s) {
    // The state is compared again here because another command may have cleared the mark since
    // Background read it.
    if (s.installed != version) return false;
    s.installed.clear();
    return true;
  });
  if (!cleared) return;
  ui::Term t = ui::New(err, errFd);
  if (t.Color)
    t.Println(t.Success("budgora was updated to " + t.Bold(version)));
  else
    t.Write(fmt::format("budgora: updated to {}\n", version));
  t.Flush();
}

bool debugOn() {
  const char* d = std::getenv(std::string(kDebugEnv).c_str());
  return d && *d;
}

}  // namespace

// The child's output and errors share one log, emptied at each start. O_NOFOLLOW makes the open
// fail if the log's name is a symbolic link.
Result<int> spawn(const fs::path& dir) {
  auto exe = TRY(Executable());
  const fs::path log = dir / "update.log";
  int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail(log.string() + ": " + std::strerror(errno));
  auto pid = startProgram(exe.string(), {"__self-update"}, currentEnviron(), fd, fd);
  ::close(fd);
  if (!pid) return fail(pid.error());
  return *pid;
}

void Background(std::string_view version, bool quiet, std::ostream& err, int errFd) {
  if (!versionOff(version).empty()) return;
  removeOld();
  auto dir = store::ConfigDir();
  if (!dir) return;
  State s = readState(*dir);
  // A quiet run or one without a terminal leaves the mark in place for a later command to
  // announce.
  if (!s.installed.empty() && s.installed == version && !quiet && terminal(errFd))
    notice(version, *dir, err, errFd);
  const auto now = std::chrono::system_clock::now();
  if (!checkDue(s.lastCheck, now)) return;
  // The due time is tested again inside the change, so of several commands that passed the first
  // test only one claims the check. The time is stored before the updater starts, so a failed
  // start is not retried until the next check is due.
  bool claimed = changeState(*dir, std::chrono::milliseconds(0), [&](State& st) {
    if (!checkDue(st.lastCheck, now)) return false;
    st.lastCheck = now;
    return true;
  });
  // Status comes last because it may create and delete a probe file beside the program.
  if (!claimed || Status(version) != "on") return;
  auto pid = spawn(*dir);
  if (!debugOn()) return;
  if (!pid)
    err << fmt::format("debug: could not start the background update check: {}\n",
                       pid.error().message());
  else
    err << fmt::format("debug: started the background update check (pid {}, log {})\n", *pid,
                       (*dir / "update.log").string());
  err.flush();
}

}  // namespace budgora::update
