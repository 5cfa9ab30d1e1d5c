// The validation pass: the dot file read once, in blocks of whole lines, each
// block checked on one of the threads while the next ones are read, and the
// findings merged and shown in the file's order on the calling thread.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "input/line_lengths.h"
#include "input/scan_block.h"
#include "input/validator.h"
#include "output/worker_thread.h"

namespace huva {
namespace {

// The threads that check blocks at most, the calling one included.
constexpr int MAX_CHECKING_THREADS = 16;

// The bytes of `in` handed out again in blocks of whole lines: each block
// holds at least `blockSize` bytes, unless the file ends, and ends after a
// line feed, unless the file ends; the line a block cuts off starts the next
// one. A read error ends the blocks after the last whole line read.
class BlockReader {
 public:
  // The most a source is asked for at once: as much as the walk reads.
  static constexpr std::size_t READ_SIZE = 1 << 16;

  explicit BlockReader(LineSource& in) : in_(in) {}

  // Fills `bytes` with the next block, `used` of its bytes; false when
  // nothing is left to check (the end, or a read error).
  bool fill(std::vector<char>& bytes, std::size_t& used, std::size_t blockSize) {
    used = 0;
    if (done_) return false;
    std::size_t wanted = std::max<std::size_t>(blockSize, 1);
    if (bytes.size() < wanted) bytes.resize(wanted);
    append(bytes, used, carry_);
    carry_.clear();
    for (;;) {
      while (used < wanted) {
        ReadStatus status = ReadStatus::OK;
        if (in_.readsInto()) {
          // Straight into the block, as much as the source reads at once.
          std::size_t got = 0;
          status = in_.readInto(bytes.data() + used, std::min(wanted - used, READ_SIZE), got);
          used += got;
        } else if (pending_.empty()) {
          status = in_.readBlock(pending_);
        }
        if (status != ReadStatus::OK) {
          done_ = true;
          failed_ = status == ReadStatus::ERROR;
          break;
        }
        const std::string_view piece = pending_.substr(0, wanted - used);
        append(bytes, used, piece);
        pending_.remove_prefix(piece.size());
      }
      if (done_ && !failed_) return used > 0;
      const void* feed = ::memrchr(bytes.data(), '\n', used);
      if (feed != nullptr) {
        const std::size_t lines =
            static_cast<std::size_t>(static_cast<const char*>(feed) - bytes.data()) + 1;
        if (!done_) {
          try {
            carry_.assign(bytes.data() + lines, used - lines);
          } catch (const std::bad_alloc&) {
            // The whole lines before are checked all the same.
            done_ = outOfMemory_ = true;
          }
        }
        used = lines;  // after a read error, a line cut off is never checked
        return true;
      }
      if (done_) {  // a read error within the first line of the block
        used = 0;
        return false;
      }
      // A line longer than the block so far: the block grows to hold it.
      wanted *= 2;
      if (bytes.size() < wanted) bytes.resize(wanted);
    }
  }

  bool failed() const { return failed_; }
  bool outOfMemory() const { return outOfMemory_; }

 private:
  static void append(std::vector<char>& bytes, std::size_t& used, std::string_view piece) {
    if (piece.empty()) return;
    if (bytes.size() < used + piece.size()) bytes.resize(used + piece.size());
    std::memcpy(bytes.data() + used, piece.data(), piece.size());
    used += piece.size();
  }

  LineSource& in_;
  std::string_view pending_;
  std::string carry_;
  bool done_ = false;
  bool failed_ = false;
  bool outOfMemory_ = false;
};

// A block on its way: read, then checked (by a worker or by the reading
// thread), then merged.
struct Slot {
  enum class State { READY, SCANNING, SCANNED };
  std::vector<char> bytes;
  std::size_t used = 0;
  BlockFindings findings;
  State state = State::READY;
  bool outOfMemory = false;
};

void scan(Slot& slot, const ValidationChoices& choices) {
  try {
    scanBlock(std::string_view(slot.bytes.data(), slot.used), choices, slot.findings);
  } catch (const std::bad_alloc&) {
    slot.outOfMemory = true;
  }
}

// The workers that check blocks handed to them, in the order handed.
class ScanPool {
 public:
  explicit ScanPool(const ValidationChoices& choices) : choices_(choices) {}
  ~ScanPool() { stop(); }
  ScanPool(const ScanPool&) = delete;
  ScanPool& operator=(const ScanPool&) = delete;

