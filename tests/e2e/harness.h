// Runs the built `budgora` binary the way a person or an agent would: with
// arguments, an environment, bytes on standard input, and a deadline; captures
// the exit code and both output streams.
//
// Each run gets a controlled environment: PATH and the few variables the test
// machinery needs are kept from this process, HOME and BUDGORA_CONFIG_DIR point
// at fresh temporary directories (removed afterwards unless the caller gave its
// own), the background update check is off, and nothing asks for colour.
//
//   auto r = e2e::run({"--json", "nosuch"});
//   EXPECT_EQ(r.code, 2);
//   EXPECT_EQ(r.err, "budgora: ...\n");
#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace budgora::e2e {

// The path of the binary under test (set by the build).
std::string binary();

// A temporary directory, removed with everything in it when destroyed.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "budgora-e2e");
  ~TempDir();
  TempDir(TempDir&& o) noexcept;
  TempDir& operator=(TempDir&&) = delete;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct Options {
  // "NAME=value" entries set on top of the controlled environment (replacing).
  std::vector<std::string> env;
  // Names removed from the environment after `env` is applied.
  std::vector<std::string> unsetEnv;
  // Written to the program's standard input, which is then closed.
  std::string stdinBytes;
  // The configuration directory; empty: a fresh temporary one for this run.
  std::string configDir;
  std::string cwd;  // empty: this process's working directory
  // Standard output goes to this file (such as /dev/full) instead of being
  // captured; Outcome::out stays empty.
  std::string stdoutPath;
  // Standard output is a pipe nobody reads: its reading end is closed first.
  bool stdoutClosedPipe = false;
  // The program starts with SIGPIPE ignored, as some supervisors start it.
  bool ignoreSIGPIPE = false;
  // A program (absolute path first) that is run with the binary and its
  // arguments after its own, such as setpriv to drop privileges.
  std::vector<std::string> launcher;
  // The program to run; empty: the binary under test.
  std::string program;
  // The program is killed (SIGKILL) when it has not ended by then.
  std::chrono::milliseconds timeout = std::chrono::seconds(60);
};

struct Outcome {
  int code = -1;          // exit status, or 128 + signal number
  int signal = 0;         // the signal that ended the program, or 0
  bool timedOut = false;  // killed at the deadline
  std::string out;        // standard output
  std::string err;        // standard error
};

// A started program, for tests that act while it runs (send a signal, poll
// the sandbox); Wait collects the outcome.
class Process {
 public:
  static std::expected<Process, std::string> Start(const std::vector<std::string>& args,
                                                   const Options& o = {});
  Process(Process&& o) noexcept;
  Process& operator=(Process&& o) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();  // kills and reaps a program still running

  pid_t pid() const { return pid_; }
  bool Signal(int sig) const;
  // Reads both streams until the program ends (or the deadline passes); the
  // outcome is final and later calls return it again.
  Outcome Wait();
  // The bytes read from standard error so far (reading what is available).
  const std::string& ErrSoFar();

 private:
  Process() = default;
  bool pump(int waitMs);
  void closeAll();

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string input_;
  size_t written_ = 0;
  std::chrono::steady_clock::time_point deadline_;
  bool done_ = false;
  Outcome outcome_;
  std::unique_ptr<TempDir> home_, config_;
};

// Starts the program with `args` and waits for it. A program that could not be
// started gives code -1 and the reason in `err`.
Outcome run(const std::vector<std::string>& args, const Options& o = {});

// The environment a run gets ("NAME=value" entries), before Options::env.
std::vector<std::string> baseEnv(const std::string& home, const std::string& configDir);

}  // namespace budgora::e2e
