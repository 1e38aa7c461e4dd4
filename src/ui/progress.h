// A transfer's progress on the spinner's line: bytes done of the total, the
// rate and the time left, redrawn in place while the transfer runs and
// cleared when it ends. Only on a terminal; without colour the line is plain
// text (no escape codes: it is cleared by writing spaces over it).
//
// Several transfers at once share one Progress and one line ("Uploading (3)
// · 12.0 MB of 40.0 MB …"): a line per file would need the cursor moved up
// and down, which breaks as soon as a line wraps or something else writes to
// the terminal, and the person wants to know when the whole command is done.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ui/ui.h"

namespace budgora::ui {

// Counted by the threads that move the bytes, read by the line that shows them.
class Progress {
 public:
  // Adds bytes to the total (a transfer whose length became known).
  void expect(uint64_t bytes) { total_ += bytes; }
  void advance(uint64_t bytes) { done_ += bytes; }
  uint64_t done() const { return done_; }
  uint64_t total() const { return total_; }

 private:
  std::atomic<uint64_t> done_{0}, total_{0};
};

// "1.5 MB of 4.0 MB · 2.1 MB/s · 2s left"; without a total "1.5 MB"; the rate
// and the time left once a quarter of a second has passed and bytes moved.
std::string ProgressText(uint64_t done, uint64_t total,
                         std::chrono::steady_clock::duration elapsed);

// The line for one frame: the spinner's frame and label (SpinnerLine) with
// the progress after " · "; plain without colour ("\r" + the text padded
// with spaces to `width`, the widest line drawn before, so that nothing of a
// longer earlier line is left behind).
std::string ProgressLineText(const Term& t, int frame, std::string_view label,
                             std::string_view progress, std::chrono::steady_clock::duration elapsed,
                             size_t width);

class ProgressLine {
 public:
  ProgressLine() = default;  // shows nothing
  // Draws `label` and `p` on `t` until Stop; nothing when `hidden` (--quiet)
  // or when `t` is not a terminal.
  static ProgressLine Start(const Term& t, std::string_view label,
                            std::shared_ptr<const Progress> p, bool hidden);
  // Clears the line and returns once it is cleared; safe to call again.
  void Stop() const;
  bool Active() const { return s_ != nullptr; }

  struct State;

 private:
  explicit ProgressLine(std::shared_ptr<State> s) : s_(std::move(s)) {}
  std::shared_ptr<State> s_;
};

}  // namespace budgora::ui