  // Starts up to `workers` threads; where no more can be had, the ones
  // started and the calling thread (which checks waiting blocks while it
  // waits) do the work.
  void start(int workers) {
    workers_.reserve(static_cast<std::size_t>(workers));
    for (int i = 0; i < workers; ++i) {
      try {
        workers_.push_back(startWorker([this] { work(); }));
      } catch (const std::system_error&) {
        break;
      }
    }
  }
  bool started() const { return !workers_.empty(); }

  void hand(Slot& slot) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slot.state = Slot::State::READY;
      ready_.push_back(&slot);
    }
    handed_.notify_one();
  }

  // Waits until `slot` is checked, checking waiting blocks meanwhile.
  void finish(Slot& slot) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (slot.state != Slot::State::SCANNED) {
      if (!ready_.empty()) {
        Slot* next = takeReady();
        lock.unlock();
        scan(*next, choices_);
        lock.lock();
        next->state = Slot::State::SCANNED;
      } else {
        scanned_.wait(lock);
      }
    }
  }

  // Drops the blocks not yet taken and ends the workers.
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      ready_.clear();
    }
    handed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
  }

 private:
  Slot* takeReady() {
    Slot* slot = ready_.front();
    ready_.pop_front();
    slot->state = Slot::State::SCANNING;
    return slot;
  }

  void work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      handed_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
      if (stopping_) return;
      Slot* slot = takeReady();
      lock.unlock();
      scan(*slot, choices_);
      lock.lock();
      slot->state = Slot::State::SCANNED;
      scanned_.notify_all();
    }
  }

  const ValidationChoices& choices_;
  std::mutex mutex_;
  std::condition_variable handed_;
  std::condition_variable scanned_;
  std::deque<Slot*> ready_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// Lines read as a line source hands them out with a read limit, over the
// blocks of `in`, from a given byte on.
class LimitedLines {
 public:
  explicit LimitedLines(LineSource& in) : in_(in) {}

  // Passes over the next `count` bytes.
  ReadStatus skip(std::uint64_t count) {
    while (count > 0) {
      if (pending_.empty()) {
        const ReadStatus status = in_.readBlock(pending_);
        if (status != ReadStatus::OK) return status;
      }
      const std::size_t taken =
          static_cast<std::size_t>(std::min<std::uint64_t>(count, pending_.size()));
      pending_.remove_prefix(taken);
      count -= taken;
    }
    return ReadStatus::OK;
  }

  // The rest, measured as the read limit counts lines.
  ReadStatus measureRest(LineLengths& lengths) {
    lengths.take(pending_);
    pending_ = {};
    ReadStatus status;
    while ((status = in_.readBlock(pending_)) == ReadStatus::OK) lengths.take(pending_);
    pending_ = {};
    return status;
  }

  ReadStatus next(std::size_t limit, std::string_view& text) {
    std::size_t wanted = limit > 0 ? limit - 1 : 0;
    if (pending_.empty()) {
      const ReadStatus status = in_.readBlock(pending_);
      if (status != ReadStatus::OK) return status;
    }
    std::string_view line;
    bool copied = false;
    while (wanted > 0) {
      const std::size_t span = std::min(wanted, pending_.size());
      const void* feed = std::memchr(pending_.data(), '\n', span);
      const std::size_t taken =
          feed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(feed) -
                                                     pending_.data()) + 1
                          : span;
      const std::string_view piece = pending_.substr(0, taken);
      pending_.remove_prefix(taken);
      wanted -= taken;
      if (!copied && (feed != nullptr || wanted == 0)) {
        line = piece;
        break;
      }
      if (!copied) line_.clear();
      copied = true;
      line_.append(piece);
      if (feed != nullptr || wanted == 0) break;
      const ReadStatus status = in_.readBlock(pending_);
      if (status == ReadStatus::ERROR) return status;
      if (status == ReadStatus::END) break;
    }
    if (copied) line = line_;
    text = line.substr(0, line.find('\0'));
    return ReadStatus::OK;
  }

 private:
  LineSource& in_;
  std::string_view pending_;
  std::string line_;
};

