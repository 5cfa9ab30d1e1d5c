#include "input/input_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace huva {

InputFile::~InputFile() { close(); }

bool InputFile::open(const std::string& name) {
  close();
  do {
    fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  begin_ = end_ = 0;
  atEnd_ = false;
  return fd_ >= 0;
}

void InputFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

ReadStatus InputFile::refill() {
  if (atEnd_) return ReadStatus::END;
  for (;;) {
    ssize_t n = ::read(fd_, block_.data(), block_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ReadStatus::ERROR;
    begin_ = 0;
    end_ = static_cast<std::size_t>(n);
    if (n == 0) {
      atEnd_ = true;
      return ReadStatus::END;
    }
    return ReadStatus::OK;
  }
}

ReadStatus InputFile::readBlock(std::string_view& block) {
  if (begin_ == end_) {
    ReadStatus status = refill();
    if (status != ReadStatus::OK) return status;
  }
  block = std::string_view(block_.data() + begin_, end_ - begin_);
  begin_ = end_;
  return ReadStatus::OK;
}

ReadStatus InputFile::readLine(std::size_t limit, std::string_view& text) {
  std::size_t wanted = limit > 0 ? limit - 1 : 0;
  if (begin_ == end_) {
    ReadStatus status = refill();
    if (status != ReadStatus::OK) return status;
  }
  std::string_view line;
  bool copied = false;
  while (wanted > 0) {
    const char* start = block_.data() + begin_;
    std::size_t available = end_ - begin_;
    std::size_t span = available < wanted ? available : wanted;
    const void* feed = std::memchr(start, '\n', span);
    std::size_t taken = feed ? static_cast<const char*>(feed) - start + 1 : span;
    begin_ += taken;
    wanted -= taken;
    if (!copied && (feed || wanted == 0)) {
      line = std::string_view(start, taken);  // the whole line lies in the block
      break;
    }
    if (!copied) longLine_.clear();
    copied = true;
    longLine_.append(start, taken);
    if (feed || wanted == 0) break;
    ReadStatus status = refill();
    if (status == ReadStatus::ERROR) return status;
    if (status == ReadStatus::END) break;
  }
  if (copied) line = longLine_;
  std::size_t nul = line.find('\0');
  text = nul == std::string_view::npos ? line : line.substr(0, nul);
  return ReadStatus::OK;
}

bool InputFile::rewind() {
  begin_ = end_ = 0;
  atEnd_ = false;
  return ::lseek(fd_, 0, SEEK_SET) == 0;
}

}  // namespace huva
