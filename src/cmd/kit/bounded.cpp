// Jobs on threads of their own under a counting semaphore. Finished threads
// are joined as new ones start, so a long run holds about `width` threads
// rather than one per job.
#include <algorithm>
#include <mutex>
#include <semaphore>
#include <system_error>
#include <thread>

#include "cmd/kit/kit.h"

namespace budgora::cmd::kit {

void bounded(int count, int width, const std::function<void(int)>& job) {
  if (count <= 0) return;
  width = std::clamp(width, 1, kMaxInFlight);
  std::counting_semaphore<kMaxInFlight> slots(width);
  std::mutex mu;
  std::vector<size_t> finished;  // threads whose job has returned, to join
  std::vector<std::thread> threads;
  auto reap = [&] {
    std::vector<size_t> done;
    {
      std::lock_guard lock(mu);
      done.swap(finished);
    }
    for (size_t t : done)
      if (threads[t].joinable()) threads[t].join();
  };
  for (int i = 0; i < count; ++i) {
    slots.acquire();
    reap();
    size_t slot = threads.size();
    try {
      threads.emplace_back([&, i, slot] {
        job(i);
        {
          std::lock_guard lock(mu);
          finished.push_back(slot);
        }
        slots.release();
      });
    } catch (const std::system_error&) {
      // No thread to spare: the job runs here, still within its slot.
      threads.emplace_back();
      job(i);
      slots.release();
    }
  }
  for (std::thread& t : threads)
    if (t.joinable()) t.join();
}

}  // namespace budgora::cmd::kit
