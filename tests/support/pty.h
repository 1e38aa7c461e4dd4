// Runs a program on a fresh pseudo-terminal, for tests that need the program to
// see a real terminal: colour, spinners, confirmation prompts, window size.
//
// The child gets a new session whose controlling terminal is the pty (so "\x03"
// delivers SIGINT to it), stdin/stdout/stderr on the terminal (stdout may go to
// a pipe instead), and the given argv and environment. By default the terminal
// neither echoes input nor turns "\n" into "\r\n", so output bytes are exactly
// what the program wrote.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace budgora::testpty {

struct Options {
  // argv[0] is a path, or a name looked up in the child's PATH.
  std::vector<std::string> argv;
  // Start from this process's environment (else from an empty one)...
  bool inheritEnv = true;
  // ...remove these names...
  std::vector<std::string> unsetEnv;
  // ...then set these "NAME=value" entries (replacing inherited ones).
  std::vector<std::string> env;
  std::string cwd;  // empty: this process's working directory
  unsigned short rows = 24;
  unsigned short cols = 80;
  // Standard output to a pipe (read into Outcome::stdoutBytes); standard input
  // and standard error stay on the terminal.
  bool separateStdout = false;
  bool echo = false;               // terminal echo of what is written to it
  bool translateNewlines = false;  // output "\n" becomes "\r\n", as on a real terminal
};

struct Outcome {
  int exitCode = -1;        // the exit status, or 128 + the signal number
  int signal = 0;           // the signal that ended the child, or 0
  bool timedOut = false;    // the child was killed at the deadline
  std::string output;       // everything read from the terminal
  std::string stdoutBytes;  // with separateStdout: everything written to standard output
};

class Pty {
 public:
  // Starts the program; the error text says why it could not be started.
  static std::expected<Pty, std::string> Spawn(const Options& o);

  Pty(Pty&& other) noexcept;
  Pty& operator=(Pty&& other) noexcept;
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  // Kills (SIGKILL) and reaps a child still running.
  ~Pty();

  pid_t pid() const { return pid_; }

  // Types `s` at the terminal; reads output meanwhile so neither side blocks.
  // False when it could not all be written before the timeout.
  bool Write(std::string_view s, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // End of input (the terminal's EOF character) at the start of a line.
  bool SendEof();
  // Ctrl-C: the terminal sends SIGINT to the child's process group.
  bool Interrupt();
  // Changes the window size (the child gets SIGWINCH).
  bool Resize(unsigned short rows, unsigned short cols);

  // Reads until `needle` occurs in the terminal output read so far; false at
  // the timeout or when the child closed the terminal first.
  bool ReadUntil(std::string_view needle,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The terminal output read so far.
  const std::string& Output() const { return out_.output; }

  // Reads everything until the child exits and closes its output; kills it at
  // the timeout. The outcome is final; later calls return it again.
  Outcome Wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));

 private:
  Pty() = default;
  // Reads what is available within `waitMs`; false when nothing was readable.
  bool pump(int waitMs);
  void reap(bool block);
  void closeFds();

  pid_t pid_ = -1;
  int master_ = -1;
  int stdoutPipe_ = -1;
  bool reaped_ = false;
  Outcome out_;
};

// Spawns, types `input` (then EOF when `eofAfterInput`), and waits. Inside a
// test body call it as testpty::Run (the test class's own Run hides it).
std::expected<Outcome, std::string> Run(
    const Options& o, std::string_view input = {}, bool eofAfterInput = false,
    std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace budgora::testpty
