// Test helper: a child process with optional pipes to its stdin and stdout,
// ended (SIGTERM, then SIGKILL) and reaped when the handle goes away.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace budgora::testing {

class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { stop(); }

  // Starts argv[0] (looked up on PATH) with the current environment.
  bool start(const std::vector<std::string>& argv, bool pipeIn, bool pipeOut) {
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (pipeIn && ::pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipeOut && ::pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (pipeIn) posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    if (pipeOut) posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int rc = ::posix_spawnp(&pid_, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (pipeIn) {
      ::close(in[0]);
      in_ = in[1];
    }
    if (pipeOut) {
      ::close(out[1]);
      out_ = out[0];
    }
    if (rc != 0) pid_ = -1;
    return rc == 0;
  }

  void write(const std::string& s) {
    if (in_ < 0 || s.empty()) return;
    ssize_t n = ::write(in_, s.data(), s.size());
    (void)n;
  }
  void closeIn() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
  }

  // One line of the child's stdout, or nullopt at its end or after `limit`.
  std::optional<std::string> readLine(std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    std::string line;
    while (out_ >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char c;
      if (::read(out_, &c, 1) != 1) return std::nullopt;
      if (c == '\n') return line;
      line += c;
    }
    return std::nullopt;
  }

  // The child's whole stdout (until it closes it) and its exit status.
  std::pair<std::string, int> finish() {
    std::string all;
    char buf[4096];
    ssize_t n;
    while (out_ >= 0 && (n = ::read(out_, buf, sizeof buf)) > 0) all.append(buf, n);
    int status = -1;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) pid_ = -1;
    return {all, status};
  }

  void stop() {
    closeIn();
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      int status;
      while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
          ::kill(pid_, SIGKILL);
          ::waitpid(pid_, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      pid_ = -1;
    }
    if (out_ >= 0) ::close(out_);
    out_ = -1;
  }

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
};

// Runs a command to its end and returns its stdout.
inline std::string run(const std::vector<std::string>& argv) {
  Child c;
  if (!c.start(argv, false, true)) return {};
  return c.finish().first;
}

// Polls until the session bus reports an owner of `name`, for at most `limit`.
inline bool waitForBusName(const std::string& name, std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    std::string out =
        run({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name});
    if (out.find("boolean true") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace budgora::testing
