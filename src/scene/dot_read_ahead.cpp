#include "scene/dot_read_ahead.h"

#include <string_view>

#include "input/dot_line.h"
#include "output/worker_thread.h"

namespace huva {

DotReadAhead::DotReadAhead(LineSource& in, std::size_t lineSize, const DotSizes& sizes)
    : in_(in), lineSize_(lineSize), sizes_(sizes), blocks_(BLOCKS) {
  for (Block& block : blocks_) block.dots.resize(BLOCK_DOTS);
  reader_ = startWorker([this] { read(); });
}

DotReadAhead::~DotReadAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  freed_.notify_one();
  reader_.join();
}

// The blocks are filled and taken in turn, so that the block the reader
// fills is never the one the walk reads.
void DotReadAhead::read() {
  std::size_t fill = 0;
  bool blank = false;  // a blank line since the last dot
  DotPoint previous;  // the last dot read
  bool first = true;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      freed_.wait(lock, [this] { return free_ > 0 || stopping_; });
      if (stopping_) return;
      --free_;
    }
    Block& block = blocks_[fill];
    block.count = 0;
    block.status = ReadStatus::OK;
    try {
      std::string_view text;
      while (block.count < BLOCK_DOTS) {
        const ReadStatus status = in_.readLine(lineSize_, text);
        if (status != ReadStatus::OK) {
          block.status = status;
          break;
        }
        Dot& dot = block.dots[block.count];
        const LineKind kind = parseDotLine(text, dot.dot);
        if (kind == LineKind::DOT) {
          sizes_.apply(dot.dot);
          dot.blankBefore = blank;
          blank = false;
          if (!first) {
            dot.fromPrevious = prepareSegment(previous, dot.dot);
            dot.taper.reset();
            if (previous.radius != dot.dot.radius) {
              dot.taper = computeTaper(previous.radius, dot.dot.radius, dot.fromPrevious.length);
            }
          }
          previous = dot.dot;
          first = false;
          ++block.count;
        } else if (kind == LineKind::BLANK) {
          blank = true;
        }
      }
    } catch (...) {
      block.status = ReadStatus::ERROR;
      block.failure = std::current_exception();
    }
    const bool last = block.status != ReadStatus::OK;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++full_;
    }
    filled_.notify_one();
    if (last) return;
    fill = (fill + 1) % BLOCKS;
  }
}

void DotReadAhead::takeBlock() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (taken_ != &none_) {
    ++free_;
    freed_.notify_one();
  }
  filled_.wait(lock, [this] { return full_ > 0; });
  --full_;
  taken_ = &blocks_[next_];
  next_ = (next_ + 1) % BLOCKS;
  at_ = 0;
}

ReadStatus DotReadAhead::lastStatus() const {
  if (taken_->failure) std::rethrow_exception(taken_->failure);
  return taken_->status;
}

}  // namespace huva
