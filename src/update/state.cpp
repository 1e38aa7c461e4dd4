// The update state and the two advisory locks beside it, in the configuration
// directory: every read-modify-write of the state happens under its lock, and
// an installation holds the update lock from start to end.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "jsonx/jsonx.h"
#include "output/output.h"
#include "store/store.h"
#include "update/policy.h"
#include "update/release.h"

namespace fs = std::filesystem;

namespace budgora::update {
namespace {

constexpr size_t kMaxStateFile = 64 * 1024;

// Fields are read independently: a bad "last_check" keeps the epoch, which makes a check due,
// without losing "installed". Broken JSON or a document that is not an object gives the zero
// state.
State decodeState(std::string_view bytes) {
  State s;
  auto doc = jsonx::Decode(bytes);
  if (!doc || !doc->isObject()) return s;
  const jsonx::Object& o = *doc->asObject();
  if (const jsonx::Value* v = o.find("last_check"); v && v->isString())
    if (auto t = store::parseTime(*v->asString())) s.lastCheck = *t;
  if (const jsonx::Value* v = o.find("installed"); v && v->isString()) s.installed = *v->asString();
  return s;
}

// Callers must hold the state lock, because the temporary file has a fixed name that two writers
// would share. Readers take no lock and see either the old or the new file, thanks to the rename.
bool writeState(const fs::path& dir, const State& s) {
  jsonx::Object doc;
  doc.set("last_check", store::formatTime(s.lastCheck));
  if (!s.installed.empty()) doc.set("installed", s.installed);
  const std::string text = output::toJSON(doc) + "\n";
  const std::string tmp = (dir / "update-state.json.tmp").string();
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // A short write counts as a failure and is not continued, so the old state stays.
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // The system call stands before "&& ok" so that it runs even after an earlier failure. For close
  // this keeps the descriptor from leaking.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(tmp.c_str(), (dir / "update-state.json").c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

// Locks live in files of their own because writeState replaces update-state.json by rename, and a
// lock on that file would stay with the replaced one.
int openLock(const fs::path& path) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

}  // namespace

State readState(const fs::path& dir) {
  std::ifstream in(dir / "update-state.json", std::ios::binary);
  if (!in) return {};
  // The extra byte tells a file of exactly 64 KiB, which is accepted, from a longer one, which
  // reads as the zero state.
  std::string bytes(kMaxStateFile + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  if (bytes.size() > kMaxStateFile) return {};
  return decodeState(bytes);
}

bool changeState(const fs::path& dir, std::chrono::milliseconds wait,
                 const std::function<bool(State&)>& change) {
  int fd = openLock(dir / "update-state.lock");
  if (fd < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  bool locked = false;
  while (!(locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0)) {
    // Only a lock held elsewhere or an interrupting signal is worth another try. With a wait of 0
    // the deadline has passed after the first attempt, so there is no sleep.
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline)
      break;
    if (!Context::background().sleepFor(std::chrono::milliseconds(50))) break;
  }
  bool saved = false;
  if (locked) {
    // The state is read after the lock is taken, so a change that another process saved during the
    // wait is not overwritten.
    State s = readState(dir);
    if (change(s)) saved = writeState(dir, s);
  }
  ::close(fd);  // also releases the lock
  return saved;
}

RunLock::~RunLock() {
  // A moved-from RunLock holds -1 and closes nothing, so the lock is released once, by its last
  // owner.
  if (fd_ >= 0) ::close(fd_);
}

Result<RunLock> lockRun(const fs::path& dir) {
  const fs::path path = dir / "update.lock";
  int fd = openLock(path);
  if (fd < 0) return fail(path.string() + ": " + std::strerror(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // close may overwrite errno, so the value is kept first.
    int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) return fail(Err::of(ErrUpdateRunning));
    return fail(path.string() + ": " + std::strerror(e));
  }
  return RunLock(fd);
}

bool checkDue(SysTime last, SysTime now) {
  auto d = now - last;
  // A check 23 hours ago is not due, and one 24 hours ago is. A last check up to an hour in the
  // future is put down to a small clock change, but one two hours ahead is due, so a wrong clock
  // cannot block checks for long.
  return !(d >= -std::chrono::hours(1) && d < std::chrono::hours(24));
}

}  // namespace budgora::update
