/*
 * Spawns a program with a controlled environment and collects what it writes, under a deadline.
 * Process::Start builds the environment and three pipes, spawns the child and hands the parent's
 * pipe ends to the Process. From then on pump does the stream traffic, one poll round per call,
 * for both ErrSoFar and Wait. Wait alternates pump with a non-blocking waitpid until the child is
 * reaped or the deadline passes, then sets done_, after which neither Signal nor the destructor
 * touches the pid. run is Start followed by Wait.
 */
#include "e2e/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

extern char** environ;

namespace budgora::e2e {

namespace fs = std::filesystem;

std::string binary() { return BUDGORA_BINARY; }

TempDir::TempDir(const std::string& prefix) {
  // mkdtemp overwrites the six X in place, so the template has to be a mutable string; its final
  // content is the directory's path.
  std::string tmpl = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // An empty path marks a moved-from object, which owns no directory.
  if (path_.empty()) return;
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// The source is cleared explicitly because a moved-from path has an unspecified value; were it
// left set, two objects would remove the same directory.
TempDir::TempDir(TempDir&& o) noexcept : path_(std::move(o.path_)) { o.path_.clear(); }

namespace {

// Variables the test machinery itself needs in the child.
constexpr const char* kKept[] = {"PATH",
                                 "DBUS_SESSION_BUS_ADDRESS",
                                 "XDG_RUNTIME_DIR",
                                 "ASAN_OPTIONS",
                                 "UBSAN_OPTIONS",
                                 "LSAN_OPTIONS",
                                 "TMPDIR",
                                 "LANG",
                                 "LC_ALL"};

// The comparison includes the "=", so "HOME=/a" replaces "HOME=/b" but leaves an entry such as
// "HOMEDIR=/c" alone. A name not yet present is appended.
void setEntry(std::vector<std::string>& env, const std::string& entry) {
  std::string name = entry.substr(0, entry.find('='));
  for (auto& e : env) {
    if (e.compare(0, name.size() + 1, name + "=") == 0) {
      e = entry;
      return;
    }
  }
  env.push_back(entry);
}

void unsetEntry(std::vector<std::string>& env, const std::string& name) {
  std::erase_if(
      env, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
}

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

std::vector<std::string> baseEnv(const std::string& home, const std::string& configDir) {
  std::vector<std::string> env;
  for (const char* name : kKept) {
    // A variable that is unset here is left out, not passed on as an empty value.
    if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
  }
  setEntry(env, "HOME=" + home);
  setEntry(env, "BUDGORA_CONFIG_DIR=" + configDir);
  setEntry(env, "BUDGORA_NO_AUTO_UPDATE=1");
  return env;
}

std::expected<Process, std::string> Process::Start(const std::vector<std::string>& args,
                                                   const Options& o) {
  // A program that ends before reading its input must not kill the test.
  signal(SIGPIPE, SIG_IGN);
  // p owns the temporary directories from here on, so each error return below also removes them.
  // The descriptors are still local until the spawn succeeds and have to be closed by hand on each
  // of those returns.
  Process p;
  try {
    p.home_ = std::make_unique<TempDir>("budgora-e2e-home");
    if (o.configDir.empty()) p.config_ = std::make_unique<TempDir>("budgora-e2e-config");
  } catch (const std::exception& e) {
    return std::unexpected(std::string("temporary directory: ") + e.what());
  }
  std::string configDir = o.configDir.empty() ? p.config_->path().string() : o.configDir;
  std::vector<std::string> env = baseEnv(p.home_->path().string(), configDir);
  // Removal comes second, so a name in both env and unsetEnv ends up unset.
  for (const auto& e : o.env) setEntry(env, e);
  for (const auto& n : o.unsetEnv) unsetEntry(env, n);

  // With O_CLOEXEC the child keeps the dup2 copies made below and not the originals. If it
  // inherited in[1], it would hold its own input open and never read end of file.
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0) return std::unexpected(std::string("pipe: ") + strerror(errno));
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]), close(in[1]);
    return std::unexpected(std::string("pipe: ") + strerror(errno));
  }
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(in[0]), close(in[1]), close(out[0]), close(out[1]);
    return std::unexpected(std::string("pipe: ") + strerror(errno));
  }

  int outFile = -1;
  if (!o.stdoutPath.empty()) {
    outFile = open(o.stdoutPath.c_str(), O_WRONLY | O_CLOEXEC);
    if (outFile < 0) {
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
      return std::unexpected("open " + o.stdoutPath + ": " + strerror(errno));
    }
  }
  if (outFile >= 0 || o.stdoutClosedPipe) {
    close(out[0]);
    // The -1 carries over to out_, which makes pump and Wait treat standard output as already
    // finished.
    out[0] = -1;
  }

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, outFile >= 0 ? outFile : out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  if (!o.cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, o.cwd.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own process group, so a test's signal reaches it and nothing else;
  // default signal dispositions whatever the test runner set.
  sigset_t all;
  sigfillset(&all);
  if (o.ignoreSIGPIPE) sigdelset(&all, SIGPIPE);  // ignored here, so in the child
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  // Group 0 means a new group whose id is the child's own pid.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // The program under test (or the one given), after the launcher if any.
  std::string bin = o.program.empty() ? binary() : o.program;
  std::vector<std::string> argsCopy = o.launcher;
  argsCopy.push_back(bin);
  // With launcher {"/bin/a", "-q"} and args {"guide"}, argv becomes /bin/a -q <program> guide and
  // /bin/a is what gets executed. posix_spawn does not search PATH.
  if (!o.launcher.empty()) bin = o.launcher[0];
  std::vector<char*> argv;
  argsCopy.insert(argsCopy.end(), args.begin(), args.end());
  // Pointers are taken after the last insertion, since growing the vector moves the strings and
  // would leave them dangling.
  for (auto& a : argsCopy) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int rc = posix_spawn(&p.pid_, bin.c_str(), &fa, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  // The parent must drop the child's ends: as long as it held out[1] or err[1] itself, reading
  // those pipes would never reach end of file.
  close(in[0]), close(out[1]), close(err[1]);
  if (outFile >= 0) close(outFile);
  // posix_spawn returns the error number instead of setting errno.
  if (rc != 0) {
    close(in[1]), close(err[0]);
    if (out[0] >= 0) close(out[0]);
    p.pid_ = -1;
    return std::unexpected("spawn " + bin + ": " + strerror(rc));
  }
  p.in_ = in[1];
  p.out_ = out[0];
  p.err_ = err[0];
  // poll only promises room for some bytes; a blocking write of a large input could stall here
  // while the child waits for its output to be read.
  setNonBlocking(p.in_);
  if (p.out_ >= 0) setNonBlocking(p.out_);
  setNonBlocking(p.err_);
  p.input_ = o.stdinBytes;
  // With nothing to send, closing at once gives the child end of file on its first read.
  if (p.input_.empty()) {
    close(p.in_);
    p.in_ = -1;
  }
  p.deadline_ = std::chrono::steady_clock::now() + o.timeout;
  return p;
}

Process::Process(Process&& o) noexcept { *this = std::move(o); }

Process& Process::operator=(Process&& o) noexcept {
  if (this == &o) return *this;
  closeAll();
  // The source is left with no pid, no descriptors and done_ set, so its destructor has nothing to
  // kill or close.
  pid_ = std::exchange(o.pid_, -1);
  in_ = std::exchange(o.in_, -1);
  out_ = std::exchange(o.out_, -1);
  err_ = std::exchange(o.err_, -1);
  input_ = std::move(o.input_);
  written_ = o.written_;
  deadline_ = o.deadline_;
  done_ = std::exchange(o.done_, true);
  outcome_ = std::move(o.outcome_);
  home_ = std::move(o.home_);
  config_ = std::move(o.config_);
  return *this;
}

Process::~Process() {
  // Once Wait has reaped the child, the system may give its pid to another process, so done_ must
  // block the kill.
  if (pid_ > 0 && !done_) {
    kill(pid_, SIGKILL);
    int st;
    waitpid(pid_, &st, 0);
  }
  closeAll();
}

void Process::closeAll() {
  for (int* fd : {&in_, &out_, &err_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

bool Process::Signal(int sig) const { return pid_ > 0 && !done_ && kill(pid_, sig) == 0; }

// Does one poll round over the streams still open. Returns false when none is open, nothing became
// ready in waitMs, or poll failed; callers loop on true to drain.
bool Process::pump(int waitMs) {
  pollfd fds[3];
  int n = 0;
  if (out_ >= 0) fds[n++] = {out_, POLLIN, 0};
  if (err_ >= 0) fds[n++] = {err_, POLLIN, 0};
  if (in_ >= 0) fds[n++] = {in_, POLLOUT, 0};
  if (n == 0) return false;
  if (poll(fds, n, waitMs) <= 0) return false;
  for (int i = 0; i < n; ++i) {
    if (!fds[i].revents) continue;
    int fd = fds[i].fd;
    if (fd == in_) {
      ssize_t w = write(in_, input_.data() + written_, input_.size() - written_);
      if (w > 0) written_ += static_cast<size_t>(w);
      // A write may take part of the input, and written_ marks where the next one resumes. An
      // error other than EAGAIN, such as EPIPE from a child that closed its input, drops the rest.
      if ((w < 0 && errno != EAGAIN) || written_ == input_.size()) {
        close(in_);
        in_ = -1;
      }
      continue;
    }
    char buf[65536];
    ssize_t r = read(fd, buf, sizeof buf);
    std::string& sink = fd == out_ ? outcome_.out : outcome_.err;
    if (r > 0) {
      sink.append(buf, static_cast<size_t>(r));
    } else if (r == 0 || errno != EAGAIN) {
      close(fd);
      (fd == out_ ? out_ : err_) = -1;
    }
  }
  return true;
}

const std::string& Process::ErrSoFar() {
  // Draining also collects standard output and feeds pending input, as pump serves all three
  // streams.
  while (!done_ && pump(0)) {
  }
  return outcome_.err;
}

Outcome Process::Wait() {
  if (done_) return outcome_;
  using Clock = std::chrono::steady_clock;
  int status = 0;
  bool reaped = false;
  // Once the program has ended, what it wrote is read for a little longer: a
  // child it left behind may still hold the streams open.
  std::optional<Clock::time_point> drainUntil;
  while (true) {
    auto now = Clock::now();
    // The deadline applies while the child runs; after it is reaped, drainUntil takes over.
    if (!reaped && now >= deadline_) break;
    if (reaped && ((out_ < 0 && err_ < 0) || now >= *drainUntil)) break;
    if (out_ >= 0 || err_ >= 0 || in_ >= 0) {
      if (!pump(20) && out_ < 0 && err_ < 0) poll(nullptr, 0, 5);
    } else {
      // All streams are closed but the child still runs, so this sleeps 5 ms between waitpid calls
      // instead of spinning.
      poll(nullptr, 0, 5);
    }
    if (!reaped && waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped = true;
      drainUntil = Clock::now() + std::chrono::seconds(2);
    }
  }
  // After SIGKILL the blocking waitpid leaves no zombie, and the last pumps keep output that was
  // still in the pipes.
  if (!reaped) {
    outcome_.timedOut = true;
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    while (pump(0)) {
    }
  }
  if (WIFEXITED(status)) {
    outcome_.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome_.signal = WTERMSIG(status);
    // For example, a child ended by SIGKILL (9) gives code 137.
    outcome_.code = 128 + outcome_.signal;
  }
  done_ = true;
  closeAll();
  return outcome_;
}

Outcome run(const std::vector<std::string>& args, const Options& o) {
  auto p = Process::Start(args, o);
  if (!p) {
    Outcome failed;
    failed.err = p.error();
    return failed;
  }
  return p->Wait();
}

}  // namespace budgora::e2e
