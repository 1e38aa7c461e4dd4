/*
 * Keeps a context as a node pointing at its parent, so cancelling sets one flag and a query walks
 * up the chain to find it. Deadlines need no walk, because a child copies the earlier one when it
 * is made. The interrupt flag is one for the whole process and counts only for chains with a node
 * from interruptible().
 */
#include "core/context.h"

#include <csignal>
#include <thread>

namespace budgora {

namespace {
std::atomic<bool> g_interrupted{false};
// Only setInterruptedForTest clears the flag again, so after one Ctrl-C new interruptible()
// contexts start out cancelled.
extern "C" void onInterrupt(int) { g_interrupted.store(true, std::memory_order_relaxed); }
}  // namespace

struct Context::State {
  // Ancestors live as long as any descendant; a parent holds no link to its children, so no
  // ownership cycle can form.
  std::shared_ptr<State> parent;
  std::atomic<bool> cancelled{false};
  bool watchesInterrupt = false;
  std::optional<Clock::time_point> deadline;  // own or inherited, whichever is earlier
};

Context Context::background() { return Context(std::make_shared<State>()); }

Context Context::interruptible() {
  auto s = std::make_shared<State>();
  s->watchesInterrupt = true;
  return Context(std::move(s));
}

Context Context::withCancel() const {
  auto s = std::make_shared<State>();
  s->parent = s_;
  s->deadline = s_->deadline;
  return Context(std::move(s));
}

Context Context::withDeadline(Clock::time_point t) const {
  auto s = std::make_shared<State>();
  s->parent = s_;
  // With a parent ending in 5 s, asking for 10 s still gives 5 s.
  s->deadline = (s_->deadline && *s_->deadline < t) ? *s_->deadline : t;
  return Context(std::move(s));
}

Context Context::withTimeout(Clock::duration d) const { return withDeadline(Clock::now() + d); }

void Context::cancel() const { s_->cancelled.store(true, std::memory_order_relaxed); }

bool Context::cancelled() const {
  for (const State* s = s_.get(); s; s = s->parent.get()) {
    if (s->cancelled.load(std::memory_order_relaxed)) return true;
    if (s->watchesInterrupt && g_interrupted.load(std::memory_order_relaxed)) return true;
  }
  return false;
}

bool Context::deadlinePassed() const { return s_->deadline && Clock::now() >= *s_->deadline; }

bool Context::done() const { return cancelled() || deadlinePassed(); }

std::optional<Err> Context::err() const {
  // Tested first, so a context that is both cancelled and late reports ErrCanceled.
  if (cancelled()) return Err::of(ErrCanceled);
  if (deadlinePassed()) return Err::of(ErrDeadlineExceeded);
  return std::nullopt;
}

std::optional<Context::Clock::time_point> Context::deadline() const { return s_->deadline; }

std::optional<Context::Clock::duration> Context::remaining() const {
  if (!s_->deadline) return std::nullopt;
  auto left = *s_->deadline - Clock::now();
  return left < Clock::duration::zero() ? Clock::duration::zero() : left;
}

bool Context::sleepFor(Clock::duration d) const {
  const auto end = Clock::now() + d;
  // done() comes before the time check, so an ended context returns false even when d is zero.
  while (!done()) {
    auto now = Clock::now();
    if (now >= end) return true;
    // A 25 ms sleep runs as steps of roughly 10, 10 and 5 ms.
    auto step = std::min<Clock::duration>(end - now, std::chrono::milliseconds(10));
    std::this_thread::sleep_for(step);
  }
  return false;
}

void Context::installInterruptHandler() {
  struct sigaction sa {};
  sa.sa_handler = onInterrupt;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
}

void Context::releaseInterruptHandler() { std::signal(SIGINT, SIG_DFL); }

bool Context::interrupted() { return g_interrupted.load(std::memory_order_relaxed); }

void Context::setInterruptedForTest(bool v) { g_interrupted.store(v); }

}  // namespace budgora
