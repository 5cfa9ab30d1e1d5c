#pragma once

#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "numeric/fixed_format.h"
#include "output/block_pipeline.h"
#include "output/descriptor_writer.h"
#include "output/repaint_filter.h"

namespace huva {

// Where a stream that writes neither to a descriptor nor to memory hands its
// bytes on (a form that wraps another form's bytes in its own file).
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void take(std::string_view bytes) = 0;
};

// A buffered byte stream written to a file descriptor, to memory or to a sink.
// Writes never fail on the spot: the first failed system write is remembered,
// later output is dropped, and `flush()` tells the caller.
//
// A stream to a descriptor may be threaded (`useThreads`): its buffer is then
// handed, whenever full, to a BlockPipeline whose workers write the numbers
// and the deferred texts (`deferText`) into it and write it out in order
// while the caller goes on; the bytes written are the same for any number
// of threads.
class OutputStream {
 public:
  // Writes to `fd` (not owned unless `ownsFd`); `capacity` is the buffer size.
  explicit OutputStream(int fd, std::size_t capacity = 1 << 16, bool ownsFd = false);
  // Collects everything in memory; `contents()` returns it.
  static OutputStream inMemory();
  // Hands every buffered run to `sink` (not owned); descriptor() is -1.
  static OutputStream toSink(ByteSink& sink, std::size_t capacity = 1 << 16);
  ~OutputStream();

  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;
  OutputStream(OutputStream&& other) noexcept;

  void write(std::string_view text) {
    if (text.size() <= buffer_.size() - used_) {
      text.copy(buffer_.data() + used_, text.size());
      used_ += text.size();
    } else {
      writeSlow(text);
    }
  }
  void put(char c) {
    if (used_ == buffer_.size()) drain();
    buffer_[used_++] = c;
  }
  // Room for `n` bytes written in place, then `commit` how many were used.
  char* reserve(std::size_t n) {
    if (buffer_.size() - used_ < n) makeRoom(n);
    return buffer_.data() + used_;
  }
  void commit(std::size_t n) { used_ += n; }
  // The bytes the buffer takes before it is handed on.
  std::size_t room() const { return buffer_.size() - used_; }

  // From now on, numbers are formatted and the buffer written on `threads`
  // - 1 worker threads beside the caller's; 1 (or a stream in memory or to
  // a terminal) keeps everything on the caller's thread. Call before the
  // first byte is written. A stream of `bytesOnly` (a mesh's: it defers no
  // text) keeps no room for deferred texts, and its blocks none for their
  // formatted text, which a block grows when it has numbers: a mesh's eight
  // blocks took 10 MiB, 7 of them for nothing, most of the pages its run
  // touched before its first strand. A text it is given to defer is
  // written at once, as one too long for a block's room.
  void useThreads(int threads, bool bytesOnly = false);
  // The descriptor is a regular file that this run made, empty, and that
  // nobody else writes: a threaded stream may place its blocks into it at
  // once from several threads (see BlockPipeline). Call before useThreads.
  void allowPlacing() { mayPlace_ = true; }
  bool placingAllowed() const { return mayPlace_; }
  // Whether useThreads gave the stream its workers.
  bool threaded() const { return pipeline_ != nullptr; }
  // The threads useThreads gave the stream, the caller's among them (1
  // unthreaded): what a writer may use beside it for work of its own.
  int threads() const { return pipeline_ != nullptr ? threads_ : 1; }
  // From now on the buffer, whenever full, is written by a thread of its
  // own while the caller goes on (see DescriptorWriter); nothing is written
  // now. For a stream to a descriptor that formats every number at once
  // (the console); a terminal's stream keeps its repaints on its own thread.
  void writeOnAThread();

  // The number writers' side: room for `textRoom` bytes of text and up to
  // `numbers` numbers, each put in by `number` at the place `at` it returns
  // or was handed: the number's text is written there now, or in a threaded
  // stream noted and written there by a worker. A NaN or an infinity gives
  // no text and is counted.
  char* reserveNumbers(std::size_t textRoom, std::size_t numbers) {
    if (static_cast<std::size_t>(numberEnd_ - numberNext_) < numbers && pipeline_) drain();
    return reserve(numbers * FIXED_TEXT_MAX + textRoom);
  }
  char* number(char* at, double value, int precision, bool blankFlag, int width) {
    if (pipeline_) {
      // What is deferred is never longer than BlockPipeline::NUMBER_TEXT_MAX;
      // a number beyond 10^19 is written now, as text. The one comparison
      // of the usual case is false for a NaN and an infinity too.
      if (std::fabs(value) < 1e19 && static_cast<unsigned>(precision) <= 10 &&
          static_cast<unsigned>(width) <= 10) {
        assert(numberNext_ < numberEnd_);
        *numberNext_++ = {static_cast<std::uint32_t>(at - buffer_.data()),
                          static_cast<std::uint8_t>(precision), static_cast<std::uint8_t>(width),
                          blankFlag, value};
        return at;
      }
      if (!std::isfinite(value)) {
        ++nonFinite_;
        return at;
      }
    }
    const std::size_t length = formatFixed(at, value, precision, blankFlag, width);
    if (length == 0) ++nonFinite_;
    return at + length;
  }

