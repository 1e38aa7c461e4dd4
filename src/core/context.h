// Cancellation and deadlines for everything that waits. A context is a cheap
// handle to shared state; children see their parents' cancellation. Waits poll
// (at most every 10 ms), so a cancel, a deadline or an interrupt ends any wait
// within a few milliseconds without needing a wake-up from a signal handler.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "core/err.h"

namespace budgora {

inline const Sentinel ErrCanceled{"context canceled"};
inline const Sentinel ErrDeadlineExceeded{"context deadline exceeded"};

class Context {
 public:
  using Clock = std::chrono::steady_clock;

  // A context that is never cancelled and has no deadline.
  static Context background();

  // A child that can be cancelled on its own (and is cancelled with its parent).
  Context withCancel() const;
  // A child that also ends at now + d (or the parent's deadline, if earlier).
  Context withTimeout(Clock::duration d) const;
  Context withDeadline(Clock::time_point t) const;

  // Cancels this context and every context derived from it.
  void cancel() const;

  // True once cancelled, interrupted (root of the chain watches the interrupt
  // flag when made with `interruptible`) or past the deadline.
  bool done() const;
  // ErrCanceled or ErrDeadlineExceeded once done; empty before.
  std::optional<Err> err() const;
  // Whether this context's own deadline (or an ancestor's) has passed.
  bool deadlinePassed() const;
  // Cancelled explicitly or by interrupt (not by a deadline).
  bool cancelled() const;

  std::optional<Clock::time_point> deadline() const;
  // Time left before the deadline, or nullopt when none.
  std::optional<Clock::duration> remaining() const;

  // Sleeps for d unless the context ends first; returns false when it ended.
  bool sleepFor(Clock::duration d) const;

  // A context that is cancelled when the process receives SIGINT (Ctrl-C).
  // `installInterruptHandler` must have been called for that to happen.
  static Context interruptible();
  // Installs the SIGINT handler (async-signal-safe: it only sets a flag).
  static void installInterruptHandler();
  // Restores the default SIGINT disposition.
  static void releaseInterruptHandler();
  static bool interrupted();
  // For tests: sets or clears the interrupt flag as the handler would.
  static void setInterruptedForTest(bool v);

 private:
  struct State;
  explicit Context(std::shared_ptr<State> s) : s_(std::move(s)) {}
  std::shared_ptr<State> s_;
};

}  // namespace budgora
