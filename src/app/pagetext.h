// The pages of `allPagesJSON` written beside the fetching of the next ones.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"

namespace budgora::cmd {

// Each page added gets its own slot; workers write its items (re-keyed, each
// after ",\n    ") into the slot, and `join` puts the slots together in page
// order once every page has been added. A page that fails fails the whole:
// the first failure in page order is the one returned.
class PageText {
 public:
  // What a worker makes of one answer: its items' text, or why not.
  using Writer = std::function<Result<std::string>(std::string& answer)>;

  // `writers` threads, each with its own writer from `make`.
  PageText(int writers, const std::function<Writer()>& make);
  ~PageText();
  PageText(const PageText&) = delete;
  PageText& operator=(const PageText&) = delete;

  // Queues an answer; waits while a few are already waiting, so that answers
  // do not pile up in memory when the writing is slower than the network.
  void add(std::string answer);
  // A page written by the caller (read as a tree, when the writers' walk
  // could not even find its cursors).
  void addWritten(Result<std::string> text);
  // Waits for every page, then the document: "{\n  \"items\": [" ... "}\n".
  Result<jsonText> join();

 private:
  struct Slot {
    std::string answer;
    Result<std::string> text = std::string();
    bool done = false;
  };
  void work(Writer w);

  std::function<Writer()> make_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Slot> slots_;  // references stay valid as slots are added
  size_t next_ = 0, done_ = 0;
  bool closed_ = false;
  size_t most_ = 0;
  std::vector<std::jthread> threads_;
};

}  // namespace budgora::cmd