  // Text a worker writes later, in its place among the bytes around it:
  // `write(out, item)` appends the text of `item` to `out`, at most
  // `maxBytes` bytes. In a threaded stream `out` is a worker's own
  // unthreaded stream in memory (numbers formatted at once, its NaNs and
  // infinities counted into the block, and summed into this stream's count
  // before nonFiniteNumbers() answers); otherwise `write(*this, item)` runs
  // now. `Item` is copied now: it must not point at anything the caller
  // changes later. A text longer than a block's room is written now.
  template <class Item>
  void deferText(void (*write)(OutputStream& out, const Item& item), const Item& item,
                 std::size_t maxBytes) {
    deferMadeText(write, [&item]() -> const Item& { return item; }, maxBytes);
  }
  // The same with the item made by `make()` (an Item, or a reference to
  // one) right in its place among the block's jobs: a writer of many small
  // objects makes each where it is kept, with no copy. An item built aside
  // of narrow fields and copied in as wider words cannot be forwarded from
  // the stores that built it: the copy waits for them to reach the cache,
  // and for every store before them (most of a walk's time on 1,000,000
  // dots of the POV-Ray 3.7 form).
  template <class Item, class Make>
  void deferMadeText(void (*write)(OutputStream& out, const Item& item), Make&& make,
                     std::size_t maxBytes) {
    static_assert(std::is_trivially_copyable_v<Item>, "an item is copied as bytes");
    static_assert(alignof(Item) <= JOB_ALIGN, "an item stands at a job's alignment");
    if (pipeline_ == nullptr) {
      write(*this, make());
      return;
    }
    constexpr std::size_t itemSize = (sizeof(Item) + JOB_ALIGN - 1) / JOB_ALIGN * JOB_ALIGN;
    constexpr std::size_t jobSize = sizeof(DeferredJob) + itemSize;
    static_assert(jobSize <= BlockPipeline::BLOCK_JOB_BYTES, "an item fits in a block");
    if (!roomForJob(jobSize, maxBytes)) {
      drain();
      if (!roomForJob(jobSize, maxBytes)) {
        // Taken in after the blocks before it.
        if (tally_ != nullptr) pipeline_->settle();
        write(*this, make());
        return;
      }
    }
    // The record too is stored field by field in its place.
    unsigned char* at = jobs_.data() + jobUsed_;
    DeferredJob* job = ::new (at) DeferredJob;
    job->run = &runJob<Item>;
    job->write = reinterpret_cast<DeferredJob::Write>(write);
    job->offset = static_cast<std::uint32_t>(used_);
    job->numbersBefore = static_cast<std::uint32_t>(numberNext_ - numbers_.data());
    job->itemSize = static_cast<std::uint32_t>(itemSize);
    job->maxBytes = static_cast<std::uint32_t>(maxBytes);
    ::new (at + sizeof(DeferredJob)) Item(make());
    jobUsed_ += jobSize;
    jobText_ += maxBytes;
  }

  // From now on the deferred jobs take in what they take besides their
  // texts into `tally` (see JobTally; null: into none), which must outlive
  // them: in a threaded stream each block's into a tally of its own, folded
  // in in the blocks' order once their texts are written. Settles the
  // blocks handed on so far first.
  void tallyJobsInto(JobTally* tally);
  // For a job's writer: the tally its job takes into, or null.
  JobTally* jobTally() const { return tally_; }
  // Once this returns, the tally holds what every job deferred so far took
  // in: the jobs still buffered are run for it here (their texts are still
  // written later, in their place) and the blocks handed on are awaited.
  // Nothing is handed on, so the first byte is written no sooner.
  void settleTally();

  // The deferred texts so far that wrote more than their maxBytes: none, if
  // every writer keeps to its word (their bytes are right all the same).
  std::uint64_t oversizedTexts() {
    if (pipeline_ == nullptr) return oversized_;
    pipeline_->settle();
    return oversized_ + pipeline_->oversized();
  }

