// Jobs on a fixed set of workers. A thread per job cost more than most jobs
// here: each start maps a stack and a malloc arena, and with dozens starting
// at once the process spends its time in the kernel's address-space lock
// rather than on the network. `width` workers that each take the next index
// keep the same bound with no start-up after the first.
#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "cmd/kit/kit.h"

namespace budgora::cmd::kit {

void bounded(int count, int width, const std::function<void(int)>& job) {
  if (count <= 0) return;
  width = std::min(std::clamp(width, 1, kMaxInFlight), count);
  std::atomic<int> next{0};
  auto worker = [&] {
    for (int i = next++; i < count; i = next++) job(i);
  };
  {
    std::vector<std::jthread> workers;
    workers.reserve(size_t(width - 1));
    try {
      for (int w = 1; w < width; ++w) workers.emplace_back(worker);
    } catch (const std::system_error&) {
      // No thread to spare: fewer workers, the same jobs.
    }
    // This thread is a worker too; the others are joined as the block ends.
    worker();
  }
}

}  // namespace budgora::cmd::kit
