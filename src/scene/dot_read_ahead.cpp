#include "scene/dot_read_ahead.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <system_error>

#include "input/dot_line.h"
#include "output/worker_thread.h"

namespace huva {

namespace {

// The bytes a block of the file reads: at first a room that holds BLOCK_DOTS
// dots of 16 bytes, then what the dots of the blocks before it took, less an
// eighth, so that a block seldom has more dots than its room. Never less
// than a page, never more than a block's text.
constexpr std::size_t FIRST_ROOM = 16 * 1024;
constexpr std::size_t LEAST_ROOM = 4 * 1024;

}  // namespace

DotReadAhead::DotReadAhead(LineSource& in, std::size_t lineSize, const DotSizes& sizes,
                           int converters)
    : in_(in),
      lineSize_(lineSize),
      sizes_(sizes),
      // Lines of at most one byte (a limit below 2) are read as readLine
      // gives them.
      bytes_(in.readsInto() && lineSize >= 2),
      room_(FIRST_ROOM) {
  converters = std::clamp(converters, 1, MAX_CONVERTERS);
  // One block for each thread to convert, one being read, one full that
  // waits for the walk and the one the walk reads.
  blocks_.resize(static_cast<std::size_t>(converters) + 3);
  for (Block& block : blocks_) {
    block.text.resize(BLOCK_TEXT);
    if (!bytes_) block.lineEnds.resize(BLOCK_DOTS);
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
    std::size_t room;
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
      room = room_;
    }
    if (bytes_) {
      readBytesInto(*block, room);
    } else {
      readInto(*block);
    }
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
    convertBlock(*block);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      block->state = State::FULL;
      if (bytes_ && block->count > 0) {
        const std::size_t perDots = block->cutAt / block->count * BLOCK_DOTS;
        room_ = std::clamp(perDots - perDots / 8, LEAST_ROOM, BLOCK_TEXT);
      }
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

void DotReadAhead::readBytesInto(Block& block, std::size_t room) {
  block.count = 0;
  block.status = ReadStatus::OK;
  block.failure = nullptr;
  block.bytes = block.cutAt = 0;
  // readLine's lines: each ends at a line feed or after `piece` bytes.
  const std::size_t piece = lineSize_ - 1;
  std::size_t size = 0;      // the bytes in the block
  std::size_t searched = 0;  // no line feed before it
  std::size_t whole = 0;     // the end of the last whole line
  auto findWhole = [&] {
    const void* feed = memrchr(block.text.data() + searched, '\n', size - searched);
    if (feed != nullptr) {
      whole = static_cast<std::size_t>(static_cast<const char*>(feed) - block.text.data()) + 1;
    }
    searched = size;
    // After the last line feed, whole lines of `piece` bytes.
    const std::size_t tail = size - whole;
    whole += tail - tail % piece;
  };
  try {
    // A block widened for a long line gets its usual room back.
    if (block.text.size() > 2 * BLOCK_TEXT && carry_.size() + room <= BLOCK_TEXT) {
      block.text.assign(BLOCK_TEXT, 0);
      block.text.shrink_to_fit();
    }
    if (block.text.size() < carry_.size() + room) block.text.resize(carry_.size() + room);
    std::memcpy(block.text.data(), carry_.data(), carry_.size());
    size = carry_.size();
    std::size_t wanted = size + room;
    for (;;) {
      while (size < wanted) {
        std::size_t got = 0;
        const ReadStatus status = in_.readInto(block.text.data() + size, wanted - size, got);
        if (status != ReadStatus::OK) {
          block.status = status;
          break;
        }
        size += got;
      }
      findWhole();
      if (whole > 0 || block.status != ReadStatus::OK) break;
      // A line longer than the room: the block widens until it holds it.
      wanted = size + room;
      if (block.text.size() < wanted) block.text.resize(wanted);
    }
    // At the end, the last line needs no line feed; after a failed read,
    // the line it cut short is lost, as readLine loses it.
    if (block.status == ReadStatus::END) whole = size;
    block.bytes = whole;
    carry_.assign(block.text.data() + whole, size - whole);
  } catch (...) {
    // What the reading threw comes after the whole lines read before it.
    block.status = ReadStatus::ERROR;
    block.failure = std::current_exception();
    findWhole();
    block.bytes = whole;
  }
}

void DotReadAhead::cutLines(Block& block) const {
  const char* const text = block.text.data();
  const std::size_t piece = lineSize_ - 1;
  std::size_t at = block.cutAt;
  bool blank = false;
  block.count = 0;
  block.digest = LineDigest{};
  while (at < block.bytes && block.count < BLOCK_DOTS) {
    const char* const start = text + at;
    const std::size_t span = std::min(block.bytes - at, piece);
    const void* feed = std::memchr(start, '\n', span);
    const std::size_t taken =
        feed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(feed) - start) + 1
                        : span;
    at += taken;
    // The line's text ends at its first NUL byte.
    const void* nul = std::memchr(start, '\0', taken);
    const std::string_view line(
        start, nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - start)
                              : taken);
    block.digest.take(line);
    const LineKind kind = classifyLine(line);
    if (kind == LineKind::BLANK) {
      blank = true;
      continue;
    }
    if (kind != LineKind::DOT) continue;
    Dot& dot = block.dots[block.count++];
    dot.blankBefore = blank;
    blank = false;
    parseDotLine(line, dot.dot);
    sizes_.apply(dot.dot);
  }
  block.cutAt = at;
  block.blankAfter = blank;
}

