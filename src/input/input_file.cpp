/*
 * Serves the passes over one input through a single descriptor, by plain reads or, once `gzip_` is
 * set, through zlib. `open` comes first, then `prepare`, which may put a copy in the input's place
 * or attach the gzip stream, then the reads, with `rewind` between passes. The bytes of `block_`
 * from `begin_` to `end_` are read but not yet handed out; `readLine`, `readBlock` and `readInto`
 * use these up before they read more, so calls to them can be mixed. `atEnd_` keeps the end
 * reported until the input is rewound, prepared or opened again.
 */
#include "input/input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace huva {

InputFile::~InputFile() { close(); }

namespace {

// A new file in the temporary folder ($TMPDIR, or /tmp), unlinked from the
// start where the file system allows it, at once otherwise; -1 on failure.
int unlinkedTemporaryFile() {
  const char* folder = std::getenv("TMPDIR");
  std::string dir = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  int fd;
  do {
    fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  // These three errors tell of a kernel or file system without O_TMPFILE, so a named file is tried
  // instead. Any other error, such as a missing folder, returns -1 with `errno` intact for the
  // message in `spool`.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string pattern = dir + "/.huva-spool-XXXXXX";
  fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(pattern.c_str());
  return fd;
}

// One write may take only part of the bytes, so the loop goes on from where it stopped.
bool writeAll(int fd, const char* at, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool InputFile::open(const std::string& name) {
  close();
  name_ = name;
  do {
    fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  failure_ = fd_ < 0 ? std::strerror(errno) : "";
  begin_ = end_ = 0;
  atEnd_ = false;
  return fd_ >= 0;
}

void InputFile::close() {
  // The gzip stream reads a duplicate descriptor of its own, so `fd_` still has to be closed here.
  // The -1 set afterwards makes a second call, such as the destructor's, do nothing.
  gzip_.reset();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Copies the rest of the input into a temporary file, block by block, and
// reads that from then on.
bool InputFile::spool() {
  int copy = unlinkedTemporaryFile();
  if (copy < 0) {
    failure_ = std::string("no temporary file for the copy of the input: ") + std::strerror(errno);
    return false;
  }
  for (;;) {
    ssize_t n = ::read(fd_, block_.data(), block_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failure_ = std::strerror(errno);
      ::close(copy);
      return false;
    }
    if (n == 0) break;
    if (!writeAll(copy, block_.data(), static_cast<std::size_t>(n))) {
      failure_ = std::string("cannot copy the input into a temporary file: ") +
                 std::strerror(errno != 0 ? errno : ENOSPC);
      ::close(copy);
      return false;
    }
  }
  ::close(fd_);
  // From here on `close`, `stamp` and `rewind` act on the copy. The writes left its offset at the
  // end, so without the seek the first read would find no bytes.
  fd_ = copy;
  return ::lseek(fd_, 0, SEEK_SET) == 0;
}

InputFile::Preparation InputFile::prepare() {
  struct stat status {};
  if (::fstat(fd_, &status) == 0 &&
      (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) || S_ISSOCK(status.st_mode))) {
    if (!spool()) return Preparation::READ_FAILED;
  }
  unsigned char start[2] = {0, 0};
  ssize_t n;
  do {
    // pread leaves the file offset alone, so a plain input is still at its first byte for the
    // first pass. A file shorter than two bytes counts as plain.
    n = ::pread(fd_, start, sizeof start, 0);
  } while (n < 0 && errno == EINTR);
  // A file that cannot be read here fails its first pass, which says why.
  if (n != 2 || start[0] != GZIP_MAGIC[0] || start[1] != GZIP_MAGIC[1]) {
    return Preparation::READY;
  }
  if (!GzipStream::available()) return Preparation::GZIP_WITHOUT_ZLIB;
  // The stream's duplicate shares its file offset with `fd_`: while `gzip_` is set, a read or seek
  // on `fd_` itself would move zlib's place in the file.
  gzip_ = GzipStream::open(fd_);
  if (gzip_ == nullptr) {
    failure_ = std::strerror(errno != 0 ? errno : ENOMEM);
    return Preparation::READ_FAILED;
  }
  begin_ = end_ = 0;
  atEnd_ = false;
  return Preparation::READY;
}

// Overwrites the block, so it may be called only when `begin_` equals `end_`.
ReadStatus InputFile::refill() {
  if (atEnd_) return ReadStatus::END;
  for (;;) {
    ssize_t n = gzip_ ? gzip_->read(block_.data(), block_.size())
                      : ::read(fd_, block_.data(), block_.size());
    if (n < 0 && !gzip_ && errno == EINTR) continue;
    if (n < 0) {
      failure_ = gzip_ ? gzip_->failure() : std::strerror(errno);
      return ReadStatus::ERROR;
    }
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

// Bytes left in the block go out first and alone: with 100 left and room for 4096, `got` is 100.
// `room` must not be 0, since a read of no bytes looks like the end and sets `atEnd_`.
ReadStatus InputFile::readInto(char* at, std::size_t room, std::size_t& got) {
  got = 0;
  if (begin_ != end_) {
    got = std::min(room, end_ - begin_);
    std::memcpy(at, block_.data() + begin_, got);
    begin_ += got;
    return ReadStatus::OK;
  }
  if (atEnd_) return ReadStatus::END;
  for (;;) {
    ssize_t n = gzip_ ? gzip_->read(at, room) : ::read(fd_, at, room);
    if (n < 0 && !gzip_ && errno == EINTR) continue;
    if (n < 0) {
      failure_ = gzip_ ? gzip_->failure() : std::strerror(errno);
      return ReadStatus::ERROR;
    }
    if (n == 0) {
      atEnd_ = true;
      return ReadStatus::END;
    }
    got = static_cast<std::size_t>(n);
    return ReadStatus::OK;
  }
}

ReadStatus InputFile::readLine(std::size_t limit, std::string_view& text) {
  // With a limit of 5, "abcdefg" and its line feed come out as "abcd", then "efg" with the line
  // feed.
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
    // The line runs past the block, which `refill` is about to overwrite, so its pieces are
    // gathered in `longLine_`.
    if (!copied) longLine_.clear();
    copied = true;
    longLine_.append(start, taken);
    if (feed || wanted == 0) break;
    ReadStatus status = refill();
    if (status == ReadStatus::ERROR) return status;
    // A last line without a line feed is still handed out as OK; the next call reports END.
    if (status == ReadStatus::END) break;
  }
  if (copied) line = longLine_;
  // Bytes after the NUL are already consumed, so the next call starts behind them.
  std::size_t nul = line.find('\0');
  text = nul == std::string_view::npos ? line : line.substr(0, nul);
  return ReadStatus::OK;
}

std::optional<InputFile::Stamp> InputFile::stamp() const {
  struct stat status {};
  if (fd_ < 0 || ::fstat(fd_, &status) != 0) return std::nullopt;
  return Stamp{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
               static_cast<std::int64_t>(status.st_size),
               static_cast<std::int64_t>(status.st_mtim.tv_sec),
               static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

bool InputFile::rewind() {
  begin_ = end_ = 0;
  atEnd_ = false;
  if (gzip_) {
    if (gzip_->rewind()) return true;
    failure_ = gzip_->failure();
    return false;
  }
  if (::lseek(fd_, 0, SEEK_SET) == 0) return true;
  failure_ = std::strerror(errno);
  return false;
}

}  // namespace huva