  // Runs `start` once, just before the first byte reaches the descriptor
  // (at `close` if none does); its false counts as a failed write.
  // `discard` drops it unrun. An output written in place is emptied so,
  // only once its scene has passed every check.
  void startBeforeFirstByte(std::function<bool()> start) { start_ = std::move(start); }
  // Runs a start still due now, for a writer about to write at the
  // descriptor itself; false once any write has failed.
  bool startNow();

  // The NaNs and infinities the number writers were handed: they write no
  // text, and a run that finds any keeps nothing of what it wrote. In a
  // threaded stream this waits for the blocks handed on, and counts the
  // deferred texts still buffered without handing them on (so that nothing
  // reaches the descriptor for the asking).
  void countNonFinite(std::uint64_t count) { nonFinite_ += count; }
  std::uint64_t nonFiniteNumbers() {
    return pipeline_ == nullptr ? nonFinite_ : nonFinite_ + deferredNonFinite();
  }

  // Hands the buffered bytes on; false once any write has failed.
  bool flush();
  // Flushes and closes an owned descriptor; false if anything failed.
  bool close();
  // Drops the buffered bytes and everything written later, as after a
  // failed write; the descriptor stays as it is.
  void discard();
  // From now on writes to `fd` instead, the buffered bytes too; for a
  // stream that owns no descriptor (the console).
  void sendTo(int fd) { fd_ = fd; }
  // True when the descriptor is a terminal.
  bool isTerminal() const;
  // On a terminal, shortens repainted rows (see RepaintFilter) so that the
  // screen is updated at most about 30 times a second; elsewhere every byte
  // is written as it is.
  void throttleRepaintsOnTerminal();
  const std::string& contents() const { return memory_; }
  // The descriptor written to (-1 in memory), and the bytes still buffered.
  // In a threaded stream every block handed on is written when descriptor()
  // returns, so that the descriptor's offset and pending() add up to the
  // offset the next byte will have (as long as no number waits in the
  // buffer: the mesh forms, which use this, write no numbers); blocks
  // placed into the file until then are followed by writes from then on.
  int descriptor() const {
    if (pipeline_) pipeline_->stopPlacing();
    if (writer_) writer_->settle();
    return fd_;
  }
  std::size_t pending() const { return used_; }

 private:
  friend class BlockPipeline;

  OutputStream() = default;
  template <class Item>
  static void runJob(DeferredJob::Write write, OutputStream& out, const unsigned char* item) {
    reinterpret_cast<void (*)(OutputStream&, const Item&)>(write)(
        out, *std::launder(reinterpret_cast<const Item*>(item)));
  }
  // Whether the buffered block has room for one more job of `jobSize`
  // bytes whose text is at most `maxBytes`.
  bool roomForJob(std::size_t jobSize, std::size_t maxBytes) const {
    const std::size_t numberCount = static_cast<std::size_t>(numberNext_ - numbers_.data());
    return jobs_.size() - jobUsed_ >= jobSize &&
           used_ + numberCount * BlockPipeline::NUMBER_TEXT_MAX + jobText_ + maxBytes <=
               BlockPipeline::FORMATTED_ROOM - BlockPipeline::FORMATTED_SLACK;
  }
  std::uint64_t deferredNonFinite();
  void writeSlow(std::string_view text);
  void makeRoom(std::size_t n);
  void drain();
  void handOnBlock();
  void send(const char* bytes, std::size_t count);

  int fd_ = -1;
  bool ownsFd_ = false;
  bool mayPlace_ = false;
  bool toMemory_ = false;
  ByteSink* sink_ = nullptr;
  bool failed_ = false;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  std::uint64_t nonFinite_ = 0;
  // What a pipeline counted, kept when it ends (at close).
  std::uint64_t oversized_ = 0;
  std::string memory_;
  std::unique_ptr<RepaintFilter> repaint_;
  std::function<bool()> start_;
  // Threaded: room for the numbers of the buffer still to be written into
  // it; the next is put at numberNext_, and numberEnd_ ends the room (both
  // null unthreaded).
  std::vector<DeferredNumber> numbers_;
  DeferredNumber* numberNext_ = nullptr;
  DeferredNumber* numberEnd_ = nullptr;
  // Threaded: room for the buffer's jobs and their items, of which the
  // first jobUsed_ bytes are used; jobText_ sums their maxBytes.
  std::vector<unsigned char> jobs_;
  std::size_t jobUsed_ = 0;
  std::size_t jobText_ = 0;
  // The tally the jobs take into (a worker's scratch stream: its block's),
  // and the bytes of buffered jobs settleTally took into it already.
  JobTally* tally_ = nullptr;
  std::size_t jobsTallied_ = 0;
  std::unique_ptr<BlockPipeline> pipeline_;
  int threads_ = 1;
  std::unique_ptr<DescriptorWriter> writer_;  // writeOnAThread's
};

}  // namespace huva
