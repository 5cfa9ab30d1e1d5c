/*
 * Gathers output in a buffer and passes it on to a file descriptor or, for an in-memory stream, to
 * a string. A full buffer, a request for room, flush, close and the destructor all lead to drain,
 * which empties the buffer. A failed write sets failed_ for good, and flush and close report it.
 */
#include "numeric/output_stream.h"

#include <cerrno>
#include <unistd.h>

namespace huva {

OutputStream::OutputStream(int fd, std::size_t capacity, bool ownsFd)
    : fd_(fd), ownsFd_(ownsFd), buffer_(capacity < 512 ? 512 : capacity) {}

OutputStream OutputStream::inMemory() {
  OutputStream stream;
  stream.toMemory_ = true;
  stream.buffer_.resize(1 << 12);
  return stream;
}

OutputStream::OutputStream(OutputStream&& other) noexcept
    : fd_(other.fd_),
      ownsFd_(other.ownsFd_),
      toMemory_(other.toMemory_),
      failed_(other.failed_),
      buffer_(std::move(other.buffer_)),
      used_(other.used_),
      memory_(std::move(other.memory_)) {
  // The source gives up the descriptor, so that only the new stream closes it.
  other.fd_ = -1;
  other.ownsFd_ = false;
  other.used_ = 0;
}

OutputStream::~OutputStream() {
  if (fd_ >= 0 || toMemory_) drain();
  if (ownsFd_ && fd_ >= 0) ::close(fd_);
}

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

void OutputStream::makeRoom(std::size_t n) {
  drain();
  if (buffer_.size() < n) buffer_.resize(n);
}

void OutputStream::drain() {
  if (used_ == 0) return;
  if (toMemory_) {
    memory_.append(buffer_.data(), used_);
  } else if (!failed_) {
    const char* p = buffer_.data();
    std::size_t left = used_;
    while (left > 0) {
      ssize_t n = ::write(fd_, p, left);
      if (n < 0 && errno == EINTR) continue;
      // A return of 0 counts as failure too, or the loop might never end.
      if (n <= 0) {
        failed_ = true;
        break;
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  // Reached after a failure as well: the bytes are dropped, so writeSlow finds room and ends.
  used_ = 0;
}

bool OutputStream::flush() {
  drain();
  return !failed_;
}

bool OutputStream::close() {
  drain();
  if (ownsFd_ && fd_ >= 0) {
    if (::close(fd_) != 0) failed_ = true;
    // Keeps the destructor from closing the descriptor a second time.
    fd_ = -1;
    ownsFd_ = false;
  }
  return !failed_;
}

bool OutputStream::isTerminal() const { return fd_ >= 0 && ::isatty(fd_) == 1; }

}  // namespace huva
