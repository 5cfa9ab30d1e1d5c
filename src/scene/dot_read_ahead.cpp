#include "scene/dot_read_ahead.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <system_error>

#include "input/dot_line.h"
#include "output/worker_thread.h"

namespace huva {

DotReadAhead::DotReadAhead(LineSource& in, std::size_t lineSize, const DotSizes& sizes,
                           int converters)
    : in_(in), lineSize_(lineSize), sizes_(sizes) {
  converters = std::clamp(converters, 1, MAX_CONVERTERS);
  // One block for each thread to convert, one being read, one full that
  // waits for the walk and the one the walk reads.
  blocks_.resize(static_cast<std::size_t>(converters) + 3);
  for (Block& block : blocks_) {
    block.text.resize(BLOCK_TEXT);
    block.lineEnds.resize(BLOCK_DOTS);
    block.dots.resize(BLOCK_DOTS);
  }
  threads_.reserve(static_cast<std::size_t>(converters));
  for (int i = 0; i < converters; ++i) {
    try {
      threads_.push_back(startWorker([this] { convert(); }));
    } catch (const std::system_error&) {
      // The threads started share the work; without any, the walk reads.
      if (threads_.empty()) throw;
      break;
    }
  }
}

DotReadAhead::~DotReadAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  freed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

// Block n is read into blocks_[n % size] once the walk has given back the
// block that stood there; the reading passes from thread to thread in the
// blocks' order, so that the lines are read in the file's order, and only
// the conversions overlap.
void DotReadAhead::convert() {
  for (;;) {
    Block* block;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      freed_.wait(lock, [this] {
        return stopping_ || ended_ ||
               (!reading_ && blocks_[nextRead_ % blocks_.size()].state == State::FREE);
      });
      if (stopping_ || ended_) return;
      block = &blocks_[nextRead_ % blocks_.size()];
      ++nextRead_;
      block->state = State::FILLING;
      reading_ = true;
    }
    readInto(*block);
    bool last;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      reading_ = false;
      last = block->status != ReadStatus::OK;
      if (last) ended_ = true;
    }
    // Every waiting thread waits for the same thing: one can take the
    // reading now, and all end after the last block.
    if (last) {
      freed_.notify_all();
    } else {
      freed_.notify_one();
    }
    convertBlock(*block, sizes_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      block->state = State::FULL;
    }
    filled_.notify_one();
  }
}

void DotReadAhead::readInto(Block& block) {
  block.count = 0;
  block.status = ReadStatus::OK;
  block.failure = nullptr;
  // A block widened for a long line gets its usual room back.
  if (block.text.size() > 2 * BLOCK_TEXT) {
    block.text.assign(BLOCK_TEXT, 0);
    block.text.shrink_to_fit();
  }
  std::size_t used = 0;
  try {
    std::string_view text;
    while (block.count < BLOCK_DOTS && used < BLOCK_TEXT) {
      const ReadStatus status = in_.readLine(lineSize_, text);
      if (status != ReadStatus::OK) {
        block.status = status;
        break;
      }
      const LineKind kind = classifyLine(text);
      if (kind == LineKind::BLANK) {
        blank_ = true;
        continue;
      }
      if (kind != LineKind::DOT) continue;
      if (text.size() > block.text.size() - used) block.text.resize(used + text.size());
      std::memcpy(block.text.data() + used, text.data(), text.size());
      used += text.size();
      block.lineEnds[block.count] = used;
      block.dots[block.count].blankBefore = blank_;
      blank_ = false;
      ++block.count;
    }
  } catch (...) {
    block.status = ReadStatus::ERROR;
    block.failure = std::current_exception();
  }
}

void DotReadAhead::convertBlock(Block& block, const DotSizes& sizes) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < block.count; ++i) {
    Dot& dot = block.dots[i];
    const std::string_view text(block.text.data() + start, block.lineEnds[i] - start);
    start = block.lineEnds[i];
    parseDotLine(text, dot.dot);
    sizes.apply(dot.dot);
    if (i == 0) continue;
    const DotPoint& previous = block.dots[i - 1].dot;
    dot.fromPrevious = prepareSegment(previous, dot.dot);
    dot.taper.reset();
    if (previous.radius != dot.dot.radius) {
      dot.taper = computeTaper(previous.radius, dot.dot.radius, dot.fromPrevious.length);
    }
  }
}

void DotReadAhead::takeBlock() {
  if (taken_->count > 0) {
    lastGiven_ = taken_->dots[taken_->count - 1].dot;
    anyGiven_ = true;
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (taken_ != &none_) taken_->state = State::FREE;
    Block& coming = blocks_[next_ % blocks_.size()];
    if (taken_ != &none_) {
      lock.unlock();
      freed_.notify_one();
      lock.lock();
    }
    filled_.wait(lock, [&coming] { return coming.state == State::FULL; });
    coming.state = State::TAKEN;
    taken_ = &coming;
  }
  ++next_;
  at_ = 0;
  // The seam: the dot before this block's first came in an earlier block.
  if (taken_->count > 0 && anyGiven_) {
    Dot& first = taken_->dots[0];
    first.fromPrevious = prepareSegment(lastGiven_, first.dot);
    first.taper.reset();
    if (lastGiven_.radius != first.dot.radius) {
      first.taper = computeTaper(lastGiven_.radius, first.dot.radius, first.fromPrevious.length);
    }
  }
}

ReadStatus DotReadAhead::lastStatus() const {
  if (taken_->failure) std::rethrow_exception(taken_->failure);
  return taken_->status;
}

}  // namespace huva
