#include "output/block_pipeline.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <unistd.h>

#include "numeric/fixed_format.h"
#include "output/output_stream.h"
#include "output/worker_thread.h"
#include "output/write_all.h"

namespace huva {

BlockPipeline::BlockPipeline(int fd, int workers, bool mayPlace, bool bytesOnly) : fd_(fd) {
  assert(workers >= 1);
  workers = std::min(workers, MAX_WORKERS);
  // Each worker holds one block, one is being written, one is being filled:
  // one more keeps the filling thread from waiting on a slow write.
  const std::size_t count = static_cast<std::size_t>(workers) + 3;
  assert(count <= MAX_BLOCKS);
  blocks_.resize(count);
  for (OutputBlock& block : blocks_) {
    // Every page touched now: the peak memory is reached at the start and
    // is the same for any size of model. (A block a mesh's stream took
    // when first used made the peak depend on whether a worker still wrote
    // the block before: up to 1 MiB more on 200,000 dots than on 10,000.)
    block.text.resize(BLOCK_TEXT);
    block.numbers.resize(BLOCK_NUMBERS);
    if (!bytesOnly) {
      block.jobs.resize(BLOCK_JOB_BYTES);
      block.formatted.resize(FORMATTED_ROOM);
    }
    free_.push_back(&block);
  }
  if (mayPlace && FilePlacement::works(fd)) {
    // The mappers' windows take the memory of the blocks there are fewer
    // of than MAX_BLOCKS, and one window at least.
    const int mappers = std::clamp(static_cast<int>(MAX_BLOCKS - count), 1, MAX_MAPPERS);
    placement_.emplace(fd, mappers);
    placing_ = placement_->ready();
    for (int slot = 0; slot < mappers; ++slot) freeSlots_.push_back(slot);
  }
  scratches_.reserve(static_cast<std::size_t>(workers) + 1);
  for (int i = 0; i <= workers; ++i) scratches_.push_back(OutputStream::inMemory());
  workers_.reserve(static_cast<std::size_t>(workers));
  sleepers_ = std::vector<Sleeper>(static_cast<std::size_t>(workers));
  sleeping_.reserve(static_cast<std::size_t>(workers));
  for (int i = 0; i < workers; ++i) {
    try {
      const std::size_t worker = static_cast<std::size_t>(i);
      OutputStream& scratch = scratches_[worker];
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ++awake_;
      }
      workers_.push_back(startWorker([this, worker, &scratch] { work(worker, scratch); }));
    } catch (const std::system_error&) {
      // No more threads to be had: the ones started do the work, and with
      // none the stream stays on its own thread.
      {
        std::lock_guard<std::mutex> lock(mutex_);
        --awake_;
      }
      if (workers_.empty()) throw;
      break;
    }
  }
}

BlockPipeline::~BlockPipeline() {
  complete();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    for (Sleeper& sleeper : sleepers_) sleeper.woken = true;
    sleeping_.clear();
  }
  for (Sleeper& sleeper : sleepers_) sleeper.wake.notify_one();
  for (std::thread& worker : workers_) worker.join();
}

OutputBlock* BlockPipeline::freeBlock() {
  std::unique_lock<std::mutex> lock(mutex_);
  blockFreed_.wait(lock, [this] { return !free_.empty(); });
  OutputBlock* block = free_.back();
  free_.pop_back();
  block->used = 0;
  block->numberCount = 0;
  block->jobBytes = 0;
  block->jobText = 0;
  block->formattedSize = 0;
  block->nonFinite = 0;
  block->oversized = 0;
  block->countOnly = false;
  block->tallied = false;
  return block;
}

