#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace huva {

// Has the pages of a file this run made allocated ahead of its writes, on a
// thread of its own, as far as a goal that others raise while they work out
// how long the file will be; its length stays as it is (FALLOC_FL_KEEP_SIZE),
// so its bytes do not change. A later write then only copies: on a memory
// file system the page allocation was most of a buffered write's time, and
// several threads' writes take turns on the file's lock for it (a mesh's
// lanes spent a third of their time waiting there, perf). Only for bytes the
// file will surely hold: a page allocated beyond its end would stay with it.
// Where the file system allocates nothing ahead, or has no room, it stops:
// the writes then allocate, and fail, as they would.
class PageReserver {
 public:
  // Null when no thread can be had.
  static std::unique_ptr<PageReserver> start(int fd);
  // Stops the thread and waits for it.
  ~PageReserver();
  PageReserver(const PageReserver&) = delete;
  PageReserver& operator=(const PageReserver&) = delete;

  // The file will hold at least `bytes` more from its start; from any thread.
  void add(std::uint64_t bytes) { goal_.fetch_add(bytes, std::memory_order_relaxed); }
  // The bytes allocated so far (for tests).
  std::uint64_t reserved() const { return reserved_.load(std::memory_order_acquire); }

  // What one call allocates: a stop waits at most for one.
  static constexpr std::uint64_t STEP = 4 << 20;

 private:
  explicit PageReserver(int fd) : fd_(fd) {}
  void work();

  const int fd_;
  std::atomic<std::uint64_t> goal_{0};
  std::atomic<std::uint64_t> reserved_{0};
  std::mutex mutex_;
  std::condition_variable stopped_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace huva
