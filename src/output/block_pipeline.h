#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "output/file_placement.h"

namespace huva {

class OutputStream;

// A number whose text a worker writes later: where it goes in its block's
// text (before the byte at `offset`), its value and its printf form.
struct DeferredNumber {
  std::uint32_t offset;
  std::uint8_t precision;
  std::uint8_t width;
  bool blankFlag;
  double value;
};

// A whole piece of text a worker writes later (OutputStream::deferText):
// before the byte at `offset` of its block's text, after the block's first
// `numbersBefore` numbers. In the block's job bytes each job is followed by
// its item, `itemSize` bytes rounded up to JOB_ALIGN; `run` hands the item
// to `write`, the form's writer with its type taken away.
struct DeferredJob {
  using Write = void (*)();
  using Run = void (*)(Write write, OutputStream& out, const unsigned char* item);
  Run run;
  Write write;
  std::uint32_t offset;
  std::uint32_t numbersBefore;
  std::uint32_t itemSize;
  std::uint32_t maxBytes;
};

inline constexpr std::size_t JOB_ALIGN = 16;
static_assert(sizeof(DeferredJob) % JOB_ALIGN == 0);

// What the deferred jobs of a stream take in besides writing their texts
// (the frame of the objects a scene draws, say), in the jobs' order: a job's
// writer finds it at OutputStream::jobTally. A threaded stream's workers run
// each block's jobs into a tally of the block's own, which the pipeline
// folds into the stream's, block after block in the order they were handed
// on; so `takeIn` must give what the later tally's jobs would have given
// had they run here, after this one's.
class JobTally {
 public:
  virtual ~JobTally() = default;
  // A tally of the same kind with nothing taken in, for a block.
  virtual std::unique_ptr<JobTally> emptyCopy() const = 0;
  virtual void clear() = 0;
  virtual void takeIn(const JobTally& later) = 0;
};

// A piece of a threaded stream: text with the places of its numbers and of
// its jobs. Its
// sizes are fixed when the pipeline makes it, so that no thread but the
// stream's own allocates while the run goes on.
struct OutputBlock {
  std::vector<char> text;
  std::size_t used = 0;
  // Room for BLOCK_NUMBERS numbers, of which the first `numberCount` are the
  // block's, in the order of their offsets: the room keeps its size, so that
  // filling it is a store and a step, with no check of a vector's end.
  std::vector<DeferredNumber> numbers;
  std::size_t numberCount = 0;
  // Room for BLOCK_JOB_BYTES of jobs and their items, of which the first
  // `jobBytes` are the block's; `jobText` sums their maxBytes.
  std::vector<unsigned char> jobs;
  std::size_t jobBytes = 0;
  std::size_t jobText = 0;
  // The text with its numbers and its jobs' texts written in.
  std::vector<char> formatted;
  std::size_t formattedSize = 0;
  // The NaNs and infinities its jobs were handed, and its jobs that wrote
  // more than their maxBytes.
  std::uint64_t nonFinite = 0;
  std::uint64_t oversized = 0;
  // Formatted to count its jobs' NaNs, never written: the stream had failed.
  bool countOnly = false;
  // What its jobs from the byte `tallyFrom` on take in, when `tallied`;
  // the jobs before it were taken in already (OutputStream::settleTally).
  std::unique_ptr<JobTally> tally;
  bool tallied = false;
  std::size_t tallyFrom = 0;
  // Placed into the file: the offset of its first byte, fixed once every
  // block before it has its size.
  std::uint64_t at = 0;
  // READY: formatted (its size known); PLACEABLE: placed blocks only, its
  // offset fixed; WRITING: being written or placed.
  enum class State { FREE, WAITING, FORMATTING, READY, PLACEABLE, WRITING } state = State::FREE;
};

// The threads behind a threaded OutputStream: blocks handed on in order are
// formatted (their numbers and their jobs' texts written into their text,
// each job on the worker's own stream in memory) by any free worker and
// written to the descriptor strictly in the order they came, one at a time,
// so that the bytes are those of one thread. A fixed number of blocks exists
// for the whole run: handing one on waits while all are in flight, so the
// memory is bounded and does not grow with the output.
//
// The workers start with every signal blocked that can be: a signal meant
// for the process (an interrupt, a termination) reaches the thread that
// runs the program, as in a run without workers.
//
// A failed write is remembered; the blocks after it are not written, as the
// single-threaded stream drops what follows a failed write, but the ones
// with jobs are still formatted: their NaNs are counted as in one thread.
//
// Into a file the run made itself (see FilePlacement), the blocks are placed
// instead: each block's offset is fixed, in order, as soon as the block
// before it has its size, and any worker puts a block with its offset in
// its place, beside the others: one worker at a time with pwrite, and while
// blocks wait for it, up to MAX_MAPPERS more through mapped windows. The
// bytes of the file are those of the writes in order; once every block is
// in, the file is cut to their end (`complete`).
class BlockPipeline {
 public:
  // Text of each block, numbers it holds at most, and the longest text one
  // deferred number may have.
  static constexpr std::size_t BLOCK_TEXT = 256 * 1024;
  static constexpr std::size_t BLOCK_NUMBERS = 16 * 1024;
  static constexpr std::size_t NUMBER_TEXT_MAX = 32;
  // Bytes of jobs and their items a block holds at most, and the room its
  // formatted text keeps beyond what its text, numbers and jobs may need:
  // any one reserve a job's writer makes fits in it.
  static constexpr std::size_t BLOCK_JOB_BYTES = 128 * 1024;
  static constexpr std::size_t FORMATTED_SLACK = 4096;
  // The formatted text of a block: a block is handed on before its text, its
  // numbers and its jobs' maxBytes could need more than this.
  static constexpr std::size_t FORMATTED_ROOM =
      BLOCK_TEXT + BLOCK_NUMBERS * NUMBER_TEXT_MAX + FORMATTED_SLACK;
  // Blocks at most, whatever the thread count: a block with its number and
  // job room and its formatted text is about 1.4 MiB, so sixteen keep a run of any
  // --threads within its memory bound (a 1,000,000-dot run on --threads 64
  // peaked at 89 MiB with a block for every worker). A worker needs a block
  // to work on, so the workers are held to the blocks too.
  static constexpr std::size_t MAX_BLOCKS = 16;
  static constexpr int MAX_WORKERS = static_cast<int>(MAX_BLOCKS) - 3;
  // Workers that place a block through a mapping at once, beside the one
  // that writes with pwrite. Each holds up to FilePlacement::WINDOW of the
  // file resident, so there are as many as there are blocks fewer than
  // MAX_BLOCKS (one at least): the memory stays that of the most blocks.
  // Measured on a memory file system, 420 MB: pwrite takes 280-380 ms from
  // any number of threads (the file's lock), mapped windows 550 ms on one
  // thread, 230-290 ms on four, 170-230 ms on six.
  static constexpr int MAX_MAPPERS = 4;

