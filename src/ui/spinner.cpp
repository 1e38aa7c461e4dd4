// The progress spinner: one thread per spinner redraws a single line on the
// Term's writer until told to stop, then clears that line before Stop returns.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "ui/ui.h"

namespace budgora::ui {

using Clock = std::chrono::steady_clock;

namespace {
// Returns to the first column and erases to the end of the line, so a shorter frame leaves nothing
// of a longer one behind.
constexpr std::string_view kClearLine = "\r\x1b[K";
}

// mu guards stopRequested and done. term and label are set before the thread starts and are not
// changed afterwards.
struct Spinner::State {
  Term term;
  std::string label;
  std::mutex mu;
  std::condition_variable cv;
  bool stopRequested = false;
  bool done = false;
  std::once_flag once;
  std::thread thread;

  State(Term t, std::string l) : term(t), label(std::move(l)) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  ~State() {
    requestStop();
    if (thread.joinable()) thread.join();
  }

  // Stop and the destructor both come here; the once flag makes later requests do nothing.
  void requestStop() {
    std::call_once(once, [this] {
      std::lock_guard lk(mu);
      stopRequested = true;
      cv.notify_all();
    });
  }

  void waitDone() {
    std::unique_lock lk(mu);
    cv.wait(lk, [this] { return done; });
  }

  void write(std::string_view s) {
    try {
      term.Write(s);
      term.Flush();
    } catch (...) {
      // A stream set to throw must not take the process down from this thread.
    }
  }

  void run() {
    const Clock::time_point start = Clock::now();
    for (int frame = 0;; ++frame) {
      // Written without holding mu, so a slow terminal does not block requestStop.
      write(SpinnerLine(term, frame, label, Clock::now() - start));
      std::unique_lock lk(mu);
      if (cv.wait_until(lk, start + kSpinnerInterval * (frame + 1),
                        [this] { return stopRequested; }))
        break;
    }
    // The line is erased before done is set, because waitDone lets Stop return as soon as it sees
    // done.
    write(kClearLine);
    std::lock_guard lk(mu);
    done = true;
    cv.notify_all();
  }
};

Spinner::Spinner() = default;

void Spinner::Stop() const {
  if (!s_) return;
  s_->requestStop();
  s_->waitDone();
}

bool Spinner::Active() const { return s_ != nullptr; }

Spinner Term::Spin(std::string_view label) const {
  // Frames depend on escape codes, so without colour the result is an empty Spinner whose Stop
  // returns at once.
  if (!Color) return Spinner();
  auto state = std::make_shared<Spinner::State>(*this, CleanLineKeepingStyles(label));
  try {
    state->thread = std::thread([raw = state.get()] { raw->run(); });
  } catch (...) {
    return Spinner();  // no thread, no animation: the work goes on without it
  }
  return Spinner(std::move(state));
}

// Whole seconds, rounded down, with negative durations shown as "0s"; 75 s gives "1:15".
std::string SpinnerElapsed(Clock::duration d) {
  const long long secs =
      std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(d).count());
  if (secs < 60) return std::to_string(secs) + "s";
  const long long rem = secs % 60;
  return std::to_string(secs / 60) + ":" + (rem < 10 ? "0" : "") + std::to_string(rem);
}

std::string SpinnerLine(const Term& t, int frame, std::string_view label, Clock::duration elapsed) {
  constexpr int n = static_cast<int>(std::size(kSpinnerFrames));
  std::string line(kClearLine);
  // The second modulo brings a negative frame back into range: -1 % n is -1, and (-1 + n) % n is
  // the last frame.
  line += t.Accent(kSpinnerFrames[((frame % n) + n) % n]);
  line += ' ';
  line += label;
  if (elapsed >= std::chrono::seconds(3)) {
    line += ' ';
    line += t.Dim(SpinnerElapsed(elapsed));
  }
  return line;
}

}  // namespace budgora::ui
