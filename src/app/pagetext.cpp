#include "app/pagetext.h"

#include <system_error>

namespace budgora::cmd {

namespace {

// A writer that throws (out of memory) fails its page rather than the thread.
Result<std::string> written(const PageText::Writer& w, std::string& answer) {
  try {
    return w(answer);
  } catch (const std::exception& e) {
    return fail(std::string("writing the list: ") + e.what());
  }
}

}  // namespace

PageText::PageText(int writers, const std::function<Writer()>& make) : make_(make) {
  most_ = size_t(std::max(writers, 1)) * 2;
  try {
    for (int i = 0; i < writers; ++i) threads_.emplace_back([this, w = make()] { work(w); });
  } catch (const std::system_error&) {
    // No thread to spare: `join` writes what is left on the caller's thread.
  }
}

PageText::~PageText() {
  {
    std::lock_guard lock(m_);
    closed_ = true;
  }
  cv_.notify_all();
}

void PageText::add(std::string answer) {
  std::unique_lock lock(m_);
  if (!threads_.empty()) cv_.wait(lock, [&] { return slots_.size() - done_ < most_; });
  slots_.push_back(Slot{std::move(answer)});
  lock.unlock();
  cv_.notify_all();
}

void PageText::addWritten(Result<std::string> text) {
  std::lock_guard lock(m_);
  slots_.push_back(Slot{{}, std::move(text), true});
  ++done_;
}

void PageText::work(Writer w) {
  std::unique_lock lock(m_);
  for (;;) {
    cv_.wait(lock, [&] { return closed_ || next_ < slots_.size(); });
    if (next_ >= slots_.size()) return;
    Slot& s = slots_[next_++];
    if (s.done) continue;
    lock.unlock();
    s.text = written(w, s.answer);
    std::string().swap(s.answer);  // the answer's memory back as soon as it is written
    lock.lock();
    s.done = true;
    ++done_;
    cv_.notify_all();
  }
}

Result<jsonText> PageText::join() {
  {
    std::lock_guard lock(m_);
    closed_ = true;
  }
  cv_.notify_all();
  for (std::jthread& t : threads_) t.join();
  threads_.clear();
  Writer w;
  for (Slot& s : slots_) {
    if (s.done) continue;
    if (!w) w = make_();
    s.text = written(w, s.answer);
    s.done = true;
  }
  jsonText doc;
  doc.push_back("{\n  \"items\": [");
  bool any = false;
  for (Slot& s : slots_) {
    if (!s.text) return fail(s.text.error());
    if (s.text->empty()) continue;
    // Every item came after ",": the document's first has none.
    if (!any) s.text->erase(0, 1);
    any = true;
    doc.push_back(std::move(*s.text));
  }
  doc.push_back(std::string(any ? "\n  ],\n" : "],\n") + "  \"next_cursor\": null\n}\n");
  return doc;
}

}  // namespace budgora::cmd
