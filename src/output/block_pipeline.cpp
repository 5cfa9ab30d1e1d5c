#include "output/block_pipeline.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <unistd.h>

#include "numeric/fixed_format.h"
#include "output/worker_thread.h"

namespace huva {

BlockPipeline::BlockPipeline(int fd, int workers) : fd_(fd) {
  assert(workers >= 1);
  workers = std::min(workers, MAX_WORKERS);
  // Each worker holds one block, one is being written, one is being filled:
  // one more keeps the filling thread from waiting on a slow write.
  const std::size_t count = static_cast<std::size_t>(workers) + 3;
  assert(count <= MAX_BLOCKS);
  blocks_.resize(count);
  for (OutputBlock& block : blocks_) {
    block.text.resize(BLOCK_TEXT);
    // Every page touched now: the peak memory is reached at the start and
    // is the same for any size of model.
    block.numbers.resize(BLOCK_NUMBERS);
    block.formatted.resize(BLOCK_TEXT + BLOCK_NUMBERS * NUMBER_TEXT_MAX + FIXED_TEXT_MAX);
    free_.push_back(&block);
  }
  workers_.reserve(static_cast<std::size_t>(workers));
  for (int i = 0; i < workers; ++i) {
    try {
      workers_.push_back(startWorker([this] { work(); }));
    } catch (const std::system_error&) {
      // No more threads to be had: the ones started do the work, and with
      // none the stream stays on its own thread.
      if (workers_.empty()) throw;
      break;
    }
  }
}

BlockPipeline::~BlockPipeline() {
  settle();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  workToDo_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

OutputBlock* BlockPipeline::freeBlock() {
  std::unique_lock<std::mutex> lock(mutex_);
  blockFreed_.wait(lock, [this] { return !free_.empty(); });
  OutputBlock* block = free_.back();
  free_.pop_back();
  block->used = 0;
  block->numberCount = 0;
  block->formattedSize = 0;
  return block;
}

void BlockPipeline::handOn(OutputBlock* block) {
  // The formatted text needs at most this much; a block grown past its
  // first sizes (a long reserve) grows its formatted text here, on the
  // thread that may allocate, never on a worker.
  const std::size_t room =
      block->used + block->numberCount * NUMBER_TEXT_MAX + FIXED_TEXT_MAX;
  if (block->numberCount != 0 && block->formatted.size() < room) block->formatted.resize(room);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_) {
      block->state = OutputBlock::State::FREE;
      free_.push_back(block);
      return;
    }
    // Text alone needs no worker's formatting.
    block->state = block->numberCount == 0 ? OutputBlock::State::READY : OutputBlock::State::WAITING;
    inFlight_.push_back(block);
  }
  workToDo_.notify_one();
}

void BlockPipeline::giveBack(OutputBlock* block) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    block->state = OutputBlock::State::FREE;
    free_.push_back(block);
  }
  blockFreed_.notify_all();
}

void BlockPipeline::settle() {
  std::unique_lock<std::mutex> lock(mutex_);
  blockFreed_.wait(lock, [this] { return inFlight_.empty(); });
}

void BlockPipeline::drop() {
  std::unique_lock<std::mutex> lock(mutex_);
  failed_ = true;
  blockFreed_.wait(lock, [this] { return inFlight_.empty(); });
}

bool BlockPipeline::ok() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !failed_;
}

// Each worker writes the oldest block when it is formatted and nobody is
// writing, and otherwise formats the oldest block still waiting. A worker
// that finishes a block goes round again, so it writes the oldest block
// itself when that is the one it formatted or the writer left it ready:
// only a new block and a freed one wake a thread.
void BlockPipeline::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    OutputBlock* front = inFlight_.empty() ? nullptr : inFlight_.front();
    if (front != nullptr && front->state == OutputBlock::State::READY) {
      front->state = OutputBlock::State::WRITING;
      const bool write = !failed_;
      lock.unlock();
      bool written = true;
      if (write) {
        written = front->numberCount == 0 ? send(front->text.data(), front->used)
                                         : send(front->formatted.data(), front->formattedSize);
      }
      lock.lock();
      if (!written) failed_ = true;
      inFlight_.pop_front();
      front->state = OutputBlock::State::FREE;
      free_.push_back(front);
      blockFreed_.notify_all();
      continue;
    }
    OutputBlock* waiting = nullptr;
    for (OutputBlock* block : inFlight_) {
      if (block->state == OutputBlock::State::WAITING) {
        waiting = block;
        break;
      }
    }
    if (waiting != nullptr) {
      waiting->state = OutputBlock::State::FORMATTING;
      const bool skip = failed_;
      lock.unlock();
      if (!skip) format(*waiting);
      lock.lock();
      waiting->state = OutputBlock::State::READY;
      continue;
    }
    if (stopping_) return;
    workToDo_.wait(lock);
  }
}

void BlockPipeline::format(OutputBlock& block) {
  const char* text = block.text.data();
  char* out = block.formatted.data();
  std::size_t from = 0;
  assert(block.numberCount <= block.numbers.size());
  for (std::size_t i = 0; i < block.numberCount; ++i) {
    const DeferredNumber& number = block.numbers[i];
    assert(number.offset >= from && number.offset <= block.used);
    std::memcpy(out, text + from, number.offset - from);
    out += number.offset - from;
    from = number.offset;
    const std::size_t length =
        formatFixed(out, number.value, number.precision, number.blankFlag, number.width);
    assert(length > 0 && length <= NUMBER_TEXT_MAX);
    out += length;
  }
  std::memcpy(out, text + from, block.used - from);
  out += block.used - from;
  block.formattedSize = static_cast<std::size_t>(out - block.formatted.data());
  assert(block.formattedSize <= block.formatted.size());
}

bool BlockPipeline::send(const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd_, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace huva