void BlockPipeline::handOn(OutputBlock* block) {
  // The formatted text needs at most this much; a block grown past its
  // first sizes (a long reserve, text written after jobs that filled their
  // room) grows its formatted text here, on the thread that may allocate,
  // never on a worker.
  const bool plain = block->numberCount == 0 && block->jobBytes == 0;
  const std::size_t room =
      block->used + block->numberCount * NUMBER_TEXT_MAX + block->jobText + FORMATTED_SLACK;
  if (!plain && block->formatted.size() < room) block->formatted.resize(room);
  Sleeper* woken = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_) {
      if (block->jobBytes == 0) {
        block->state = OutputBlock::State::FREE;
        free_.push_back(block);
        return;
      }
      block->countOnly = true;
    }
    // Text alone needs no worker's formatting.
    block->state = plain ? OutputBlock::State::READY : OutputBlock::State::WAITING;
    inFlight_.push_back(block);
    if (!plain) ++waiting_;
    if (plain && placing_) fixOffsets();
    // A worker awake takes this block when it comes round; one asleep is
    // woken only when none is awake or more blocks wait than are awake.
    woken = sleeperToWake();
    if (woken == nullptr) return;
  }
  woken->wake.notify_one();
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

void BlockPipeline::tallyInto(JobTally* tally) {
  std::unique_lock<std::mutex> lock(mutex_);
  blockFreed_.wait(lock, [this] { return inFlight_.empty(); });
  tally_ = tally;
}

bool BlockPipeline::complete() {
  std::unique_lock<std::mutex> lock(mutex_);
  blockFreed_.wait(lock, [this] { return inFlight_.empty(); });
  if (placing_) {
    placement_->unmapWindows();
    if (!failed_ && !placement_->cut(placedEnd_)) failed_ = true;
  }
  return !failed_;
}

void BlockPipeline::stopPlacing() {
  complete();
  std::lock_guard<std::mutex> lock(mutex_);
  if (!placing_) return;
  placing_ = false;
  if (!failed_ && !placement_->seekTo(placedEnd_)) failed_ = true;
}

bool BlockPipeline::placing() {
  std::lock_guard<std::mutex> lock(mutex_);
  return placing_;
}

bool BlockPipeline::ok() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !failed_;
}

OutputStream& BlockPipeline::ownScratch() { return scratches_.back(); }

std::uint64_t BlockPipeline::nonFinite() {
  std::lock_guard<std::mutex> lock(mutex_);
  return nonFinite_;
}

std::uint64_t BlockPipeline::oversized() {
  std::lock_guard<std::mutex> lock(mutex_);
  return oversized_;
}

// A worker goes round: it writes the oldest block when that is formatted
// and nobody is writing (or, placing, puts a block with its offset in its
// place), and otherwise formats the oldest block still waiting. A worker
// that finishes a block goes round again, so it writes the oldest block
// itself when that is the one it formatted or the writer left it ready:
// only a new block and a freed one wake a thread. After a failed write the
// blocks are no longer written, but those with jobs are still formatted, to
// count their NaNs.
void BlockPipeline::work(std::size_t worker, OutputStream& scratch) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (placing_ ? placeOne(lock) : writeFront(lock)) continue;
    if (formatOne(lock, scratch)) continue;
    if (stopping_) return;
    Sleeper& me = sleepers_[worker];
    sleeping_.push_back(worker);
    --awake_;
    me.wake.wait(lock, [&me] { return me.woken; });
    me.woken = false;
  }
}

bool BlockPipeline::writeFront(std::unique_lock<std::mutex>& lock) {
  OutputBlock* front = inFlight_.empty() ? nullptr : inFlight_.front();
  if (front == nullptr || front->state != OutputBlock::State::READY) return false;
  front->state = OutputBlock::State::WRITING;
  foldTally(front);
  const bool write = !failed_ && !front->countOnly;
  lock.unlock();
  bool written = true;
  if (write) {
    written = front->numberCount == 0 && front->jobBytes == 0
                  ? send(front->text.data(), front->used)
                  : send(front->formatted.data(), front->formattedSize);
  }
  lock.lock();
  if (!written) failed_ = true;
  inFlight_.pop_front();
  release(front);
  return true;
}

