/*
 * Draws a transfer's progress on one terminal line from a background thread. Start creates a State
 * and its thread; run() repeatedly reads the shared Progress counters, formats them with
 * ProgressText and ProgressLineText, and sleeps until the next frame or a stop request. Stop sets
 * stopRequested under the mutex and waits for done, which the thread sets after it has erased the
 * line. The State destructor joins the thread, so the thread's raw pointer to State stays valid.
 */
#include "ui/progress.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace budgora::ui {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kRateAfter = std::chrono::milliseconds(250);

// The program's own byte sizes: decimal units, one decimal from a kilobyte.
std::string size(uint64_t bytes) {
  char buf[32];
  const double b = static_cast<double>(bytes);
  if (bytes < 1000)
    std::snprintf(buf, sizeof buf, "%llu B", static_cast<unsigned long long>(bytes));
  else if (bytes < 1000000)
    std::snprintf(buf, sizeof buf, "%.1f KB", b / 1e3);
  else if (bytes < 1000000000)
    std::snprintf(buf, sizeof buf, "%.1f MB", b / 1e6);
  else
    std::snprintf(buf, sizeof buf, "%.2f GB", b / 1e9);
  return buf;
}

// Minutes do not roll over into hours: 75 gives "1:15" and 3700 gives "61:40".
std::string seconds(uint64_t s) {
  if (s < 60) return std::to_string(s) + "s";
  const uint64_t rem = s % 60;
  return std::to_string(s / 60) + ":" + (rem < 10 ? "0" : "") + std::to_string(rem);
}

}  // namespace

std::string ProgressText(uint64_t done, uint64_t total, Clock::duration elapsed) {
  std::string text = size(done);
  if (total > 0) text += " of " + size(total);
  const double secs = std::chrono::duration<double>(elapsed).count();
  // Returning here also keeps the divisions below away from zero: elapsed time and done are both
  // positive afterwards.
  if (elapsed < kRateAfter || done == 0) return text;
  // With 1000000 of 4000000 bytes after 2 s the rate is 500000, shown as "500.0 KB/s", and 3000000
  // / 500000 gives "6s left". Adding 0.5 rounds to the nearest second.
  const double rate = static_cast<double>(done) / secs;
  text += " · " + size(static_cast<uint64_t>(rate)) + "/s";
  if (total > done)
    text += " · " + seconds(static_cast<uint64_t>((total - done) / rate + 0.5)) + " left";
  return text;
}

std::string ProgressLineText(const Term& t, int frame, std::string_view label,
                             std::string_view progress, Clock::duration elapsed, size_t width) {
  std::string shown(label);
  if (!progress.empty()) shown += " · " + std::string(progress);
  // A line that wraps could not be redrawn in place.
  shown = Truncate(shown, std::max(10, t.Width() - 4));
  // SpinnerLine starts with an erase code, so padding with spaces is needed just for the plain
  // form.
  if (t.Color) return SpinnerLine(t, frame, shown, elapsed);
  std::string line = "\r" + shown;
  const size_t visible = size_t(VisibleWidth(shown));
  if (visible < width) line.append(width - visible, ' ');
  return line;
}

struct ProgressLine::State {
  Term term;
  std::string label;
  std::shared_ptr<const Progress> progress;
  std::mutex mu;
  std::condition_variable cv;
  bool stopRequested = false, done = false;
  size_t widest = 0;  // of the plain lines drawn
  std::thread thread;

  ~State() {
    {
      std::lock_guard lk(mu);
      stopRequested = true;
    }
    cv.notify_all();
    if (thread.joinable()) thread.join();
  }

  void write(std::string_view s) {
    try {
      term.Write(s);
      term.Flush();
    } catch (...) {
      // A stream set to throw must not take the process down from this thread.
    }
  }

  std::string frameText(int frame, Clock::duration elapsed) {
    const std::string p = ProgressText(progress->done(), progress->total(), elapsed);
    std::string line = ProgressLineText(term, frame, label, p, elapsed, widest);
    // The plain line's leading "\r" is not counted. widest does not shrink, so the final clearing
    // covers the longest line drawn.
    if (!term.Color)
      widest = std::max(widest, size_t(VisibleWidth(std::string_view(line).substr(1))));
    return line;
  }

  void run() {
    const Clock::time_point start = Clock::now();
    for (int frame = 0;; ++frame) {
      write(frameText(frame, Clock::now() - start));
      std::unique_lock lk(mu);
      // Deadlines count from start, not from the last frame, so time spent writing does not add up
      // to drift.
      if (cv.wait_until(lk, start + kSpinnerInterval * (frame + 1),
                        [this] { return stopRequested; }))
        break;
    }
    write(term.Color ? std::string("\r\x1b[K") : "\r" + std::string(widest, ' ') + "\r");
    std::lock_guard lk(mu);
    done = true;
    cv.notify_all();
  }
};

ProgressLine ProgressLine::Start(const Term& t, std::string_view label,
                                 std::shared_ptr<const Progress> p, bool hidden) {
  if (hidden || !t.IsTerminal() || !p) return ProgressLine();
  auto state = std::make_shared<State>();
  state->term = t;
  state->label = Clean(label);
  state->progress = std::move(p);
  try {
    // The thread gets a raw pointer: a shared_ptr of its own would keep State alive, and the
    // destructor that stops the thread would not run.
    state->thread = std::thread([raw = state.get()] { raw->run(); });
  } catch (...) {
    return ProgressLine();  // no thread: the transfer goes on without its line
  }
  return ProgressLine(std::move(state));
}

void ProgressLine::Stop() const {
  if (!s_) return;
  std::unique_lock lk(s_->mu);
  s_->stopRequested = true;
  s_->cv.notify_all();
  s_->cv.wait(lk, [this] { return s_->done; });
}

}  // namespace budgora::ui
