/*
 * Runs a program on a new pseudo-terminal and collects its output and exit status. Spawn prepares
 * everything the child needs, forks, and returns once the program has started or failed to; Run
 * adds the input and the wait. Output reaches out_ through pump, which Write, ReadUntil and Wait
 * call while they wait, so a child with much to say does not stall on a full buffer. A descriptor
 * of -1 means closed, and reaped_ guards the pid, which must not be signalled once its status has
 * been collected.
 */
#include "support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

extern char** environ;

namespace budgora::testpty {
namespace {

using Clock = std::chrono::steady_clock;

// Closes on scope exit unless released.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  // Gives up ownership: the destructor then finds -1 and closes nothing.
  int release() { return std::exchange(fd, -1); }
};

// Reads errno, so call it straight after the failing call. In a return statement it runs before
// the Fd destructors, whose close could change errno.
std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// "PATH=/bin" gives "PATH"; an entry without '=' is returned whole.
std::string nameOf(std::string_view entry) { return std::string(entry.substr(0, entry.find('='))); }

// Entries of o.env replace inherited ones of the same name, which are left out rather than kept as
// duplicates. unsetEnv filters the inherited entries but not o.env.
std::vector<std::string> buildEnv(const Options& o) {
  std::vector<std::string> names;
  for (const std::string& u : o.unsetEnv) names.push_back(u);
  for (const std::string& e : o.env) names.push_back(nameOf(e));
  std::vector<std::string> env;
  if (o.inheritEnv) {
    for (char** p = environ; p && *p; ++p) {
      if (std::find(names.begin(), names.end(), nameOf(*p)) == names.end()) env.emplace_back(*p);
    }
  }
  for (const std::string& e : o.env) env.push_back(e);
  return env;
}

// The regular-file test matters because a directory can also pass the X_OK check.
bool executable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Searches the PATH the child will get, not the parent's, because execve does no search itself. A
// name with a slash is returned unchecked, and a wrong one shows up as an execve error.
std::expected<std::string, std::string> resolve(const std::string& prog,
                                                const std::vector<std::string>& env) {
  if (prog.find('/') != std::string::npos) return prog;
  std::string path = "/usr/local/bin:/usr/bin:/bin";
  for (const std::string& e : env) {
    if (e.starts_with("PATH=")) path = e.substr(5);
  }
  std::size_t start = 0;
  // The <= keeps a trailing empty entry, which means the current directory: for "/bin:" (size 5)
  // the second round has start 5 and end 5 and tries ".".
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    const std::string dir = end > start ? path.substr(start, end - start) : ".";
    const std::string candidate = dir + "/" + prog;
    if (executable(candidate)) return candidate;
    start = end + 1;
  }
  return std::unexpected("program not found in PATH: " + prog);
}

bool setFlag(int fd, int getCmd, int setCmd, int flag) {
  const int flags = ::fcntl(fd, getCmd);
  return flags >= 0 && ::fcntl(fd, setCmd, flags | flag) == 0;
}

[[noreturn]] void childFailed(int errPipe) {
  // Saved first, because write may change errno. The parent reads this value in Spawn to build its
  // message.
  const int e = errno;
  (void)!::write(errPipe, &e, sizeof e);
  ::_exit(127);
}

// Only async-signal-safe calls from here on: the parent may have other threads.
[[noreturn]] void child(int slave, int outFd, int errPipe, const char* path, char* const* argv,
                        char* const* envp, const char* cwd) {
  auto fail = [errPipe] { childFailed(errPipe); };
  // The order matters: only a session leader without a controlling terminal can take one, and
  // setsid makes the child such a leader.
  if (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) < 0) fail();
  if (::dup2(slave, 0) < 0 || ::dup2(outFd, 1) < 0 || ::dup2(slave, 2) < 0) fail();
  // Ignored signals and the blocked mask survive execve, so both are reset; otherwise the program
  // could start deaf to Ctrl-C.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGCHLD, SIGHUP, SIGWINCH}) {
    ::sigaction(sig, &dfl, nullptr);
  }
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (cwd && ::chdir(cwd) < 0) fail();
  ::execve(path, argv, envp);
  // Reached only if execve failed, since on success it does not return.
  childFailed(errPipe);
}

}  // namespace