// The lines from byte `start` on, which begins the first line that holds a
// NUL byte, checked one at a time: the read limit of the whole file, which a
// NUL byte may make shorter than a line, cuts them as every later pass will.
// The lines before are whole, whatever the limit. Returns the limit; empty
// on a read error.
std::optional<std::size_t> checkFromNulLine(LineSource& in, std::uint64_t start,
                                            const ValidationChoices& choices,
                                            FindingsMerger& merger) {
  LineLengths lengths;
  lengths.longest = merger.longestLine();
  {
    LimitedLines rest(in);
    if (!in.rewind() || rest.skip(start) == ReadStatus::ERROR ||
        rest.measureRest(lengths) == ReadStatus::ERROR) {
      return std::nullopt;
    }
  }
  const std::size_t lineSize = lengths.finish() + 2;
  LimitedLines lines(in);
  if (!in.rewind() || lines.skip(start) == ReadStatus::ERROR) return std::nullopt;
  BlockFindings findings;
  std::string_view text;
  ReadStatus status;
  while ((status = lines.next(lineSize, text)) == ReadStatus::OK) {
    BlockScanner scanner(choices, findings);
    scanner.takeLine(text);
    scanner.finish();
    merger.take(findings);
  }
  if (status == ReadStatus::ERROR) return std::nullopt;
  return lineSize;
}

Validation checkEveryLine(LineSource& in, const std::string& inputName,
                          const ValidationChoices& choices, OutputStream& console,
                          DotFileFacts& facts) {
  // Beyond sixteen threads the blocks in flight would cost more memory
  // than the checking gains.
  const int threads = std::clamp(choices.threads, 1, MAX_CHECKING_THREADS);
  // Each thread checks one block while one more waits and one is read.
  std::vector<Slot> slots(static_cast<std::size_t>(threads) + (threads > 1 ? 2 : 0));
  ScanPool pool(choices);
  BlockReader reader(in);
  FindingsMerger merger(choices, console);

  std::size_t head = 0;    // the oldest block not yet merged
  std::size_t inFlight = 0;
  bool readAll = false;
  bool started = false;
  bool stoppedAtNul = false;
  for (;;) {
    while (!readAll && inFlight < slots.size()) {
      Slot& slot = slots[(head + inFlight) % slots.size()];
      if (!reader.fill(slot.bytes, slot.used, choices.blockSize)) {
        readAll = true;
        break;
      }
      if (!started) {
        // As the line limit's measurement did, a file that cannot be read
        // at all fails before anything is shown.
        console.write("\n     Testing input file: ");
        console.write(inputName);
        console.write("\nLine 0: ");
        started = true;
      }
      slot.outOfMemory = false;
      ++inFlight;
      // The workers start with the second block: a small file is checked
      // on the calling thread alone.
      if (threads > 1 && inFlight == 2 && !pool.started()) pool.start(threads - 1);
      pool.hand(slot);
    }
    if (inFlight == 0) break;
    Slot& oldest = slots[head];
    pool.finish(oldest);
    if (oldest.outOfMemory) throw std::bad_alloc();
    merger.take(oldest.findings);
    head = (head + 1) % slots.size();
    --inFlight;
    if (oldest.findings.stoppedAtNul) {
      stoppedAtNul = true;
      break;
    }
  }
  pool.stop();
  if (reader.outOfMemory() && !stoppedAtNul) throw std::bad_alloc();
  if (reader.failed() && !stoppedAtNul) return Validation::READ_ERROR;
  if (!started) {
    console.write("\n     Testing input file: ");
    console.write(inputName);
    console.write("\nLine 0: ");
  }

  std::size_t lineSize = merger.longestLine() + 2;
  if (stoppedAtNul) {
    std::optional<std::size_t> limit = checkFromNulLine(in, merger.checkedBytes(), choices, merger);
    if (!limit) return Validation::READ_ERROR;
    lineSize = *limit;
  }

  console.write("\r                               ");
  if (merger.finish(facts)) {
    writeFaultyInputVerdict(console);
    return Validation::FAILED;
  }
  facts.lineSize = lineSize;
  console.write("\r     Input file passed error tests.");
  return in.rewind() ? Validation::PASSED : Validation::READ_ERROR;
}

}  // namespace

Validation validateDotFile(LineSource& in, const std::string& inputName,
                           const ValidationChoices& choices, OutputStream& console,
                           DotFileFacts& facts) {
  try {
    return checkEveryLine(in, inputName, choices, console, facts);
  } catch (const std::bad_alloc&) {
    console.write(MEMORY_ERROR_TEXT);
    return Validation::FAILED;
  }
}

}  // namespace huva