  // `workers` threads (at least 1; at most MAX_WORKERS are started) writing
  // to `fd`; with `mayPlace`, `fd` is a file the run made and nobody else
  // writes, and the blocks are placed into it where FilePlacement works.
  // Throws std::system_error when not one thread can be started; when some
  // can, the pipeline runs on those.
  // `bytesOnly`: the stream hands on no jobs (OutputStream::useThreads).
  BlockPipeline(int fd, int workers, bool mayPlace = false, bool bytesOnly = false);
  ~BlockPipeline();
  BlockPipeline(const BlockPipeline&) = delete;
  BlockPipeline& operator=(const BlockPipeline&) = delete;

  // A free block to fill (waits until one is free).
  OutputBlock* freeBlock();
  // Hands a filled block on, to be formatted and written after the ones
  // before it; the caller no longer touches it.
  void handOn(OutputBlock* block);
  // Puts a block back unused.
  void giveBack(OutputBlock* block);
  // Waits until every block handed on is written (or dropped).
  void settle();
  // Settles, and gives a file the blocks are placed into the length of the
  // bytes placed; false once a write failed.
  bool complete();
  // Completes, moves the descriptor's offset to the end of the bytes
  // placed, and from now on writes at the descriptor as a pipeline that
  // places nothing: for a caller about to write at the descriptor itself.
  void stopPlacing();
  // Whether the blocks are placed into the file.
  bool placing();
  // Drops every block not yet written, and everything handed on later.
  void drop();
  // From now on the jobs of the blocks handed on are taken into `tally`
  // (null: into none), block after block in their order; settles first.
  void tallyInto(JobTally* tally);
  // False once a write failed or the pipeline was dropped.
  bool ok();
  // The NaNs and infinities of the jobs of the blocks formatted so far.
  std::uint64_t nonFinite();
  // The jobs that wrote more than their maxBytes so far: a writer's fault,
  // whose bytes are kept all the same (its block's room grows).
  std::uint64_t oversized();