std::expected<Pty, std::string> Pty::Spawn(const Options& o) {
  if (o.argv.empty()) return std::unexpected("no program given");
  const std::vector<std::string> env = buildEnv(o);
  auto path = resolve(o.argv[0], env);
  if (!path) return std::unexpected(path.error());

  // These arrays point into o.argv and env, which outlive the fork. They are built before it
  // because allocating is not async-signal-safe.
  std::vector<char*> argv;
  for (const std::string& a : o.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  winsize ws{};
  ws.ws_row = o.rows;
  ws.ws_col = o.cols;
  int m = -1;
  int s = -1;
  if (::openpty(&m, &s, nullptr, nullptr, &ws) < 0) return std::unexpected(errnoText("openpty"));
  Fd master(m);
  Fd slave(s);
  // Close-on-exec keeps the program from inheriting stray terminal descriptors. The master is
  // non-blocking so that pump can read until nothing is left.
  if (!setFlag(m, F_GETFD, F_SETFD, FD_CLOEXEC) || !setFlag(s, F_GETFD, F_SETFD, FD_CLOEXEC) ||
      !setFlag(m, F_GETFL, F_SETFL, O_NONBLOCK)) {
    return std::unexpected(errnoText("fcntl"));
  }
  termios tio{};
  if (::tcgetattr(s, &tio) < 0) return std::unexpected(errnoText("tcgetattr"));
  // With echo off, typed input does not show up in the output; with ONLCR off, "\n" is not turned
  // into "\r\n".
  if (!o.echo) tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
  if (!o.translateNewlines) tio.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  if (::tcsetattr(s, TCSANOW, &tio) < 0) return std::unexpected(errnoText("tcsetattr"));

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) < 0) return std::unexpected(errnoText("pipe"));
  Fd errRead(fds[0]);
  Fd errWrite(fds[1]);
  Fd outRead;
  Fd outWrite;
  if (o.separateStdout) {
    if (::pipe2(fds, O_CLOEXEC) < 0) return std::unexpected(errnoText("pipe"));
    outRead.fd = fds[0];
    outWrite.fd = fds[1];
    if (!setFlag(outRead.fd, F_GETFL, F_SETFL, O_NONBLOCK))
      return std::unexpected(errnoText("fcntl"));
  }

  const pid_t pid = ::fork();
  if (pid < 0) return std::unexpected(errnoText("fork"));
  if (pid == 0) {
    child(slave.fd, o.separateStdout ? outWrite.fd : slave.fd, errWrite.fd, path->c_str(),
          argv.data(), envp.data(), o.cwd.empty() ? nullptr : o.cwd.c_str());
  }

  Pty p;
  p.pid_ = pid;
  p.master_ = master.release();
  p.stdoutPipe_ = outRead.release();
  // Close the parent's copies so that end of output is seen when the child exits.
  ::close(slave.release());
  ::close(outWrite.release());
  ::close(errWrite.release());

  int childErr = 0;
  ssize_t n;
  do {
    // A successful execve closes the last write end, so read returns 0; a failed start delivers
    // one int holding errno. This relies on the parent having closed its own copy, or the read
    // would never end.
    n = ::read(errRead.fd, &childErr, sizeof childErr);
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(sizeof childErr)) {
    p.reap(true);
    return std::unexpected("cannot start " + *path + ": " + std::strerror(childErr));
  }
  return p;
}

// The source is left with pid -1 and marked as reaped, so its destructor neither kills nor waits
// for the child that has moved.
Pty::Pty(Pty&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      master_(std::exchange(other.master_, -1)),
      stdoutPipe_(std::exchange(other.stdoutPipe_, -1)),
      reaped_(std::exchange(other.reaped_, true)),
      out_(std::move(other.out_)) {}

Pty& Pty::operator=(Pty&& other) noexcept {
  if (this != &other) {
    // The child owned so far has to be ended before its pid is overwritten, or nobody could reap
    // it.
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      reap(true);
    }
    closeFds();
    pid_ = std::exchange(other.pid_, -1);
    master_ = std::exchange(other.master_, -1);
    stdoutPipe_ = std::exchange(other.stdoutPipe_, -1);
    reaped_ = std::exchange(other.reaped_, true);
    out_ = std::move(other.out_);
  }
  return *this;
}

Pty::~Pty() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    reap(true);
  }
  closeFds();
}

void Pty::closeFds() {
  if (master_ >= 0) ::close(std::exchange(master_, -1));
  if (stdoutPipe_ >= 0) ::close(std::exchange(stdoutPipe_, -1));
}