bool BlockPipeline::placeOne(std::unique_lock<std::mutex>& lock) {
  // The kernel's copy of pwrite takes turns on the file's lock: one worker
  // at a time uses it, the others a mapping.
  const bool byWrite = !pwriting_;
  if (!byWrite && freeSlots_.empty()) return false;
  auto placeable = std::find_if(inFlight_.begin(), inFlight_.end(), [](const OutputBlock* block) {
    return block->state == OutputBlock::State::PLACEABLE;
  });
  if (placeable == inFlight_.end()) return false;
  if (!byWrite) {
    // A mapping costs more processor time than the kernel's copy: a block
    // goes through one only while more blocks wait than the writing worker
    // takes next, or when there is nothing to format.
    const auto placeableBlock = [](const OutputBlock* other) {
      return other->state == OutputBlock::State::PLACEABLE;
    };
    const auto waitingBlock = [](const OutputBlock* other) {
      return other->state == OutputBlock::State::WAITING;
    };
    if (std::count_if(placeable, inFlight_.end(), placeableBlock) < 2 &&
        std::any_of(inFlight_.begin(), inFlight_.end(), waitingBlock)) {
      return false;
    }
  }
  OutputBlock* block = *placeable;
  block->state = OutputBlock::State::WRITING;
  --placeable_;
  int slot = -1;
  if (byWrite) {
    pwriting_ = true;
  } else {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  }
  const bool write = !failed_;
  lock.unlock();
  bool written = true;
  if (write) {
    const bool plain = block->numberCount == 0 && block->jobBytes == 0;
    const char* bytes = plain ? block->text.data() : block->formatted.data();
    const std::size_t count = plain ? block->used : block->formattedSize;
    written = byWrite ? placement_->write(block->at, bytes, count)
                      : placement_->place(slot, block->at, bytes, count);
  }
  lock.lock();
  if (byWrite) {
    pwriting_ = false;
  } else {
    freeSlots_.push_back(slot);
  }
  if (!written) failed_ = true;
  inFlight_.erase(std::find(inFlight_.begin(), inFlight_.end(), block));
  release(block);
  return true;
}

bool BlockPipeline::formatOne(std::unique_lock<std::mutex>& lock, OutputStream& scratch) {
  auto waiting = std::find_if(inFlight_.begin(), inFlight_.end(), [](const OutputBlock* block) {
    return block->state == OutputBlock::State::WAITING;
  });
  if (waiting == inFlight_.end()) return false;
  OutputBlock* block = *waiting;
  block->state = OutputBlock::State::FORMATTING;
  --waiting_;
  const bool skip = failed_ && block->jobBytes == 0;
  lock.unlock();
  if (!skip) format(*block, scratch);
  lock.lock();
  if (!skip) {
    nonFinite_ += block->nonFinite;
    oversized_ += block->oversized;
  }
  block->state = OutputBlock::State::READY;
  if (placing_) {
    fixOffsets();
    // More blocks to place than the workers awake take: wake some.
    while (Sleeper* woken = sleeperToWake()) woken->wake.notify_one();
  }
  return true;
}

void BlockPipeline::fixOffsets() {
  bool freed = false;
  for (auto it = inFlight_.begin(); it != inFlight_.end();) {
    OutputBlock* block = *it;
    if (block->state == OutputBlock::State::PLACEABLE ||
        block->state == OutputBlock::State::WRITING) {
      ++it;
      continue;
    }
    if (block->state != OutputBlock::State::READY) break;
    foldTally(block);
    if (!failed_ && !block->countOnly) {
      const bool plain = block->numberCount == 0 && block->jobBytes == 0;
      block->at = placedEnd_;
      placedEnd_ += plain ? block->used : block->formattedSize;
      // The file's length runs ahead of the offsets, so that every block
      // with its offset lies within it.
      if (placement_->reach(placedEnd_)) {
        block->state = OutputBlock::State::PLACEABLE;
        ++placeable_;
        ++it;
        continue;
      }
      failed_ = true;
    }
    // Not to be written: dropped.
    it = inFlight_.erase(it);
    block->state = OutputBlock::State::FREE;
    free_.push_back(block);
    freed = true;
  }
  if (freed) blockFreed_.notify_all();
}

BlockPipeline::Sleeper* BlockPipeline::sleeperToWake() {
  if (sleeping_.empty() || (awake_ > 0 && waiting_ + placeable_ <= awake_)) return nullptr;
  Sleeper* woken = &sleepers_[sleeping_.back()];
  sleeping_.pop_back();
  ++awake_;
  woken->woken = true;
  return woken;
}

