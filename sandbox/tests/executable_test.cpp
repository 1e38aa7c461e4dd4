// The budgora-sandbox executable: the address on its first line, its flags, a
// clean stop on SIGTERM, and no token or code in anything it prints.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "helpers.h"

// These tests run the built executable as a child process and judge it from outside: by its
// output, its exit status and its HTTP answers. `Process` spawns it with both output streams on
// pipes. A test reads the first line to learn the address, talks to the server through a `Peer`,
// then calls `finish`, which drains the pipes and reaps the child. `out()` and `err()` hold only
// what has been read so far, so checks on the complete output belong after `finish`. POSIX leaves
// the declaration of `environ` to the program.
extern char** environ;

namespace budgora::sandbox::testing {
namespace {

// The executable running with its standard output and error on pipes.
class Process {
 public:
  explicit Process(std::vector<std::string> args) {
    args.insert(args.begin(), SANDBOX_EXE);
    int out[2], err[2];
    // Close-on-exec keeps the extra pipe descriptors out of the child. The copies that `dup2`
    // makes on 1 and 2 do not carry the flag and stay open.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    std::vector<char*> argv;
    // The pointers refer into the strings of `args`, so `args` must not change between here and
    // the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, SANDBOX_EXE, &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    // The parent must give up its write ends, or the read ends would never report end of stream
    // after the child exits.
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  // Covers tests that leave early on a failed assertion: a child that `finish` has not reaped is
  // killed and waited for, so no server or zombie outlives the test.
  ~Process() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
  }

  bool started() const { return pid_ > 0; }

  // Reads standard output until a line break or the deadline.
  std::string firstLine() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // `readSome` also returns true when nothing arrived within 100 ms, so the deadline is checked
    // again at least that often while the child is silent.
    while (stdout_.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
      if (!readSome(out_, stdout_, 100)) break;
    // Without a line break `find` gives `npos`, and `substr` then returns everything read so far,
    // which may be nothing.
    return stdout_.substr(0, stdout_.find('\n'));
  }