void Pty::reap(bool block) {
  if (pid_ <= 0 || reaped_) return;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  // Zero means still running; that and an error leave the state as it was.
  if (r != pid_) return;
  reaped_ = true;
  if (WIFEXITED(status)) {
    out_.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    out_.signal = WTERMSIG(status);
    // Follows the shell convention: SIGKILL is 9, so the exit code is 137.
    out_.exitCode = 128 + out_.signal;
  }
}

// Waits up to waitMs, then moves everything readable into out_. Returns true if bytes arrived or a
// stream ended, false if nothing happened.
bool Pty::pump(int waitMs) {
  pollfd pfds[2];
  // Points at the members themselves, so closing a stream at its end also sets the right member to
  // -1.
  int* owners[2];
  nfds_t n = 0;
  for (int* fd : {&master_, &stdoutPipe_}) {
    if (*fd < 0) continue;
    pfds[n] = {*fd, POLLIN, 0};
    owners[n++] = fd;
  }
  if (n == 0) {
    if (waitMs > 0) ::poll(nullptr, 0, waitMs);  // nothing to read; pace the caller's loop
    return false;
  }
  const int ready = ::poll(pfds, n, std::max(0, waitMs));
  if (ready <= 0) return false;
  bool progressed = false;
  char buf[8192];
  for (nfds_t i = 0; i < n; ++i) {
    if (pfds[i].revents == 0) continue;
    std::string& sink = owners[i] == &master_ ? out_.output : out_.stdoutBytes;
    while (true) {
      const ssize_t r = ::read(*owners[i], buf, sizeof buf);
      if (r > 0) {
        sink.append(buf, static_cast<std::size_t>(r));
        progressed = true;
        continue;
      }
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      // End of file, or EIO once every holder of the terminal's other side is gone.
      ::close(std::exchange(*owners[i], -1));
      progressed = true;
      break;
    }
  }
  return progressed;
}

// On false, part of the text may already have been delivered. The deadline is checked only when
// the terminal takes no more bytes.
bool Pty::Write(std::string_view s, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!s.empty()) {
    if (master_ < 0) return false;
    const ssize_t w = ::write(master_, s.data(), s.size());
    if (w > 0) {
      s.remove_prefix(static_cast<std::size_t>(w));
      continue;
    }
    if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    if (Clock::now() >= deadline) return false;
    // The child is not reading yet: drain its output so it can get there.
    pump(0);
    pollfd p{master_, POLLOUT, 0};
    // Checked again because pump may just have closed the master.
    if (master_ >= 0) ::poll(&p, 1, 10);
  }
  return true;
}

// The terminal treats this byte as end of input only at the start of a line; after unfinished text
// it just hands that text to the reader.
bool Pty::SendEof() { return Write("\x04"); }
bool Pty::Interrupt() { return Write("\x03"); }

bool Pty::Resize(unsigned short rows, unsigned short cols) {
  winsize ws{};
  ws.ws_row = rows;
  ws.ws_col = cols;
  return master_ >= 0 && ::ioctl(master_, TIOCSWINSZ, &ws) == 0;
}

// Searches all terminal output since the start, so text that appeared earlier matches at once. A
// separate stdout is not searched.
bool Pty::ReadUntil(std::string_view needle, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    if (out_.output.find(needle) != std::string::npos) return true;
    if (master_ < 0 || Clock::now() >= deadline) return false;
    pump(20);
  }
}

Outcome Pty::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    reap(false);
    if (reaped_) {
      // The child is gone; what it wrote is already buffered. Stop at end of
      // output, or when a descendant keeps the terminal open but stays quiet.
      if ((master_ < 0 && stdoutPipe_ < 0) || !pump(50)) break;
      continue;
    }
    if (Clock::now() >= deadline) {
      out_.timedOut = true;
      ::kill(pid_, SIGKILL);
      reap(true);
      // At most 100 rounds, so a surviving descendant that keeps writing cannot hold up the
      // return.
      for (int i = 0; i < 100 && pump(0); ++i) {
      }
      break;
    }
    pump(20);
  }
  closeFds();
  return out_;
}

// The timeout covers only the wait, not the writing of input. If an early return is taken after
// Spawn, the Pty destructor kills and reaps the child.
std::expected<Outcome, std::string> Run(const Options& o, std::string_view input,
                                        bool eofAfterInput, std::chrono::milliseconds timeout) {
  auto p = Pty::Spawn(o);
  if (!p) return std::unexpected(p.error());
  if (!input.empty() && !p->Write(input)) return std::unexpected("cannot write the input");
  if (eofAfterInput && !p->SendEof()) return std::unexpected("cannot send end of input");
  return p->Wait(timeout);
}

}  // namespace budgora::testpty
