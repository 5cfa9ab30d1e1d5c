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

// The walk's reading on threads of their own: from where `in` stands to its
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
// Each of the `converters` threads takes the next block's lines from `in`
// in turn (a copy of the dot lines' text; comments are left there, blank
// lines become a mark on the next dot), then converts that block while the
// next thread reads. A block's first dot gets its segment from the walk's
// thread when it takes the block, since only there the dot before it is
// known; the rest of each block's segments and tapers are made beside it.
//
// A fixed number of blocks exists, each with fixed room (a line longer than
// the room widens one block for as long as it holds that line): the readers
// wait while all are full, so the memory does not grow with the input.
// `in` belongs to the readers while the read-ahead lives; its destruction
// stops them and waits for them.
class DotReadAhead {
 public:
  static constexpr std::size_t BLOCK_DOTS = 1024;
  static constexpr std::size_t BLOCK_TEXT = 64 * 1024;
  static constexpr int MAX_CONVERTERS = 4;

  // `converters` from 1 to MAX_CONVERTERS. Throws std::system_error when
  // not even one thread can be started (then nothing of `in` was read).
  DotReadAhead(LineSource& in, std::size_t lineSize, const DotSizes& sizes, int converters = 1);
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

  // The threads converting (fewer than asked when the system gave fewer).
  int converters() const { return static_cast<int>(threads_.size()); }

 private:
  struct Dot {
    DotPoint dot;
    bool blankBefore;
    Segment fromPrevious;
    std::optional<Taper> taper;
  };
  enum class State { FREE, FILLING, FULL, TAKEN };
  struct Block {
    // The dot lines' text, one after another; lineEnds[i] ends the i-th,
    // `count` of them.
    std::vector<char> text;
    std::vector<std::size_t> lineEnds;
    std::vector<Dot> dots;
    std::size_t count = 0;
    // OK when the reading goes on after this block; END or ERROR (with
    // `failure` when the reading threw) on its last.
    ReadStatus status = ReadStatus::OK;
    std::exception_ptr failure;
    State state = State::FREE;
  };

  void convert();
  // Reads the next lines into `block`; with `in_` held alone.
  void readInto(Block& block);
  static void convertBlock(Block& block, const DotSizes& sizes);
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
  std::size_t next_ = 0;      // the number of the next block the walk takes
  DotPoint lastGiven_;        // the last dot of the blocks taken before
  bool anyGiven_ = false;

  // Only the thread that holds the reading (reading_) touches these.
  bool blank_ = false;        // a blank line since the last dot read

  std::mutex mutex_;
  std::condition_variable filled_;  // a block full, for the walk
  std::condition_variable freed_;   // a block free, the reading free, or stopping
  std::size_t nextRead_ = 0;        // the number of the next block to read
  bool reading_ = false;            // a thread reads from `in_`
  bool ended_ = false;              // the last block has been read
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace huva