  // Signals (when `sig` is not 0), reads both streams to their end and returns the exit status.
  int finish(int sig) {
    if (sig) kill(pid_, sig);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool outOpen = true, errOpen = true;
    while ((outOpen || errOpen) && std::chrono::steady_clock::now() < deadline) {
      // Both pipes are read in turn. Draining one to its end first could leave the child blocked
      // on the other once that pipe is full.
      if (outOpen) outOpen = readSome(out_, stdout_, 20);
      if (errOpen) errOpen = readSome(err_, stderr_, 20);
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    // The pid is reaped and may be reused by the system, so the destructor must not signal it.
    pid_ = -1;
    // A death by signal maps to 128 plus its number, as in shells. An unhandled SIGTERM (15) would
    // give 143, so an expected 0 shows that the process exited by itself.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  const std::string& out() const { return stdout_; }
  const std::string& err() const { return stderr_; }

 private:
  // False at the end of the stream.
  static bool readSome(int fd, std::string& into, int waitMs) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return true;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    // Zero bytes means the write end is closed. `poll` reports a hang-up even though only `POLLIN`
    // was requested, so this point is reached at the end of the stream.
    if (n <= 0) return false;
    into.append(buf, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  std::string stdout_, stderr_;
};

TEST(Executable, ServesPrintsItsAddressAndNeverASecret) {
  // Port 0 lets the system pick a free port, which is why the address has to be read from the
  // first line.
  Process p({"--port", "0", "--auto-approve", "--verbose", "--token-lifetime", "90s"});
  ASSERT_TRUE(p.started());
  const std::string line = p.firstLine();
  const std::string prefix = "listening on http://127.0.0.1:";
  ASSERT_TRUE(line.starts_with(prefix)) << line << p.err();
  const std::string base = line.substr(std::string("listening on ").size());

  Peer peer(base);
  std::string id = peer.registerClient();
  const std::string redirect = "http://127.0.0.1:4242/callback";
  std::string code = peer.code(id, redirect);
  auto t = peer.exchange(id, code, redirect);
  ASSERT_TRUE(t && t->status == 200);
  jsonx::Value tok = decode(t->body);
  EXPECT_EQ(jsonx::Str(tok, "expires_in"), "90");
  const std::string access = jsonx::Str(tok, "access_token");
  const std::string refresh = jsonx::Str(tok, "refresh_token");
  EXPECT_EQ(peer.getAuthorized("/api/v1/me", access)->status, 200);
  auto log = peer.cli.Get("/__sandbox/log?path=/api/v1/me");
  ASSERT_TRUE(log && log->status == 200);
  EXPECT_EQ(jsonx::List(decode(log->body), "items").size(), 1u);

  EXPECT_EQ(p.finish(SIGTERM), 0);
  EXPECT_NE(p.err().find("POST /api/v1/oauth/token 200"), std::string::npos) << p.err();
  for (const std::string& secret : {access, refresh, code}) {
    // An empty string is found in any text, so the searches below would mean nothing for an empty
    // secret.
    ASSERT_FALSE(secret.empty());
    EXPECT_EQ(p.out().find(secret), std::string::npos);
    EXPECT_EQ(p.err().find(secret), std::string::npos);
  }
}

TEST(Executable, RefusesFlagsItCannotHonour) {
  const std::vector<std::string> cases[] = {
      {"--data", "/"},     {"--token-lifetime", "soon"}, {"--token-lifetime", "0"},
      {"--port", "70000"}, {"--tls", "only-one"},
  };
  for (const auto& args : cases) {
    Process p(args);
    ASSERT_TRUE(p.started());
    // No signal is sent: the process has to give up on its own.
    int code = p.finish(0);
    EXPECT_NE(code, 0) << args[0] << " " << args[1];
    EXPECT_TRUE(p.out().empty() || p.out().find("listening") == std::string::npos);
  }
}

TEST(Executable, KeepsItsStateInTheDataFileAcrossAStop) {
  // `mkdtemp` writes the generated name into its argument, so this must be a writable array.
  char tmpl[] = "/tmp/sandbox-data-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl, file = dir + "/state.json";
  std::string access;
  {
    Process p({"--data", file});
    const std::string line = p.firstLine();
    ASSERT_TRUE(line.starts_with("listening on ")) << line << p.err();
    Peer peer(line.substr(std::string("listening on ").size()));
    auto t = peer.postJSON("/__sandbox/tokens", "{}");
    ASSERT_TRUE(t && t->status == 200);
    access = jsonx::Str(decode(t->body), "access_token");
    EXPECT_EQ(p.finish(SIGTERM), 0) << p.err();
  }
  {
    Process p({"--data", file});
    const std::string line = p.firstLine();
    ASSERT_TRUE(line.starts_with("listening on ")) << line << p.err();
    Peer peer(line.substr(std::string("listening on ").size()));
    // The token was issued by the first process, so the second can know it only from the data
    // file.
    EXPECT_EQ(peer.getAuthorized("/api/v1/me", access)->status, 200);
    EXPECT_EQ(p.finish(SIGTERM), 0) << p.err();
  }
  // A file it cannot use: one line naming the file, and the file as it was.
  {
    // Mode `w` discards the saved state and leaves JSON that breaks off before its closing brace.
    FILE* f = fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("{\"version\": 1", f);
    fclose(f);
    Process p({"--data", file});
    EXPECT_NE(p.finish(0), 0);
    EXPECT_TRUE(p.out().empty()) << p.out();
    EXPECT_EQ(std::count(p.err().begin(), p.err().end(), '\n'), 1) << p.err();
    EXPECT_NE(p.err().find(file), std::string::npos) << p.err();
    char buf[64] = {};
    f = fopen(file.c_str(), "r");
    ASSERT_NE(f, nullptr);
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    EXPECT_EQ(std::string(buf, n), "{\"version\": 1");
  }
  // `rmdir` removes only an empty directory, so the file goes first.
  unlink(file.c_str());
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace budgora::sandbox::testing