void BlockPipeline::release(OutputBlock* block) {
  block->state = OutputBlock::State::FREE;
  free_.push_back(block);
  blockFreed_.notify_all();
}

// The scratch stream writes straight into the block's formatted text, which
// it borrows: the text's pieces, the numbers and the jobs' texts go in as they
// come, in their order. The room handOn made means nothing spills; a writer
// that wrote past its maxBytes spills into the stream's memory all the same,
// and is gathered here with no byte lost.
void BlockPipeline::format(OutputBlock& block, OutputStream& scratch) {
  assert(scratch.toMemory_ && scratch.used_ == 0 && scratch.memory_.empty());
  std::swap(scratch.buffer_, block.formatted);
  const std::uint64_t nonFiniteBefore = scratch.nonFinite_;
  const char* text = block.text.data();
  std::size_t from = 0;
  std::size_t next = 0;
  auto textUpTo = [&](std::size_t end) {
    assert(end >= from && end <= block.used);
    scratch.write(std::string_view(text + from, end - from));
    from = end;
  };
  auto numbersUpTo = [&](std::size_t end) {
    assert(end <= block.numberCount && block.numberCount <= block.numbers.size());
    for (; next < end; ++next) {
      const DeferredNumber& number = block.numbers[next];
      textUpTo(number.offset);
      char* at = scratch.reserve(NUMBER_TEXT_MAX);
      const std::size_t length =
          formatFixed(at, number.value, number.precision, number.blankFlag, number.width);
      assert(length > 0 && length <= NUMBER_TEXT_MAX);
      scratch.commit(length);
    }
  };
  const unsigned char* jobs = block.jobs.data();
  JobTally* const tally = block.tallied ? block.tally.get() : nullptr;
  for (std::size_t at = 0; at < block.jobBytes;) {
    DeferredJob job;
    std::memcpy(&job, jobs + at, sizeof job);
    scratch.tally_ = at >= block.tallyFrom ? tally : nullptr;
    at += sizeof job;
    numbersUpTo(job.numbersBefore);
    textUpTo(job.offset);
    const std::size_t before = scratch.memory_.size() + scratch.used_;
    job.run(job.write, scratch, jobs + at);
    if (scratch.memory_.size() + scratch.used_ - before > job.maxBytes) ++block.oversized;
    at += job.itemSize;
  }
  scratch.tally_ = nullptr;
  numbersUpTo(block.numberCount);
  textUpTo(block.used);
  block.nonFinite = scratch.nonFinite_ - nonFiniteBefore;
  std::swap(scratch.buffer_, block.formatted);
  if (scratch.memory_.empty()) {
    block.formattedSize = scratch.used_;
  } else {
    scratch.memory_.append(block.formatted.data(), scratch.used_);
    block.formatted.assign(scratch.memory_.begin(), scratch.memory_.end());
    block.formattedSize = scratch.memory_.size();
    scratch.memory_.clear();
  }
  scratch.used_ = 0;
  assert(block.formattedSize <= block.formatted.size());
}

std::uint64_t BlockPipeline::countNonFinite(const unsigned char* jobs, std::size_t jobBytes,
                                            OutputStream& scratch, JobTally* tally,
                                            std::size_t tallyFrom) {
  const std::uint64_t before = scratch.nonFinite_;
  for (std::size_t at = 0; at < jobBytes;) {
    DeferredJob job;
    std::memcpy(&job, jobs + at, sizeof job);
    scratch.tally_ = at >= tallyFrom ? tally : nullptr;
    at += sizeof job;
    job.run(job.write, scratch, jobs + at);
    scratch.used_ = 0;
    scratch.memory_.clear();
    at += job.itemSize;
  }
  scratch.tally_ = nullptr;
  return scratch.nonFinite_ - before;
}

bool BlockPipeline::send(const char* bytes, std::size_t count) {
  return writeAll(fd_, bytes, count);
}

}  // namespace huva
