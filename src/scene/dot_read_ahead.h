#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "geometry/segment.h"
#include "geometry/taper.h"
#include "input/line_source.h"
#include "numeric/dot_point.h"

namespace huva {

// The walk's reading on a thread of its own: from where `in` stands to its
// end, the lines are read and the dot lines converted (and sized) into
// blocks of dots, ahead of the walk, which takes them one by one in order.
// With each dot but the first comes the segment from the dot before it in
// the file (its angles cost the walk a tenth of its work), which is the
// segment the walk joins them by, within a strand and across a bridge, and
// where their radii differ the taper between them.
// What the walk gets is what reading the lines itself would give: the same
// dots, each with whether a blank line came before it, then END or ERROR
// at the same place; an exception the reading throws (a failed allocation)
// is thrown to the walk where the reading threw it.
//
// A fixed number of blocks exists: the reader waits while all are full, so
// the memory does not grow with the input. `in` belongs to the reader while
// the read-ahead lives; its destruction stops the reader and waits for it.
class DotReadAhead {
 public:
  static constexpr std::size_t BLOCK_DOTS = 1024;
  static constexpr std::size_t BLOCKS = 4;

  DotReadAhead(LineSource& in, std::size_t lineSize, const DotSizes& sizes);
  ~DotReadAhead();
  DotReadAhead(const DotReadAhead&) = delete;
  DotReadAhead& operator=(const DotReadAhead&) = delete;

  // The next dot; `blankSeen` turns true when a blank line came before it.
  // OK, or END when no dot is left, or ERROR on a read error.
  ReadStatus next(DotPoint& dot, bool& blankSeen) {
    while (at_ == taken_->count) {
      if (taken_->status != ReadStatus::OK) return lastStatus();
      takeBlock();
    }
    const Dot& read = taken_->dots[at_++];
    dot = read.dot;
    blankSeen |= read.blankBefore;
    return ReadStatus::OK;
  }
  // The segment from the dot before the one `next` gave last to it; not for
  // the first dot read.
  const Segment& segmentToLast() const { return taken_->dots[at_ - 1].fromPrevious; }
  // Its taper, where the two radii differ (computeTaper's answer).
  const std::optional<Taper>& taperToLast() const { return taken_->dots[at_ - 1].taper; }

 private:
  struct Dot {
    DotPoint dot;
    bool blankBefore;
    Segment fromPrevious;
    std::optional<Taper> taper;
  };
  struct Block {
    std::vector<Dot> dots;
    std::size_t count = 0;
    // OK when the reading goes on after this block; END or ERROR (with
    // `failure` when the reading threw) on its last.
    ReadStatus status = ReadStatus::OK;
    std::exception_ptr failure;
  };

  void read();
  // Gives the block taken back and takes the next full one.
  void takeBlock();
  // The end of the last block: its status, or what the reading threw.
  ReadStatus lastStatus() const;

  LineSource& in_;
  const std::size_t lineSize_;
  const DotSizes sizes_;
  std::vector<Block> blocks_;
  Block none_;                // taken before the first block
  Block* taken_ = &none_;     // the block the walk reads from
  std::size_t at_ = 0;        // its next dot
  std::size_t next_ = 0;      // the index of the next block the walk takes

  std::mutex mutex_;
  std::condition_variable filled_;  // a block full, for the walk
  std::condition_variable freed_;   // a block free, or stopping, for the reader
  std::size_t free_ = BLOCKS;       // blocks neither full, nor filled, nor taken
  std::size_t full_ = 0;            // blocks filled that the walk has not taken
  bool stopping_ = false;
  std::thread reader_;
};

}  // namespace huva
