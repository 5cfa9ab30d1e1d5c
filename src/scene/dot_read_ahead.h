#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "geometry/segment.h"
#include "geometry/taper.h"
#include "input/line_digest.h"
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
// Each of the `converters` threads takes the next block from `in` in turn,
// then converts that block while the next thread reads. From a source that
// reads into a caller's memory (the input file), what is taken in turn is
// only the block's bytes, up to the end of its last whole line; the bytes
// after it start the next block. The converting thread cuts them into the
// lines readLine would hand out, digests those for the source's check of
// an unchanged input (folded in order by the walk, which hands the pass's
// digest to `endOfLines` at the end), and converts the dot lines. From any
// other source the lines are read in turn, by readLine (a copy of the dot
// lines' text; comments are left there, blank lines become a mark on the
// next dot). A block's first dot gets its segment from the walk's thread
// when it takes the block, since only there the dot before it is known;
// the rest of each block's segments and tapers are made beside it.
//
// A fixed number of blocks exists, each with fixed room (a line longer than
// the room widens one block for as long as it holds that line): the readers
// wait while all are full, so the memory does not grow with the input. A
// block of bytes is sized by the lines of the blocks before it to hold about
// BLOCK_DOTS dots; the dots beyond those, where its lines are shorter, are
// converted by the walk itself when it reaches them.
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
      if (taken_->cutAt < taken_->bytes) {
        convertRest();
        continue;
      }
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
  // Whether the readers take bytes and cut the lines themselves.
  bool readsBytes() const { return bytes_; }

 private:
  struct Dot {
    DotPoint dot;
    bool blankBefore;
    Segment fromPrevious;
    std::optional<Taper> taper;
  };
  enum class State { FREE, FILLING, FULL, TAKEN };
  struct Block {
    // Read by lines: the dot lines' text, one after another; lineEnds[i]
    // ends the i-th, `count` of them. Read as bytes: the file's bytes, whole
    // lines up to `bytes`, cut and converted up to `cutAt`.
    std::vector<char> text;
    std::vector<std::size_t> lineEnds;
    std::size_t bytes = 0;
    std::size_t cutAt = 0;
    // Read as bytes: the lines cut up to cutAt since the block's last
    // conversion began, and whether a blank one came after its last dot (in
    // one without dots: any).
    LineDigest digest;
    bool blankAfter = false;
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
  // Reads the next bytes into `block`, up to the end of the last whole line
  // read, and keeps the rest in carry_; with `in_` held alone.
  void readBytesInto(Block& block, std::size_t room);
  // Converts the dot lines read into `block` and joins each dot to the one
  // before it in the block.
  void convertBlock(Block& block) const;
  // Cuts `block`'s bytes from cutAt into lines and converts their dots,
  // until the end of its bytes or BLOCK_DOTS dots.
  void cutLines(Block& block) const;
  // The dots beyond those the block's converter took, on the walk's thread.
  void convertRest();
  // Gives the block taken back and takes the next full one.
  void takeBlock();
  // Takes in what the dots now in taken_ bring: the digest of their lines,
  // the blank line before the first, the segment from the dot before it.
  void joinTaken();
  // The end of the last block: its status, or what the reading threw.
  ReadStatus lastStatus();

  LineSource& in_;
  const std::size_t lineSize_;
  const DotSizes sizes_;
  std::vector<Block> blocks_;
  Block none_;                // taken before the first block
  Block* taken_ = &none_;     // the block the walk reads from
  std::size_t at_ = 0;        // its next dot
  std::size_t next_ = 0;      // the number of the next block the walk takes
  std::size_t freedUnannounced_ = 0;  // blocks given back, the readers not woken
  DotPoint lastGiven_;        // the last dot of the blocks taken before
  bool anyGiven_ = false;
  // Read as bytes: the lines taken, a blank line since the last dot taken,
  // and the pass's end once the source has judged the lines.
  const bool bytes_;
  LineDigest linesTaken_;
  bool blankPending_ = false;
  std::optional<ReadStatus> judged_;

  // Only the thread that holds the reading (reading_) touches these.
  bool blank_ = false;        // a blank line since the last dot read
  std::string carry_;         // the bytes after the last block's last line

  std::mutex mutex_;
  std::condition_variable filled_;  // a block full, for the walk
  std::condition_variable freed_;   // a block free, the reading free, or stopping
  std::size_t nextRead_ = 0;        // the number of the next block to read
  std::size_t room_;                // the bytes the next block reads
  bool reading_ = false;            // a thread reads from `in_`
  bool ended_ = false;              // the last block has been read
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace huva
