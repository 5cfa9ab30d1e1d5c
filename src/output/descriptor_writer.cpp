#include "output/descriptor_writer.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "output/worker_thread.h"
#include "output/write_all.h"

namespace huva {

DescriptorWriter::DescriptorWriter(int fd, std::size_t capacity, std::size_t spare)
    : fd_(fd), queue_(spare + 1) {
  free_.reserve(spare + 1);
  for (std::size_t i = 0; i < spare; ++i) free_.emplace_back(capacity);
  thread_ = startWorker([this] { run(); });
}

DescriptorWriter::~DescriptorWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_one();
  thread_.join();
}

void DescriptorWriter::write(const char* bytes, std::size_t count) {
  std::vector<char> copy;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    written_.wait(lock, [this] { return !free_.empty(); });
    copy = std::move(free_.back());
    free_.pop_back();
  }
  if (copy.size() < count) copy.resize(count);
  std::memcpy(copy.data(), bytes, count);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Queued& slot = queue_[(head_ + count_) % queue_.size()];
    slot.bytes = std::move(copy);
    slot.used = count;
    ++count_;
    // A writer asleep is woken once two buffers wait (or no spare one is
    // left), and writes them both before it sleeps again: half the wake-ups,
    // each of which costs the filling thread a system call. A writer awake
    // writes every buffer queued before it sleeps.
    if (count_ < 2 && !free_.empty()) return;
  }
  queued_.notify_one();
}

bool DescriptorWriter::settle() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (count_ > 0) queued_.notify_one();
  written_.wait(lock, [this] { return count_ == 0; });
  return !failed_;
}

void DescriptorWriter::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return count_ > 0 || stopping_; });
    if (count_ == 0) return;  // stopping, with everything written
    Queued& slot = queue_[head_];
    const bool failed = failed_;
    lock.unlock();
    const bool ok = failed || writeAll(fd_, slot.bytes.data(), slot.used);
    lock.lock();
    if (!ok) failed_ = true;
    free_.push_back(std::move(slot.bytes));
    head_ = (head_ + 1) % queue_.size();
    --count_;
    written_.notify_all();
  }
}

}  // namespace huva
