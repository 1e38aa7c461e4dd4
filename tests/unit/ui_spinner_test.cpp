/*
 * Exercises the terminal spinner both as plain text and as a running animation. Time formatting
 * and single lines are compared directly, while the animated cases draw into WatchedStream, whose
 * lock lets the test wait for a number of line clears as the spinner writes. Once the spinner has
 * stopped, frames() cuts the recorded text at those clears, so a test can check what was drawn and
 * that the line ends up empty. The text is split only after stopping, because a running spinner
 * could still add to it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "ui/ui.h"

namespace budgora::ui {
namespace {

using namespace std::chrono_literals;
// Carriage return plus erase to end of line. It opens each frame, so it also serves as the
// separator that clears() counts and frames() splits on.
const std::string kClear = "\r\x1b[K";

// A stream the spinner thread may write to while the test waits on it.
class WatchedStream : public std::streambuf {
 public:
  // The streambuf base is already built when os_ receives the pointer; os_ is declared last, so it
  // is destroyed before the mutex and text behind it.
  WatchedStream() : os_(this) {}
  std::ostream& stream() { return os_; }

  std::string text() {
    std::lock_guard lk(mu_);
    return text_;
  }
  // Waits until the text holds `n` line clears; false at the deadline.
  bool waitForClears(std::size_t n, std::chrono::seconds timeout = 30s) {
    std::unique_lock lk(mu_);
    // The wait releases mu_ so the writer can append, and holds it again whenever the predicate
    // runs.
    return cv_.wait_for(lk, timeout, [&] { return clears() >= n; });
  }

 protected:
  // No put area is ever set, so single characters arrive here. They go through xsputn, which takes
  // the lock itself; locking here too would deadlock, since std::mutex is not recursive.
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      const char ch = traits_type::to_char_type(c);
      xsputn(&ch, 1);
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::lock_guard lk(mu_);
    text_.append(s, static_cast<std::size_t>(n));
    cv_.notify_all();
    return n;
  }

 private:
  // Callers must hold mu_, because this reads text_ without locking.
  std::size_t clears() const {
    std::size_t n = 0;
    for (auto p = text_.find(kClear); p != std::string::npos; p = text_.find(kClear, p + 1)) ++n;
    return n;
  }
  std::mutex mu_;
  std::condition_variable cv_;
  std::string text_;
  std::ostream os_;
};

// The pieces between line clears: the frames drawn, then the final empty one.
std::vector<std::string> frames(const std::string& text) {
  std::vector<std::string> out;
  EXPECT_TRUE(text.starts_with(kClear)) << text;
  // For a clear, "A" and another clear (9 bytes), the first pass finds next = 5 and takes 1 byte,
  // "A"; the second finds no clear and takes 9 - 5 - 4 = 0 bytes. Then p is npos, which ends the
  // loop.
  for (std::size_t p = 0; p < text.size();) {
    const std::size_t next = text.find(kClear, p + kClear.size());
    out.push_back(text.substr(
        p + kClear.size(), (next == std::string::npos ? text.size() : next) - p - kClear.size()));
    p = next;
  }
  return out;
}

TEST(UiSpinner, ElapsedTime) {
  struct Case {
    std::chrono::milliseconds d;
    const char* want;
  };
  // Part seconds are cut off, not rounded: 59999ms is still 59s. From 60s the form is minutes and
  // seconds, minutes do not roll over into hours, and a negative duration counts as zero.
  const Case cases[] = {{0ms, "0s"},      {7900ms, "7s"},   {59999ms, "59s"},
                        {60s, "1:00"},    {65s, "1:05"},    {720s, "12:00"},
                        {3599s, "59:59"}, {3600s, "60:00"}, {-5s, "0s"}};
  for (const Case& c : cases) EXPECT_EQ(SpinnerElapsed(c.d), c.want) << c.d.count();
}

TEST(UiSpinner, LineShowsFrameLabelAndLaterTheTime) {
  std::ostringstream os;
  const Term on = NewWithColor(os, true);
  EXPECT_EQ(SpinnerLine(on, 0, "Loading", 0s), kClear + "\x1b[36m⠋\x1b[0m Loading");
  // The frame number wraps at ten, so 11 draws the frame at index 1. The time is left out up to
  // 2999ms and appears, dimmed, from exactly 3s.
  EXPECT_EQ(SpinnerLine(on, 11, "Loading", 2999ms), kClear + "\x1b[36m⠙\x1b[0m Loading");
  EXPECT_EQ(SpinnerLine(on, 9, "Loading", 3s),
            kClear + "\x1b[36m⠏\x1b[0m Loading \x1b[2m3s\x1b[0m");
  EXPECT_EQ(SpinnerLine(on, 2, "Loading", 65s),
            kClear + "\x1b[36m⠹\x1b[0m Loading \x1b[2m1:05\x1b[0m");
}

TEST(UiSpinner, WithoutColourWritesNothing) {
  WatchedStream ws;
  const Term off = NewWithColor(ws.stream(), false);
  Spinner s = off.Spin("Working");
  EXPECT_FALSE(s.Active());
  s.Stop();
  s.Stop();
  EXPECT_EQ(ws.text(), "");
}

TEST(UiSpinner, AnimatesFramesInOrderAndClearsOnStop) {
  WatchedStream ws;
  const Term on = NewWithColor(ws.stream(), true);
  Spinner s = on.Spin("Working");
  ASSERT_TRUE(s.Active());
  // Four clears before stopping mean at least three frames were drawn in full, so the order check
  // below has something to compare.
  ASSERT_TRUE(ws.waitForClears(4));
  const auto began = std::chrono::steady_clock::now();
  s.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);  // no waiting out a whole frame cycle

  const std::vector<std::string> got = frames(ws.text());
  ASSERT_GE(got.size(), 4u);
  EXPECT_EQ(got.back(), "") << "the line is left empty";
  for (std::size_t i = 0; i + 1 < got.size(); ++i) {
    const std::string want = on.Accent(kSpinnerFrames[i % 10]) + " Working";
    // Only the start is compared, since a slow run may pass three seconds and append the time.
    EXPECT_TRUE(got[i].starts_with(want)) << i << ": " << got[i];
  }
  const std::string after = ws.text();
  s.Stop();  // again: nothing more is written
  EXPECT_EQ(ws.text(), after);
}

TEST(UiSpinner, StoppedAtOnceLeavesAnEmptyLineWithoutTime) {
  WatchedStream ws;
  const Term on = NewWithColor(ws.stream(), true);
  on.Spin("Quick").Stop();
  const std::vector<std::string> got = frames(ws.text());
  ASSERT_GE(got.size(), 2u);
  // An exact match: the first frame is drawn even when Stop follows immediately, and it carries no
  // time.
  EXPECT_EQ(got.front(), on.Accent("⠋") + " Quick");
  EXPECT_EQ(got.back(), "");
}

// A label is styled after its outside part was cleaned: the styles stay
// styles, and every other control (a title change, a screen clear, a line
// break that would leave the line behind) goes.
TEST(UiSpinner, LabelKeepsItsStylesAndNothingElse) {
  WatchedStream ws;
  const Term on = NewWithColor(ws.stream(), true);
  // The title change and screen clear lose only their escape and bell bytes, so "]0;t" and "[2J"
  // stay as harmless text. The colour code survives, the newline becomes a space, and the trailing
  // carriage return and the two-byte C1 control leave nothing.
  on.Spin("Running " + on.Bold("list") + " \x1b]0;t\x07\x1b[2J\x1b[1;31mx\ny\r\xc2\x9b").Stop();
  const std::vector<std::string> got = frames(ws.text());
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got.front(), on.Accent("⠋") + " Running \x1b[1mlist\x1b[0m ]0;t[2J\x1b[1;31mx y")
      << got.front();
  // A style cut off before its final "m" is not a style, so its escape byte goes as well.
  EXPECT_EQ(CleanLineKeepingStyles("\x1b[1m\x1b[2Ja\x1b[3"), "\x1b[1m[2Ja[3");
}

TEST(UiSpinner, ConcurrentStopsAndCopiesShareOneSpinner) {
  WatchedStream ws;
  const Term on = NewWithColor(ws.stream(), true);
  const Spinner s = on.Spin("Shared");
  const Spinner copy = s;
  ASSERT_TRUE(ws.waitForClears(1));
  std::vector<std::thread> stoppers;
  // Odd threads stop the original and even ones the copy, two each, so both handles race on the
  // same state.
  for (int i = 0; i < 4; ++i) stoppers.emplace_back([&, i] { (i % 2 ? s : copy).Stop(); });
  for (auto& t : stoppers) t.join();
  const std::vector<std::string> got = frames(ws.text());
  EXPECT_EQ(got.back(), "");
  for (std::size_t i = 0; i + 1 < got.size(); ++i)
    EXPECT_NE(got[i], "") << "one clear only, at the end";
  s.Stop();
  copy.Stop();
}

TEST(UiSpinner, LastCopyGoingAwayStopsIt) {
  WatchedStream ws;
  {
    const Term on = NewWithColor(ws.stream(), true);
    // Nothing calls Stop here: leaving the block must end the animation. The stream is declared
    // outside it, so it outlives the spinner.
    const Spinner s = on.Spin("Scoped");
    ASSERT_TRUE(ws.waitForClears(1));
  }
  const std::vector<std::string> got = frames(ws.text());
  EXPECT_EQ(got.back(), "");
}

}  // namespace
}  // namespace budgora::ui
