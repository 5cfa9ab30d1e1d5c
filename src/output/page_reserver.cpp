#include "output/page_reserver.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <system_error>

#include "output/worker_thread.h"

namespace huva {

std::unique_ptr<PageReserver> PageReserver::start(int fd) {
  std::unique_ptr<PageReserver> reserver(new PageReserver(fd));
  try {
    reserver->thread_ = startWorker([r = reserver.get()] { r->work(); });
  } catch (const std::system_error&) {
    return nullptr;
  }
  return reserver;
}

PageReserver::~PageReserver() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_.store(true);
  }
  stopped_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void PageReserver::work() {
  std::uint64_t at = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // The goal rises as runs are counted; a millisecond is some tens of
    // them, and the wait costs the counting threads nothing.
    stopped_.wait_for(lock, std::chrono::milliseconds(1), [&] {
      return stopping_.load() || goal_.load(std::memory_order_relaxed) > at;
    });
    if (stopping_.load()) return;
    const std::uint64_t goal = goal_.load(std::memory_order_relaxed);
    lock.unlock();
    while (at < goal) {
      const std::uint64_t step = std::min(STEP, goal - at);
      if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(at), static_cast<off_t>(step)) != 0) {
        return;  // no room, or nothing allocated ahead here: the writes allocate
      }
      at += step;
      reserved_.store(at, std::memory_order_release);
      if (stopping_.load()) return;
    }
    lock.lock();
  }
}

}  // namespace huva
