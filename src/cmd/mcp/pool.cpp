// The writer that never buffers past one line and the pool that bounds the
// tool calls in flight, as `batch` bounds its requests.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "cmd/mcp/server.h"

namespace budgora::cmd::mcp {

bool Writer::write(std::string line) {
  line += '\n';
  std::lock_guard lock(mu_);
  if (broken_) return false;
  if (fd_ < 0) {
    stream_->write(line.data(), std::streamsize(line.size()));
    stream_->flush();
    if (!*stream_) broken_ = true;
    return !broken_;
  }
  if (!writeFd(line)) broken_ = true;
  return !broken_;
}

bool Writer::writeFd(std::string_view bytes) {
  // A pipe that polls writable takes PIPE_BUF bytes without blocking, so a
  // client that stops reading holds this writer in poll, where a stop is seen.
  while (!bytes.empty()) {
    pollfd p{fd_, POLLOUT, 0};
    const int ready = ::poll(&p, 1, 100);
    if (abandon_()) return false;
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    if (p.revents & (POLLERR | POLLNVAL)) return false;
    const ssize_t n = ::write(fd_, bytes.data(), std::min(bytes.size(), size_t{PIPE_BUF}));
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

bool Pool::submit(std::function<void()> job, size_t bytes, const std::function<bool()>& abandon) {
  std::unique_lock lock(mu_);
  // Waiting jobs stay few enough that the reader keeps reading (and sees a
  // cancellation of one of them) while every worker is busy.
  while (!queue_.empty() &&
         (queue_.size() >= kMostWaiting || waitingBytes_ + bytes > kMostWaitingBytes)) {
    if (abandon()) return false;
    room_.wait_for(lock, std::chrono::milliseconds(100));
  }
  waitingBytes_ += bytes;
  queue_.emplace_back(std::move(job), bytes);
  // An idle worker that has not woken yet takes one job, not every job
  // queued: a worker more is started for each job beyond the idle ones.
  if (int(queue_.size()) > idle_ && int(threads_.size()) < width_)
    threads_.emplace_back([this] { work(); });
  ready_.notify_one();
  return true;
}

void Pool::work() {
  std::unique_lock lock(mu_);
  for (;;) {
    ++idle_;
    ready_.wait(lock, [&] { return closing_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty()) return;
    std::function<void()> job = std::move(queue_.front().first);
    waitingBytes_ -= queue_.front().second;
    queue_.pop_front();
    room_.notify_one();
    lock.unlock();
    job();
    lock.lock();
  }
}

void Pool::drain() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mu_);
    closing_ = true;
    threads.swap(threads_);
  }
  ready_.notify_all();
  for (std::thread& t : threads) t.join();
  std::lock_guard lock(mu_);
  closing_ = false;
}

}  // namespace budgora::cmd::mcp