void DotReadAhead::convertBlock(Block& block) const {
  if (bytes_) {
    cutLines(block);
  } else {
    std::size_t start = 0;
    for (std::size_t i = 0; i < block.count; ++i) {
      Dot& dot = block.dots[i];
      const std::string_view text(block.text.data() + start, block.lineEnds[i] - start);
      start = block.lineEnds[i];
      parseDotLine(text, dot.dot);
      sizes_.apply(dot.dot);
    }
  }
  for (std::size_t i = 1; i < block.count; ++i) {
    Dot& dot = block.dots[i];
    const DotPoint& previous = block.dots[i - 1].dot;
    dot.fromPrevious = prepareSegment(previous, dot.dot);
    dot.taper.reset();
    if (previous.radius != dot.dot.radius) {
      dot.taper = computeTaper(previous.radius, dot.dot.radius, dot.fromPrevious.length);
    }
  }
}

void DotReadAhead::convertRest() {
  lastGiven_ = taken_->dots[taken_->count - 1].dot;
  anyGiven_ = true;
  convertBlock(*taken_);
  at_ = 0;
  joinTaken();
}

void DotReadAhead::takeBlock() {
  if (taken_->count > 0) {
    lastGiven_ = taken_->dots[taken_->count - 1].dot;
    anyGiven_ = true;
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (taken_ != &none_) {
      taken_->state = State::FREE;
      ++freedUnannounced_;
    }
    Block& coming = blocks_[next_ % blocks_.size()];
    // A reader waits for the oldest block to be free, and reads and
    // converts it and the next when they are: woken for every second block
    // given back, it has them both, with half the wake-ups (each costs the
    // walk a system call). When the walk is about to wait, the readers are
    // woken now.
    if (freedUnannounced_ > 0 &&
        (freedUnannounced_ >= 2 || coming.state != State::FULL)) {
      freedUnannounced_ = 0;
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
  joinTaken();
}

void DotReadAhead::joinTaken() {
  if (bytes_) {
    linesTaken_.append(taken_->digest);
    if (taken_->count > 0) {
      taken_->dots[0].blankBefore |= blankPending_;
      blankPending_ = taken_->blankAfter;
    } else {
      blankPending_ |= taken_->blankAfter;
    }
  }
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

ReadStatus DotReadAhead::lastStatus() {
  if (taken_->failure) std::rethrow_exception(taken_->failure);
  if (!bytes_ || taken_->status != ReadStatus::END) return taken_->status;
  // The source judges the pass's lines once, as at readLine's END.
  if (!judged_) judged_ = in_.endOfLines(linesTaken_);
  return *judged_;
}

}  // namespace huva
