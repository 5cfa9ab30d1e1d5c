/*
 * Gathers text in one buffer and passes it on when the buffer fills or a flush asks for it: to
 * memory, a sink, a repaint filter, a writing thread, a block pipeline or straight to the
 * descriptor. drain() picks the destination. A failure sticks in failed_, after which bytes bound
 * for the descriptor are dropped while callers carry on. A pending start_ callback runs at most
 * once, on the calling thread, before the first byte leaves for the descriptor.
 */
#include "output/output_stream.h"

#include <cerrno>
#include <system_error>
#include <sys/ioctl.h>
#include <unistd.h>

#include "output/write_all.h"

namespace huva {

OutputStream::OutputStream(int fd, std::size_t capacity, bool ownsFd)
    : fd_(fd), ownsFd_(ownsFd), buffer_(capacity < 512 ? 512 : capacity) {}

OutputStream OutputStream::inMemory() {
  OutputStream stream;
  stream.toMemory_ = true;
  stream.buffer_.resize(1 << 12);
  return stream;
}

// The sink is held by pointer and must outlive the stream, whose destructor still flushes into it.
OutputStream OutputStream::toSink(ByteSink& sink, std::size_t capacity) {
  OutputStream stream;
  stream.sink_ = &sink;
  stream.buffer_.resize(capacity < 512 ? 512 : capacity);
  return stream;
}

OutputStream::OutputStream(OutputStream&& other) noexcept
    : fd_(other.fd_),
      ownsFd_(other.ownsFd_),
      mayPlace_(other.mayPlace_),
      toMemory_(other.toMemory_),
      sink_(other.sink_),
      failed_(other.failed_),
      buffer_(std::move(other.buffer_)),
      used_(other.used_),
      nonFinite_(other.nonFinite_),
      oversized_(other.oversized_),
      memory_(std::move(other.memory_)),
      repaint_(std::move(other.repaint_)),
      start_(std::move(other.start_)),
      numbers_(std::move(other.numbers_)),
      numberNext_(other.numberNext_),
      numberEnd_(other.numberEnd_),
      jobs_(std::move(other.jobs_)),
      jobUsed_(other.jobUsed_),
      jobText_(other.jobText_),
      tally_(other.tally_),
      jobsTallied_(other.jobsTallied_),
      pipeline_(std::move(other.pipeline_)),
      writer_(std::move(other.writer_)) {
  // The number pointers taken over stay valid, since moving a vector keeps its storage. The source
  // gives up the descriptor and its counts, so its destructor neither writes these bytes again nor
  // closes the descriptor.
  other.numberNext_ = other.numberEnd_ = nullptr;
  other.jobUsed_ = other.jobText_ = other.jobsTallied_ = 0;
  other.tally_ = nullptr;
  other.fd_ = -1;
  other.ownsFd_ = false;
  other.used_ = 0;
}

OutputStream::~OutputStream() {
  // Flushing needs the pipeline or writer still alive, and the descriptor is closed last because
  // the writer's thread uses it until joined.
  if (fd_ >= 0 || toMemory_ || sink_ != nullptr) flush();
  pipeline_.reset();
  writer_.reset();
  if (ownsFd_ && fd_ >= 0) ::close(fd_);
}

void OutputStream::useThreads(int threads, bool bytesOnly) {
  if (threads < 2 || fd_ < 0 || toMemory_ || repaint_ || pipeline_ || writer_ || failed_) return;
  // Sends what is buffered ahead of the first block; the assign below would overwrite it.
  drain();
  try {
    // The calling thread counts as one of `threads`: 4 asks the pipeline for 3.
    pipeline_ = std::make_unique<BlockPipeline>(fd_, threads - 1, mayPlace_, bytesOnly);
    threads_ = threads;
  } catch (const std::system_error&) {
    return;  // no thread to be had: the stream writes on its own thread
  }
  // Text and number buffers get a block's full size because handOnBlock swaps them with a block's
  // own.
  buffer_.assign(BlockPipeline::BLOCK_TEXT, 0);
  buffer_.shrink_to_fit();
  numbers_.resize(BlockPipeline::BLOCK_NUMBERS);
  numberNext_ = numbers_.data();
  numberEnd_ = numbers_.data() + numbers_.size();
  if (!bytesOnly) jobs_.assign(BlockPipeline::BLOCK_JOB_BYTES, 0);
}

void OutputStream::writeOnAThread() {
  if (fd_ < 0 || toMemory_ || sink_ != nullptr || repaint_ || pipeline_ || writer_ || failed_) {
    return;
  }
  try {
    // Buffers of 128 KiB: half the hand-overs (and the writing thread's
    // wake-ups) of the console's 64 KiB, for 384 KiB more.
    const std::size_t capacity = std::max<std::size_t>(buffer_.size(), 1 << 17);
    // Made before the buffer grows, so a throw leaves the stream as it was. The resize keeps bytes
    // already buffered, and used_ still holds.
    writer_ = std::make_unique<DescriptorWriter>(fd_, capacity);
    buffer_.resize(capacity);
  } catch (const std::system_error&) {
    // No thread to be had: the stream writes on its own thread.
  }
}

// The buffer goes to the pipeline in exchange for a free block's, with no
// copy and no allocation.
void OutputStream::handOnBlock() {
  const std::size_t numberCount = static_cast<std::size_t>(numberNext_ - numbers_.data());
  if (used_ == 0 && numberCount == 0 && jobUsed_ == 0) return;
  // The start runs here, on this thread, before the block's first byte can
  // reach the descriptor; once it failed, nothing is handed on, but the
  // jobs' NaNs are counted as they would be in one thread.
  if (start_) startNow();
  if (failed_) {
    if (jobUsed_ != 0) {
      // The jobs take in their tally after the blocks before them.
      OutputStream& scratch = pipeline_->ownScratch();
      if (tally_ != nullptr && jobUsed_ > jobsTallied_) pipeline_->settle();
      nonFinite_ += BlockPipeline::countNonFinite(jobs_.data(), jobUsed_, scratch, tally_,
                                                  jobsTallied_);
    }
    used_ = 0;
    numberNext_ = numbers_.data();
    jobUsed_ = jobText_ = jobsTallied_ = 0;
    return;
  }
  OutputBlock* block = pipeline_->freeBlock();
  // Only jobs past jobsTallied_ belong to this tally: with 96 tallied of 160 bytes, the block is
  // counted from byte 96.
  if (tally_ != nullptr && jobUsed_ > jobsTallied_) {
    if (block->tally == nullptr) {
      block->tally = tally_->emptyCopy();
    } else {
      block->tally->clear();
    }
    block->tallied = true;
    block->tallyFrom = jobsTallied_;
  }
  std::swap(block->text, buffer_);
  std::swap(block->numbers, numbers_);
  // Jobs are copied rather than swapped, so jobs_ keeps its own storage.
  if (jobUsed_ != 0) std::memcpy(block->jobs.data(), jobs_.data(), jobUsed_);
  block->used = used_;
  block->numberCount = numberCount;
  block->jobBytes = jobUsed_;
  block->jobText = jobText_;
  used_ = 0;
  numberNext_ = numbers_.data();
  // After the swap numbers_ is another vector, so both pointers must be aimed at it anew.
  numberEnd_ = numbers_.data() + numbers_.size();
  jobUsed_ = jobText_ = jobsTallied_ = 0;
  pipeline_->handOn(block);
}

// Jobs already buffered stay out of the new tally, as counting starts at jobUsed_. A null tally
// ends the counting.
void OutputStream::tallyJobsInto(JobTally* tally) {
  if (pipeline_) pipeline_->tallyInto(tally);
  tally_ = tally;
  jobsTallied_ = jobUsed_;
}

void OutputStream::settleTally() {
  if (pipeline_ == nullptr || tally_ == nullptr) return;
  pipeline_->settle();
  // Jobs still in the buffer come after the blocks handed on. They remain to be written, and
  // moving jobsTallied_ keeps handOnBlock from tallying them twice.
  if (jobUsed_ > jobsTallied_) {
    BlockPipeline::countNonFinite(jobs_.data(), jobUsed_, pipeline_->ownScratch(), tally_,
                                  jobsTallied_);
    jobsTallied_ = jobUsed_;
  }
}

// Needs a pipeline. The buffered jobs are counted without being consumed or tallied, so asking
// again does not add them twice.
std::uint64_t OutputStream::deferredNonFinite() {
  pipeline_->settle();
  std::uint64_t count = pipeline_->nonFinite();
  if (jobUsed_ != 0) {
    count += BlockPipeline::countNonFinite(jobs_.data(), jobUsed_, pipeline_->ownScratch());
  }
  return count;
}

// With a 512-byte buffer holding 500, a text of 1000 goes in as 12, 512 and 476 bytes; the last
// piece stays buffered.
void OutputStream::writeSlow(std::string_view text) {
  while (!text.empty()) {
    if (used_ == buffer_.size()) drain();
    std::size_t room = buffer_.size() - used_;
    std::size_t n = text.size() < room ? text.size() : room;
    text.copy(buffer_.data() + used_, n);
    used_ += n;
    text.remove_prefix(n);
  }
}

// Draining first means only an empty buffer grows. Pointers into the buffer from before the call
// are no longer valid.
void OutputStream::makeRoom(std::size_t n) {
  drain();
  if (buffer_.size() < n) buffer_.resize(n);
}

void OutputStream::drain() {
  // Comes before the test of used_, because a block may hold numbers or jobs and no text.
  if (pipeline_) {
    handOnBlock();
    return;
  }
  if (used_ == 0) return;
  if (toMemory_) {
    memory_.append(buffer_.data(), used_);
  } else if (sink_ != nullptr) {
    if (!failed_) sink_->take(std::string_view(buffer_.data(), used_));
  } else if (repaint_) {
    repaint_->take(std::string_view(buffer_.data(), used_));
    RepaintFilter::Clock::time_point now = RepaintFilter::Clock::now();
    // Until the filter says a repaint is due, the bytes stay with it, and only a later drain or
    // flush sends them.
    if (repaint_->due(now)) {
      std::string bytes = repaint_->release(now);
      send(bytes.data(), bytes.size());
    }
  } else if (writer_) {
    if (start_) startNow();
    if (!failed_) writer_->write(buffer_.data(), used_);
  } else {
    send(buffer_.data(), used_);
  }
  used_ = 0;
}

bool OutputStream::startNow() {
  if (start_) {
    // Emptied before the call, so a callback that writes to this stream cannot start itself again.
    // The explicit null is needed because a moved-from function's state is unspecified.
    std::function<bool()> start = std::move(start_);
    start_ = nullptr;
    if (!failed_ && !start()) failed_ = true;
  }
  return !failed_;
}

void OutputStream::send(const char* bytes, std::size_t count) {
  // An empty send leaves the start pending.
  if (count > 0 && start_) startNow();
  if (count > 0 && !failed_ && !writeAll(fd_, bytes, count)) failed_ = true;
}

bool OutputStream::flush() {
  drain();
  // The threads report failed writes only here, once they have caught up, so an earlier drain may
  // look successful.
  if (pipeline_ && !pipeline_->complete()) failed_ = true;
  if (writer_ && !writer_->settle()) failed_ = true;
  if (repaint_) {
    std::string bytes = repaint_->releaseAll();
    send(bytes.data(), bytes.size());
  }
  return !failed_;
}

bool OutputStream::close() {
  flush();
  if (pipeline_) {
    // The pipeline's counts are added to the stream's before it goes, or they would be lost.
    nonFinite_ += pipeline_->nonFinite();
    oversized_ += pipeline_->oversized();
    pipeline_.reset();
  }
  writer_.reset();
  // Runs the start even for a stream that never sent a byte.
  startNow();
  if (ownsFd_ && fd_ >= 0) {
    // Closing can itself report a delayed write error. Setting fd_ to -1 then keeps the destructor
    // from closing it again.
    if (::close(fd_) != 0) failed_ = true;
    fd_ = -1;
    ownsFd_ = false;
  }
  return !failed_;
}

// Drops the pending start and all that is buffered. With failed_ set, a later flush or close
// returns false.
void OutputStream::discard() {
  start_ = nullptr;
  used_ = 0;
  numberNext_ = numbers_.data();
  jobUsed_ = jobText_ = jobsTallied_ = 0;
  failed_ = true;
  repaint_.reset();
  if (pipeline_) pipeline_->drop();
}

bool OutputStream::isTerminal() const { return fd_ >= 0 && ::isatty(fd_) == 1; }

void OutputStream::throttleRepaintsOnTerminal() {
  struct winsize size {};
  // A width of 0 means the terminal does not know its size, and output then stays unfiltered. The
  // width is read once, so later resizing is not followed.
  if (!isTerminal() || ::ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return;
  repaint_ = std::make_unique<RepaintFilter>(size.ws_col);
}

}  // namespace huva