  // Writes the block's formatted text (its numbers and its jobs' texts in
  // place) through `scratch`, an unthreaded stream in memory, into
  // block.formatted, and counts its jobs' NaNs into block.nonFinite.
  static void format(OutputBlock& block, OutputStream& scratch);
  // Runs the first `jobBytes` bytes of jobs of `jobs` into `scratch` only to
  // count their NaNs and infinities, which it returns; the jobs from the
  // byte `tallyFrom` on take in their tally into `tally` (when not null).
  static std::uint64_t countNonFinite(const unsigned char* jobs, std::size_t jobBytes,
                                      OutputStream& scratch, JobTally* tally = nullptr,
                                      std::size_t tallyFrom = 0);
  // A scratch stream for the stream's own thread, made with the pipeline.
  OutputStream& ownScratch();

 private:
  void work(std::size_t worker, OutputStream& scratch);
  // One step of a worker, with the lock held (and given up while it works):
  // writes the oldest block when it is formatted and nobody writes; places
  // a block with its offset fixed; formats the oldest block still waiting.
  // False when there is nothing of its kind to do.
  bool writeFront(std::unique_lock<std::mutex>& lock);
  bool placeOne(std::unique_lock<std::mutex>& lock);
  bool formatOne(std::unique_lock<std::mutex>& lock, OutputStream& scratch);
  // Placing: fixes the offsets of the formatted blocks that follow the last
  // with an offset, and drops the formatted ones no longer to be written.
  void fixOffsets();
  void release(OutputBlock* block);
  // With the lock held, for each block in the order handed on: takes its
  // jobs' tally into the stream's.
  void foldTally(OutputBlock* block) {
    if (block->tallied && tally_ != nullptr) tally_->takeIn(*block->tally);
    block->tallied = false;
  }
  bool send(const char* bytes, std::size_t count);

  // A worker with nothing to do sleeps on its own condition until handOn
  // (or stopping) wakes it by name; each wake-up costs the waking thread a
  // system call, so a block handed on wakes a worker only when the workers
  // awake have more blocks waiting than they can take: they take the
  // blocks in order when they come round, before they sleep.
  struct Sleeper {
    std::condition_variable wake;
    bool woken = false;
  };
  // With the lock held: a worker asleep, marked woken, when more blocks wait
  // to be formatted or placed than the workers awake take (or none is
  // awake); null otherwise. The caller notifies it.
  Sleeper* sleeperToWake();

  const int fd_;
  std::optional<FilePlacement> placement_;
  bool placing_ = false;
  std::uint64_t placedEnd_ = 0;  // the end of the last block with an offset
  bool pwriting_ = false;        // a worker places with pwrite
  std::vector<int> freeSlots_;   // the placement's slots no mapper holds
  std::mutex mutex_;
  std::vector<Sleeper> sleepers_;       // one for each worker
  std::vector<std::size_t> sleeping_;   // the workers asleep, the latest last
  std::size_t awake_ = 0;               // workers not asleep
  std::size_t waiting_ = 0;             // blocks handed on still to format
  std::size_t placeable_ = 0;           // blocks with an offset still to place
  std::condition_variable blockFreed_;  // a block free, or none in flight
  std::vector<OutputBlock> blocks_;
  // A stream in memory for each worker, and the last for the stream's
  // thread: made here, so that no worker allocates once the run is going.
  std::vector<OutputStream> scratches_;
  std::vector<OutputBlock*> free_;
  std::deque<OutputBlock*> inFlight_;  // in the order handed on
  bool failed_ = false;
  bool stopping_ = false;
  std::uint64_t nonFinite_ = 0;
  std::uint64_t oversized_ = 0;
  JobTally* tally_ = nullptr;  // the stream's, which the blocks' fold into
  std::vector<std::thread> workers_;
};

}  // namespace huva
